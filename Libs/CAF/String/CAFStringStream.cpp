#include "CAF/String/CAFString.h"

#include "CAF/CAFCore/Stream/IBinInStream.h"
#include "CAF/CAFCore/Stream/IBinOutStream.h"
#include "CAF/Client/Errors/CAFX.h"

#include <algorithm>
#include <ostream>

namespace CAF {
namespace {

constexpr unsigned int kStringVersion = 1;
constexpr long kBadVersion = 0x80048204L;
// The stored count is not trusted: units are read piece by piece, so memory
// follows the bytes actually in the stream.
constexpr std::uint32_t kReadChunkUnits = 32 * 1024;

} // namespace

void String::Write(IBinOutStream* stream) const
{
    const std::uint32_t length = StrLenUTF16(A);
    stream->WriteWord32(kStringVersion);
    stream->WriteWord32(length + 1);
    stream->WriteBytes(A, (length + 1) * sizeof(char16_t));
}

// Keeps the text before the first NUL of the stored units, so a zero count, a
// missing terminator, an embedded NUL or a short read still give a sound string.
void String::Read(IBinInStream* stream)
{
    unsigned int version = 0;
    stream->ReadWord32(&version);
    if (version != kStringVersion)
        throw XCAF(kBadVersion);
    unsigned int count = 0;
    stream->ReadWord32(&count);
    std::u16string units;
    for (std::uint32_t left = count; left > 0;) {
        const std::uint32_t chunk = std::min(left, kReadChunkUnits);
        const std::size_t old = units.size();
        units.resize(old + chunk, u'\0');
        left -= chunk;
        if (FAILED(stream->ReadBytes(&units[old], chunk * sizeof(char16_t))))
            break;
    }
    const auto keptCount = static_cast<std::uint32_t>(std::min(units.find(u'\0'), units.size()) + 1);
    Adopt(StringRep::Copy(units.c_str(), keptCount, keptCount));
}

std::ostream& operator<<(std::ostream& os, String const& text)
{
    return os << text.utf8StdString();
}

} // namespace CAF
