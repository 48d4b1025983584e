/*
 * Tests how Path splits dotted text into elements, how list-built paths keep their elements whole,
 * how paths compare and order, and how reduce and pop take elements off the two ends.
 */
#include "TraceSys/Path.h"

#include <gtest/gtest.h>

using cj::tracesys::Path;

TEST(PathTest, SplitsAtEveryDotKeepingEmptyElements)
{
    struct Case {
        const char* name;
        const char* text;
        std::size_t size;
    };
    // Splitting keeps empty elements: "a..b" has three elements, "a." has two, and empty text is
    // one empty element. ToString joins them back to the same text.
    const Case kCases[] = {
        {"single", "module", 1},
        {"three", "ks.fixlib.cloud", 3},
        {"double dot", "a..b", 3},
        {"empty", "", 1},
        {"trailing dot", "a.", 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Path path{std::string(c.text)};
        EXPECT_EQ(path.size(), c.size);
        EXPECT_EQ(path.ToString(), c.text);
    }
    EXPECT_EQ(Path{std::string("a..b")}[1].Text(), "");
}

TEST(PathTest, ListElementsAreNotSplit)
{
    const Path fromList{"a.b", "c"};
    EXPECT_EQ(fromList.size(), 2u);
    EXPECT_EQ(fromList.ToString(), "a.b.c");
    // Equality compares elements, not text: two elements "a.b" and "c" differ from the three
    // elements split from "a.b.c", even though both join to "a.b.c".
    EXPECT_FALSE(fromList == Path{std::string("a.b.c")});
    EXPECT_TRUE(Path(std::vector<std::string>{"x", "y"}) == (Path{"x", "y"}));
}

TEST(PathTest, OrdersByJoinedText)
{
    // Ordering uses the joined text: "a.b" sorts before "a.c", and "b" does not sort before "a.z".
    EXPECT_TRUE((Path{"a", "b"} < Path{"a.c"}));
    EXPECT_FALSE((Path{"b"} < Path{"a", "z"}));
}

TEST(PathTest, ReduceAndPopTakeTheEnds)
{
    // reduce takes the first element and pop takes the last, leaving "b" from "a.b.c".
    Path path{std::string("a.b.c")};
    EXPECT_EQ(path.reduce().Text(), "a");
    EXPECT_EQ(path.pop().Text(), "c");
    EXPECT_EQ(path.ToString(), "b");
}

TEST(PathDeathTest, ReduceAndPopOfAnEmptyPathAssert)
{
    EXPECT_DEATH(Path().reduce(), "Assertion failed: size\\(\\) > 0");
    EXPECT_DEATH(Path().pop(), "Assertion failed: size\\(\\) >= 1");
}
