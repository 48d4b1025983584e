#pragma once

// Records written by hand, byte by byte, as the stored format lays them out,
// and the model's records written to and read from real memory streams.

#include "CAF/CAFCore/Persist/CAFStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixture_test {

using Bytes = std::vector<unsigned char>;

// Little-endian values and framework strings (u32 1, u32 count with the
// terminator, the UTF-16 units and a NUL unit).
class Record {
public:
    Record& U32(std::uint32_t value) { return Little(value, 4); }
    Record& U16(std::uint16_t value) { return Little(value, 2); }
    Record& Byte(std::uint8_t value) { return Little(value, 1); }
    Record& Str(std::u16string const& text)
    {
        U32(1).U32(static_cast<std::uint32_t>(text.size() + 1));
        for (char16_t unit : text)
            U16(unit);
        return U16(0);
    }
    Record& Append(Bytes const& bytes)
    {
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Record& Zeros(std::size_t count)
    {
        mBytes.insert(mBytes.end(), count, 0);
        return *this;
    }
    operator Bytes() const { return mBytes; }
    Bytes const& bytes() const { return mBytes; }

private:
    Record& Little(std::uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            mBytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
        return *this;
    }

    Bytes mBytes;
};

// A new growable memory stream of the running framework.
CAF::OutStream NewMemoryStream();

// The bytes a record writes after the stream's 16-byte header.
template <class T>
Bytes Written(T const& item)
{
    CAF::OutStream out = NewMemoryStream();
    item.Write(out);
    EXPECT_TRUE(SUCCEEDED(out->StreamState()));
    unsigned int size = 0;
    auto const* data = static_cast<unsigned char const*>(out.GetBuffer(&size));
    EXPECT_GE(size, 16u);
    return Bytes(data + 16, data + size);
}

// A memory stream holding the header of a current stream and then the bytes.
class RecordStream {
public:
    explicit RecordStream(Bytes const& record)
        : mBytes(Record().U32(0x5509AAAAu).U32(3).U32(0).U32(0).Append(record).bytes()),
          mIn(mBytes.data(), mBytes.size())
    {
    }
    CAF::InStream& In() { return mIn; }
    bool Failed() { return FAILED(mIn->StreamState()); }
    // Bytes left before the end, found by reading them.
    unsigned int Remaining()
    {
        unsigned int position = 0;
        mIn->TellPos(&position);
        return static_cast<unsigned int>(mBytes.size()) - position;
    }

private:
    Bytes mBytes;
    CAF::InStream mIn;
};

} // namespace fixture_test
