/*
 * Round-trips CAF::String through the binary streams and pins down the record: a 4-byte version, a
 * 4-byte unit count that includes the terminator, then the UTF-16 units low byte first. MemOStream
 * collects written bytes in a stringbuf, and MemIStream reads a given byte string back, so tests
 * write, compare bytes and rebuild a string. Other cases feed wrong versions, truncated data and
 * oversized counts, and expect either a throw or a small, sound string with a known stream state.
 */
#include "StringTestUtil.h"

#include "CAF/CAFCore/Stream/BinIStream.h"
#include "CAF/CAFCore/Stream/BinOStream.h"
#include "CAF/Client/Errors/CAFX.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using stringtest::Bytes;
using stringtest::Units;

// The buffer is a base so that it outlives the writer, which syncs it when destroyed.
struct BufHolder {
    std::stringbuf mBuf;
};

// BufHolder must stay listed before BinOStream: bases are built in declaration order, so mBuf
// already exists when its address reaches BinOStream.
class MemOStream : private BufHolder, public CAFCore::BinOStream {
public:
    MemOStream() : BinOStream(&mBuf, false) {}
    std::string Bytes() const { return mBuf.str(); }
    HRESULT QueryInterface(_GUID const&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT WriteObjectEx(IUnknown*) override { return E_NOTIMPL; }
    void SetEmpty() override { BinOStream::SetEmpty(); }
};

struct MemIStream {
    // Members initialise in declaration order, so buf is filled before in receives its address;
    // swapping the two fields would give BinIStream an unbuilt buffer.
    explicit MemIStream(std::string const& bytes) : buf(bytes), in(&buf, false) {}
    std::stringbuf buf;
    CAFCore::BinIStream in;
};

TEST(StringStreamTest, WriteGivesVersionCountAndUnits)
{
    struct Case {
        const char* name;
        CAF::String text;
        std::string bytes;
    };
    const Case kCases[] = {
        {"AB", CAF::String("AB"), Bytes({1, 0, 0, 0, 3, 0, 0, 0, 0x41, 0, 0x42, 0, 0, 0})},
        {"empty", CAF::String(), Bytes({1, 0, 0, 0, 1, 0, 0, 0, 0, 0})},
        {"beyond Latin-1",
         CAF::String(u"\x20AC\xD83D\xDE00"),
         Bytes({1, 0, 0, 0, 4, 0, 0, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE, 0, 0})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MemOStream out;
        c.text.Write(&out);
        EXPECT_EQ(out.Bytes(), c.bytes);
        MemIStream back(c.bytes);
        CAF::String read(&back.in);
        EXPECT_EQ(read, c.text);
        EXPECT_TRUE(back.in.good());
        EXPECT_FALSE(read.IsShared());
    }
}

TEST(StringStreamTest, ReadStringHasCapacityOfItsCount)
{
    MemOStream out;
    // Forty characters plus the terminator give a count of 41, and the string read back is
    // expected to have exactly that Size, with no spare room.
    CAF::String(40ul, u'w').Write(&out);
    MemIStream back(out.Bytes());
    CAF::String read(&back.in);
    EXPECT_EQ(read.Size(), 41u);
    EXPECT_EQ(read.Count(), 41u);
}

TEST(StringStreamTest, WrongVersionThrowsBadVersion)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case kCases[] = {
        {"version 2", Bytes({2, 0, 0, 0, 1, 0, 0, 0, 0, 0})},
        {"version 0", Bytes({0, 0, 0, 0, 1, 0, 0, 0, 0, 0})},
        {"nothing left", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MemIStream in(c.bytes);
        // Every case, including a stream too short to hold a version, must throw the same XCAF
        // result and message.
        try {
            CAF::String s(&in.in);
            ADD_FAILURE() << "no exception";
        } catch (CAF::XCAF const& x) {
            EXPECT_EQ(static_cast<unsigned>(x.Result()), 0x80048204u);
            EXPECT_EQ(x.Message(), "Bad Version number");
        }
    }
}

// Every hostile record must give a whole string, never a crash or a huge allocation.
TEST(StringStreamTest, HostileRecordsGiveSoundStrings)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;
        bool streamGood;
    };
    // Text ends at the first stored NUL or at the end of the data. The stream stays good only when
    // the whole declared count was read, as in "no terminator stored", where two units exactly
    // fill a count of 2.
    const Case kCases[] = {
        {"zero count", Bytes({1, 0, 0, 0, 0, 0, 0, 0, 'z', 0}), u"", true},
        {"huge count", Bytes({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0, 'b', 0}), u"ab", false},
        {"huge count, NUL stored",
         Bytes({1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0x7F, 'a', 0, 0, 0, 'b', 0}),
         u"a",
         false},
        {"count past the end", Bytes({1, 0, 0, 0, 5, 0, 0, 0, 'a', 0, 'b', 0}), u"ab", false},
        {"half a unit at the end", Bytes({1, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 'b'}), u"ab", false},
        {"truncated count", Bytes({1, 0, 0, 0, 3, 0}), u"", false},
        {"no terminator stored", Bytes({1, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'b', 0}), u"ab", true},
        {"embedded NUL", Bytes({1, 0, 0, 0, 4, 0, 0, 0, 'a', 0, 0, 0, 'b', 0, 0, 0}), u"a", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MemIStream in(c.bytes);
        CAF::String s(&in.in);
        s.IntegrityCheck();
        EXPECT_EQ(Units(s), c.text);
        EXPECT_EQ(in.in.good(), c.streamGood);
        EXPECT_GE(s.Size(), s.Count());
        // A bound of 64 shows that a count such as 0xFFFFFFFF does not set the allocation size.
        EXPECT_LE(s.Size(), 64u);
    }
}

TEST(StringStreamTest, WholeUnitsAreConsumedPastAnEmbeddedNul)
{
    // Count 3 covers 'a', a NUL and one more unit, so all six unit bytes must be consumed although
    // the text stops at the NUL; only then does the next word read as 0x12345678.
    MemIStream in(Bytes({1, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}));
    CAF::String s(&in.in);
    EXPECT_EQ(Units(s), std::u16string(u"a"));
    EXPECT_EQ(in.in.readWord32(), 0x12345678u);
}

TEST(StringStreamTest, LongStringReadsBackWhole)
{
    CAF::String text(100000ul, u'\x263A');
    MemOStream out;
    text.Write(&out);
    MemIStream back(out.Bytes());
    EXPECT_EQ(CAF::String(&back.in), text);
    EXPECT_TRUE(back.in.good());
}

} // namespace
