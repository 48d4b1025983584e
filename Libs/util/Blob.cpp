/*
 * Decodes hexadecimal text into one static, oversized Blob and streams any byte range as
 * lower-case hexadecimal, two digits per byte.
 */
#include "util/Blob.h"

#include "util/Hex.h"

#include "Base/Assert.h"
#include "sys/HexDigit.h"

#include <cstring>
#include <new>
#include <ostream>

namespace utl {

// Has no room for bytes after its size, so it can only hold size zero.
Blob Blob::Empty = {0};

namespace {

constexpr std::size_t kMaxBlobBytes = 65536;
constexpr std::size_t kMaxBlobText = 2 * kMaxBlobBytes;

Blob* StaticBlob()
{
    // Raw storage for the header plus 65,536 bytes, aligned for Blob; the blob is constructed in
    // it once, on the first call.
    alignas(Blob) static std::uint8_t storage[sizeof(Blob) + kMaxBlobBytes];
    static Blob* const blob = new (storage) Blob{0};
    return blob;
}

} // namespace

Blob const* Blob::FromString(char const* text)
{
    const std::size_t textlen = std::strlen(text);
    KS_ASSERT((textlen & 1) == 0);
    // Checked before the blob is touched: 131,072 digits fit, while 131,074 return null.
    if (textlen > kMaxBlobText)
        return nullptr;
    Blob* blob = StaticBlob();
    // The size is set before decoding, and each pair of digits then fills one byte.
    blob->mSize = static_cast<std::uint32_t>(textlen / 2);
    std::uint8_t* out = blob->mBytes;
    for (char const* cursor = text; *cursor != '\0';)
        *out++ = Get2Hex(cursor);
    return blob;
}

void Blob::Stream(std::ostream& os, std::uint8_t const* begin, std::uint8_t const* end)
{
    for (std::uint8_t const* it = begin; it != end; ++it) {
        char pair[2];
        char* cursor = pair;
        sys::WriteHexByte(cursor, *it, sys::HexCase::Lower);
        os.write(pair, 2);
    }
}

std::ostream& operator<<(std::ostream& os, Blob const& blob)
{
    Blob::Stream(os, blob.begin(), blob.end());
    return os;
}

} // namespace utl
