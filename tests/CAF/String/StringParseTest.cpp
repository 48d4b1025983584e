/*
 * Checks that utl::Parse::SplitCommaSepString appends each comma-separated piece of a CAF::String
 * to an existing vector. Empty pieces and surrounding blanks are kept, and units beyond Latin-1,
 * including surrogate pairs, pass through unchanged.
 */
#include "StringTestUtil.h"

#include "CAF/String/CAFStringParse.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using stringtest::Units;

TEST(StringParseTest, SplitCommaSepStringKeepsEmptyPieces)
{
    struct Case {
        const char* name;
        const char16_t* text;
        std::vector<std::u16string> pieces;
    };
    const Case kCases[] = {
        {"four pieces", u"a,,b,", {u"a", u"", u"b", u""}},
        {"empty text", u"", {u""}},
        {"no comma", u"0,255", {u"0", u"255"}},
        {"untrimmed", u" a , b", {u" a ", u" b"}},
        {"only commas", u",,", {u"", u"", u""}},
        {"beyond Latin-1", u"\x20AC,\xD83D\xDE00", {u"\x20AC", u"\xD83D\xDE00"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The vector starts with one entry to show that the split appends rather than replaces, so
        // every case expects one element more than its pieces.
        std::vector<CAF::String> out{CAF::String("kept")};
        utl::Parse::SplitCommaSepString(CAF::String(c.text), out);
        ASSERT_EQ(out.size(), c.pieces.size() + 1);
        EXPECT_EQ(Units(out[0]), std::u16string(u"kept"));
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(Units(out[i + 1]), c.pieces[i]) << i;
            out[i + 1].IntegrityCheck();
        }
    }
}

} // namespace
