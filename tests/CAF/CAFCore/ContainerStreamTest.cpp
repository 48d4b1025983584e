/*
 * Tests how a container writes itself to a binary stream and reads itself back. The bytes are
 * built by hand with the ContainerStreams helpers. A container's record holds a version word of 1,
 * an item count and a check word equal to 0 minus the count, followed by each item's record, with
 * four zero bytes standing for a null. Reading empties the container and then fills it, and
 * ContainerTrace observes one revert triple for each. Damage leaves the container empty with
 * notifications still working. Nesting depth is limited both on read and on write.
 */
#include "CAF/CAFCore/CafCoreContainer.h"
#include "ContainerStreams.h"
#include "ContainerTrace.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace {

using containertest::ContainerTrace;
using containertest::H;
using containertest::kHeaderSize;
using containertest::MakeItem;
using containertest::MakePersistItem;
using containertest::NewContainer;
using containertest::StreamReader;
using containertest::StreamWithBody;
using containertest::U32;
using containertest::Values;
using containertest::WriteStream;
using Lines = std::vector<std::string>;

// One begin/index/end notification triple, as a container reports a wholesale revert.
const Lines kRevertPair{"array begin-revert", "index revert", "array end-revert"};

// The expected trace when two reverts happen one after the other.
Lines Twice(Lines const& lines)
{
    Lines both = lines;
    both.insert(both.end(), lines.begin(), lines.end());
    return both;
}

class ContainerStreamTest : public containertest::NoLeakTest {
protected:
    // Registers the persistable test item class so that reading can recreate it.
    void SetUp() override { containertest::PersistItem::Register(); }
};

// Adds each pointer as given, nulls included.
COMPtr<IContainer> Holding(std::initializer_list<IUnknown*> items)
{
    COMPtr<IContainer> container = NewContainer();
    for (IUnknown* item : items)
        container->AddItem(item);
    return container;
}

// The container's own record body, written without its object record around it.
std::string WriteBody(IContainer* container, HRESULT* result = nullptr)
{
    // Writes through IPersistObject only, so the stream header is followed by the container's bare
    // body.
    return WriteStream([&](IBinOutStream& out) {
        const HRESULT hr = COMQPtr<IPersistObject>(container)->Write(&out);
        if (result)
            *result = hr;
    });
}

// The container as a shared object of the stream.
std::string WriteObject(IContainer* container)
{
    // Writes the container as a shared object, with its object record and the map, which is the
    // form ReadObject expects.
    return WriteStream([&](IBinOutStream& out) { out.QueryWriteSharedObject(container); });
}

COMPtr<IContainer> ReadObject(std::string const& bytes, HRESULT* result = nullptr)
{
    StreamReader in(bytes);
    COMPtr<IContainer> container;
    const HRESULT hr = in->ReadSharedObjectAndQuery(IID_IContainer, container.ReceiveVoid());
    if (result)
        *result = hr;
    return container;
}

// A persistable item's record: tag, class id (the first GUID of the stream), number, empty name, trailer.
std::string ItemRecord(std::uint32_t entry, std::uint32_t value, std::uint32_t classIdAt)
{
    // The tag is the map entry with the high bit set, plus one; for example, entry 1 gives
    // 0x80000002.
    return U32((entry | 0x80000000u) + 1) + U32(1) + U32(value) + H("01 00 00 00 01 00 00 00 00 00")
        + U32(classIdAt);
}

TEST_F(ContainerStreamTest, RecordBytesForTwoItemsAroundANull)
{
    COMPtr<IContainer> container = Holding({MakePersistItem(7), nullptr, MakePersistItem(9)});
    HRESULT hr = E_FAIL;
    const std::string bytes = WriteBody(container, &hr);
    EXPECT_EQ(hr, S_OK);
    // Version 1, count 3, check word 0xFFFFFFFD (0 minus 3), the first item, four zero bytes for
    // the null, then the second item.
    const std::string body = H("01 00 00 00 03 00 00 00 FD FF FF FF") + ItemRecord(0, 7, 32)
        + H("00 00 00 00") + ItemRecord(1, 9, 62);
    // Only the body after the header is compared; anything written after the body is ignored.
    ASSERT_GE(bytes.size(), kHeaderSize + body.size());
    EXPECT_EQ(bytes.substr(kHeaderSize, body.size()), body);
}

TEST_F(ContainerStreamTest, BodyReadsBackWithOneRevertPairForTheEmptyingAndOneForTheRead)
{
    const std::string bytes = WriteBody(Holding({MakePersistItem(7), nullptr, MakePersistItem(9)}));
    // The target starts with one item, so the read has something to empty.
    COMPtr<IContainer> container = Holding({MakeItem(1)});
    ContainerTrace trace;
    trace.Watch(container);
    StreamReader in(bytes);
    EXPECT_EQ(COMQPtr<IPersistObject>(container.Get())->Read(in.Get()), S_OK);
    // Values shows the null item as -1.
    EXPECT_EQ(Values(container), (std::vector<int>{7, -1, 9}));
    // One revert triple for the emptying and one for the read.
    EXPECT_EQ(trace.Take(), Twice(kRevertPair));
    trace.Unwatch(container);
}

TEST_F(ContainerStreamTest, RoundTripKeepsNestingAndSharing)
{
    COMPtr<IUnknown> shared = MakePersistItem(5, "Amber");
    COMPtr<IContainer> inner = Holding({MakePersistItem(2), shared});
    // The shared item appears both directly and inside the nested container.
    COMPtr<IContainer> outer = Holding({shared, inner, nullptr, MakePersistItem(4)});
    HRESULT hr = E_FAIL;
    COMPtr<IContainer> read = ReadObject(WriteObject(outer), &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(read.IsValid());
    // Values gives -1 for both the inner container and the null.
    EXPECT_EQ(Values(read), (std::vector<int>{5, -1, -1, 4}));
    COMPtr<IUnknown> readShared;
    COMPtr<IContainer> readInner;
    read->GetItem(0, readShared.Receive());
    read->GetItemAndQuery(1, IID_IContainer, reinterpret_cast<IUnknown**>(readInner.Receive()));
    ASSERT_TRUE(readInner.IsValid());
    EXPECT_EQ(Values(readInner), (std::vector<int>{2, 5}));
    COMPtr<IUnknown> innerShared;
    readInner->GetItem(1, innerShared.Receive());
    // Sharing survives the round trip: both positions yield the same read object, not two copies.
    EXPECT_EQ(innerShared.Get(), readShared.Get());
    COMPtr<IUnknown> named;
    // Item names survive too, so a lookup by name finds the shared item.
    read->FindNamedItem(CAF::String("Amber").GetADIStringINoAddRef(), named.Receive());
    EXPECT_EQ(containertest::ValueOf(named), 5);
}

// Whatever is wrong with the record, the container ends empty and its
// observers hear exactly two revert pairs: the emptying and the read.
TEST_F(ContainerStreamTest, DamagedRecords)
{
    const std::string good = WriteBody(Holding({MakePersistItem(7), nullptr, MakePersistItem(9)}));
    // Copies the good bytes with one stretch overwritten at the given offset.
    auto patched = [&](std::size_t at, std::string const& bytes) {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    struct Case {
        const char* name;
        std::string bytes;
        HRESULT result;
    };
    // Offsets past the header: +0 version, +4 count, +8 check word, +12 the first item's tag.
    // Count 4 with check 0xFFFFFFFC passes the check but finds only three items, and count
    // 0xFFFFFFFF with check 1 passes it too but no items follow.
    const Case kCases[] = {
        {"version 2", patched(kHeaderSize, U32(2)), static_cast<HRESULT>(0x80048204u)},
        {"version 0", patched(kHeaderSize, U32(0)), static_cast<HRESULT>(0x80048204u)},
        {"check word off by one",
         patched(kHeaderSize + 8, U32(0xFFFFFFFEu)),
         static_cast<HRESULT>(0x80048203u)},
        {"count and check both changed",
         patched(kHeaderSize + 4, U32(4) + U32(0)),
         static_cast<HRESULT>(0x80048203u)},
        {"count above the items", patched(kHeaderSize + 4, U32(4) + U32(0xFFFFFFFCu)), E_FAIL},
        {"a reference to an entry not in the map", patched(kHeaderSize + 12, U32(0x80000005u)), E_FAIL},
        {"no body at all", StreamWithBody(""), E_FAIL},
        {"the count cut short", StreamWithBody(H("01 00 00 00 03 00")), E_FAIL},
        {"items missing", StreamWithBody(H("01 00 00 00 03 00 00 00 FD FF FF FF 00 00 00 00")), E_FAIL},
        {"huge count, no items", StreamWithBody(H("01 00 00 00 FF FF FF FF 01 00 00 00")), E_FAIL},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts non-empty so the test can see that a failed read still empties it.
        COMPtr<IContainer> container = Holding({MakeItem(1), MakeItem(2)});
        ContainerTrace trace;
        trace.Watch(container);
        StreamReader in(c.bytes);
        const HRESULT hr = COMQPtr<IPersistObject>(container.Get())->Read(in.Get());
        EXPECT_TRUE(FAILED(hr));
        // E_FAIL marks the cases where any failure code is accepted.
        if (c.result != E_FAIL) {
            EXPECT_EQ(hr, c.result);
        }
        EXPECT_TRUE(Values(container).empty());
        EXPECT_EQ(trace.Take(), Twice(kRevertPair));
        // Notifications run again afterwards.
        container->AddItem(MakeItem(3));
        // The add produces one full triple of three lines.
        EXPECT_EQ(trace.Take().size(), 3u);
        trace.Unwatch(container);
    }
}

TEST_F(ContainerStreamTest, EveryTruncationFails)
{
    // Version 1, count 2, check word 0xFFFFFFFE, then two null items.
    const std::string body = H("01 00 00 00 02 00 00 00 FE FF FF FF 00 00 00 00 00 00 00 00");
    // Every prefix, from empty up to one byte short, must fail and leave the container empty; only
    // the full body gives two entries.
    for (std::size_t length = 0; length <= body.size(); ++length) {
        SCOPED_TRACE(length);
        COMPtr<IContainer> container = NewContainer();
        StreamReader in(StreamWithBody(body.substr(0, length)));
        const HRESULT hr = COMQPtr<IPersistObject>(container.Get())->Read(in.Get());
        EXPECT_EQ(SUCCEEDED(hr), length == body.size());
        EXPECT_EQ(Values(container).size(), length == body.size() ? 2u : 0u);
    }
}

// A damaged container inside another is a damaged record of the outer one.
TEST_F(ContainerStreamTest, DamagedInnerContainerFailsTheOuter)
{
    COMPtr<IContainer> inner = Holding({MakePersistItem(2)});
    std::string bytes = WriteObject(Holding({MakePersistItem(1), inner}));
    // The inner record's version word follows its tag and class id.
    const std::string innerHead = U32(0x80000003u) + U32(0x8000001Du) + U32(1);
    // Locates the inner container's record: entry 2's tag 0x80000003, the container class id, then
    // version 1.
    const std::size_t at = bytes.find(innerHead);
    ASSERT_NE(at, std::string::npos);
    // at + 8 is the version word, and 7 is not a version the reader accepts.
    bytes.replace(at + 8, 4, U32(7));
    HRESULT hr = S_OK;
    COMPtr<IContainer> read = ReadObject(bytes, &hr);
    EXPECT_TRUE(FAILED(hr));
    // A failed read returns no container at all.
    EXPECT_FALSE(read.IsValid());
}

// Containers nested n deep, written by hand: each record holds one container, the innermost none.
std::string NestedStream(unsigned int depth)
{
    std::string body;
    std::vector<std::uint32_t> classIdAt;
    for (unsigned int level = 0; level < depth; ++level) {
        // Each level's tag is (level | 0x80000000) + 1, so level 0 is entry 0.
        body += U32((level | 0x80000000u) + 1);
        // Records where each level's class id sits, because the trailers and the map refer to that
        // position.
        classIdAt.push_back(static_cast<std::uint32_t>(kHeaderSize + body.size()));
        body += U32(0x8000001Du) + U32(1);
        // Each outer level holds one item (count 1, check 0xFFFFFFFF), and the next level's record
        // follows inline as that item; the innermost level has count 0 and check 0.
        body += level + 1 < depth ? U32(1) + U32(0xFFFFFFFFu) : U32(0) + U32(0);
    }
    std::vector<std::uint32_t> sizes(depth);
    // Trailers close the levels innermost first, and each level's size runs from its class id to
    // the end of its trailer.
    for (unsigned int level = depth; level-- > 0;) {
        body += U32(classIdAt[level]);
        sizes[level] = static_cast<std::uint32_t>(kHeaderSize + body.size()) - classIdAt[level];
    }
    // The object map: one entry per record, extension "Default".
    const std::uint32_t mapAt = static_cast<std::uint32_t>(kHeaderSize + body.size());
    // The map uses the same version, count and check shape: 1, depth, then 0 minus depth.
    std::string map = U32(1) + U32(depth) + U32(0u - depth);
    for (unsigned int level = 0; level < depth; ++level)
        map += U32(1) + U32(classIdAt[level] - 4) + U32(sizes[level]) + U32(0);
    // A trailing entry whose name length 7 matches "Default".
    map += U32(1) + U32(0xFFFFFFFFu) + U32(7) + "Default";
    // Fixed header bytes, then the map's offset, then the records, then the map.
    return H("AA AA 09 55 03 00 00 00 00 00 00 00") + U32(mapAt) + body + map;
}

unsigned int Depth(IContainer* container)
{
    // Counts levels by following item 0 for as long as it queries as IContainer.
    unsigned int depth = 0;
    COMPtr<IContainer> level(container);
    while (level.IsValid()) {
        ++depth;
        COMPtr<IContainer> next;
        level->GetItemAndQuery(0, IID_IContainer, reinterpret_cast<IUnknown**>(next.Receive()));
        level = next;
    }
    return depth;
}

TEST_F(ContainerStreamTest, NestingHasALimit)
{
    struct Case {
        const char* name;
        unsigned int depth;
        bool read;
    };
    // kMaxNesting levels must read; one more level, or 400 levels, must fail.
    const Case kCases[] = {
        {"one", 1, true},
        {"at the limit", CAFCore::ContainerImpl::kMaxNesting, true},
        {"one beyond", CAFCore::ContainerImpl::kMaxNesting + 1, false},
        {"far beyond", 400, false},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        HRESULT hr = E_FAIL;
        COMPtr<IContainer> read = ReadObject(NestedStream(c.depth), &hr);
        EXPECT_EQ(SUCCEEDED(hr), c.read);
        if (c.read) {
            EXPECT_EQ(Depth(read), c.depth);
        }
    }
}

TEST_F(ContainerStreamTest, ReadingManyItemsIsLinear)
{
    constexpr std::uint32_t kItems = 200000;
    // Version 1, count 200000, check word 0 minus 200000, then 200000 null items of four zero
    // bytes each.
    std::string body = U32(1) + U32(kItems) + U32(0u - kItems);
    body.append(std::size_t(kItems) * 4, '\0');
    COMPtr<IContainer> container = NewContainer();
    StreamReader in(StreamWithBody(body));
    // A check of the whole handle map per item would take many minutes here,
    // far past the test's timeout.
    EXPECT_EQ(COMQPtr<IPersistObject>(container.Get())->Read(in.Get()), S_OK);
    unsigned int count = 0;
    container->GetCount(&count);
    EXPECT_EQ(count, kItems);
}

TEST_F(ContainerStreamTest, WriteChecksEveryItemFirst)
{
    struct Case {
        const char* name;
        std::function<COMPtr<IContainer>()> make;
    };
    // Each container holds something that cannot be written: a plain item, such an item one level
    // down, or a sorted index view.
    const Case kCases[] = {
        {"an item without persistence",
         [] {
             return Holding({MakePersistItem(1), MakeItem(2)});
         }},
        {"such an item in an inner container",
         [] {
             return Holding({MakePersistItem(1), Holding({MakePersistItem(2), MakeItem(3)})});
         }},
        {"a sorted view as an item",
         [] {
             COMPtr<IContainer> other = Holding({MakePersistItem(1)});
             COMPtr<IIndex> view;
             other->CreateSortedIndex(view.Receive());
             return Holding({MakePersistItem(1), view});
         }},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        COMPtr<IContainer> container = c.make();
        HRESULT hr = S_OK;
        const std::string bytes = WriteBody(container, &hr);
        EXPECT_TRUE(FAILED(hr));
        // Nothing but the header: no item and no map was written.
        EXPECT_EQ(bytes.size(), kHeaderSize);
    }
}

TEST_F(ContainerStreamTest, WriteRefusesNestingBeyondTheLimit)
{
    COMPtr<IContainer> top = NewContainer();
    COMPtr<IContainer> level = top;
    // Builds a chain of kMaxNesting containers, the top plus kMaxNesting - 1 nested, which still
    // writes.
    for (unsigned int depth = 1; depth < CAFCore::ContainerImpl::kMaxNesting; ++depth) {
        COMPtr<IContainer> next = NewContainer();
        level->AddItem(next);
        level = next;
    }
    HRESULT hr = E_FAIL;
    WriteBody(top, &hr);
    EXPECT_EQ(hr, S_OK);
    // One more level goes past the limit, so the write fails with only the header written.
    level->AddItem(NewContainer());
    const std::string bytes = WriteBody(top, &hr);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(bytes.size(), kHeaderSize);
}

TEST_F(ContainerStreamTest, ContainerClassObject)
{
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    ASSERT_NE(factory, nullptr);
    COMPtr<IUnknown> made;
    // 0x8000001D is the container class id, the same one the nested records carry.
    EXPECT_EQ(factory->CreateObject(nullptr, 0x8000001Du, IID_IContainer, made.Receive()), S_OK);
    EXPECT_TRUE(COMQPtr<IContainer>(made.Get()).IsValid());
    COMPtr<IUnknown> aggregated;
    // Passing an outer object to aggregate with is refused with E_FAIL.
    EXPECT_EQ(factory->CreateObject(made, 0x8000001Du, IID_IUnknown, aggregated.Receive()), E_FAIL);
}

} // namespace
