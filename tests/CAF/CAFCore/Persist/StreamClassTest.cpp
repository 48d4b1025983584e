/*
 * Tests the stream class objects that the framework registers with the object factory, the streams
 * they create, and the CAF::InStream and CAF::OutStream wrappers around those streams. Streams are
 * obtained from OutStreams and InStreams by type id, then written, read back, queried for
 * interfaces or made to fail. Files go in a TempFolder that is removed afterwards. Utf16 and Path
 * turn a UTF-8 path into the 16-bit character pointer that the file operations take. Further tests
 * cover the object map class, persistent ids resolved through such a map, arrays of shared
 * objects, appending to a file, the open flags of file streams, and the persist class object of
 * the test node.
 */
#include "PersistTestUtil.h"

#include "CAF/CAFCore/Persist/BinStreamClasses.h"
#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/CAFCore/Persist/StorageBinStream.h"
#include "CAF/CAFCore/Stream/IBinStreamBuffer.h"
#include "CAF/Client/Errors/CAFX.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace persisttest {
namespace {

using OutStreams = ObjectFactoryClassObjectAccessor<IBinOutStreamClass, StaticTypeIdClass<0x80000009u>>;
using InStreams = ObjectFactoryClassObjectAccessor<IBinInStreamClass, StaticTypeIdClass<0x80000008u>>;

std::u16string Utf16(char const* text)
{
    // Converts UTF-8 text to UTF-16 through CAF::String.
    return std::u16string(CAF::String(std::string(text)).A);
}

unsigned short const* Path(std::u16string const& path)
{
    // The pointer is valid only while the given string lives, so callers keep the u16string in a
    // variable for the duration of the call.
    return reinterpret_cast<unsigned short const*>(path.c_str());
}

// A fresh folder for the test's files, removed with its files afterwards.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/persist-streams-XXXXXX";
        // mkdtemp fills in the X's of pattern in place. mPath copies the result before pattern
        // goes out of scope.
        mPath = mkdtemp(pattern);
    }
    // Deletes the folder together with everything in it.
    ~TempFolder() { std::filesystem::remove_all(mPath); }
    std::string File(char const* name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

std::string FileBytes(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file. A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(StreamClassTest, FrameworkRegistersTheStreamClasses)
{
    ASSERT_NE(OutStreams::Get(), nullptr);
    ASSERT_NE(InStreams::Get(), nullptr);
    std::uint32_t id = 0;
    // Each class object reports the same type id that it was found by.
    OutStreams::Get()->GetTypeId(&id);
    EXPECT_EQ(id, 0x80000009u);
    InStreams::Get()->GetTypeId(&id);
    EXPECT_EQ(id, 0x80000008u);
    COMPtr<IObjectMap> map;
    // The factory creates an object map from its class id 0x8000001C, the id used for the map
    // throughout these tests.
    EXPECT_EQ(ObjectFactoryAccessor::Get()->CreateObject(
                  nullptr, 0x8000001Cu, IID_IObjectMap, reinterpret_cast<IUnknown**>(map.Receive())),
              S_OK);
    EXPECT_TRUE(map.IsValid());
    COMPtr<ICAFClassObject> mapClass;
    ObjectFactoryAccessor::Get()->GetClassObject(
        0x8000001Cu, IID_ICAFClassObject, reinterpret_cast<IUnknown**>(mapClass.Receive()));
    ASSERT_TRUE(mapClass.IsValid());
    ICAFString* name = nullptr;
    mapClass->GetObjectName(&name);
    EXPECT_EQ(CAF::AdoptString(name), CAF::String("N7CAFCore15StreamObjectMapE"));
}

TEST(StreamClassTest, InterfacesEachObjectAnswers)
{
    COMPtr<IBinOutStream> memOut;
    ASSERT_EQ(OutStreams::Get()->CreateGrowableMemStream(64, memOut.Receive()), S_OK);
    // Holds a 16-byte header and nothing more, which is enough for an input memory stream to be
    // created.
    unsigned char bytes[16] = {0xAA, 0xAA, 0x09, 0x55, 3};
    COMPtr<IBinInStream> memIn;
    ASSERT_EQ(InStreams::Get()->CreateMemStream(bytes, sizeof bytes, memIn.Receive()), S_OK);
    TempFolder folder;
    const std::u16string path = Utf16(folder.File("answers.bin").c_str());
    COMPtr<IBinOutStream> fileOut;
    ASSERT_EQ(OutStreams::Get()->CreateFile(Path(path), fileOut.Receive()), S_OK);

    struct Case {
        const char* name;
        IUnknown* object;
        _GUID const* iid;
        bool answers;
    };
    // Memory streams in either direction also answer IBinStreamBuffer, but the file stream does
    // not. No stream or class object answers the interface of the opposite direction.
    const Case kCases[] = {
        {"memory out: unknown", memOut, &IID_IUnknown, true},
        {"memory out: stream", memOut, &IID_IBinOutStream, true},
        {"memory out: buffer", memOut, &IID_IBinStreamBuffer, true},
        {"memory out: input stream", memOut, &IID_IBinInStream, false},
        {"memory in: stream", memIn, &IID_IBinInStream, true},
        {"memory in: buffer", memIn, &IID_IBinStreamBuffer, true},
        {"file out: stream", fileOut, &IID_IBinOutStream, true},
        {"file out: buffer", fileOut, &IID_IBinStreamBuffer, false},
        {"out class: unknown", OutStreams::Get(), &IID_IUnknown, true},
        {"out class: own", OutStreams::Get(), &IID_IBinOutStreamClass, true},
        {"out class: input class", OutStreams::Get(), &IID_IBinInStreamClass, false},
        {"in class: own", InStreams::Get(), &IID_IBinInStreamClass, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts non-null so that a refusal has to set it to null.
        void* out = &folder;
        EXPECT_EQ(c.object->QueryInterface(*c.iid, &out), c.answers ? S_OK : E_NOINTERFACE);
        EXPECT_EQ(out != nullptr, c.answers);
        // Releases the reference that a successful QueryInterface added.
        if (out)
            static_cast<IUnknown*>(out)->Release();
    }
}

TEST(StreamClassTest, MemoryStreamWrittenThenRead)
{
    COMPtr<IBinOutStream> out;
    ASSERT_EQ(OutStreams::Get()->CreateGrowableMemStream(9192, out.Receive()), S_OK);
    // Ten words after the 16-byte header make 16 + 40 = 56 bytes, the size checked below.
    for (unsigned int i = 0; i < 10; ++i)
        out->WriteWord32(i * 3);
    CAF::OutStream wrapper(out);
    unsigned int size = 0;
    auto* data = static_cast<unsigned char*>(wrapper.GetBuffer(&size));
    ASSERT_EQ(size, 56u);
    // Only the header is checked here; its map positions at offsets 8 to 15 are still zero.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 16),
              H("AA AA 09 55 03 00 00 00 00 00 00 00 00 00 00 00"));

    CAF::InStream in(data, size);
    ASSERT_TRUE(in.IsValid());
    EXPECT_EQ(in.GetObjectMap(), nullptr);
    unsigned int position = 0;
    in->TellPos(&position);
    // Reading starts right after the 16-byte header.
    EXPECT_EQ(position, 16u);
    for (unsigned int i = 0; i < 10; ++i) {
        unsigned int word = 0;
        EXPECT_EQ(in->ReadWord32(&word), S_OK);
        EXPECT_EQ(word, i * 3);
    }
    void* start = nullptr;
    COMQPtr<IBinStreamBuffer>(in.GetStream())->GetBuffer(&start, &size);
    // The input stream's buffer is the same memory that was passed in, so the stream reads it in
    // place.
    EXPECT_EQ(start, data);
    EXPECT_EQ(size, 56u);
}

TEST(StreamClassTest, CreatingOperationsThatFail)
{
    // Each pointer starts as its own address, a non-null value that is never dereferenced. The
    // checks then show which calls reset it.
    IBinOutStream* out = reinterpret_cast<IBinOutStream*>(&out);
    IBinInStream* in = reinterpret_cast<IBinInStream*>(&in);
    unsigned char room[10] = {};
    EXPECT_EQ(OutStreams::Get()->CreateStreamCounter(&out), S_OK);
    EXPECT_EQ(out, reinterpret_cast<IBinOutStream*>(&out));
    EXPECT_EQ(OutStreams::Get()->CreateFromIStream(nullptr, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(OutStreams::Get()->CreateStreamInStorage(nullptr, nullptr, &out), E_FAIL);
    // No room for the header.
    EXPECT_EQ(OutStreams::Get()->CreateFixedMemStream(room, sizeof room, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    const std::u16string missing = Utf16("/nonexistent-folder/stream.bin");
    EXPECT_EQ(OutStreams::Get()->CreateFile(Path(missing), &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(InStreams::Get()->CreateFromFile(nullptr, Path(missing), &in), E_FAIL);
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(InStreams::Get()->CreateFromIStream(nullptr, &in), E_FAIL);
    EXPECT_EQ(InStreams::Get()->CreateFromStreamInStorage(nullptr, nullptr, nullptr, &in), E_FAIL);
    // A memory stream of zero bytes is refused.
    EXPECT_EQ(InStreams::Get()->CreateMemStream(room, 0, &in), E_FAIL);
    EXPECT_EQ(in, nullptr);
    // A missing file makes the wrapper invalid instead of throwing.
    CAF::InStream wrapper("/nonexistent-folder/stream.bin");
    EXPECT_FALSE(wrapper.IsValid());
}

TEST(StreamClassTest, FixedMemoryStreamFailsPastItsEnd)
{
    // 20 bytes hold the 16-byte header and one word, so the byte after that word has no room.
    unsigned char room[20] = {};
    COMPtr<IBinOutStream> out;
    ASSERT_EQ(OutStreams::Get()->CreateFixedMemStream(room, sizeof room, out.Receive()), S_OK);
    EXPECT_EQ(out->WriteWord32(0x01020304u), S_OK);
    EXPECT_EQ(out->WriteByte(5), E_FAIL);
    // The word lies right after the header, lowest byte first: 0x01020304 becomes 04 03 02 01.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(room) + 16, 4), H("04 03 02 01"));
}

TEST(StreamClassTest, BadMapsThrowOutOfTheCreatingOperations)
{
    const std::string bytes =
        WriteStream([](CAFCore::BinOutStreamImpl& out) { out.WriteObject(Node(kStaticNodeClass, 1)); });
    std::string broken = bytes;
    // Overwrites one byte of the written stream so that creating an input stream over it fails.
    broken[60] = 0;
    IBinInStream* in = nullptr;
    try {
        // The creating operation throws CAF::XCAF instead of returning a result, so reaching the
        // next line counts as a failure.
        InStreams::Get()->CreateMemStream(&broken[0], static_cast<unsigned int>(broken.size()), &in);
        ADD_FAILURE() << "no exception";
    } catch (CAF::XCAF const& e) {
        EXPECT_EQ(e.Result(), static_cast<HRESULT>(0x80048203u));
    }
    // The wrapper's constructor lets the same exception through.
    EXPECT_THROW(CAF::InStream(reinterpret_cast<unsigned char*>(&broken[0]), broken.size()), CAF::XCAF);
}

TEST(StreamClassTest, FileStreamGetsItsMapsAtItsLastRelease)
{
    TempFolder folder;
    const std::string file = folder.File("nodes \xC3\xA9.ksfix");
    const std::u16string path = Utf16(file.c_str());
    COMPtr<TestNode> shared = Node(DynamicNodeClass(), 2, "shared");
    {
        COMPtr<IBinOutStream> out;
        // The block releases out at its end; the file is read only after that.
        ASSERT_EQ(OutStreams::Get()->CreateFile(Path(path), out.Receive()), S_OK);
        out->WriteSharedObject(shared);
        out->WriteSharedObject(shared);
    }
    // The UTF-16 path named the UTF-8 file.
    const std::string bytes = FileBytes(file);
    ASSERT_GT(bytes.size(), 16u);
    // Offsets 8 to 15 hold the map positions. Once the maps are written, these bytes are no longer
    // zero.
    EXPECT_NE(bytes.substr(8, 8), std::string(8, '\0'));

    CAF::InStream in(file.c_str());
    ASSERT_TRUE(in.IsValid());
    COMPtr<TestNode> first = ReadNode(*in.GetStream());
    COMPtr<TestNode> second = ReadNode(*in.GetStream());
    ASSERT_TRUE(first.IsValid());
    // The two writes of shared read back as one instance.
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first->mName, CAF::String("shared"));
}

TEST(StreamClassTest, PersistentIdsThroughTheObjectMap)
{
    TempFolder folder;
    const std::u16string path = Utf16(folder.File("ids.bin").c_str());
    COMPtr<TestNode> node = Node(kStaticNodeClass, 4, "four");
    node->mPersistentId = 77;
    {
        COMPtr<IBinOutStream> out;
        ASSERT_EQ(OutStreams::Get()->CreateFile(Path(path), out.Receive()), S_OK);
        // WriteObjectEx stores the node with its persistent id 77. Each WriteObjectRef then stores
        // only a reference, and a null reference for nullptr.
        out->WriteObjectEx(node);
        out->WriteObjectRef(node);
        out->WriteObjectRef(nullptr);
        out->WriteWord32(99);
        out->WriteObjectRef(node);
    }
    COMPtr<IObjectMap> map;
    ObjectFactoryAccessor::Get()->CreateObject(
        nullptr, 0x8000001Cu, IID_IObjectMap, reinterpret_cast<IUnknown**>(map.Receive()));
    COMPtr<IBinInStream> in;
    // The input stream resolves references through this map.
    ASSERT_EQ(InStreams::Get()->CreateFromFile(map, Path(path), in.Receive()), S_OK);
    CAF::InStream wrapper(in);
    EXPECT_EQ(wrapper.GetObjectMap(), map.Get());
    COMPtr<TestNode> read;
    EXPECT_EQ(in->ReadObjectEx(IID_ITestNode, read.ReceiveVoid()), S_OK);
    ASSERT_TRUE(read.IsValid());
    COMPtr<TestNode> again;
    EXPECT_EQ(in->ReadObjectRef(IID_ITestNode, again.ReceiveVoid()), S_OK);
    EXPECT_EQ(again.Get(), read.Get());
    // The null reference reads back as S_OK with no object.
    EXPECT_EQ(in->ReadObjectRef(IID_ITestNode, again.ReceiveVoid()), S_OK);
    EXPECT_FALSE(again.IsValid());
    unsigned int word = 0;
    in->ReadWord32(&word);
    EXPECT_EQ(word, 99u);
    // The map is emptied: the id is no longer known.
    map->Flush();
    // After Flush the map no longer holds 77, so the same reference now fails.
    EXPECT_EQ(in->ReadObjectRef(IID_ITestNode, again.ReceiveVoid()), E_FAIL);
}

TEST(StreamClassTest, PersistentIdsWithoutAnObjectMapFail)
{
    COMPtr<TestNode> node = Node(kStaticNodeClass, 4);
    node->mPersistentId = 5;
    const std::string bytes = WriteStream([&](CAFCore::BinOutStreamImpl& out) {
        out.WriteObjectEx(node);
        out.WriteObjectRef(node);
    });
    Reader r(bytes);
    void* object = &r;
    // Without an object map, ReadObjectEx fails and clears object. The failure shows only in the
    // results, since the stream state stays 0.
    EXPECT_EQ(r->ReadObjectEx(IID_ITestNode, &object), E_FAIL);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(r->ReadObjectRef(IID_ITestNode, &object), E_FAIL);
    EXPECT_EQ(r->rdstate(), 0);
}

TEST(StreamClassTest, StreamObjectMap)
{
    COMPtr<IObjectMap> map;
    ObjectFactoryAccessor::Get()->CreateObject(
        nullptr, 0x8000001Cu, IID_IObjectMap, reinterpret_cast<IUnknown**>(map.Receive()));
    ASSERT_TRUE(map.IsValid());
    COMPtr<TestNode> first = Node(kStaticNodeClass, 1);
    COMPtr<TestNode> second = Node(kStaticNodeClass, 2);
    EXPECT_EQ(map->MapObject(3, first), S_OK);
    // An id that is already mapped keeps its first object, and mapping it again fails.
    EXPECT_EQ(map->MapObject(3, second), E_FAIL);
    EXPECT_EQ(map->MapObject(4, nullptr), S_OK);
    COMPtr<IPersistObject2> found;
    EXPECT_EQ(map->GetObject(3, found.Receive()), S_OK);
    EXPECT_EQ(found.Get(), static_cast<IPersistObject2*>(first.Get()));
    // An id mapped to null gives S_OK with no object. This tells it apart from an id that was
    // never mapped, such as 5, which gives E_FAIL.
    EXPECT_EQ(map->GetObject(4, found.Receive()), S_OK);
    EXPECT_FALSE(found.IsValid());
    EXPECT_EQ(map->GetObject(5, found.Receive()), E_FAIL);
    EXPECT_EQ(map->Flush(), S_OK);
    EXPECT_EQ(map->GetObject(3, found.Receive()), E_FAIL);
}

TEST(StreamClassTest, SharedObjectArrays)
{
    std::string bytes = WriteStream([](CAFCore::BinOutStreamImpl& out) {
        CAF::OutStream writer(&out);
        utl::InterfaceArray<TestNode> nodes;
        COMPtr<TestNode> a = Node(kStaticNodeClass, 1, "a");
        // The array is a, null, a; the third entry is written as a reference back to the first.
        nodes.Add(a);
        nodes.Add(nullptr);
        nodes.Add(a);
        EXPECT_EQ(writer.WriteSharedObjects(nodes), S_OK);
        out.WriteADIString(CAF::String("end").GetADIStringINoAddRef());
    });
    // The array starts right after the header with its count, 3, followed by a second word.
    EXPECT_EQ(bytes.substr(16, 8), H("03 00 00 00 FD FF FF FF"));

    CAF::InStream reader(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size());
    ASSERT_TRUE(reader.IsValid());
    utl::InterfaceArray<TestNode> read;
    // The array starts with an unrelated node. Reading replaces its contents, so the count becomes
    // 3, not 4.
    read.Add(Node(kStaticNodeClass, 9));
    EXPECT_TRUE(reader.ReadSharedObjects(read));
    ASSERT_EQ(read.Count(), 3u);
    EXPECT_EQ(read[0]->mName, CAF::String("a"));
    EXPECT_EQ(read[1], nullptr);
    EXPECT_EQ(read[2], read[0]);
    EXPECT_EQ(reader.ReadString(), CAF::String("end"));

    // These bytes match the array written above except for the second word. The read fails,
    // empties the array, and stops before the word 7 that follows.
    std::string unbalanced =
        H("AA AA 09 55 03 00 00 00 00 00 00 00 00 00 00 00 03 00 00 00 FC FF FF FF 07 00 00 00");
    CAF::InStream other(reinterpret_cast<unsigned char*>(&unbalanced[0]), unbalanced.size());
    EXPECT_FALSE(other.ReadSharedObjects(read));
    EXPECT_EQ(read.Count(), 0u);
    unsigned int word = 0;
    other->ReadWord32(&word);
    EXPECT_EQ(word, 7u);

    // A count far beyond the bytes stops at the end of the data.
    std::string huge = H("AA AA 09 55 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 40 00 00 00 C0");
    CAF::InStream short_(reinterpret_cast<unsigned char*>(&huge[0]), huge.size());
    EXPECT_FALSE(short_.ReadSharedObjects(read));
    // The failed read leaves one entry in the array.
    EXPECT_EQ(read.Count(), 1u);
}

TEST(StreamClassTest, AFailedObjectWriteIsReported)
{
    COMPtr<TestNode> broken = Node(kStaticNodeClass, 1);
    // mFailWrite makes this node's own write fail; parent fails only through its child.
    broken->mFailWrite = true;
    COMPtr<TestNode> parent = Node(kStaticNodeClass, 2);
    parent->mChildren = {broken};
    struct Case {
        const char* name;
        HRESULT (*write)(IBinOutStream*, TestNode*);
    };
    const Case kCases[] = {
        {"object", [](IBinOutStream* out, TestNode* node) { return out->WriteObject(node); }},
        {"shared object", [](IBinOutStream* out, TestNode* node) { return out->WriteSharedObject(node); }},
        {"queried shared object",
         [](IBinOutStream* out, TestNode* node) {
             return out->QueryWriteSharedObject(static_cast<IPersistObject2*>(node));
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (TestNode* node : {broken.Get(), parent.Get()}) {
            COMPtr<IBinOutStream> out;
            OutStreams::Get()->CreateGrowableMemStream(64, out.Receive());
            // Each write gets a fresh stream. Both the call's result and the stream's state must
            // show the failure.
            EXPECT_EQ(c.write(out, node), E_FAIL);
            EXPECT_EQ(out->StreamState(), E_FAIL);
        }
    }
    COMPtr<IBinOutStream> out;
    OutStreams::Get()->CreateGrowableMemStream(64, out.Receive());
    utl::InterfaceArray<TestNode> nodes;
    nodes.Add(parent);
    // The array writer also reports the child's failure.
    EXPECT_EQ(CAF::OutStream(out).WriteSharedObjects(nodes), E_FAIL);
}

TEST(StreamClassTest, AppendingToAStream)
{
    TempFolder folder;
    const std::string file = folder.File("append.bin");
    COMPtr<TestNode> first = Node(DynamicNodeClass(), 1, "first");
    {
        COMPtr<IBinOutStream> out;
        const std::u16string path = Utf16(file.c_str());
        ASSERT_EQ(OutStreams::Get()->CreateFile(Path(path), out.Receive()), S_OK);
        out->WriteSharedObject(first);
    }
    {
        // Opened with out|ate, the file keeps its content, and the word and the object are added
        // after the first stream's data.
        auto* out =
            new CAFCore::CAFIStreamBinOutStream(file.c_str(), std::ios_base::out | std::ios_base::ate);
        out->AddRef();
        // A file that has a header and maps is accepted for continuing.
        EXPECT_EQ(out->rdstate(), 0);
        out->WriteWord32(42);
        out->WriteObject(Node(kLampNodeClass, 2, "second"));
        out->Release();
    }
    CAF::InStream in(file.c_str());
    ASSERT_TRUE(in.IsValid());
    COMPtr<TestNode> one = ReadNode(*in.GetStream());
    unsigned int word = 0;
    in->ReadWord32(&word);
    COMPtr<TestNode> two = ReadNode(*in.GetStream());
    ASSERT_TRUE(one.IsValid() && two.IsValid());
    EXPECT_EQ(one->mName, CAF::String("first"));
    EXPECT_EQ(word, 42u);
    EXPECT_EQ(two->mName, CAF::String("second"));
    EXPECT_EQ(in->StreamState(), S_OK);

    // Only a stream with the header and maps can be continued.
    const std::string old = folder.File("old.bin");
    // Writes a version 5 header without maps.
    std::ofstream(old, std::ios::binary) << H("AA AA 05 55 01 00 00 00");
    CAFCore::CAFIStreamBinOutStream refused(old.c_str(), std::ios_base::out | std::ios_base::ate);
    EXPECT_EQ(refused.rdstate(), CAFCore::BinStream::badbit);
}

TEST(StreamClassTest, OpenModesOfFileStreams)
{
    using CAFCore::StorageBinOutStream;
    constexpr int in = std::ios_base::in, out = std::ios_base::out, ate = std::ios_base::ate,
                  app = std::ios_base::app, binary = std::ios_base::binary, trunc = std::ios_base::trunc;
    struct Case {
        int mode;
        int flags;
    };
    // In std::filebuf, opening with out alone truncates the file, so out|ate becomes in|out to
    // keep the file's content. trunc and app are passed on, and binary is added in each case.
    const Case kCases[] = {
        {out, out | binary},
        {out | trunc, out | trunc | binary},
        {out | ate, in | out | binary},
        {app, app | in | out | binary},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(StorageBinOutStream::GetOpenFlags(c.mode), c.flags);
    }
}

TEST(StreamClassTest, PersistClassTemplate)
{
    COMPtr<IPersistClassObject> nodes;
    ObjectFactoryAccessor::Get()->GetClassObject(
        kStaticNodeClass, IID_IPersistClassObject, reinterpret_cast<IUnknown**>(nodes.Receive()));
    ASSERT_TRUE(nodes.IsValid());
    ICAFString* name = nullptr;
    nodes->GetObjectName(&name);
    // The class object's name is the typeid name of TestNode.
    EXPECT_EQ(CAF::AdoptString(name), CAF::String(typeid(TestNode).name()));
    IUnknown* object = reinterpret_cast<IUnknown*>(&name);
    // Creating a node directly through the class object fails and clears object, which starts
    // non-null.
    EXPECT_EQ(nodes->CreateObject(nullptr, IID_IUnknown, &object), E_FAIL);
    EXPECT_EQ(object, nullptr);
    // The class object answers each of these four interfaces.
    for (_GUID const* iid :
         {&IID_IUnknown, &IID_ICAFClassObject, &IID_IGenericClassObject, &IID_IPersistClassObject}) {
        void* out = nullptr;
        EXPECT_EQ(nodes->QueryInterface(*iid, &out), S_OK);
        static_cast<IUnknown*>(out)->Release();
    }
}

} // namespace
} // namespace persisttest
