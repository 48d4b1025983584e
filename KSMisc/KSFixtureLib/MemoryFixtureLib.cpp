/*
 * Builds a fixture library whose store is a MemBasedFixtureStore made here, and forwards Read and
 * Write to that store, with their char paths wrapped as framework strings.
 */
#include "KSFixtureLib/MemoryFixtureLib.h"

#include <string>

namespace lxe {

MemoryFixtureLib::MemoryFixtureLib()
    : FixtureLibrary(new MemBasedFixtureStore(), true),
      mMemStore(static_cast<MemBasedFixtureStore*>(mFixtureStore))
{
}

bool MemoryFixtureLib::Read(char const* path)
{
    return mMemStore->Read(CAF::String(std::string(path)));
}

bool MemoryFixtureLib::Write(char const* path)
{
    return mMemStore->Write(CAF::String(std::string(path)));
}

} // namespace lxe
