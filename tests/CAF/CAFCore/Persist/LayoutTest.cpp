/*
 * Pins down, byte for byte, what the stream writer produces. The 16-byte header ends with the
 * offsets of the GUID map and the object map (0 when absent), followed by the data and then the
 * maps. Each test writes through WriteStream and compares the result with hex strings. Together
 * they show how records carry a tag, class id and trailer, how shared objects become references,
 * how dynamic and run-time ids pass through the GUID map, and how extension names and Reset change
 * the layout.
 */
#include "PersistTestUtil.h"

#include <gtest/gtest.h>

namespace persisttest {
namespace {

using CAFCore::BinOutStreamImpl;

// Both map offsets are 0 because nothing written needed a map.
const std::string kHeaderNoMaps = H("AA AA 09 55 03 00 00 00 00 00 00 00 00 00 00 00");
// TestNode 7 "A" without children.
const std::string kNode7A = H("01 00 00 00 07 00 00 00 01 00 00 00 02 00 00 00 41 00 00 00 00 00 00 00");
const std::string kGuidTestNodes = H("6D 83 56 28 DB 8E F9 43 B2 C2 E7 4D 1A 16 86 5C");
// One entry for a record at 16 of 32 bytes, extension "Default".
const std::string kObjectMapOneEntry =
    H("01 00 00 00 01 00 00 00 FF FF FF FF 01 00 00 00 10 00 00 00 20 00 00 00 00 00 00 00"
      " 01 00 00 00 FF FF FF FF 07 00 00 00 44 65 66 61 75 6C 74");

std::string LayoutHeader(std::uint32_t guidMap, std::uint32_t objectMap)
{
    return H("AA AA 09 55 03 00 00 00") + U32(guidMap) + U32(objectMap);
}

TEST(StreamLayoutTest, ValuesAndStringsFollowTheHeaderWithoutMaps)
{
    struct Case {
        const char* name;
        void (*write)(BinOutStreamImpl&);
        std::string data;
    };
    const Case kCases[] = {
        {"nothing", [](BinOutStreamImpl&) {}, ""},
        {"a word and a string",
         [](BinOutStreamImpl& out) {
             out.WriteWord32(5);
             out.WriteADIString(CAF::String("AB").GetADIStringINoAddRef());
         },
         H("05 00 00 00 01 00 00 00 03 00 00 00 41 00 42 00 00 00")},
        {"null string",
         [](BinOutStreamImpl& out) { out.WriteADIString(nullptr); },
         H("01 00 00 00 01 00 00 00 00 00")},
        {"null objects",
         [](BinOutStreamImpl& out) {
             // Each null write gives one zero word, 16 bytes in all.
             out.WriteObject(nullptr);
             out.WriteSharedObject(nullptr);
             out.QueryWriteObject(nullptr);
             out.QueryWriteSharedObject(nullptr);
         },
         H("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")},
        {"static ids and unmapped DynIds",
         [](BinOutStreamImpl& out) {
             // A static id is written as is, and no GUID map follows.
             out.WriteCAFId(0x80000014u);
             out.WriteDynId(0x8005);
         },
         H("14 00 00 80 05 80 00 80")},
        {"no persistent reference",
         [](BinOutStreamImpl& out) { out.WriteObjectRef(nullptr); },
         H("FF FF FF FF")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteStream(c.write), kHeaderNoMaps + c.data);
    }
}

TEST(StreamLayoutTest, ObjectRecordAndObjectMap)
{
    const std::string bytes = WriteStream(
        [](BinOutStreamImpl& out) { EXPECT_EQ(out.WriteObject(Node(kStaticNodeClass, 7, "A")), S_OK); });
    // The record is tag 0x80000001 for the first stored object, then the class id, the node's 24
    // bytes, and the trailer 0x14, which is the class id's offset 20. The map therefore begins at
    // 16+4+4+24+4 = 52, or 0x34.
    EXPECT_EQ(bytes,
              LayoutHeader(0, 0x34) + H("01 00 00 80 01 01 00 80") + kNode7A + H("14 00 00 00")
                  + kObjectMapOneEntry);
}

TEST(StreamLayoutTest, SharedObjectIsStoredOnceThenReferred)
{
    const COMPtr<TestNode> node = Node(kStaticNodeClass, 7, "A");
    const std::string bytes = WriteStream([&](BinOutStreamImpl& out) {
        EXPECT_EQ(out.WriteSharedObject(node), S_OK);
        EXPECT_EQ(out.QueryWriteSharedObject(node), S_OK);
    });
    // The second write adds only the reference word 1 to the stored object, so the map moves 4
    // bytes, to 0x38.
    EXPECT_EQ(bytes,
              LayoutHeader(0, 0x38) + H("01 00 00 80 01 01 00 80") + kNode7A + H("14 00 00 00 01 00 00 00")
                  + kObjectMapOneEntry);
}

TEST(StreamLayoutTest, DynamicClassIdGoesThroughTheGuidMap)
{
    const std::string bytes =
        WriteStream([](BinOutStreamImpl& out) { out.WriteObject(Node(DynamicNodeClass(), 7, "A")); });
    const std::string guidMap = H("01 00 01 00 00 00 FF FF FF FF") + kGuidTestNodes + H("00 00 00 00");
    // The class id's upper half becomes stream key 0, an index into the GUID map at 52. That map
    // takes 2+4+4+16+4 = 30 bytes, which puts the object map at 82, or 0x52.
    EXPECT_EQ(bytes,
              LayoutHeader(0x34, 0x52) + H("01 00 00 80 01 00 00 00") + kNode7A + H("14 00 00 00") + guidMap
                  + kObjectMapOneEntry);
}

TEST(StreamLayoutTest, RunTimeIdsAreListedInAGuidMapWithoutGuids)
{
    const unsigned int id = RunTimeNodeClass();
    const std::string bytes = WriteStream([&](BinOutStreamImpl& out) {
        out.WriteCAFId(id);
        out.WriteCAFId(id);
    });
    // The id is written raw each time but listed only once, in a GUID map with no GUIDs: version
    // 1, count 0, check 0, run-time count 1.
    EXPECT_EQ(bytes,
              LayoutHeader(0x18, 0) + U32(id) + U32(id) + H("01 00 00 00 00 00 00 00 00 00 01 00 00 00") + U32(id));
}

TEST(StreamLayoutTest, DynIdsGetStreamKeysInOrderOfFirstUse)
{
    unsigned short first = 0;
    unsigned short second = 0;
    const _GUID kFirst = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const _GUID kSecond = {0x11, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    IDynamicIdFactory* dynIds = IDynamicIdFactoryAccessor::Get();
    // Asking for kSecond first gives the process ids the opposite order. Stream keys still follow
    // first use in the stream: first gets key 0 and second key 1, which replaces the upper half of
    // the class id (07 00 01 00).
    dynIds->GetDynamicId(kSecond, &second);
    dynIds->GetDynamicId(kFirst, &first);
    const std::string bytes = WriteStream([&](BinOutStreamImpl& out) {
        out.WriteDynId(first);
        out.WriteCAFId((static_cast<unsigned int>(second) << 16) | 7);
        out.WriteDynId(first);
    });
    const std::string guids =
        H("01 00 02 00 00 00 FE FF FF FF 01 00 00 00 02 00 03 00 04 05 06 07 08 09 0A 0B"
          " 11 00 00 00 02 00 03 00 04 05 06 07 08 09 0A 0B 00 00 00 00");
    EXPECT_EQ(bytes, LayoutHeader(0x1C, 0) + H("00 00 00 00 07 00 01 00 00 00 00 00") + guids);
}

TEST(StreamLayoutTest, ExtensionNamesAreListedAsMet)
{
    const std::string bytes = WriteStream([](BinOutStreamImpl& out) {
        out.WriteObject(Node(kLampNodeClass, 7, "A"));
        out.WriteObject(Node(kStaticNodeClass, 7, "A"));
        out.WriteObject(Node(kLampNodeClass, 7, "A"));
    });
    const std::string names =
        H("02 00 00 00 FE FF FF FF 05 00 00 00 4C 61 6D 70 73 07 00 00 00 44 65 66 61 75 6C 74");
    // The map is cut from the end: 12 bytes of head, three 16-byte entries, then the names.
    const std::string map = bytes.substr(bytes.size() - 12 - 3 * 16 - names.size());
    // Names are listed as first met, so the lamp class gets handle 0 and the static node handle 1.
    // The records lie 0x24 bytes apart, at 0x10, 0x34 and 0x58.
    EXPECT_EQ(map,
              H("01 00 00 00 03 00 00 00 FD FF FF FF") + H("01 00 00 00 10 00 00 00 20 00 00 00 00 00 00 00")
                  + H("01 00 00 00 34 00 00 00 20 00 00 00 01 00 00 00")
                  + H("01 00 00 00 58 00 00 00 20 00 00 00 00 00 00 00") + names);
}

TEST(StreamLayoutTest, PersistentIdComesBeforeTheRecord)
{
    const COMPtr<TestNode> node = Node(kStaticNodeClass, 7, "A");
    node->mPersistentId = 0x42;
    const std::string bytes = WriteStream([&](BinOutStreamImpl& out) {
        out.WriteObjectEx(node);
        out.WriteObjectRef(node);
    });
    // The persistent id 0x42 comes before the tag at 16; the record then runs to 56, where the
    // reference is written as that id.
    EXPECT_EQ(bytes.substr(16, 8), H("42 00 00 00 01 00 00 80"));
    EXPECT_EQ(bytes.substr(56, 4), H("42 00 00 00"));
}

TEST(StreamLayoutTest, ResetStartsAnewButKeepsTheGuidTable)
{
    const std::string bytes = WriteStream([](BinOutStreamImpl& out) {
        out.WriteObject(Node(DynamicNodeClass(), 1));
        EXPECT_EQ(out.Reset(), S_OK);
        out.WriteWord32(9);
    });
    const std::string guidMap = H("01 00 01 00 00 00 FF FF FF FF") + kGuidTestNodes + H("00 00 00 00");
    // The first record is overwritten up to its end; the GUID map follows the new data.
    EXPECT_EQ(bytes.substr(0, 20), LayoutHeader(0x14, 0) + U32(9));
    EXPECT_EQ(bytes.substr(20, guidMap.size()), guidMap);
}

} // namespace
} // namespace persisttest
