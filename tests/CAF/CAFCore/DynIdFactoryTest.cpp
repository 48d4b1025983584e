/*
 * Checks how the dynamic id factory numbers GUIDs, looks them up, hands out run-time class ids and
 * turns ids into text, and how the unique id allocator counts references per slot. Each test
 * builds its own factory through NewDynamicIdFactory, so numbering starts fresh every time.
 * DynIdOf and TextOf wrap the COM-style calls and mark the test failed, without stopping it, when
 * a call does not answer S_OK. The GUID constants differ either in Data1 or only in later fields,
 * so both separate chains and shared chains get exercised.
 */
#include "CAF/CAFCore/CafCoreDynIdFactory.h"

#include "CAF/String/CAFString.h"
#include "MacWin/atl/CComObject.h"
#include "util/COMPtr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using CAFCore::DynamicIdFactoryImpl;
using CAFCore::UniqueIdAllocator;

// Every field holds a different value, so the text form checked in IdText shows each part of the
// GUID in its own place.
constexpr _GUID kA = {0x11111111, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB}};
constexpr _GUID kB = {0x0000ABCD, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
// Same Data1 as kB, so the same chain.
constexpr _GUID kSameChainAsB = {0x0000ABCD, 0x0009, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
// Data1 one bucket count apart from kB: the same chain again.
constexpr _GUID kBucketApart = {0x0000ABCD + 127, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

COMPtr<ATL::CComObject<DynamicIdFactoryImpl>> NewDynamicIdFactory()
{
    return COMPtr<ATL::CComObject<DynamicIdFactoryImpl>>(new ATL::CComObject<DynamicIdFactoryImpl>());
}

std::uint16_t DynIdOf(IDynamicIdFactory* factory, const _GUID& guid)
{
    // Starts at a value no test expects, so a call that never writes the output shows up as a
    // mismatch.
    std::uint16_t dynId = 0xEEEE;
    EXPECT_EQ(factory->GetDynamicId(guid, &dynId), S_OK);
    return dynId;
}

std::string TextOf(IDynamicIdFactory* factory, std::uint32_t id)
{
    ICAFString* text = nullptr;
    EXPECT_EQ(factory->ConvertCAFIDToString(id, &text), S_OK);
    // AdoptString takes over the returned string, so it is released once it has been copied into
    // the std::string.
    return CAF::AdoptString(text).c_str();
}

TEST(DynIdFactoryTest, GuidsAreNumberedInOrderOfFirstRequest)
{
    const auto factory = NewDynamicIdFactory();
    struct Case {
        const char* name;
        const _GUID* guid;
        std::uint16_t want;
    };
    static const _GUID kNull = {};
    const Case kCases[] = {
        {"the null GUID is always 0", &kNull, 0},
        {"the first GUID a client asks for", &kA, 1},
        {"the same GUID again", &kA, 1},
        {"a second GUID", &kB, 2},
        {"same Data1, other GUID: same chain, own number", &kSameChainAsB, 3},
        {"Data1 apart by the bucket count", &kBucketApart, 4},
        {"the chained ones keep their numbers", &kSameChainAsB, 3},
        {"and the first of the chain too", &kB, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DynIdOf(factory.Get(), *c.guid), c.want);
    }
    // Five entries: the null GUID plus kA, kB, kSameChainAsB and kBucketApart. Asking for the same
    // GUID again adds none.
    EXPECT_EQ(factory->GetCount(), 5u);
}

TEST(DynIdFactoryTest, GetGuidGivesTheStoredGuidOrFails)
{
    const auto factory = NewDynamicIdFactory();
    DynIdOf(factory.Get(), kA);
    const _GUID* guid = &kB;
    // guid starts out pointing at kB, so this check passes only if GetGuid overwrites it.
    ASSERT_EQ(factory->GetGuid(0, &guid), S_OK);
    EXPECT_EQ(*guid, _GUID{});
    ASSERT_EQ(factory->GetGuid(1, &guid), S_OK);
    EXPECT_EQ(*guid, kA);
    EXPECT_EQ(factory->GetGuid(2, &guid), E_FAIL);
    // On failure the out pointer is cleared rather than left pointing at kA.
    EXPECT_EQ(guid, nullptr);
}

TEST(DynIdFactoryTest, GuidPointersStayValidAsThePoolGrows)
{
    const auto factory = NewDynamicIdFactory();
    const _GUID* first = nullptr;
    DynIdOf(factory.Get(), kA);
    factory->GetGuid(1, &first);
    // These 500 further GUIDs get ids 2 through 501. first was fetched before any of them was
    // entered and must still read kA afterwards.
    for (std::uint32_t i = 0; i < 500; ++i)
        DynIdOf(factory.Get(), _GUID{i, 7, 7, {}});
    EXPECT_EQ(*first, kA);
    // {499, 7, 7} was the last GUID the loop entered, so its id is 499 + 2 = 501. {0, 7, 7} is not
    // the null GUID, because its Data2 is 7.
    EXPECT_EQ(DynIdOf(factory.Get(), _GUID{499, 7, 7, {}}), 501);
}

TEST(DynIdFactoryTest, RunTimeIdsCountUpFromFFF80000)
{
    const auto factory = NewDynamicIdFactory();
    for (std::uint32_t want : {0xFFF80000u, 0xFFF80001u, 0xFFF80002u}) {
        std::uint32_t id = 0;
        EXPECT_EQ(factory->AllocateCaf(&id), S_OK);
        EXPECT_EQ(id, want);
    }
}

// The counter stops where the ids of streams begin instead of wrapping into
// ordinary class ids.
TEST(DynIdFactoryTest, RunTimeIdsEndBeforeTheStreamRange)
{
    const auto factory = NewDynamicIdFactory();
    std::uint32_t id = 0;
    // 0x40000 ids counted up from 0xFFF80000 end at 0xFFF80000 + 0x3FFFF = 0xFFFBFFFF.
    for (std::uint32_t i = 0; i < 0x40000u; ++i)
        ASSERT_EQ(factory->AllocateCaf(&id), S_OK);
    EXPECT_EQ(id, 0xFFFBFFFFu);
    std::uint32_t refused = 7;
    EXPECT_EQ(factory->AllocateCaf(&refused), E_FAIL);
    // A refused allocation leaves the output as it was.
    EXPECT_EQ(refused, 7u);
}

TEST(DynIdFactoryTest, FindingEntersNothing)
{
    const auto factory = NewDynamicIdFactory();
    std::uint16_t dynId = 0xEEEE;
    EXPECT_EQ(factory->FindDynamicId(kA, &dynId), S_FALSE);
    // A miss writes 0 and answers S_FALSE. The second call misses too, which shows the first one
    // entered nothing.
    EXPECT_EQ(dynId, 0);
    EXPECT_EQ(factory->FindDynamicId(kA, &dynId), S_FALSE);
    // Only the null GUID is counted.
    EXPECT_EQ(factory->GetCount(), 1u);
    DynIdOf(factory.Get(), kB);
    EXPECT_EQ(factory->FindDynamicId(kB, &dynId), S_OK);
    // kB gets 1 because the misses on kA took no number.
    EXPECT_EQ(dynId, 1);
    EXPECT_EQ(factory->FindDynamicId(kSameChainAsB, &dynId), S_FALSE);
    EXPECT_EQ(factory->FindDynamicId(_GUID{}, &dynId), S_OK);
    EXPECT_EQ(dynId, 0);
}

TEST(DynIdFactoryTest, IdText)
{
    const auto factory = NewDynamicIdFactory();
    DynIdOf(factory.Get(), kA);
    DynIdOf(factory.Get(), kB);
    DynIdOf(factory.Get(), kSameChainAsB);
    struct Case {
        const char* name;
        std::uint32_t id;
        const char* want;
    };
    // The text is the high and low 16 bits in lower-case hex, followed by a space. When the high
    // half is the number of an entered GUID, the GUID and its number in parentheses take its
    // place. Here kA is 1, kB is 2 and kSameChainAsB is 3, so 0x40 and 0xfff8 name nothing and
    // print as plain numbers.
    const Case kCases[] = {
        {"static class id", 0x80000014u, "{8000, 14} "},
        {"static stream class id", 0x80000009u, "{8000, 9} "},
        {"run-time id", 0xFFF80002u, "{fff8, 2} "},
        {"dynamic id of an entered GUID", 0x00030000u, "{{0000ABCD-0009-0002-0102-030405060708} (3), 0} "},
        {"dynamic id with a number", 0x00011A2Fu, "{{11111111-2222-3333-4455-66778899AABB} (1), 1a2f} "},
        {"dynamic id of the null GUID", 0x00000005u, "{{00000000-0000-0000-0000-000000000000} (0), 5} "},
        {"a DynId that names no GUID", 0x00400001u, "{40, 1} "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextOf(factory.Get(), c.id), c.want);
    }
}

// GUIDs reach the table from files too: a full table refuses instead of stopping.
TEST(DynIdFactoryTest, AFullTableRefusesNewGuids)
{
    const auto factory = NewDynamicIdFactory();
    // i from 1 to 0xFFFF enters 65535 GUIDs with ids 1 through 0xFFFF. Together with the null GUID
    // at 0, every 16-bit value is then in use.
    for (std::uint32_t i = 1; i < 0x10000; ++i)
        DynIdOf(factory.Get(), _GUID{i, 1, 1, {}});
    std::uint16_t dynId = 7;
    EXPECT_EQ(factory->GetDynamicId(_GUID{0x10000, 1, 1, {}}, &dynId), E_FAIL);
    // The refusal writes 0 into the output.
    EXPECT_EQ(dynId, 0);
    // A full table still answers for GUIDs it already holds. {0xFFFF, 1, 1} was the last one
    // entered.
    EXPECT_EQ(DynIdOf(factory.Get(), _GUID{0xFFFF, 1, 1, {}}), 0xFFFF);
}

TEST(UniqueIdAllocatorTest, IdsComeFromSlotZeroAndAreCountedThere)
{
    COMPtr<ATL::CComObject<UniqueIdAllocator>> allocator(new ATL::CComObject<UniqueIdAllocator>());
    std::uint32_t first = 0xEEEE;
    std::uint32_t second = 0xEEEE;
    EXPECT_EQ(allocator->AllocateId(&first), S_OK);
    EXPECT_EQ(allocator->AllocateId(&second), S_OK);
    EXPECT_EQ(first, 0x00000000u);
    EXPECT_EQ(second, 0x00000001u);
    // The high 16 bits of an id pick its slot. Both ids lie in slot 0, whose count is therefore 2.
    EXPECT_EQ(allocator->GetReferenceCount(0), 2u);
    allocator->AddRefId(second);
    allocator->ReleaseId(first);
    // AddRefId raises and ReleaseId lowers the count of the id's slot: 2 + 1 - 1 = 2.
    EXPECT_EQ(allocator->GetReferenceCount(0), 2u);
}

TEST(UniqueIdAllocatorTest, AFullSlotPassesToTheNext)
{
    COMPtr<ATL::CComObject<UniqueIdAllocator>> allocator(new ATL::CComObject<UniqueIdAllocator>());
    std::uint32_t id = 0;
    for (std::uint32_t i = 0; i < 0xFFFF; ++i)
        allocator->AllocateId(&id);
    // 0xFFFF allocations give ids 0 through 0xFFFE, all in slot 0.
    EXPECT_EQ(id, 0x0000FFFEu);
    allocator->AllocateId(&id);
    // The next id comes from slot 1, with a low half of 0.
    EXPECT_EQ(id, 0x00010000u);
}

TEST(UniqueIdAllocatorDeathTest, ReleasingAnIdOfAnEmptySlotStops)
{
    COMPtr<ATL::CComObject<UniqueIdAllocator>> allocator(new ATL::CComObject<UniqueIdAllocator>());
    // Slot 3 has never handed out an id. Releasing one must stop the process with a message naming
    // mReferenceCount.
    EXPECT_DEATH(allocator->ReleaseId(0x00030000u), "mReferenceCount");
}

} // namespace
