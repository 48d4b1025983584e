/*
 * Checks the primitive binary writer through TestOStream, covering the byte layout of each value,
 * moving the output position, failure after short writes, null buffers and failing syncs, deletion
 * of an owned buffer, and the object-level calls that report not implemented. Each check writes
 * into a std::stringbuf or a FixedBuf of limited room, then compares the bytes the buffer holds,
 * the HRESULT, or the failbit and badbit in rdstate. Once a write fails, the stream stays failed,
 * and every later write returns E_FAIL without touching the buffer.
 */
#include "StreamTestUtil.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using streamtest::Bytes;
using streamtest::FixedBuf;
using streamtest::TestOStream;

// A shared stringbuf with a stream that does not own it. Tests that need a buffer of limited room,
// or a buffer the stream owns, build their own instead.
struct WriterFixture : ::testing::Test {
    std::stringbuf buf;
    TestOStream out{&buf, false};
};

TEST_F(WriterFixture, ValuesAreWrittenLittleEndian)
{
    struct Case {
        const char* name;
        std::function<HRESULT(CAFCore::BinOStream&)> write;
        std::string bytes;
    };
    // The lowercase writers return nothing, so those cases read the outcome from StreamState.
    // Every expected byte string is little-endian, so 0x1234 is written as 34 12.
    const Case kCases[] = {
        {"version 9",
         [](auto& o) {
             // The version lands as the third of four bytes, between fixed bytes that stay the
             // same for 9 and for 0.
             o.writeVersion(9);
             return o.StreamState();
         },
         Bytes({0xAA, 0xAA, 0x09, 0x55})},
        {"version 0",
         [](auto& o) {
             o.writeVersion(0);
             return o.StreamState();
         },
         Bytes({0xAA, 0xAA, 0x00, 0x55})},
        {"byte", [](auto& o) { return o.WriteByte(0xFE); }, Bytes({0xFE})},
        {"word16", [](auto& o) { return o.WriteWord16(0x1234); }, Bytes({0x34, 0x12})},
        {"word32", [](auto& o) { return o.WriteWord32(0x80048204u); }, Bytes({0x04, 0x82, 0x04, 0x80})},
        {"word64",
         [](auto& o) { return o.WriteWord64(0x0102030405060708ull); },
         Bytes({0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01})},
        {"float 1", [](auto& o) { return o.WriteFloat(1.0f); }, Bytes({0x00, 0x00, 0x80, 0x3F})},
        {"float -2.5", [](auto& o) { return o.WriteFloat(-2.5f); }, Bytes({0x00, 0x00, 0x20, 0xC0})},
        {"double 1",
         [](auto& o) { return o.WriteDouble(1.0); },
         Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F})},
        {"bytes", [](auto& o) { return o.WriteBytes("\x01\x00\x02", 3); }, Bytes({0x01, 0x00, 0x02})},
        {"no bytes", [](auto& o) { return o.WriteBytes(nullptr, 0); }, ""},
        {"null string",
         [](auto& o) {
             // A null string is written as a length of 0xFFFFFFFF with no characters. This keeps
             // it distinct from the empty string below, whose length is 0.
             o.writeString(nullptr);
             return o.StreamState();
         },
         Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"empty string",
         [](auto& o) {
             o.writeString("");
             return o.StreamState();
         },
         Bytes({0, 0, 0, 0})},
        {"string",
         [](auto& o) {
             // The length prefix counts bytes, so it is 4 here. The byte 0xE9 is copied as it
             // stands, with no change of encoding.
             o.writeString("Pan\xE9");
             return o.StreamState();
         },
         Bytes({4, 0, 0, 0, 'P', 'a', 'n', 0xE9})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh buffer for each case makes the comparison see only that case's bytes.
        std::stringbuf b;
        TestOStream o(&b, false);
        EXPECT_EQ(c.write(o), S_OK);
        EXPECT_EQ(b.str(), c.bytes);
    }
}

TEST_F(WriterFixture, TellAndSeekMoveTheOutputPosition)
{
    out.writeWord32(0x11111111u);
    out.writeWord32(0x22222222u);
    unsigned int pos = 0;
    EXPECT_EQ(out.TellPos(&pos), S_OK);
    EXPECT_EQ(pos, 8u);
    // Seeking back overwrites in place rather than inserting. Bytes 2 and 3 become AA BB, and the
    // length stays 8.
    EXPECT_EQ(out.SeekPos(2), S_OK);
    out.writeWord16(0xBBAA);
    EXPECT_EQ(buf.str(), Bytes({0x11, 0x11, 0xAA, 0xBB, 0x22, 0x22, 0x22, 0x22}));
    // Seeking from the end by -1 lands on the last byte, position 7, so the write replaces that
    // byte.
    out.seekp(-1, std::ios_base::end);
    out.writeByte(0x33);
    EXPECT_EQ(buf.str().back(), '\x33');
    // SetEmpty puts the write position back to 0.
    out.SetEmpty();
    EXPECT_EQ(static_cast<std::streamoff>(out.tellp()), 0);
}

// The buffer has 6 bytes of room. The first 4-byte word fits, but the second needs 4 with only 2
// left, so it fails and sets failbit alone.
TEST(BinOStreamTest, ShortWriteFailsAndLaterWritesDoNothing)
{
    FixedBuf buf(6);
    TestOStream out(&buf, false);
    EXPECT_EQ(out.WriteWord32(0x04030201u), S_OK);
    EXPECT_EQ(out.WriteWord32(0x08070605u), E_FAIL);
    EXPECT_EQ(out.rdstate(), CAFCore::BinStream::failbit);
    // Snapshot taken right after the short write. Later writes and SetEmpty must leave it
    // unchanged.
    const std::string afterFailure = buf.Written();
    EXPECT_EQ(out.WriteByte(9), E_FAIL);
    EXPECT_EQ(out.WriteDouble(2.0), E_FAIL);
    out.SetEmpty();
    EXPECT_EQ(buf.Written(), afterFailure);
    // Once failed, the position reports -1, and TellPos answers E_FAIL with 0xFFFFFFFF instead of
    // a position.
    EXPECT_EQ(static_cast<std::streamoff>(out.tellp()), -1);
    unsigned int pos = 0;
    EXPECT_EQ(out.TellPos(&pos), E_FAIL);
    EXPECT_EQ(pos, 0xFFFFFFFFu);
}

// A one-byte buffer takes exactly one byte. The second write finds it full and sets failbit, not
// badbit.
TEST(BinOStreamTest, SingleByteWriteIntoFullBufferFails)
{
    FixedBuf buf(1);
    TestOStream out(&buf, false);
    out.writeByte(1);
    EXPECT_TRUE(out.good());
    out.writeByte(2);
    EXPECT_EQ(out.rdstate(), CAFCore::BinStream::failbit);
}

TEST(BinOStreamTest, NullBufferStartsFailed)
{
    // A null buffer leaves the stream in badbit from construction. Flushing it afterwards adds no
    // other bit.
    TestOStream out(nullptr, true);
    EXPECT_EQ(out.rdstate(), CAFCore::BinStream::badbit);
    EXPECT_EQ(out.WriteWord32(1), E_FAIL);
    EXPECT_EQ(out.StreamState(), E_FAIL);
    out.flush();
    EXPECT_EQ(out.rdstate(), CAFCore::BinStream::badbit);
}

TEST(BinOStreamTest, FailedSyncSetsBadbitEvenAfterAShortWrite)
{
    // The 4-byte write into 2 bytes of room sets failbit. Then flush calls sync, which returns -1
    // here, so badbit is added and failbit is kept.
    FixedBuf buf(2, true);
    TestOStream out(&buf, false);
    out.writeWord32(1);
    EXPECT_EQ(out.rdstate(), CAFCore::BinStream::failbit);
    out.flush();
    EXPECT_EQ(out.rdstate(), CAFCore::BinStream::failbit | CAFCore::BinStream::badbit);
}

TEST(BinOStreamTest, OwnedBufferIsSyncedAndDeleted)
{
    struct CountingBuf : std::stringbuf {
        int* syncs;
        bool* deleted;
        CountingBuf(int* s, bool* d) : syncs(s), deleted(d) {}
        ~CountingBuf() override { *deleted = true; }
        int sync() override
        {
            ++*syncs;
            return 0;
        }
    };
    int syncs = 0;
    bool deleted = false;
    {
        // The stream owns this buffer. Leaving the scope syncs the buffer once and then deletes
        // it.
        TestOStream out(new CountingBuf(&syncs, &deleted), true);
    }
    EXPECT_EQ(syncs, 1);
    EXPECT_TRUE(deleted);
}

// Each object-level call answers E_NOTIMPL and writes nothing to the buffer.
TEST_F(WriterFixture, ObjectLevelOperationsAreNotImplementedHere)
{
    EXPECT_EQ(out.Reset(), E_NOTIMPL);
    EXPECT_EQ(out.WriteDynId(1), E_NOTIMPL);
    EXPECT_EQ(out.WriteCAFId(0x80000001u), E_NOTIMPL);
    EXPECT_EQ(out.WriteObject(nullptr), E_NOTIMPL);
    EXPECT_EQ(out.WriteSharedObject(nullptr), E_NOTIMPL);
    EXPECT_EQ(out.QueryWriteObject(nullptr), E_NOTIMPL);
    EXPECT_EQ(out.QueryWriteSharedObject(nullptr), E_NOTIMPL);
    EXPECT_EQ(out.WriteADIString(nullptr), E_NOTIMPL);
    EXPECT_EQ(out.WriteObjectRef(nullptr), E_NOTIMPL);
    EXPECT_EQ(buf.str(), "");
}

} // namespace
