/*
 * Tests the FixtureAttributes container. It covers checked adds that return nullptr when the type
 * or a channel is already taken, and unchecked adds of ready-made attributes. It also covers
 * channel queries, IntegrityTest reports, copies, entry arrays, lookups and JSON. Report runs
 * IntegrityTest into a string stream and optionally passes out its boolean result. Throughout, the
 * tests expect attributes inside a set, including those in copies, to report that set as their
 * owner.
 */
#include "KSEngineBase/Fixture/FixtureAttributes.h"

#include "AttributeTypeIds.h"
#include "FixtureTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

using namespace fixture_test;
using jsonxx::cjj::XJson;
using lxe::AttributeEntryArray;
using lxe::FixtureAttribute;
using lxe::FixtureAttributes;

// Returns only the report text; the pass result goes to passed when a pointer is given.
std::string Report(const FixtureAttributes& set, std::uint32_t numChannels, bool* passed = nullptr)
{
    std::ostringstream report;
    const bool result = set.IntegrityTest(numChannels, report);
    if (passed)
        *passed = result;
    return report.str();
}

TEST(AttributeSetTest, AddingTestsTypeAndChannels)
{
    FixtureAttributes set;
    ASSERT_NE(set.AddAttribute(kIntensity, 300, CAF::String("Dim")), nullptr);
    EXPECT_TRUE(set.ChannelIsUsed(300));
    EXPECT_FALSE(set.ChannelIsUsed(44));
    // Refused because channel 300 is already used, even though the type is new.
    EXPECT_EQ(set.AddAttribute(kPan, 300, CAF::String()), nullptr);
    // Refused because Intensity already exists, even though channel 45 is free.
    EXPECT_EQ(set.AddAttribute(kIntensity, 45, CAF::String()), nullptr);
    ASSERT_NE(set.AddAttribute(kPan, 44, CAF::String()), nullptr);

    // 16-bit: the type, then the coarse, then the fine channel must be free.
    EXPECT_EQ(set.AddAttribute(kTilt, 300, 1, CAF::String()), nullptr);
    // The checks run in the order type, coarse channel, fine channel; here only fine channel 44 is
    // taken.
    EXPECT_EQ(set.AddAttribute(kTilt, 1, 44, CAF::String()), nullptr);
    EXPECT_EQ(set.AddAttribute(kPan, 1, 2, CAF::String()), nullptr);
    // Coarse and fine on the same channel 5 are accepted, since neither is used yet.
    FixtureAttribute* tilt = set.AddAttribute(kTilt, 5, 5, CAF::String("T"));
    ASSERT_NE(tilt, nullptr);
    // A 16-bit attribute gets the full 0..65535 range.
    EXPECT_EQ(tilt->GetDmxHi(), 65535);
    EXPECT_EQ(tilt->GetOwner(), &set);
    // The three refused 16-bit adds leave the count at three: Dim, Pan and Tilt.
    EXPECT_EQ(set.GetCount(), 3u);
    EXPECT_EQ(set.GetAttr(kTilt), tilt);
    EXPECT_EQ(set.GetAttr(kRed), nullptr);
}

TEST(AttributeSetTest, ReadyAttributesAreTakenWithoutTest)
{
    FixtureAttributes set;
    FixtureAttribute* first = set.AddAttribute(kPan, 0, CAF::String());
    // The pointer form skips the checks, so a second Pan on channel 0 goes in and becomes the
    // set's owned attribute. GetAttr then returns this later one.
    FixtureAttribute* second = set.AddAttribute(new FixtureAttribute(kPan, 0));
    EXPECT_EQ(set.GetCount(), 2u);
    EXPECT_EQ(set.GetAttr(kPan), second);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->GetOwner(), &set);
    bool passed = true;
    // Duplicates are caught only by IntegrityTest, one CRLF-terminated line per extra attribute.
    EXPECT_EQ(Report(set, 1, &passed), "Multiple defined attributes error Pan\r\n");
    EXPECT_FALSE(passed);
}

TEST(AttributeSetTest, Channels)
{
    FixtureAttributes empty;
    // An empty set reports last channel 0, the same value as a set whose highest channel is 0.
    EXPECT_EQ(empty.GetLastChannel(), 0u);
    EXPECT_TRUE(empty.GetDefinedChannels().empty());
    EXPECT_EQ(empty.GetDefinedAttrsStr(), "");

    FixtureAttributes set;
    set.AddAttribute(kPan, 0, 1, CAF::String());
    set.AddAttribute(kIntensity, 2, CAF::String());
    // A type-only attribute has no channels. It adds nothing to the defined channels but is listed
    // with 65535 in the text form, while 16-bit attributes list coarse then fine.
    set.AddAttribute(new FixtureAttribute(kTilt));
    EXPECT_EQ(set.GetDefinedChannels(), (std::set<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(set.GetLastChannel(), 2u);
    EXPECT_EQ(set.GetDefinedAttrsStr(), "Pan(0, 1) Intensity(2) Tilt(65535) ");
    EXPECT_EQ(set.GetDefinedAttrs(), (std::vector<lxe::AttributeType>{kPan, kIntensity, kTilt}));
}

// Channel counts other than 1 and 2 come only from files: they use no channel.
TEST(AttributeSetTest, OddChannelCountsUseNoChannel)
{
    FixtureAttributes set;
    // Count 3 with channels 7 and 8 uses no channel, so even with 100 channels the only report
    // line is the channel count error.
    set.AddAttribute(new FixtureAttribute(kPan, 3, 7, 8, CAF::String(), 0, 255, CAF::String()));
    EXPECT_FALSE(set.ChannelIsUsed(7));
    EXPECT_EQ(set.GetLastChannel(), 0u);
    EXPECT_TRUE(set.GetDefinedChannels().empty());
    EXPECT_EQ(Report(set, 100), "Number of channels error: Pan\r\n");
}

TEST(AttributeSetTest, IntegrityReports)
{
    struct Case {
        const char* name;
        std::function<void(FixtureAttributes&)> build;
        std::uint32_t numChannels;
        const char* report;
        bool passed;
    };
    // Channels must lie below numChannels. With 4 channels, channel 3 passes and channel 4 fails,
    // and a 16-bit attribute gives one offset line per channel out of range.
    const Case kCases[] = {
        {"empty", [](FixtureAttributes&) {}, 0, "", true},
        {"16-bit fine beyond",
         [](FixtureAttributes& s) { s.AddAttribute(kPan, 3, 4, CAF::String()); },
         4,
         "DMX Offset Error: Pan\r\n",
         false},
        {"16-bit both beyond",
         [](FixtureAttributes& s) { s.AddAttribute(kPan, 4, 5, CAF::String()); },
         4,
         "DMX Offset Error: Pan\r\nDMX Offset Error: Pan\r\n",
         false},
        {"8-bit at the limit",
         [](FixtureAttributes& s) { s.AddAttribute(kRed, 4, CAF::String()); },
         4,
         "DMX Offset Error: Red\r\n",
         false},
        {"8-bit inside", [](FixtureAttributes& s) { s.AddAttribute(kRed, 3, CAF::String()); }, 4, "", true},
        {"no channels",
         [](FixtureAttributes& s) { s.AddAttribute(new FixtureAttribute(kTilt)); },
         4,
         "Number of channels error: Tilt\r\n",
         false},
        {"channel lines before repeat lines",
         [](FixtureAttributes& s) {
             // Channels 9 and 8 are out of range for 4 channels and all three are Pan. The report
             // puts both offset lines before both duplicate lines.
             s.AddAttribute(new FixtureAttribute(kPan, 9));
             s.AddAttribute(new FixtureAttribute(kPan, 1));
             s.AddAttribute(new FixtureAttribute(kPan, 8));
         },
         4,
         "DMX Offset Error: Pan\r\nDMX Offset Error: Pan\r\nMultiple defined attributes error Pan\r\n"
         "Multiple defined attributes error Pan\r\n",
         false},
        {"large type numbers",
         [](FixtureAttributes& s) {
             // The largest 32-bit type id shows in the report as Attr-1.
             s.AddAttribute(new FixtureAttribute(4294967295u, 0));
             s.AddAttribute(new FixtureAttribute(4294967295u, 1));
         },
         4,
         "Multiple defined attributes error Attr-1\r\n",
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FixtureAttributes set;
        c.build(set);
        // Starting from the opposite of the expected result proves that Report actually wrote
        // passed.
        bool passed = !c.passed;
        EXPECT_EQ(Report(set, c.numChannels, &passed), c.report);
        EXPECT_EQ(passed, c.passed);
    }
}

TEST(AttributeSetTest, CopiesAndEntries)
{
    FixtureAttributes set(CAF::String("Cell set"));
    set.AddAttribute(kPan, 0, 1, CAF::String("P"));
    set.AddAttribute(kIntensity, 2, CAF::String("I"));
    // A copy has no owner, and its attributes are owned by the copy. The type lookup finds the
    // copy's own element, not the original's.
    const FixtureAttributes copy(set);
    EXPECT_EQ(copy, set);
    EXPECT_EQ(copy.GetOwner(), nullptr);
    EXPECT_EQ(copy.GetAt(1)->GetOwner(), &copy);
    EXPECT_EQ(copy.GetAttr(kIntensity), copy.GetAt(1));

    // GetAttributes returns detached entries with no owner.
    const AttributeEntryArray entries = set.GetAttributes();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].GetOwner(), nullptr);
    FixtureAttributes replaced(CAF::String("Keep"));
    replaced.AddAttribute(kRed, 9, CAF::String());
    // SetAttributes replaces all attributes, so Red is gone. It keeps the set's name and re-owns
    // the new attributes.
    replaced.SetAttributes(entries);
    EXPECT_EQ(Utf8(replaced.GetName()), "Keep");
    EXPECT_EQ(replaced.GetAttr(kRed), nullptr);
    EXPECT_EQ(replaced.GetAt(0)->GetOwner(), &replaced);
    // Same attributes but a different name, and the sets compare unequal.
    EXPECT_NE(replaced, set);
    EXPECT_EQ(FixtureAttributes(entries).GetCount(), 2u);
}

TEST(AttributeSetTest, Lookups)
{
    FixtureAttributes set;
    set.AddAttribute(kPan, 3, 4, CAF::String());
    AttributeDefnStruct defn;
    // The preset 77 shows that a failed lookup leaves the output struct untouched.
    defn.mDmxHi = 77;
    EXPECT_FALSE(set.GetAttributeDefn(kTilt, &defn));
    EXPECT_EQ(defn.mDmxHi, 77);
    EXPECT_TRUE(set.GetAttributeDefn(kPan, &defn));
    EXPECT_EQ(defn.mCourseChannel, 3);
    EXPECT_EQ(defn.mFineOrSingleChannel, 4);
    EXPECT_TRUE(set.HasAttributeOfType(kPan));
    // A missing type yields an empty list rather than failing.
    EXPECT_EQ(set.GetValues(kTilt).GetCount(), 0u);
    // For a present type, the returned list shares its body with the attribute's own list.
    EXPECT_TRUE(set.GetValues(kPan).SharesBodyWith(set.GetAttr(kPan)->GetOwnValues()));
}

TEST(AttributeSetTest, Json)
{
    FixtureAttributes set(CAF::String("Main"));
    set.AddAttribute(kPan, 0, 1, CAF::String("P"));
    set.AddAttribute(kIntensity, 2, CAF::String("I"));
    // A null owner is passed; the text round trip must be exact and the name restored.
    const FixtureAttributes back(nullptr, Parse(JsonText(set)));
    EXPECT_EQ(JsonText(back), JsonText(set));
    EXPECT_EQ(Utf8(back.GetName()), "Main");
    EXPECT_EQ(back.GetAt(1)->GetOwner(), &back);
    // 16-bit attributes come back the same; 8-bit ones also keep their channel as coarse.
    EXPECT_EQ(*back.GetAt(0), *set.GetAt(0));

    // Each text lacks Name or Attributes, has Attributes that is not an array or holds a
    // non-object, or holds an attribute missing its required members; each must throw XJson.
    const char* const kMalformed[] = {
        R"({"Attributes": []})",
        R"({"Name": "x"})",
        R"({"Name": "x", "Attributes": {}})",
        R"({"Name": "x", "Attributes": [[]]})",
        R"({"Name": "x", "Attributes": [{"Type": 1}]})",
    };
    for (const char* text : kMalformed) {
        SCOPED_TRACE(text);
        EXPECT_THROW(FixtureAttributes(nullptr, Parse(text)), XJson);
    }
}

} // namespace
