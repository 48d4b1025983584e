/*
 * Provides the runtime half of the parameter-block codec. ParamWriter appends raw bytes to a
 * growing vector. ParamReader consumes a bounded window and fails for good once a read would
 * overrun it. The String traits encode text as a count followed by its UTF-16 units.
 * ParamBlockSize measures a packed block by walking its signature nibbles.
 */
#include "CAF/Client/binstructs.h"

namespace CAF {

void ParamWriter::Bytes(const void* data, std::size_t n)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    mBlock.insert(mBlock.end(), bytes, bytes + n);
}

bool ParamReader::Bytes(void* out, std::size_t n)
{
    // Emptying the window makes every later read fail too, so a chain of Reads joined with &&
    // stops at the first overrun.
    if (n > mLeft) {
        mLeft = 0;
        mPos = nullptr;
        return false;
    }
    if (n > 0)
        std::memcpy(out, mPos, n);
    mPos += n;
    mLeft -= static_cast<std::uint32_t>(n);
    return true;
}

void ParamTraits<String>::Write(ParamWriter& w, const String& v)
{
    const std::uint32_t count = v.Len();
    w.Word(count);
    w.Bytes(v.Rep()->Units(), count * sizeof(char16_t));
}

bool ParamTraits<String>::Read(ParamReader& r, String& v)
{
    std::uint32_t count = 0;
    // The count is checked against the bytes left before anything is allocated. With 6 bytes left,
    // a count of 4 (8 bytes) is refused.
    if (!r.Word(count) || count > r.Left() / sizeof(char16_t))
        return false;
    // The extra unit stays zero, so String always receives terminated text.
    std::vector<char16_t> units(count + 1u, u'\0');
    r.Bytes(units.data(), count * sizeof(char16_t));
    // A NUL inside the units ends the text, as it would in any C string.
    v = String(units.data());
    return true;
}

std::uint32_t ParamBlockSize(const void* block)
{
    if (!block)
        return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    std::uint32_t info = 0;
    std::memcpy(&info, bytes, sizeof info);
    std::uint32_t size = sizeof info;
    // The signature 0x74 is a CAFId and then a string: 4 bytes of signature, plus 4 for the id,
    // plus 4 for the count, plus 2 per unit.
    for (; info != 0; info >>= 4) {
        switch (info & 0xFu) {
        case kParamU32:
        case kParamCAFId: size += 4; break;
        case kParamRect: size += sizeof(tagRECT); break;
        case kParamString: {
            std::uint32_t count = 0;
            std::memcpy(&count, bytes + size, sizeof count);
            size += sizeof count + count * static_cast<std::uint32_t>(sizeof(char16_t));
            break;
        }
        // An unknown nibble ends the walk with the size counted so far.
        default: return size;
        }
    }
    return size;
}

} // namespace CAF
