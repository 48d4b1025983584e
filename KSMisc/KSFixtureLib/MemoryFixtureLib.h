#pragma once

// lxe::MemoryFixtureLib: a library facade over an in-memory store of its own,
// loaded from and saved to a workspace file.

#include "KSFixtureLib/FixtureLibrary.h"
#include "KSFixtureLib/MemBasedFixtureStore.h"

namespace lxe {

class MemoryFixtureLib : public FixtureLibrary {
public:
    MemoryFixtureLib();

    // Paths are UTF-8. Read: false, with the store unchanged, when the file is
    // missing or of another version. Write: false, with the old file whole.
    bool Read(char const* path);
    bool Write(char const* path);

    MemBasedFixtureStore& GetStore() { return *mMemStore; }

private:
    MemBasedFixtureStore* const mMemStore;
};

} // namespace lxe
