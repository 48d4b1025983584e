// Streams made to exhaust the reader: maps that would fill the process-wide
// id tables or cost far more memory than their bytes.
#include "PersistTestUtil.h"

#include "CAF/CAFCore/Persist/GUIDMap.h"
#include "CAF/CAFCore/Persist/StreamLayout.h"
#include "CAF/Client/CafIds.h"
#include "CAF/Client/Errors/CAFX.h"
#include "Support/AllocationCount.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// The address sanitizer counts what is allocated; the test of what a map
// costs needs it.
#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define KS_HAVE_ALLOCATED_BYTES 1
#endif

namespace persisttest {
namespace {

constexpr std::uint32_t kGuidMapAt = 16;

std::string Header(std::uint32_t guidMapAt, std::uint32_t objectMapAt)
{
    return H("AA AA 09 55") + U32(3) + U32(guidMapAt) + U32(objectMapAt);
}

std::string U16(std::uint16_t value)
{
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8)};
}

std::string Guid(_GUID const& guid)
{
    return std::string(reinterpret_cast<char const*>(&guid), sizeof guid);
}

// GUIDs no class of this program uses, distinct per seed and index.
_GUID Foreign(std::uint32_t seed, std::uint32_t i)
{
    return _GUID{i, 0x45B5, static_cast<unsigned short>(seed), {0xF0, 0x0D, 1, 2, 3, 4, 5, 6}};
}

// The values data, then a GUID map of guids foreign GUIDs and the given
// run-time ids.
std::string MapStream(std::string const& data, std::uint32_t seed, std::uint32_t guids,
                      std::vector<std::uint32_t> const& runTimeIds)
{
    std::string bytes = Header(kGuidMapAt + static_cast<std::uint32_t>(data.size()), 0) + data + U16(1)
        + U32(guids) + U32(0u - guids);
    bytes.reserve(bytes.size() + 16 * std::size_t(guids) + 4 * runTimeIds.size() + 4);
    for (std::uint32_t i = 0; i < guids; ++i)
        bytes += Guid(Foreign(seed, i));
    bytes += U32(static_cast<std::uint32_t>(runTimeIds.size()));
    for (std::uint32_t id : runTimeIds)
        bytes += U32(id);
    return bytes;
}

std::vector<std::uint32_t> RunTimeIds(std::uint32_t count)
{
    std::vector<std::uint32_t> ids(count);
    for (std::uint32_t i = 0; i < count; ++i)
        ids[i] = CAFCore::kFirstRunTimeId + i;
    return ids;
}

bool Entered(_GUID const& guid)
{
    unsigned short dynId = 0;
    return IDynamicIdFactoryAccessor::Get()->FindDynamicId(guid, &dynId) == S_OK;
}

TEST(HostileStreamTest, GuidMapsLeaveTheProcessTableAlone)
{
    // Each map as full as a stream may have it; together they held more GUIDs
    // than the table has numbers.
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        Reader r(MapStream(std::string(), seed, CAFCore::GUIDMap::kMaxKeys, {}));
        EXPECT_EQ(r->rdstate(), 0);
        EXPECT_FALSE(Entered(Foreign(seed, 0)));
        EXPECT_FALSE(Entered(Foreign(seed, CAFCore::GUIDMap::kMaxKeys - 1)));
    }
    // New ids are still given, and streams of known classes still read.
    const _GUID fresh = {0x45B45B, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_NE(static_cast<std::uint32_t>(CAFId(fresh, 1)) >> 16, 0u);
    Reader known(WriteStream(
        [](CAFCore::BinOutStreamImpl& out) { out.WriteSharedObject(Node(DynamicNodeClass(), 7, "A")); }));
    const COMPtr<TestNode> node = ReadNode(*known);
    ASSERT_TRUE(node.IsValid());
    EXPECT_EQ(node->mNumber, 7u);
}

TEST(HostileStreamTest, ObjectsOfUnknownGuidsAreSkipped)
{
    // The dynamic node's GUID (at 62) swapped for one no class uses.
    std::string bytes = WriteStream(
        [](CAFCore::BinOutStreamImpl& out) { out.WriteSharedObject(Node(DynamicNodeClass(), 7, "A")); });
    bytes.replace(62, 16, Guid(Foreign(9, 9)));
    Reader r(bytes);
    HRESULT result = S_OK;
    EXPECT_FALSE(ReadNode(*r, &result).IsValid());
    EXPECT_EQ(result, CAFCore::kUnableToCreateStreamedObject);
    EXPECT_EQ(r->rdstate(), 0);
    EXPECT_FALSE(Entered(Foreign(9, 9)));
}

TEST(HostileStreamTest, RunTimeIdsOfStreamsUseNoProcessIds)
{
    const std::uint32_t kMost = 0xFFFFFFFFu - CAFId::kFirstStreamRunTimeId + 1;
    // One 2 MB list would have wrapped the counter into class ids: refused.
    EXPECT_THROW(Reader(MapStream(std::string(), 1, 0, RunTimeIds(2 * kMost))), CAF::XCAF);
    for (int i = 0; i < 3; ++i) {
        Reader r(MapStream(std::string(), 1, 0, RunTimeIds(kMost)));
        ASSERT_EQ(r->rdstate(), 0);
    }
    // The ids stand for the stream's own list, in its order.
    Reader r(MapStream(U32(0xFFFFFFFFu) + U32(0xFFF80007u) + U32(0xFFFFFFFFu), 1, 0, {0xFFF80007u, 0xFFFFFFFFu}));
    unsigned int ids[3] = {};
    for (unsigned int& id : ids)
        EXPECT_EQ(r->ReadCAFId(&id), S_OK);
    EXPECT_EQ(ids[0], CAFId::kFirstStreamRunTimeId + 1);
    EXPECT_EQ(ids[1], CAFId::kFirstStreamRunTimeId);
    EXPECT_EQ(ids[2], ids[0]);
    const std::uint32_t process = CAFId::Allocate();
    EXPECT_GE(process, CAFId::kFirstRunTimeId);
    EXPECT_LT(process, CAFId::kFirstStreamRunTimeId);
}

// A string whose length reaches past the end of the data, in either form,
// fails the stream before anything is allocated for it; one up to the end reads.
TEST(HostileStreamTest, AStringLengthPastTheEndIsRefusedUnallocated)
{
    const std::string v9 = Header(0, 0);
    const std::string v5 = H("AA AA 05 55");
    struct Case {
        const char* name;
        std::string bytes;
        HRESULT result;
        const char* text; // null: no string handed out
        int state;
    };
    const Case kCases[] = {
        {"UTF-16, a count near 2^31", v9 + U32(1) + U32(0x7FFFFFF0u) + "a" + std::string(1, '\0'), E_FAIL,
         nullptr, CAFCore::BinStream::failbit},
        {"UTF-16, one unit past the end", v9 + U32(1) + U32(3) + H("61 00 62 00"), E_FAIL, nullptr,
         CAFCore::BinStream::failbit},
        {"UTF-16, up to the end", v9 + U32(1) + U32(3) + H("61 00 62 00 00 00"), S_OK, "ab", 0},
        {"8-bit, a length near 2^32", v5 + U32(0xFFFFFFF0u) + "ab", S_OK, "", CAFCore::BinStream::failbit},
        {"8-bit, up to the end", v5 + U32(2) + "ab", S_OK, "ab", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Reader r(c.bytes);
        ASSERT_EQ(r->rdstate(), 0);
        ICAFString* text = nullptr;
        const ks::test::AllocationCount allocations;
        EXPECT_EQ(r->ReadADIString(&text), c.result);
        EXPECT_LT(allocations.Bytes(), 1024);
        EXPECT_EQ(r->rdstate(), c.state);
        ASSERT_EQ(text != nullptr, c.text != nullptr);
        if (text != nullptr) {
            EXPECT_EQ(CAF::AdoptString(text), CAF::String(c.text));
        }
    }
}

#ifdef KS_HAVE_ALLOCATED_BYTES
// An object map of a million empty extension names: what the reader keeps
// besides the stream's bytes is no more than the names' 4 bytes each.
TEST(HostileStreamTest, ExtensionNamesCostAboutTheirBytes)
{
    const std::uint32_t kNames = 1000000;
    const std::uint32_t objectMapAt = 16;
    std::string bytes = Header(0, objectMapAt) + U32(1) + U32(0) + U32(0) + U32(kNames) + U32(0u - kNames);
    bytes.append(4 * std::size_t(kNames), '\0');
    const std::size_t size = bytes.size();
    const std::size_t before = __sanitizer_get_current_allocated_bytes();
    const auto r = std::make_unique<Reader>(std::move(bytes));
    const std::size_t kept = __sanitizer_get_current_allocated_bytes() - before;
    EXPECT_EQ((*r)->rdstate(), 0);
    EXPECT_LE(kept, size + 4 * std::size_t(kNames) + 64 * 1024);
}
#endif

} // namespace
} // namespace persisttest
