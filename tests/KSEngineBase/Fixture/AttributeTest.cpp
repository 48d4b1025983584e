/*
 * Tests a single FixtureAttribute. It covers what each constructor puts into the channel count,
 * channels and DMX range, plus the channel accessors, copying and equality. It also checks how a
 * values reference resolves through the owning set's FixtureDefn, and JSON writing and reading,
 * including lenient and strict parsing. ExpectDefn compares GetAttrDefn against a Defn written in
 * the order count, fine-or-single, coarse, low, high. Wheel supplies a one-entry list, used either
 * as an attribute's own list or as a named list in a definition.
 */
#include "KSEngineBase/Fixture/FixtureAttribute.h"
#include "KSEngineBase/Fixture/FixtureAttributes.h"
#include "KSEngineBase/Fixture/FixtureDefn.h"

#include "AttributeTypeIds.h"
#include "FixtureTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace fixture_test;
using jsonxx::cjj::XJson;
using lxe::AttributeValuesList;
using lxe::AttrValueRange;
using lxe::FixtureAttribute;
using lxe::FixtureAttributes;
using lxe::FixtureDefn;

// Field order matches the brace initialisers used in the case tables.
struct Defn {
    unsigned count;
    unsigned fineOrSingle;
    unsigned coarse;
    unsigned lo;
    unsigned hi;
};

void ExpectDefn(const FixtureAttribute& attribute, const Defn& want)
{
    const AttributeDefnStruct defn = attribute.GetAttrDefn();
    EXPECT_EQ(defn.mNumChannels, want.count);
    EXPECT_EQ(defn.mFineOrSingleChannel, want.fineOrSingle);
    EXPECT_EQ(defn.mCourseChannel, want.coarse);
    EXPECT_EQ(defn.mDmxLo, want.lo);
    EXPECT_EQ(defn.mDmxHi, want.hi);
}

// One range 0..9 labelled "Open" under the given list name.
AttributeValuesList Wheel(const char* name)
{
    AttributeValuesList wheel;
    wheel.SetName(name);
    wheel.Add(AttrValueRange(0, 9, CAF::String("Open")));
    return wheel;
}

TEST(AttributeTest, FreeStandingConstructors)
{
    struct Case {
        const char* name;
        FixtureAttribute attribute;
        const char* text;
        Defn defn;
    };
    // The type-only form sets both channels to 0xFFFF with range 0..255, unlike the default. An
    // 8-bit channel keeps its low 16 bits, so 70000 gives 4464. The full form takes count, coarse,
    // fine, name, low, high and reference. With count 1 its coarse argument 3 becomes the single
    // channel and fine 4 is dropped.
    const Case kCases[] = {
        {"default", FixtureAttribute(), "", {0, 0, 0, 0, 0}},
        {"type only", FixtureAttribute(kPan), "Pan", {0, 0xFFFF, 0xFFFF, 0, 255}},
        {"8-bit", FixtureAttribute(kPan, 70000), "Pan", {1, 70000 & 0xFFFF, 0, 0, 255}},
        {"16-bit", FixtureAttribute(kPan, 3, 4, CAF::String("P")), "P", {2, 4, 3, 0, 65535}},
        {"full 16-bit",
         FixtureAttribute(kPan, 2, 3, 4, CAF::String("P"), 5, 6, CAF::String()),
         "P",
         {2, 4, 3, 5, 6}},
        {"full 8-bit takes coarse",
         FixtureAttribute(kPan, 1, 3, 4, CAF::String("P"), 5, 6, CAF::String()),
         "P",
         {1, 3, 0, 5, 6}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8(c.attribute.GetName()), c.text);
        ExpectDefn(c.attribute, c.defn);
        EXPECT_EQ(c.attribute.GetOwner(), nullptr);
        // Every constructor leaves the attribute with its own list body.
        EXPECT_TRUE(c.attribute.GetOwnValues().HasBody());
    }
    // An empty reference name in the constructor means no reference.
    EXPECT_FALSE(FixtureAttribute(kPan, 1, 3, 4, CAF::String("P"), 5, 6, CAF::String()).UsesValuesRef());
    const FixtureAttribute referring(kGobo, 1, 3, 4, CAF::String("G"), 5, 6, CAF::String("Gobos"));
    EXPECT_TRUE(referring.UsesValuesRef());
    EXPECT_EQ(Utf8(referring.GetValuesRef()), "Gobos");
}

TEST(AttributeTest, OwnedConstructors)
{
    FixtureAttributes set;
    struct Case {
        const char* name;
        FixtureAttribute attribute;
        Defn defn;
    };
    // Unlike the free-standing type-only form, the owned type-only form leaves everything zero.
    // With count 1 the second channel argument 9 is dropped.
    const Case kCases[] = {
        {"type", FixtureAttribute(&set, kPan), {0, 0, 0, 0, 0}},
        {"8-bit", FixtureAttribute(&set, kPan, 7, CAF::String("p")), {1, 7, 0, 0, 255}},
        {"16-bit", FixtureAttribute(&set, kPan, 3, 4, CAF::String("p")), {2, 4, 3, 0, 65535}},
        {"count 1", FixtureAttribute(&set, kPan, 1u, 7, 9), {1, 7, 0, 0, 255}},
        {"count 2", FixtureAttribute(&set, kPan, 2u, 3, 4), {2, 4, 3, 0, 65535}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ExpectDefn(c.attribute, c.defn);
    }
}

TEST(AttributeTest, ChannelAccessors)
{
    const FixtureAttribute wide(kPan, 3, 4, CAF::String("p"));
    EXPECT_EQ(wide.GetCourseChan(), 3);
    EXPECT_EQ(wide.GetFineChan(), 4);
    const FixtureAttribute narrow(kPan, 7);
    // An 8-bit attribute returns its single channel from both accessors.
    EXPECT_EQ(narrow.GetCourseChan(), 7);
    EXPECT_EQ(narrow.GetFineChan(), 7);
}

TEST(AttributeTest, CopyDropsOwnerAndExtraTextAndSharesValues)
{
    FixtureAttributes set;
    FixtureAttribute* original = set.AddAttribute(kPan, 1, CAF::String("p"));
    original->SetValues(Wheel("Own"));
    // The copy loses its owner and shares the own list body, yet still compares equal, so the
    // owner takes no part in equality.
    const FixtureAttribute copy(*original);
    EXPECT_EQ(copy.GetOwner(), nullptr);
    EXPECT_TRUE(copy.GetOwnValues().SharesBodyWith(original->GetOwnValues()));
    EXPECT_EQ(copy, *original);
}

TEST(AttributeTest, Equality)
{
    const FixtureAttribute base(kGobo, 1, 3, 0, CAF::String("G"), 0, 255, CAF::String());
    struct Case {
        const char* name;
        FixtureAttribute other;
        bool equal;
    };
    // Differs from base only in its own list, because no reference is set.
    FixtureAttribute ownList = base;
    ownList.SetValues(Wheel("W"));
    const Case kCases[] = {
        {"same", base, true},
        {"other type", FixtureAttribute(kPan, 1, 3, 0, CAF::String("G"), 0, 255, CAF::String()), false},
        {"other name", FixtureAttribute(kGobo, 1, 3, 0, CAF::String("H"), 0, 255, CAF::String()), false},
        {"other range", FixtureAttribute(kGobo, 1, 3, 0, CAF::String("G"), 0, 254, CAF::String()), false},
        {"other channel", FixtureAttribute(kGobo, 1, 4, 0, CAF::String("G"), 0, 255, CAF::String()), false},
        {"other reference",
         FixtureAttribute(kGobo, 1, 3, 0, CAF::String("G"), 0, 255, CAF::String("W")),
         false},
        {"other own list", ownList, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base == c.other, c.equal);
    }
    // With the references in force the own lists take no part.
    FixtureAttribute a(kGobo, 1, 3, 0, CAF::String("G"), 0, 255, CAF::String("W"));
    // b differs from a only in its own list, and the reference is in force.
    FixtureAttribute b = a;
    b.SetValues(Wheel("other"));
    EXPECT_EQ(a, b);
}

TEST(AttributeTest, ValuesReferenceResolvesThroughTheDefinition)
{
    FixtureDefn defn;
    defn.Add(Wheel("Gobos"));
    FixtureAttributes set;
    // The set's owner is the definition holding the "Gobos" list, which is where references are
    // looked up.
    set.SetOwner(&defn);
    FixtureAttribute* attribute = set.AddAttribute(kGobo, 1, CAF::String("g"));
    // Without a reference the attribute's values are its own list.
    EXPECT_EQ(attribute->GetAttributeValues(), &attribute->GetOwnValues());

    attribute->SetValuesRef(CAF::String("Gobos"));
    EXPECT_EQ(attribute->GetAttributeValues(), defn.LookupAttributeValues(CAF::String("Gobos")));
    // SetValues changes the own list, not what the reference yields.
    attribute->SetValues(Wheel("Own"));
    EXPECT_EQ(attribute->GetAttributeValues(), defn.LookupAttributeValues(CAF::String("Gobos")));

    // An unknown reference name falls back to the own list.
    attribute->SetValuesRef(CAF::String("Missing"));
    EXPECT_EQ(attribute->GetAttributeValues(), &attribute->GetOwnValues());
    // Set through SetValuesRef, an empty name still counts as using a reference, unlike in the
    // constructor, but resolves to the own list.
    attribute->SetValuesRef(CAF::String());
    EXPECT_TRUE(attribute->UsesValuesRef());
    EXPECT_EQ(attribute->GetAttributeValues(), &attribute->GetOwnValues());

    // A free-standing attribute's holder resolves its reference.
    const FixtureAttribute copy(*attribute);
    // The copy has no owner, so its reference finds nothing and its own list is returned.
    EXPECT_EQ(copy.GetAttributeValues(), &copy.GetOwnValues());
}

TEST(AttributeTest, JsonOf8And16BitAttributes)
{
    const FixtureAttribute narrow(kPan, 7);
    // Members come out in alphabetical order. An 8-bit attribute writes its channel as both Course
    // and Fine, and its own list goes under Values.
    EXPECT_EQ(JsonText(narrow),
              "{\n"
              "\t\"AttrName\": \"Pan\",\n"
              "\t\"Course\": 7,\n"
              "\t\"DmxHi\": 255,\n"
              "\t\"DmxLo\": 0,\n"
              "\t\"Fine\": 7,\n"
              "\t\"NumberChans\": 1,\n"
              "\t\"Type\": 3,\n"
              "\t\"TypeName\": \"Pan\",\n"
              "\t\"Values\": {\n"
              "\t\t\"Name\": \"\",\n"
              "\t\t\"Values\": [\n"
              "\t\t] \n"
              "\t} \n"
              "} \n");
    const FixtureAttribute wide(kGobo, 2, 3, 4, CAF::String("G"), 0, 65535, CAF::String("Gobos"));
    const jsonxx::Object json = Parse(JsonText(wide));
    EXPECT_EQ(json.get<jsonxx::Number>("Course"), 3);
    EXPECT_EQ(json.get<jsonxx::Number>("Fine"), 4);
    // With a reference in force, Values holds only the reference name and no list.
    EXPECT_EQ(Compact(json.get<jsonxx::Object>("Values")), R"({"AttrRef": "Gobos"})");
}

TEST(AttributeTest, JsonRoundTrips)
{
    FixtureDefn defn;
    defn.Add(Wheel("Gobos"));
    FixtureAttributes set;
    set.SetOwner(&defn);
    FixtureAttribute own(kGobo, 2, 3, 4, CAF::String("G"), 1, 60000, CAF::String());
    own.SetValues(Wheel("Own"));
    const FixtureAttribute referring(kGobo, 1, 5, 0, CAF::String("G"), 0, 255, CAF::String("Gobos"));
    // Both an own-list 16-bit attribute and a referring 8-bit one must reproduce their JSON text
    // exactly.
    for (const FixtureAttribute* attribute : {static_cast<const FixtureAttribute*>(&own), &referring}) {
        const FixtureAttribute back(&set, Parse(JsonText(*attribute)));
        EXPECT_EQ(JsonText(back), JsonText(*attribute));
    }
    const FixtureAttribute back(&set, Parse(JsonText(referring)));
    // Reading a referring attribute resolves the reference at once, so its own list shares the
    // definition's "Gobos" body.
    EXPECT_TRUE(back.GetOwnValues().SharesBodyWith(*defn.LookupAttributeValues(CAF::String("Gobos"))));
    EXPECT_EQ(back.GetAttributeValues(), defn.LookupAttributeValues(CAF::String("Gobos")));
}

// How an attribute is read from outside JSON; the required members first.
TEST(AttributeTest, JsonReadEdgeCases)
{
    struct Case {
        const char* name;
        const char* members;
        Defn defn;
        const char* attrName;
    };
    // Cases show the reading rules. A missing range defaults to 0..65535 for two channels, 0..255
    // for one and 0..0 for none. Channel numbers round (1.5 to 2, 2.5 to 3, 2.49 to 2), while the
    // range truncates (10.9 to 10). A text DmxLo drops the whole range. The count keeps 8 bits, so
    // 257 gives 1. A non-text name and a non-object Values are ignored.
    const Case kCases[] = {
        {"16-bit without range", R"("NumberChans": 2, "Course": 3, "Fine": 4)", {2, 4, 3, 0, 65535}, ""},
        {"8-bit without range", R"("NumberChans": 1, "Course": 3, "Fine": 3)", {1, 3, 3, 0, 255}, ""},
        {"no channels", R"("NumberChans": 0, "Course": 0, "Fine": 0)", {0, 0, 0, 0, 0}, ""},
        {"channels rounded", R"("NumberChans": 1.5, "Course": 2.5, "Fine": 2.49)", {2, 2, 3, 0, 65535}, ""},
        {"range truncated",
         R"("NumberChans": 1, "Course": 0, "Fine": 0, "DmxLo": 10.9, "DmxHi": 20.9)",
         {1, 0, 0, 10, 20},
         ""},
        {"range as text ignored",
         R"("NumberChans": 1, "Course": 0, "Fine": 0, "DmxLo": "1", "DmxHi": 2)",
         {1, 0, 0, 0, 255},
         ""},
        {"count wraps to 8 bits", R"("NumberChans": 257, "Course": 0, "Fine": 0)", {1, 0, 0, 0, 255}, ""},
        {"name",
         R"("NumberChans": 1, "Course": 0, "Fine": 0, "AttrName": "Spin")",
         {1, 0, 0, 0, 255},
         "Spin"},
        {"name as number ignored",
         R"("NumberChans": 1, "Course": 0, "Fine": 0, "AttrName": 1)",
         {1, 0, 0, 0, 255},
         ""},
        {"values of another kind ignored",
         R"("NumberChans": 1, "Course": 0, "Fine": 0, "Values": [])",
         {1, 0, 0, 0, 255},
         ""},
    };
    FixtureAttributes set;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Type 8 is kGobo; each case adds its members after it.
        const FixtureAttribute attribute(&set, Parse(std::string(R"({"Type": 8, )") + c.members + "}"));
        EXPECT_EQ(attribute.GetType(), kGobo);
        ExpectDefn(attribute, c.defn);
        EXPECT_EQ(Utf8(attribute.GetName()), c.attrName);
    }
}

TEST(AttributeTest, MalformedJsonThrows)
{
    struct Case {
        const char* name;
        const char* text;
    };
    // Type, NumberChans, Course and Fine must be numbers. A numeric DmxLo needs a numeric DmxHi,
    // and an object Values needs a name. Numbers outside the 64-bit range throw instead of
    // wrapping.
    const Case kCases[] = {
        {"no type", R"({"NumberChans": 1, "Course": 0, "Fine": 0})"},
        {"type as text", R"({"Type": "Pan", "NumberChans": 1, "Course": 0, "Fine": 0})"},
        {"no count", R"({"Type": 3, "Course": 0, "Fine": 0})"},
        {"no coarse", R"({"Type": 3, "NumberChans": 1, "Fine": 0})"},
        {"no fine", R"({"Type": 3, "NumberChans": 1, "Course": 0})"},
        {"low without high", R"({"Type": 3, "NumberChans": 1, "Course": 0, "Fine": 0, "DmxLo": 1})"},
        {"high as text",
         R"({"Type": 3, "NumberChans": 1, "Course": 0, "Fine": 0, "DmxLo": 1, "DmxHi": "2"})"},
        {"own list without name", R"({"Type": 3, "NumberChans": 1, "Course": 0, "Fine": 0, "Values": {}})"},
        {"type beyond 64 bits", R"({"Type": 1e400, "NumberChans": 1, "Course": 0, "Fine": 0})"},
        {"channel beyond 64 bits", R"({"Type": 3, "NumberChans": 1, "Course": -1e20, "Fine": 0})"},
    };
    FixtureAttributes set;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(FixtureAttribute(&set, Parse(c.text)), XJson);
    }
}

} // namespace
