/*
 * Tests the window positions store. The stream form is a version and a count, then for each key
 * its view class and instance followed by an entry. The tests cover round trips, reads that
 * replace the stored entries, failed reads that leave them untouched, the state bits, and the
 * interface record with its extra value. Written returns the full stream with its header. ReadInto
 * adds a header to a bare body, so bytes read back from Written must first drop kHeaderSize.
 */
#include "CAF/CAFCore/CafCoreWindowPositions.h"

#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "ContainerStreams.h"
#include "Support/FrameworkTestObjects.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using containertest::H;
using containertest::StreamReader;
using containertest::StreamWithBody;
using containertest::U32;
using containertest::WriteStream;

class Positions : public ks::test::StackObject<CAFCore::WindowPositions> {};

constexpr ViewId kGraph{0x8000000Fu, 1};
constexpr ViewId kGraph2{0x8000000Fu, 2};
constexpr ViewId kTable{0x80000010u, 0};

std::string Written(const Positions& positions)
{
    return WriteStream([&](IBinOutStream& out) {
        CAF::OutStream stream(&out);
        positions.Write(stream);
    });
}

// Returns the result of Read, which is false on any bad stream.
bool ReadInto(Positions& positions, const std::string& body)
{
    StreamReader in(StreamWithBody(body));
    CAF::InStream stream(in.Get());
    return positions.Read(stream);
}

// One entry after its key: version 1, left, right, top, bottom, state.
std::string Entry(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom,
                  std::uint32_t state)
{
    // Entry writes left, right, top, bottom, unlike the brace order of tagRECT, so tagRECT{10, 20,
    // 300, 400} is written as 10, 300, 20, 400. Negative values pass through the cast as two's
    // complement.
    return U32(1) + U32(static_cast<std::uint32_t>(left)) + U32(static_cast<std::uint32_t>(right))
        + U32(static_cast<std::uint32_t>(top)) + U32(static_cast<std::uint32_t>(bottom)) + U32(state);
}

// kGraph is written first even though it was set second, because entries are ordered by key and
// kGraph's view class is the lower one. A position set without a state is written with state 3.
TEST(WindowPositionsTest, EntriesAreWrittenInKeyOrderWithTheRectangleLeftRightTopBottom)
{
    Positions positions;
    positions.SetWindowPosition(kTable, tagRECT{1, 2, 3, 4});
    positions.SetWindowPosition(kGraph, tagRECT{10, 20, 300, 400});
    positions.SetWindowState(kGraph, kWindowOpen | kWindowMaximized);
    const std::string body = U32(1) + U32(2) + U32(kGraph.mViewClass) + U32(1)
        + Entry(10, 300, 20, 400, 0x80000002u) + U32(kTable.mViewClass) + U32(0) + Entry(1, 3, 2, 4, 3);
    EXPECT_EQ(Written(positions), StreamWithBody(body));
}

TEST(WindowPositionsTest, NegativeAndHugeCoordinatesSurviveARoundTrip)
{
    Positions positions;
    // Coordinates outside the int32 range come back clamped to 2147483647 and -2147483648. A
    // position set without a state reads back as kWindowNormal.
    positions.SetWindowPosition(kGraph, tagRECT{-8, -20, 5000000000, -5000000000});
    Positions read;
    const std::string bytes = Written(positions);
    ASSERT_TRUE(ReadInto(read, bytes.substr(containertest::kHeaderSize)));
    tagWindowPosInfo info;
    ASSERT_EQ(read.GetWindowPosition(kGraph, &info), S_OK);
    EXPECT_EQ(info.left, -8);
    EXPECT_EQ(info.top, -20);
    EXPECT_EQ(info.right, 2147483647);
    EXPECT_EQ(info.bottom, -2147483647 - 1);
    EXPECT_EQ(info.state, kWindowNormal);
}

// A successful read drops kTable, which existed before. Of the two kGraph entries, the later one
// (left 2) is the one kept.
TEST(WindowPositionsTest, ReadingReplacesTheEntriesAndALaterDuplicateWins)
{
    Positions positions;
    positions.SetWindowState(kTable, kWindowOpen);
    const std::string body = U32(1) + U32(2) + U32(kGraph.mViewClass) + U32(1) + Entry(1, 1, 1, 1, 1)
        + U32(kGraph.mViewClass) + U32(1) + Entry(2, 2, 2, 2, 0x80000003u);
    ASSERT_TRUE(ReadInto(positions, body));
    EXPECT_EQ(positions.GetEntries().size(), 1u);
    tagWindowPosInfo info;
    EXPECT_EQ(positions.GetWindowPosition(kTable, &info), E_FAIL);
    ASSERT_EQ(positions.GetWindowPosition(kGraph, &info), S_OK);
    EXPECT_EQ(info.left, 2);
    EXPECT_EQ(info.state, 0x80000003u);
}

TEST(WindowPositionsTest, ABadStreamLeavesTheEntriesAsTheyWere)
{
    const std::string good = U32(kGraph.mViewClass) + U32(1) + Entry(5, 6, 7, 8, 3);
    struct Case {
        const char* name;
        std::string body;
    };
    // The "another entry version" case skips good's first 12 bytes (class id, instance and entry
    // version) and puts version 2 in their place. "a cut entry" drops the last 2 bytes.
    const Case kCases[] = {
        {"empty", ""},
        {"another version", U32(2) + U32(1) + good},
        {"a count beyond the entries", U32(1) + U32(2) + good},
        {"a huge count", U32(1) + U32(0xFFFFFFFFu) + good},
        {"another entry version",
         U32(1) + U32(1) + U32(kGraph.mViewClass) + U32(1) + U32(2) + good.substr(12)},
        {"a cut entry", U32(1) + U32(1) + good.substr(0, good.size() - 2)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Positions positions;
        // The single kGraph2 entry set before each read must still be the only entry afterwards.
        positions.SetWindowPosition(kGraph2, tagRECT{1, 2, 3, 4});
        EXPECT_FALSE(ReadInto(positions, c.body));
        ASSERT_EQ(positions.GetEntries().size(), 1u);
        EXPECT_EQ(positions.GetEntries().begin()->first, kGraph2);
    }
}

TEST(WindowPositionsTest, StatesAndTheInterfaceRecord)
{
    Positions positions;
    // Opening a key that has no entry gives kWindowOpen | kWindowNormal. Closing kGraph2 clears
    // only the open bit and keeps kWindowMinimized.
    positions.SetOpenState(kGraph, true);
    positions.SetWindowState(kGraph2, kWindowOpen | kWindowMinimized);
    positions.SetOpenState(kGraph2, false);
    tagWindowPosInfo info;
    positions.GetWindowPosition(kGraph, &info);
    EXPECT_EQ(info.state, kWindowOpen | kWindowNormal);
    positions.GetWindowPosition(kGraph2, &info);
    EXPECT_EQ(info.state, kWindowMinimized);

    // The extra value can only be set through the interface record. The stream form carries no
    // field for it.
    tagWindowPosInfo record{1, 2, 3, 4, kWindowMaximized, 0x1234567890ull};
    EXPECT_EQ(positions.SetWindowPosition(kTable, &record), S_OK);
    tagWindowPosInfo back;
    positions.GetWindowPosition(kTable, &back);
    EXPECT_EQ(back.extra, 0x1234567890ull);
    EXPECT_EQ(back.state, kWindowMaximized);

    // Reading the stream form keeps the extra value of a key it names again.
    const std::string bytes = Written(positions);
    ASSERT_TRUE(ReadInto(positions, bytes.substr(containertest::kHeaderSize)));
    positions.GetWindowPosition(kTable, &back);
    EXPECT_EQ(back.extra, 0x1234567890ull);
    EXPECT_EQ(back.left, 1);
}

} // namespace
