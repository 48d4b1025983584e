/*
 * Tests Key, a pair of modifier bits and a code: its display name, equality, its 32-bit packed
 * form, and how it is written to and read from binary streams. Written writes a key and strips the
 * 16-byte stream header. ReadFrom puts that same header in front of bytes and reads them over a
 * starting key, so the two round-trip.
 */
#include "CAF/Client/key.h"
#include "CAF/CAFCore/Persist/BinInStreamImpl.h"
#include "CAF/CAFCore/Persist/MemStreamBuf.h"
#include "Support/StreamBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using persisttest::H;

constexpr std::size_t kHeaderSize = 16;

// The data a stream holds after its header.
std::string Written(Key const& key)
{
    // The header's 16 bytes are dropped so cases compare only the key's own words.
    return persisttest::WriteStream([&](IBinOutStream& out) { key.Write(&out); }).substr(kHeaderSize);
}

Key ReadFrom(std::string const& data, Key start)
{
    // The fixed prefix goes in front of data so BinInStreamImpl sees a complete header before the
    // key.
    const std::string bytes = H("AA AA 09 55 03 00 00 00 00 00 00 00 00 00 00 00") + data;
    CAFCore::MemInBuf buffer(bytes.data(), bytes.size());
    CAFCore::BinInStreamImpl in(&buffer, false);
    // Reading over start lets the failure cases see whether a failed read resets the key.
    start.Read(&in);
    return start;
}

TEST(KeyTest, Names)
{
    struct Case {
        const char* name;
        Key key;
        const char* text;
    };
    // Modifier names come out in the fixed order Ctrl, Shift, Alt whatever the bits' order, so
    // 0x1, 0x2, 0x4 and 0x8 act as Ctrl, Shift, Alt and function (Key(0x9, 5) names Ctrl+F5).
    // Codes 1 to 26 name A to Z, a function code is written as a decimal F number, and only the
    // low byte of another code names its character, so 0x141 gives A.
    const Case kCases[] = {
        {"control key", ControlKey('Z'), "Ctrl+Z"},
        {"ctrl and shift", Key(0x3, 'Z'), "Ctrl+Shift+Z"},
        {"modifier order is fixed", Key(Key::kAlt | Key::kShift | Key::kCtrl, 'X'), "Ctrl+Shift+Alt+X"},
        {"code 1 is A", Key(0, 1), "A"},
        {"code 26 is Z", Key(0, 26), "Z"},
        {"code 27 is the escape character", Key(0, 27), "\x1B"},
        {"function key", Key(Key::kFunction, 12), "F12"},
        {"ctrl function key", Key(0x9, 5), "Ctrl+F5"},
        {"alt function key", Key(0xC, 4), "Alt+F4"},
        {"function key number beyond a byte", Key(Key::kFunction, 300), "F300"},
        {"no code", Key(Key::kCtrl, 0), "Ctrl+"},
        {"character from the low byte", Key(0, 0x141), "A"},
        {"modifier bits above the low byte are not named", Key(0x100, 'Q'), "Q"},
        {"empty key", Key(), ""},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.key.Name(), CAF::String(c.text));
    }
}

TEST(KeyTest, HighCharacterWidensLikeEightBitText)
{
    Key key(0, 0xE9);
    EXPECT_EQ(key.Name(), CAF::String("\xE9"));
    // 0xE9 widens as a signed char would, so the UTF-16 unit is 0xFFE9.
    EXPECT_EQ(key.Name().A[0], char16_t(0xFFE9));
}

TEST(KeyTest, ControlKeyWidensTheCharacterAsSigned)
{
    EXPECT_EQ(ControlKey('C'), Key(Key::kCtrl, 'C'));
    // '\x80' is negative as a char, so its code sign-extends to 0xFFFFFF80.
    EXPECT_EQ(ControlKey('\x80').mCode, 0xFFFFFF80u);
}

TEST(KeyTest, Equality)
{
    EXPECT_EQ(Key(1, 'C'), Key(1, 'C'));
    EXPECT_NE(Key(1, 'C'), Key(2, 'C'));
    EXPECT_NE(Key(1, 'C'), Key(1, 'D'));
}

TEST(KeyTest, PackedForm)
{
    struct Case {
        const char* name;
        Key key;
        std::uint32_t packed;
        Key unpacked;
    };
    // The packed word holds the code's low 16 bits above the modifiers' low 16 bits: Shift with
    // code 0x12345 gives 0x2345 << 16 | 0x2 = 0x23450002, and unpacking gives back only what fit.
    const Case kCases[] = {
        {"ctrl C", Key(Key::kCtrl, 'C'), 0x00430001u, Key(Key::kCtrl, 'C')},
        {"function key", Key(0x9, 12), 0x000C0009u, Key(0x9, 12)},
        {"modifiers beyond 16 bits stay out of the code",
         Key(0x10001, 'C'),
         0x00430001u,
         Key(Key::kCtrl, 'C')},
        {"code beyond 16 bits is cut", Key(Key::kShift, 0x12345), 0x23450002u, Key(Key::kShift, 0x2345)},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.key.Pack(), c.packed);
        EXPECT_EQ(Key::Unpack(c.packed), c.unpacked);
    }
}

TEST(KeyTest, StreamForm)
{
    const Key key(Key::kCtrl | Key::kShift, 'Z');
    const std::string bytes = Written(key);
    // The stream form is two little-endian 32-bit words, modifiers then code: 0x3, then 0x5A for
    // 'Z'.
    EXPECT_EQ(bytes, std::string("\x03\x00\x00\x00\x5A\x00\x00\x00", 8));
    EXPECT_EQ(ReadFrom(bytes, Key()), key);
}

TEST(KeyTest, FailedReadLeavesTheZeroKey)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case kCases[] = {
        {"empty stream", ""},
        {"modifiers only", std::string("\x01\x00\x00\x00", 4)},
        {"code cut short", std::string("\x01\x00\x00\x00\x43\x00", 6)},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        // A read that runs out of bytes at any point leaves the zero key, neither the starting
        // Alt+Q nor part of a new key.
        EXPECT_EQ(ReadFrom(c.bytes, Key(Key::kAlt, 'Q')), Key());
    }
}

} // namespace
