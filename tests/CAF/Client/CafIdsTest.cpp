/*
 * Checks how CAF ids are built from a GUID's dynamic id plus a low index, that run-time ids are
 * handed out one after another, and how an id prints as its two halves in hexadecimal.
 */
#include "CAF/Client/CafIds.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

constexpr _GUID GUID_TestObjects = {
    0x898A2933, 0x1CBB, 0x4D08, {0xA1, 0x85, 0x28, 0x7C, 0xB5, 0x7A, 0xD8, 0x47}};
constexpr _GUID GUID_TestEvents = {0x3C1D0F00, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(CafIdsTest, IdsFormedFromAGuidShareItsDynId)
{
    // The GUID's DynId fills the high 16 bits and the index the low 16, so a DynId of 0x0005 would
    // give 0x00050000 for index 0 and 0x00050002 for index 2.
    const std::uint32_t objects = TypeIdClass<&GUID_TestObjects, 0u>::GetId();
    const std::uint32_t cells = TypeIdClass<&GUID_TestObjects, 2u>::GetId();
    const std::uint32_t light = EventIdClass<&GUID_TestEvents, 0u>::GetId();
    const DynId dynId = CachedDynamicId<&GUID_TestObjects>::GetDynId();

    EXPECT_NE(dynId, 0);
    EXPECT_EQ(objects, std::uint32_t(dynId) << 16);
    EXPECT_EQ(cells, objects | 2u);
    // Asking the same id class again must give the same value.
    EXPECT_EQ((TypeIdClass<&GUID_TestObjects, 0u>::GetId()), objects);
    EXPECT_EQ(CAFId(GUID_TestObjects, 2), CAFId(cells));
    // Different GUIDs must give different DynIds, so their ids differ in the high half.
    EXPECT_NE(light >> 16, objects >> 16);
    EXPECT_FALSE(CAFId(objects).IsStatic());
    EXPECT_TRUE(CAFId(0x80000009u).IsStatic());
}

TEST(CafIdsTest, RunTimeIdsAreAllocatedUpwards)
{
    const CAFId first = CAFId::Allocate();
    const CAFId second = CAFId::Allocate();
    EXPECT_GE(std::uint32_t(first), CAFId::kFirstRunTimeId);
    // Consecutive allocations differ by exactly one, and each is at or above kFirstRunTimeId.
    EXPECT_EQ(std::uint32_t(second), std::uint32_t(first) + 1);
}

TEST(CafIdsTest, AnIdPrintsItsText)
{
    std::ostringstream text;
    text << CAFId(0x80000013u) << '|' << CAFId(0xFFF80002u);
    // Each id prints as "{high, low} " in lowercase hex without leading zeros and with a trailing
    // space, so 0x80000013 prints as "{8000, 13} ".
    EXPECT_EQ(text.str(), "{8000, 13} |{fff8, 2} ");
}

} // namespace
