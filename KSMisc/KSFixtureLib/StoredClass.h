#pragma once

// lxe::StoredClass: a cached fixture's record as read, kept apart from its
// decoding so that a large one can be decoded off the window's thread. It
// owns a shared copy of the bytes and nothing of the store.

#include "util/COMPtr.h"

#include <QByteArray>

#include <cstdint>

struct IFixtureClass;

namespace lxe {

struct StoredClass {
    std::int64_t format = 0;
    QByteArray data;
    unsigned int modificationVersion = 0;

    // Null for data that does not decode; any thread may call it.
    COMPtr<IFixtureClass> Decode() const;
};

} // namespace lxe
