/*
 * Reads streams back through BinInStreamImpl and checks what comes out. The bytes are made by
 * WriteStream or put together by hand, wrapped in a Reader, and then read word by word and object
 * by object in the order they were written. SharedTree and ExpectSharedTree form a pair: one
 * builds a tree that reuses a node, and the other checks that the reuse comes back as pointer
 * identity. The tests cover shared objects, a large number of them, a round trip through a file,
 * records that cannot be created, id translation, older stream versions, Reset, and reads on a
 * stream that is already in a failed state.
 */
#include "PersistTestUtil.h"

#include "CAF/CAFCore/Persist/StreamLayout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace persisttest {
namespace {

using CAFCore::BinOutStreamImpl;
using CAFCore::BinStream;

// A tree that shares nodes: root -> [b, c, b], c -> [b].
COMPtr<TestNode> SharedTree(unsigned int classId)
{
    COMPtr<TestNode> root = Node(classId, 1, "root");
    COMPtr<TestNode> b = Node(classId, 2, "b");
    COMPtr<TestNode> c = Node(classId, 3, CAF::String(std::string("c\xC3\xA9")));
    c->mChildren = {b};
    // b is listed twice under root and once more under c. A writer that stored it three times, or
    // a reader that built three copies, would fail ExpectSharedTree.
    root->mChildren = {b, c, b};
    return root;
}

// Checks b by pointer, not by contents: root's third child and c's only child must be the very
// object that is root's first child. An ASSERT here returns only from this helper, not from the
// calling test.
void ExpectSharedTree(COMPtr<TestNode> const& root)
{
    ASSERT_TRUE(root.IsValid());
    EXPECT_EQ(root->mNumber, 1u);
    EXPECT_EQ(root->mName, CAF::String("root"));
    ASSERT_EQ(root->mChildren.size(), 3u);
    TestNode* b = root->mChildren[0];
    TestNode* c = root->mChildren[1];
    ASSERT_TRUE(b && c);
    EXPECT_EQ(b->mNumber, 2u);
    EXPECT_EQ(c->mName, CAF::String(std::string("c\xC3\xA9")));
    EXPECT_EQ(root->mChildren[2].Get(), b);
    ASSERT_EQ(c->mChildren.size(), 1u);
    EXPECT_EQ(c->mChildren[0].Get(), b);
}

TEST(StreamReadTest, SharedObjectsReadBackAsOneInstance)
{
    // Each pass builds the whole tree from one node class, so shared objects are tested with each
    // of the three kinds of class id.
    const unsigned int kClasses[] = {kStaticNodeClass, DynamicNodeClass(), kLampNodeClass};
    for (unsigned int classId : kClasses) {
        SCOPED_TRACE(classId);
        // Words 11 and 12 fence the objects. Reading 12 at the end shows that the reader used up
        // exactly the bytes the objects took.
        const std::string bytes = WriteStream([&](BinOutStreamImpl& out) {
            COMPtr<TestNode> root = SharedTree(classId);
            EXPECT_EQ(out.WriteWord32(11), S_OK);
            EXPECT_EQ(out.WriteSharedObject(root), S_OK);
            EXPECT_EQ(out.WriteSharedObject(root->mChildren[0]), S_OK);
            EXPECT_EQ(out.WriteWord32(12), S_OK);
        });
        Reader r(bytes);
        ASSERT_EQ(r->rdstate(), 0);
        unsigned int word = 0;
        r->ReadWord32(&word);
        EXPECT_EQ(word, 11u);
        // Starts at E_FAIL so that S_OK proves ReadNode wrote the result.
        HRESULT hr = E_FAIL;
        COMPtr<TestNode> root = ReadNode(*r, &hr);
        EXPECT_EQ(hr, S_OK);
        ExpectSharedTree(root);
        COMPtr<TestNode> again = ReadNode(*r, &hr);
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(again.Get(), root->mChildren[0].Get());
        r->ReadWord32(&word);
        EXPECT_EQ(word, 12u);
        EXPECT_EQ(r->rdstate(), 0);
    }
}

// Enough objects that the shared-object lookup grows well past its first size.
TEST(StreamReadTest, ManySharedObjectsKeepTheirIdentity)
{
    // 5000 objects alternate between a static and a dynamic class, and each is written in two
    // passes. The second pass refers back to objects already stored.
    constexpr unsigned int kCount = 5000;
    std::vector<COMPtr<TestNode>> nodes;
    for (unsigned int i = 0; i < kCount; ++i)
        nodes.push_back(Node(i % 2 ? kStaticNodeClass : DynamicNodeClass(), i));
    const std::string bytes = WriteStream([&](BinOutStreamImpl& out) {
        for (int pass = 0; pass < 2; ++pass)
            for (COMPtr<TestNode> const& node : nodes)
                EXPECT_EQ(out.WriteSharedObject(node), S_OK);
    });
    Reader r(bytes);
    std::vector<COMPtr<TestNode>> read;
    // These 5000 reads match the first pass. The loop below then reads the second pass in the same
    // order as it was written, checking each read as it goes.
    for (unsigned int i = 0; i < kCount; ++i)
        read.push_back(ReadNode(*r));
    for (unsigned int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(read[i].IsValid()) << i;
        EXPECT_EQ(read[i]->mNumber, i);
        EXPECT_EQ(ReadNode(*r).Get(), read[i].Get()) << i;
    }
    EXPECT_EQ(r->rdstate(), 0);
}

TEST(StreamReadTest, RoundTripThroughAFile)
{
    char path[] = "/tmp/persist-test-XXXXXX";
    // mkstemp creates a unique file and fills in the X's of path in place. Only the name is
    // needed, so the descriptor is closed at once.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        auto* file = new std::filebuf;
        ASSERT_TRUE(file->open(path, std::ios_base::out | std::ios_base::binary | std::ios_base::trunc));
        auto* out = new BinOutStreamImpl(file, true, false);
        // The AddRef is balanced by the Release at the end of the block, so the writer is released
        // before the file is opened again for reading.
        out->AddRef();
        out->WriteSharedObject(SharedTree(DynamicNodeClass()));
        out->Release();
    }
    auto* file = new std::filebuf;
    ASSERT_TRUE(file->open(path, std::ios_base::in | std::ios_base::binary));
    CAFCore::BinInStreamImpl in(file, true);
    ExpectSharedTree(ReadNode(in));
    EXPECT_EQ(in.rdstate(), 0);
    // Removes the temporary file.
    std::remove(path);
}

TEST(StreamReadTest, UnreadableObjectIsSkippedAndStaysMissing)
{
    // The unreadable node holds shared, so shared's record lies inside the record that the reader
    // will skip. The later separate write of shared only refers back to it.
    const std::string bytes = WriteStream([](BinOutStreamImpl& out) {
        COMPtr<TestNode> shared = Node(kStaticNodeClass, 5, "inner");
        COMPtr<TestNode> unreadable = Node(kUnreadableClass, 1, "x");
        unreadable->mChildren = {shared, Node(kStaticNodeClass, 6)};
        out.WriteSharedObject(unreadable);
        out.WriteWord32(0x1234);
        out.WriteSharedObject(unreadable);
        out.WriteSharedObject(shared);
        out.WriteWord32(0x5678);
    });
    Reader r(bytes);
    // Starts at S_OK so that the error code can only come from ReadNode.
    HRESULT hr = S_OK;
    EXPECT_FALSE(ReadNode(*r, &hr).IsValid());
    EXPECT_EQ(hr, CAFCore::kUnableToCreateStreamedObject);
    unsigned int word = 0;
    r->ReadWord32(&word);
    EXPECT_EQ(word, 0x1234u);
    // The second read refers to the same object that could not be created and gives the same
    // error. MissingObjectCount still ends at 1 after both reads.
    EXPECT_FALSE(ReadNode(*r, &hr).IsValid());
    EXPECT_EQ(hr, CAFCore::kUnableToCreateStreamedObject);
    // Stored inside the skipped record: read from there, then back here.
    COMPtr<TestNode> shared = ReadNode(*r, &hr);
    EXPECT_EQ(hr, S_OK);
    ASSERT_TRUE(shared.IsValid());
    EXPECT_EQ(shared->mName, CAF::String("inner"));
    r->ReadWord32(&word);
    EXPECT_EQ(word, 0x5678u);
    EXPECT_EQ(r->MissingObjectCount(), 1u);
    EXPECT_EQ(r->rdstate(), 0);
}

TEST(StreamReadTest, IdsReadBack)
{
    IDynamicIdFactory* dynIds = IDynamicIdFactoryAccessor::Get();
    unsigned short dynId = 0;
    const _GUID kGuid = {0x77, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    // Registers a GUID to get a dynamic id known to this process.
    dynIds->GetDynamicId(kGuid, &dynId);
    const unsigned int runTime = RunTimeNodeClass();
    const std::string bytes = WriteStream([&](BinOutStreamImpl& out) {
        out.WriteDynId(dynId);
        // A dynamic id that was not obtained from the factory is also read back unchanged.
        out.WriteDynId(0x8123);
        // This CAF id has the dynamic id in its upper 16 bits and 0x42 in the lower bits. It must
        // read back as the same value.
        out.WriteCAFId((static_cast<unsigned int>(dynId) << 16) | 0x42);
        out.WriteCAFId(0x80000009u);
        out.WriteCAFId(runTime);
        out.WriteCAFId(runTime);
    });
    Reader r(bytes);
    unsigned short dyn = 0;
    unsigned int id = 0;
    EXPECT_EQ(r->ReadDynId(&dyn), S_OK);
    EXPECT_EQ(dyn, dynId);
    EXPECT_EQ(r->ReadDynId(&dyn), S_OK);
    EXPECT_EQ(dyn, 0x8123);
    EXPECT_EQ(r->ReadCAFId(&id), S_OK);
    EXPECT_EQ(id, (static_cast<unsigned int>(dynId) << 16) | 0x42);
    EXPECT_EQ(r->ReadCAFId(&id), S_OK);
    EXPECT_EQ(id, 0x80000009u);
    // runTime was written twice, so both reads must give the same new id.
    unsigned int second = 0;
    EXPECT_EQ(r->ReadCAFId(&id), S_OK);
    EXPECT_EQ(r->ReadCAFId(&second), S_OK);
    // A run-time id is this process's own: the reader gives it a fresh one.
    EXPECT_GE(id, CAFCore::kFirstRunTimeId);
    EXPECT_NE(id, runTime);
    EXPECT_EQ(second, id);
}

// Writes an 8-bit string as the old versions store it: a 32-bit byte count, then the bytes with no
// terminator. For example, "Default" becomes U32(7) plus 7 bytes, 11 bytes in all.
std::string EightBit(char const* text)
{
    return U32(static_cast<std::uint32_t>(std::strlen(text))) + text;
}

TEST(StreamReadTest, OldVersionsRead)
{
    // Node 7 with an 8-bit name, no children, in a version 8 stream with maps
    // of object-stream version 2 (no marker word and no run-time ids).
    const std::string node8 = U32(1) + U32(7) + EightBit("Gobo\xE9") + U32(0);
    // The record is a tag word, class id 1, the node and the trailer 20. The trailer is the offset
    // of the class id word: the record starts at 16, right after the header, so its second word is
    // at 20. The record is 33 bytes in all.
    const std::string record = U32(0x80000001u) + U32(0x00000001u) + node8 + U32(20);
    // The GUID map follows the record, at 16 + 33 = 49. The object map then starts at 49 + 24 =
    // 73.
    const std::uint32_t guidMapAt = 16 + static_cast<std::uint32_t>(record.size());
    const std::string guidMap =
        U32(1) + U32(0xFFFFFFFFu) + H("6D 83 56 28 DB 8E F9 43 B2 C2 E7 4D 1A 16 86 5C");
    const std::uint32_t objectMapAt = guidMapAt + static_cast<std::uint32_t>(guidMap.size());
    // The map's entry for the record gives position 16 and size 29, which is the record without
    // its trailer word.
    const std::string objectMap = U32(1) + U32(1) + U32(0xFFFFFFFFu) + U32(1) + U32(16)
        + U32(static_cast<std::uint32_t>(record.size()) - 4) + U32(0) + U32(1) + U32(0xFFFFFFFFu)
        + EightBit("Default");

    struct Case {
        const char* name;
        std::string bytes;
        unsigned long version;
    };
    // Each case puts word 3 and the name right after its header. The reader must place its
    // position past no header, a 4-byte marker, and an 8-byte header with two zero map positions,
    // respectively.
    const Case kCases[] = {
        {"version 1: no version word", U32(3) + EightBit("Gobo\xE9"), 1},
        {"version 5: no header", H("AA AA 05 55") + U32(3) + EightBit("Gobo\xE9"), 5},
        {"version 8: header without maps",
         H("AA AA 08 55 03 00 00 00") + U32(0) + U32(0) + U32(3) + EightBit("Gobo\xE9"),
         8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Reader r(c.bytes);
        unsigned long version = 0;
        r->GetVersion(&version);
        EXPECT_EQ(version, c.version);
        unsigned int word = 0;
        EXPECT_EQ(r->ReadWord32(&word), S_OK);
        EXPECT_EQ(word, 3u);
        ICAFString* text = nullptr;
        EXPECT_EQ(r->ReadADIString(&text), S_OK);
        CAF::String gobo(text);
        text->Release();
        EXPECT_EQ(gobo, CAF::String("Gobo\xE9"));
        EXPECT_EQ(r->rdstate(), 0);
    }

    // Builds the header, the two map positions at offsets 8 and 12, the record at 16, and then the
    // maps at the positions computed above.
    Reader r(H("AA AA 08 55 02 00 00 00") + U32(guidMapAt) + U32(objectMapAt) + record + guidMap + objectMap);
    ASSERT_EQ(r->rdstate(), 0);
    HRESULT hr = E_FAIL;
    COMPtr<TestNode> node = ReadNode(*r, &hr);
    EXPECT_EQ(hr, S_OK);
    ASSERT_TRUE(node.IsValid());
    EXPECT_EQ(node->mClassId, DynamicNodeClass());
    EXPECT_EQ(node->mNumber, 7u);
    EXPECT_EQ(node->mName, CAF::String("Gobo\xE9"));
}

TEST(StreamReadTest, ResetReadsFromTheStartWithAnEmptyObjectTable)
{
    const std::string bytes =
        WriteStream([](BinOutStreamImpl& out) { out.WriteObject(Node(kStaticNodeClass, 1)); });
    Reader r(bytes);
    r->setstate(BinStream::failbit);
    // Reset clears the fail state set just before and moves back to offset 0, so the next word
    // read is the header's first word.
    EXPECT_EQ(r->Reset(), S_OK);
    EXPECT_EQ(r->rdstate(), 0);
    unsigned int word = 0;
    r->ReadWord32(&word);
    EXPECT_EQ(word, 0x5509AAAAu);
    // Offset 16 is where the object's record begins. Read as a shared object after Reset, it gives
    // no node and the result E_FAIL.
    r->seekg(16);
    HRESULT hr = S_OK;
    EXPECT_FALSE(ReadNode(*r, &hr).IsValid());
    EXPECT_EQ(hr, E_FAIL);
}

// Part of the fault fixed with the primitives: a failed stream must keep its
// state, and object reads tell state 1 (fail) from state 4 (null).
TEST(StreamReadTest, ObjectReadsOnAFailedStream)
{
    struct Case {
        const char* name;
        int state;
        HRESULT result;
    };
    // badbit makes the object reads fail, while failbit lets them succeed with a null object.
    // String and id reads fail in both states.
    const Case kCases[] = {{"bad", BinStream::badbit, E_FAIL}, {"short read", BinStream::failbit, S_OK}};
    const std::string bytes =
        WriteStream([](BinOutStreamImpl& out) { out.WriteObject(Node(kStaticNodeClass, 1)); });
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Reader r(bytes);
        r->setstate(c.state);
        // Each output starts as a non-null address that is never dereferenced, so each check shows
        // that the read cleared it.
        IUnknown* object = reinterpret_cast<IUnknown*>(&r);
        void* query = &r;
        ICAFString* text = reinterpret_cast<ICAFString*>(&r);
        unsigned int id = 7;
        unsigned short dyn = 7;
        EXPECT_EQ(r->ReadObject(&object), c.result);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(r->ReadSharedObject(&object), c.result);
        EXPECT_EQ(r->ReadObjectAndQuery(IID_ITestNode, &query), c.result);
        EXPECT_EQ(query, nullptr);
        EXPECT_EQ(r->ReadADIString(&text), E_FAIL);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(r->ReadCAFId(&id), E_FAIL);
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(r->ReadDynId(&dyn), E_FAIL);
        EXPECT_EQ(dyn, 0);
        // The reads neither set nor clear any state bits.
        EXPECT_EQ(r->rdstate(), c.state);
    }
}

} // namespace
} // namespace persisttest
