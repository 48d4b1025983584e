/*
 * Tests for CAFCore's binary input stream and its version-reading form. They cover little-endian
 * reads of bytes, words and floating-point values, strings with a 32-bit length prefix, seeks, and
 * an optional version word at the start. Most tests build a Reader: a std::stringbuf over a byte
 * string plus a VersionBinIStream that is given the buffer without owning it. Some tests check the
 * buffer's own position afterwards to show how many bytes a read took. Several tests pin down what
 * each read does on a stream that has already failed or runs out of data, and the last writes with
 * the test output stream and reads the bytes back.
 */
#include "StreamTestUtil.h"

#include "Support/AllocationCount.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using CAFCore::BinIStream;
using CAFCore::BinStream;
using CAFCore::VersionBinIStream;
using streamtest::Bytes;

// buf is declared before in, so it is built first and its address is valid when in takes it.
struct Reader {
    explicit Reader(std::string const& bytes) : buf(bytes), in(&buf, false) {}
    std::stringbuf buf;
    VersionBinIStream in;
};

TEST(BinIStreamTest, VersionWord)
{
    struct Case {
        const char* name;
        std::string bytes;
        unsigned version;
        int state;
        unsigned long firstWord;
    };
    // When the first four bytes match the pattern of the first two cases, their third byte is the
    // version (09 gives 9). Otherwise the version is 1 and the stream goes back, so the word reads
    // as data: AA AB 09 55 read little-endian is 0x5509ABAA. With two bytes or none, the version
    // is 1 and failbit is set.
    const Case kCases[] = {
        {"version 9", Bytes({0xAA, 0xAA, 0x09, 0x55, 7, 0, 0, 0}), 9, 0, 7},
        {"version 5", Bytes({0xAA, 0xAA, 0x05, 0x55, 7, 0, 0, 0}), 5, 0, 7},
        {"no version word", Bytes({1, 0, 0, 0}), 1, 0, 1},
        {"almost a version word", Bytes({0xAA, 0xAB, 0x09, 0x55}), 1, 0, 0x5509ABAAu},
        {"empty", "", 1, BinStream::failbit, 0},
        {"two bytes", Bytes({0xAA, 0xAA}), 1, BinStream::failbit, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Reader r(c.bytes);
        r.in.readVersion();
        EXPECT_EQ(r.in.getVersion(), c.version);
        unsigned long version = 0;
        EXPECT_EQ(r.in.GetVersion(&version), S_OK);
        EXPECT_EQ(version, c.version);
        unsigned int word = 0xDEADBEEF;
        // After readVersion, ReadWord32 sees the word that follows a version word, or the first
        // word when there was none; on a failed stream it gives 0.
        EXPECT_EQ(r.in.ReadWord32(&word), c.state ? E_FAIL : S_OK);
        EXPECT_EQ(word, c.firstWord);
        EXPECT_EQ(r.in.rdstate(), c.state);
    }
}

TEST(BinIStreamTest, VersionOfAFailedStreamIsZero)
{
    // A null buffer leaves the stream bad from the start, and readVersion then reports 0.
    BinIStream in(nullptr, false);
    in.readVersion();
    EXPECT_EQ(in.getVersion(), 0u);
    EXPECT_EQ(in.rdstate(), BinStream::badbit);
}

TEST(BinIStreamTest, ValuesReadBackLittleEndian)
{
    // The sizes are 1+2+4+8+4+8+2 bytes, 29 in all, which is where TellPos ends. The float bytes
    // 00 00 20 C0 are 0xC0200000, or -2.5 in IEEE 754, and the double ending F0 3F is
    // 0x3FF0000000000000, or 1.0.
    Reader r(Bytes({0xFE, 0x34, 0x12, 0x04, 0x82, 0x04, 0x80, 8, 7, 6, 5,    4,    3,   2,  1,
                    0x00, 0x00, 0x20, 0xC0, 0,    0,    0,    0, 0, 0, 0xF0, 0x3F, 'x', 'y'}));
    unsigned char b = 0;
    unsigned short w16 = 0;
    unsigned int w32 = 0;
    unsigned long long w64 = 0;
    float f = 0;
    double d = 0;
    char two[2] = {};
    EXPECT_EQ(r.in.ReadByte(&b), S_OK);
    EXPECT_EQ(r.in.ReadWord16(&w16), S_OK);
    EXPECT_EQ(r.in.ReadWord32(&w32), S_OK);
    EXPECT_EQ(r.in.ReadWord64(&w64), S_OK);
    EXPECT_EQ(r.in.ReadFloat(&f), S_OK);
    EXPECT_EQ(r.in.ReadDouble(&d), S_OK);
    EXPECT_EQ(r.in.ReadBytes(two, 2), S_OK);
    EXPECT_EQ(b, 0xFE);
    EXPECT_EQ(w16, 0x1234);
    EXPECT_EQ(w32, 0x80048204u);
    EXPECT_EQ(w64, 0x0102030405060708ull);
    EXPECT_EQ(f, -2.5f);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(std::string(two, 2), "xy");
    unsigned int pos = 0;
    EXPECT_EQ(r.in.TellPos(&pos), S_OK);
    EXPECT_EQ(pos, 29u);
}

TEST(BinIStreamTest, ByteAtTheEndIs255ThenEverythingReadsAsZero)
{
    Reader r(Bytes({0x41}));
    unsigned char b = 0;
    EXPECT_EQ(r.in.ReadByte(&b), S_OK);
    // The first read past the end gives 255 and fails the stream; every read after that meets a
    // failed stream and gives 0.
    EXPECT_EQ(r.in.ReadByte(&b), E_FAIL);
    EXPECT_EQ(b, 255);
    EXPECT_EQ(r.in.ReadByte(&b), E_FAIL);
    EXPECT_EQ(b, 0);
}

// A failed stream must keep its exact state: badbit (1) and failbit (4) mean
// different things to the object reads above these primitives.
TEST(BinIStreamTest, AFailedStreamKeepsItsStateAndTouchesNothing)
{
    const int kStates[] = {BinStream::badbit, BinStream::failbit, BinStream::badbit | BinStream::failbit};
    for (int state : kStates) {
        SCOPED_TRACE(state);
        Reader r(Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
        // The state is set before any read, so every call below meets a stream that has already
        // failed.
        r.in.setstate(state);
        unsigned char b = 0xCC;
        unsigned short w16 = 0xCCCC;
        unsigned int w32 = 0xCCCCCCCC;
        unsigned long long w64 = ~0ull;
        float f = 3.0f;
        double d = 3.0;
        unsigned char run[4] = {0xCC, 0xCC, 0xCC, 0xCC};
        char buffer[4] = {'x', 'x', 'x', 'x'};
        EXPECT_EQ(r.in.ReadByte(&b), E_FAIL);
        EXPECT_EQ(r.in.ReadWord16(&w16), E_FAIL);
        EXPECT_EQ(r.in.ReadWord32(&w32), E_FAIL);
        EXPECT_EQ(r.in.ReadWord64(&w64), E_FAIL);
        EXPECT_EQ(r.in.ReadFloat(&f), E_FAIL);
        EXPECT_EQ(r.in.ReadDouble(&d), E_FAIL);
        EXPECT_EQ(r.in.ReadBytes(run, 4), E_FAIL);
        r.in.readBytes(run, 4);
        EXPECT_EQ(r.in.readString(), nullptr);
        EXPECT_EQ(r.in.readString(buffer, sizeof buffer), nullptr);
        // Seeks and readVersion on a failed stream must neither clear the state nor move the
        // buffer, whose position stays 0.
        r.in.seekg(8);
        r.in.seekg(4, std::ios_base::cur);
        r.in.readVersion();
        EXPECT_EQ(r.in.rdstate(), state);
        // Integer outputs are zeroed, while floating-point outputs and byte buffers keep what they
        // held.
        EXPECT_EQ(b, 0);
        EXPECT_EQ(w16, 0);
        EXPECT_EQ(w32, 0u);
        EXPECT_EQ(w64, 0ull);
        EXPECT_EQ(f, 3.0f);
        EXPECT_EQ(d, 3.0);
        EXPECT_EQ(std::memcmp(run, "\xCC\xCC\xCC\xCC", 4), 0);
        EXPECT_EQ(std::string(buffer, 4), "xxxx");
        EXPECT_EQ(r.in.getVersion(), 0u);
        EXPECT_EQ(static_cast<std::streamoff>(r.in.tellg()), -1);
        EXPECT_EQ(r.in.rdstate(), state);
        EXPECT_EQ(static_cast<std::streamoff>(r.buf.pubseekoff(0, std::ios_base::cur, std::ios_base::in)), 0);
    }
}

TEST(BinIStreamTest, ShortValueReadsGiveZero)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case kCases[] = {{"one of four", Bytes({0x11})}, {"three of eight", Bytes({1, 2, 3})}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Reader r1(c.bytes);
        unsigned int w32 = 7;
        // A 4-byte read needs 4 bytes, an 8-byte double fails on 1 or 3 and gives 0.0, and
        // ReadBytes copies the bytes that are there and zero-fills the rest of the 8.
        EXPECT_EQ(r1.in.ReadWord32(&w32), c.bytes.size() < 4 ? E_FAIL : S_OK);
        Reader r2(c.bytes);
        double d = 7;
        EXPECT_EQ(r2.in.ReadDouble(&d), E_FAIL);
        EXPECT_EQ(d, 0.0);
        Reader r3(c.bytes);
        unsigned char run[8];
        std::memset(run, 0xCC, sizeof run);
        EXPECT_EQ(r3.in.ReadBytes(run, 8), E_FAIL);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(run), c.bytes.size()), c.bytes);
        for (std::size_t i = c.bytes.size(); i < 8; ++i) {
            EXPECT_EQ(run[i], 0) << i;
        }
    }
}

TEST(BinIStreamTest, EightBitStrings)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
        int state;
    };
    // The length is a little-endian 32-bit count. All FF bytes give null with no error, while a
    // count larger than the bytes that follow gives null with failbit. An embedded NUL ends the
    // returned C string early.
    const Case kCases[] = {
        {"text", Bytes({3, 0, 0, 0, 'a', 'b', 'c'}), "abc", 0},
        {"empty", Bytes({0, 0, 0, 0}), "", 0},
        {"null", Bytes({0xFF, 0xFF, 0xFF, 0xFF}), nullptr, 0},
        {"embedded NUL", Bytes({3, 0, 0, 0, 'a', 0, 'c'}), "a", 0},
        {"huge count", Bytes({0xFE, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'}), nullptr, BinStream::failbit},
        {"count past the end", Bytes({5, 0, 0, 0, 'a', 'b'}), nullptr, BinStream::failbit},
        {"count up to the end", Bytes({2, 0, 0, 0, 'a', 'b'}), "ab", 0},
        {"truncated count", Bytes({5, 0}), nullptr, BinStream::failbit},
        {"nothing", "", nullptr, BinStream::failbit},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Reader r(c.bytes);
        std::unique_ptr<char[]> text(r.in.readString());
        if (c.text)
            EXPECT_STREQ(text.get(), c.text);
        else
            EXPECT_EQ(text.get(), nullptr);
        EXPECT_EQ(r.in.rdstate(), c.state);
    }
}

// A length read from the stream is weighed against the bytes left before
// anything is allocated for it; a buffer that cannot tell its size is read
// piece by piece, memory following the bytes that come.
TEST(BinIStreamTest, AStringLengthPastTheEndIsRefusedWithoutAllocatingIt)
{
    // A buffer that cannot seek to its end, so the stream cannot learn how many bytes remain.
    struct NoEnd : std::stringbuf {
        using std::stringbuf::stringbuf;
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
        {
            return dir == std::ios_base::end ? pos_type(-1) : std::stringbuf::seekoff(off, dir, which);
        }
    };
    // The length 0x7FFFFFF0 is far more than the 1004 bytes that follow it (1000 'x' and the word
    // 9).
    const std::string bytes = Bytes({0xF0, 0xFF, 0xFF, 0x7F}) + std::string(1000, 'x') + Bytes({9, 0, 0, 0});
    {
        Reader r(bytes);
        const ks::test::AllocationCount allocations;
        // With a seekable buffer the length is refused before any allocation, and only the 4
        // length bytes are taken.
        EXPECT_EQ(r.in.readString(), nullptr);
        if (ks::test::AllocationCount::Available()) {
            EXPECT_EQ(allocations.Allocations(), 0);
        }
        EXPECT_EQ(r.in.rdstate(), BinStream::failbit);
        // Nothing past the length was taken.
        EXPECT_EQ(static_cast<std::streamoff>(r.buf.pubseekoff(0, std::ios_base::cur, std::ios_base::in)), 4);
    }
    NoEnd buf(bytes);
    BinIStream in(&buf, false);
    const ks::test::AllocationCount allocations;
    // Without an end to seek to, the read takes all that is left: 1000 'x', the byte 9 and three
    // zeros. strlen therefore stops at 1001, the stream fails at the end, and memory grows with
    // the bytes read rather than with the claimed length.
    std::unique_ptr<char[]> text(in.readString());
    EXPECT_EQ(std::strlen(text.get()), 1001u);
    EXPECT_EQ(in.rdstate(), BinStream::failbit);
    EXPECT_LT(allocations.Bytes(), 256 * 1024);
}

TEST(BinIStreamTest, EightBitStringIntoABuffer)
{
    struct Case {
        const char* name;
        std::string bytes;
        unsigned size;
        const char* text;
        unsigned int next;
    };
    // size counts the terminator, so "abc" needs 4. When the string does not fit, its bytes stay
    // unread and the next word is "abcd" read as 0x64636261. A null string or a size of 0 returns
    // null, and the stream still moves on to the word 9.
    const Case kCases[] = {
        {"fits", Bytes({3, 0, 0, 0, 'a', 'b', 'c', 9, 0, 0, 0}), 4, "abc", 9},
        {"one too long: bytes left unread", Bytes({4, 0, 0, 0, 'a', 'b', 'c', 'd'}), 4, nullptr, 0x64636261u},
        {"null", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0}), 4, nullptr, 9},
        {"no room at all", Bytes({0, 0, 0, 0, 9, 0, 0, 0}), 0, nullptr, 9},
        {"room for the terminator only", Bytes({0, 0, 0, 0, 9, 0, 0, 0}), 1, "", 9},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Reader r(c.bytes);
        char buffer[8];
        std::memset(buffer, 'x', sizeof buffer);
        char* text = r.in.readString(buffer, c.size);
        if (c.text)
            EXPECT_STREQ(text, c.text);
        else
            EXPECT_EQ(text, nullptr);
        // Reading the next word shows where the stream stands after readString.
        EXPECT_EQ(r.in.readWord32(), c.next);
        if (c.size == 0) {
            EXPECT_EQ(buffer[0], 'x');
        }
    }
}

TEST(BinIStreamTest, ShortStringIntoABufferIsZeroFilledAndTerminated)
{
    // The length claims 5 but only 2 bytes follow. The buffer gets those 2 with zeros after them
    // and is still returned, while failbit is set.
    Reader r(Bytes({5, 0, 0, 0, 'a', 'b'}));
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(r.in.readString(buffer, sizeof buffer), buffer);
    EXPECT_EQ(std::string(buffer, 6), Bytes({'a', 'b', 0, 0, 0, 0}));
    EXPECT_EQ(r.in.rdstate(), BinStream::failbit);
}

TEST(BinIStreamTest, SeeksAndTells)
{
    Reader r(Bytes({1, 0, 0, 0, 2, 0, 0, 0}));
    r.in.seekg(4);
    EXPECT_EQ(r.in.readWord32(), 2u);
    // From position 8, seeking back 8 reaches 0; a seek before the start sets failbit, after which
    // tellg reports -1.
    r.in.seekg(-8, std::ios_base::cur);
    EXPECT_EQ(static_cast<std::streamoff>(r.in.tellg()), 0);
    r.in.seekg(-1, std::ios_base::beg);
    EXPECT_EQ(r.in.rdstate(), BinStream::failbit);
    EXPECT_EQ(static_cast<std::streamoff>(r.in.tellg()), -1);
}

TEST(BinIStreamTest, VersionOneOnAnUnseekableBufferFails)
{
    struct NoSeek : std::stringbuf {
        using std::stringbuf::stringbuf;
        // Refuses every seek, including the seek back that readVersion needs after a word that is
        // not a version word.
        pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override { return -1; }
    };
    NoSeek buf(Bytes({1, 0, 0, 0}));
    BinIStream in(&buf, false);
    in.readVersion();
    EXPECT_EQ(in.getVersion(), 1u);
    // The version still defaults to 1, but the failed seek leaves failbit set.
    EXPECT_EQ(in.rdstate(), BinStream::failbit);
}

TEST(BinIStreamTest, NullBufferStartsFailedAndOwnedBufferIsDeleted)
{
    BinIStream none(nullptr, true);
    EXPECT_EQ(none.rdstate(), BinStream::badbit);
    unsigned int w = 5;
    EXPECT_EQ(none.ReadWord32(&w), E_FAIL);
    EXPECT_EQ(w, 0u);
    // Leak checking catches a buffer that is not deleted.
    BinIStream owner(new std::stringbuf(Bytes({1, 2})), true);
    EXPECT_EQ(owner.readWord16(), 0x0201);
}

TEST(BinIStreamTest, ObjectLevelOperationsAreNotImplementedHere)
{
    Reader r(Bytes({0, 0, 0, 0}));
    void* out = &r;
    IUnknown* object = nullptr;
    unsigned short dyn = 0;
    unsigned int id = 0;
    // Only the primitive reads exist at this level. Object, id and string-object reads and
    // QueryInterface return E_NOTIMPL, QueryInterface nulls its output, and none of them fails the
    // stream.
    EXPECT_EQ(r.in.QueryInterface(IID_IBinInStream, &out), E_NOTIMPL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(r.in.Reset(), E_NOTIMPL);
    EXPECT_EQ(r.in.ReadDynId(&dyn), E_NOTIMPL);
    EXPECT_EQ(r.in.ReadCAFId(&id), E_NOTIMPL);
    EXPECT_EQ(r.in.ReadObject(&object), E_NOTIMPL);
    EXPECT_EQ(r.in.ReadObjectAndQuery(IID_IUnknown, &out), E_NOTIMPL);
    EXPECT_EQ(r.in.ReadSharedObject(&object), E_NOTIMPL);
    EXPECT_EQ(r.in.ReadSharedObjectAndQuery(IID_IUnknown, &out), E_NOTIMPL);
    EXPECT_EQ(r.in.ReadADIString(nullptr), E_NOTIMPL);
    EXPECT_EQ(r.in.ReadObjectEx(IID_IUnknown, &out), E_NOTIMPL);
    EXPECT_EQ(r.in.ReadObjectRef(IID_IUnknown, &out), E_NOTIMPL);
    EXPECT_EQ(r.in.GetObjectMap(), nullptr);
    EXPECT_TRUE(r.in.good());
}

TEST(BinStreamRoundTripTest, WriterOutputReadsBack)
{
    std::stringbuf buf;
    {
        // The writer is destroyed at the end of this block, before the reader touches buf.
        streamtest::TestOStream out(&buf, false);
        out.writeVersion(9);
        out.WriteWord16(0xABCD);
        out.writeString("Gobo");
        out.writeString(nullptr);
        out.WriteDouble(-0.125);
        out.WriteFloat(3.5f);
    }
    BinIStream in(&buf, false);
    in.readVersion();
    EXPECT_EQ(in.getVersion(), 9u);
    EXPECT_EQ(in.readWord16(), 0xABCD);
    std::unique_ptr<char[]> gobo(in.readString());
    EXPECT_STREQ(gobo.get(), "Gobo");
    EXPECT_EQ(in.readString(), nullptr);
    double d = 0;
    float f = 0;
    EXPECT_EQ(in.ReadDouble(&d), S_OK);
    EXPECT_EQ(in.ReadFloat(&f), S_OK);
    EXPECT_EQ(d, -0.125);
    EXPECT_EQ(f, 3.5f);
    // Nothing follows the float, so readByte gives 255 and sets failbit, as in the end-of-data
    // test.
    EXPECT_EQ(in.readByte(), 255);
    EXPECT_EQ(in.rdstate(), BinStream::failbit);
}

} // namespace
