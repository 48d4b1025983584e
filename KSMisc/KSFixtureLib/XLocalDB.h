#pragma once

namespace lxe {

// Thrown by the cache database when a statement fails; the trace line and the
// debug output already say which one.
struct XLocalDB {};

} // namespace lxe
