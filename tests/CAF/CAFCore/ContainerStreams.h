#pragma once

// Whole binary streams for the container tests: written by the framework's
// writer (header, data, maps) and read back in place.

#include "CAF/CAFCore/Persist/BinInStreamImpl.h"
#include "CAF/CAFCore/Persist/BinOutStreamImpl.h"
#include "CAF/CAFCore/Persist/MemStreamBuf.h"
#include "Support/StreamBytes.h"

#include <string>
#include <utility>

namespace containertest {

using persisttest::H;
using persisttest::U32;
using persisttest::WriteStream;

// A reader over bytes in memory, positioned after the header.
struct StreamReader {
    explicit StreamReader(std::string bytes)
        : mBytes(std::move(bytes)), mBuffer(mBytes.data(), mBytes.size()), mIn(&mBuffer, false)
    {
    }
    IBinInStream* operator->() { return &mIn; }
    IBinInStream* Get() { return &mIn; }

    std::string mBytes;
    CAFCore::MemInBuf mBuffer;
    CAFCore::BinInStreamImpl mIn;
};

constexpr std::size_t kHeaderSize = 16;

// The stream header of a writer that wrote no maps, then the given body.
inline std::string StreamWithBody(std::string const& body)
{
    return H("AA AA 09 55 03 00 00 00 00 00 00 00 00 00 00 00") + body;
}

} // namespace containertest
