#pragma once

// An accelerator key: modifier flags and a key code, copied by value. Commands
// carry one packed into a u32; streams hold it as two u32 values.

#include "CAF/String/CAFString.h"

#include <cstdint>

struct IBinInStream;
struct IBinOutStream;

class Key {
public:
    enum Modifier : std::uint32_t {
        kCtrl = 0x1,
        kShift = 0x2,
        kAlt = 0x4,
        // The code is then the function key's number.
        kFunction = 0x8,
    };

    Key() = default;
    Key(std::uint32_t modifiers, std::uint32_t code) : mModifiers(modifiers), mCode(code) {}

    bool operator==(Key const& other) const { return mModifiers == other.mModifiers && mCode == other.mCode; }
    bool operator!=(Key const& other) const { return !(*this == other); }

    // The display text, such as "Ctrl+Shift+Z" or "Alt+F4".
    CAF::String Name() const;

    // (code << 16) | modifiers, each half cut to 16 bits so neither spills into the other.
    std::uint32_t Pack() const;
    static Key Unpack(std::uint32_t packed);

    // Modifiers, then code, as u32 values. A failed read leaves the zero key;
    // the failure stays in the stream's state.
    void Write(IBinOutStream* stream) const;
    void Read(IBinInStream* stream);

    std::uint32_t mModifiers = 0;
    std::uint32_t mCode = 0;
};

// A Ctrl combination with a character.
class ControlKey : public Key {
public:
    explicit ControlKey(char c)
        : Key(kCtrl, static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c))))
    {
    }
};
