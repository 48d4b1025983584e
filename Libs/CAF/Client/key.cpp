/*
 * Builds Key's display name from its modifier flags and code, and converts Key to and from a
 * packed u32 and a stream of two u32 values. Name adds the modifier prefixes in Ctrl, Shift, Alt
 * order, then the function key number, the letter, or the low byte of the code.
 */
#include "CAF/Client/key.h"

#include "CAF/CAFCore/Stream/IBinInStream.h"
#include "CAF/CAFCore/Stream/IBinOutStream.h"

#include <string>

namespace {

constexpr std::uint32_t kHalf = 0xFFFFu;
// Codes 1 to 26 are the control characters of the letters A to Z.
constexpr std::uint32_t kLastLetterCode = 26;

} // namespace

CAF::String Key::Name() const
{
    CAF::String name;
    if (mModifiers & kCtrl)
        name += "Ctrl+";
    if (mModifiers & kShift)
        name += "Shift+";
    if (mModifiers & kAlt)
        name += "Alt+";
    if (mModifiers & kFunction) {
        name += "F";
        name += std::to_string(mCode).c_str();
    } else if (mCode >= 1 && mCode <= kLastLetterCode) {
        // A code of 3 gives 'C', so Ctrl with code 3 reads "Ctrl+C".
        const char letter[2] = {static_cast<char>('A' + mCode - 1), '\0'};
        name += letter;
    } else if (mCode != 0) {
        // Any other nonzero code shows as its low byte taken as a character; a code of 0 adds
        // nothing.
        const char character[2] = {static_cast<char>(mCode & 0xFFu), '\0'};
        name += character;
    }
    return name;
}

std::uint32_t Key::Pack() const
{
    // Ctrl+F4 has modifiers 0x9 and code 4, which pack to 0x00040009.
    return ((mCode & kHalf) << 16) | (mModifiers & kHalf);
}

Key Key::Unpack(std::uint32_t packed)
{
    return Key(packed & kHalf, packed >> 16);
}

void Key::Write(IBinOutStream* stream) const
{
    stream->WriteWord32(mModifiers);
    stream->WriteWord32(mCode);
}

void Key::Read(IBinInStream* stream)
{
    std::uint32_t modifiers = 0;
    std::uint32_t code = 0;
    // If either word fails, both fields reset, so half a key is never kept.
    if (FAILED(stream->ReadWord32(&modifiers)) || FAILED(stream->ReadWord32(&code))) {
        *this = Key();
        return;
    }
    mModifiers = modifiers;
    mCode = code;
}
