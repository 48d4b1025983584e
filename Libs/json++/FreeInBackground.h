#pragma once

// Frees the tree of a large text on a thread of its own: freeing visits every
// node again, long after parsing touched it, and a reader that has taken what
// it needs should not wait for that. One tree waits at a time; a tree handed
// over while another waits is freed at once, so memory stays bounded.

#include "json++/jsonxx.h"

#include <memory>

namespace jsonxx {

void FreeInBackground(std::unique_ptr<Object> tree) noexcept;

} // namespace jsonxx
