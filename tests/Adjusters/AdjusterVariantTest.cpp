/*
 * Checks how adjusters turn their values into variants and back. Reading gives the variant form of
 * each data type, with one-based integers shifted down by one. Writing accepts each form and
 * clamps it to the range. A typed variant without a value stores a default. A type-zero variant
 * only clears the value flag. A wrong form, or a composite with no data type, stops on an
 * assertion.
 */
#include "AdjusterTestSupport.h"

#include "Adjusters/CompositeAdjuster.h"
#include "Adjusters/DiscreteAdjuster.h"
#include "Adjusters/DoubleAdjuster.h"
#include "Adjusters/IntAdjuster.h"
#include "Adjusters/StringAdjuster.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using ks::test::DoubleVariant;
using ks::test::IntVariant;
using ks::test::NoValue;
using ks::test::Observe;
using ks::test::StringVariant;
using ks::test::Units;
using ks::test::VariantOf;

// Used as both the id and the message id, so an observer listening for it hears value changes.
constexpr unsigned int kVariantId = 3;

TEST(AdjusterVariant, ReadInTheFormOfTheDataType)
{
    ADJ::Double real(Adjuster::kLifeTimeNone, kVariantId, kVariantId);
    real.SetValue(-2.5, true);
    ADJ::Int whole(Adjuster::kLifeTimeNone, kVariantId, kVariantId);
    whole.Set(42, true);
    ADJ::NInt oneBased(Adjuster::kLifeTimeNone, kVariantId, kVariantId);
    oneBased.Set(5, true);
    ADJ::Bool flag(kVariantId, true);
    ADJ::StringAdjuster text(kVariantId);
    // Non-ASCII text shows that the string variant keeps every character.
    text.Set(CAF::String(u"Lyre \u00e0 gobo"), true);

    EXPECT_EQ(VariantOf(real).GetType(), unsigned(kDT_Double));
    EXPECT_EQ(VariantOf(real).AsDouble(), -2.5);
    EXPECT_EQ(VariantOf(whole).GetType(), unsigned(kDT_Int32));
    EXPECT_EQ(VariantOf(whole).AsInt32(), 42);
    // The NInt holds 5 but its variant reads 4: the variant form is one less than the stored
    // number.
    EXPECT_EQ(VariantOf(oneBased).AsInt32(), 4);
    EXPECT_EQ(VariantOf(flag).AsInt32(), 1);
    EXPECT_EQ(VariantOf(text).GetType(), unsigned(kDT_IAutoADIStringPtr));
    EXPECT_EQ(Units(VariantOf(text).AsString()), u"Lyre \u00e0 gobo");
}

TEST(AdjusterVariant, WrittenFromEachForm)
{
    struct Case {
        const char* name;
        std::function<Adjuster*()> make;
        CAF::Variant value;
        std::function<bool(Adjuster&)> check;
    };
    // Each case builds a fresh adjuster, writes one variant and checks the stored result. A double
    // of 1e9 lands on the default maximum of 100000. The int 2147483647 on a one-based adjuster
    // would overflow if one were added, but it is expected to land on the default maximum of 100.
    const Case kCases[] = {
        {"double",
         [] { return new ADJ::Double(Adjuster::kLifeTimeNone, kVariantId, kVariantId); },
         DoubleVariant(7.25),
         [](Adjuster& a) { return a.Value() == 7.25; }},
        {"double without a value is 0",
         [] { return new ADJ::Double(Adjuster::kLifeTimeNone, kVariantId, kVariantId); },
         NoValue(kDT_Double),
         [](Adjuster& a) { return a.Value() == 0.0; }},
        {"double is clamped",
         [] { return new ADJ::Double(Adjuster::kLifeTimeNone, kVariantId, kVariantId); },
         DoubleVariant(1e9),
         [](Adjuster& a) { return a.Value() == 100000.0; }},
        {"int",
         [] { return new ADJ::Int(Adjuster::kLifeTimeNone, kVariantId, kVariantId); },
         IntVariant(17),
         [](Adjuster& a) { return a.Value() == 17.0; }},
        {"one-based 4 stores 5",
         [] { return new ADJ::NInt(Adjuster::kLifeTimeNone, kVariantId, kVariantId); },
         IntVariant(4),
         [](Adjuster& a) { return a.Value() == 5.0; }},
        {"one-based without a value stores 1",
         [] { return new ADJ::NInt(Adjuster::kLifeTimeNone, kVariantId, kVariantId); },
         NoValue(kDT_Int32),
         [](Adjuster& a) { return a.Value() == 1.0; }},
        {"one-based at the top",
         [] { return new ADJ::NInt(Adjuster::kLifeTimeNone, kVariantId, kVariantId); },
         IntVariant(2147483647),
         [](Adjuster& a) { return a.Value() == 100.0; }},
        {"bool",
         [] { return new ADJ::Bool(kVariantId, false); },
         IntVariant(3),
         [](Adjuster& a) { return a.Value() == 1.0; }},
        {"text without a value is empty",
         [] {
             // Starting from "x" shows that a string variant without a value empties the text
             // rather than leaving it as it was.
             auto* s = new ADJ::StringAdjuster(kVariantId);
             s->Set("x", true);
             return s;
         },
         NoValue(kDT_IAutoADIStringPtr),
         [](Adjuster& a) { return a.Str().Len() == 0; }},
        {"text",
         [] { return new ADJ::StringAdjuster(kVariantId); },
         StringVariant(CAF::String(u"\u00c9toile")),
         [](Adjuster& a) { return Units(a.Str()) == u"\u00c9toile"; }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Adjuster> adj(c.make());
        adj->SetValue(c.value);
        EXPECT_TRUE(c.check(*adj));
        // Every case, including those without a value, leaves the flag raised, unlike the
        // type-zero variant in the next test.
        EXPECT_TRUE(adj->HasValue());
    }
}

TEST(AdjusterVariant, TypeZeroOnlyClearsTheValueFlag)
{
    ks::test::RecordingSite site;
    ADJ::Double adj(Adjuster::kLifeTimeNone, kVariantId, kVariantId);
    adj.SetValue(4, true);
    site.AddAdjuster(&adj);
    const auto observer = Observe(&adj, {kVariantId, Adjuster::kSetupEvent});
    // The stored 4 stays while the flag drops and the text reads empty, and neither the site nor
    // the observer hears of it.
    adj.SetValue(CAF::Variant());
    EXPECT_FALSE(adj.HasValue());
    EXPECT_EQ(adj.Value(), 4.0);
    EXPECT_EQ(Units(adj.Str()), u"");
    adj.SetValue(5, true);
    EXPECT_TRUE(adj.HasValue());
    // The single report and the single kVariantId event both come from SetValue(5), so the
    // type-zero write sent nothing.
    EXPECT_TRUE(site.mReports.size() == 1u);
    EXPECT_EQ(observer->mHeard, (std::vector<std::uint32_t>{kVariantId}));
}

TEST(AdjusterVariant, InterfaceReplacesTheCallersValue)
{
    ADJ::StringAdjuster first(kVariantId);
    first.Set("first", true);
    ADJ::StringAdjuster second(kVariantId);
    second.Set("second", true);
    CAF::Variant held;
    IAdjuster& face1 = first;
    IAdjuster& face2 = second;
    face1.GetValue(&held);
    EXPECT_EQ(Units(held.AsString()), u"first");
    // The second read replaces what the first left in held instead of adding to it.
    face2.GetValue(&held);
    EXPECT_EQ(Units(held.AsString()), u"second");
    // The cast selects the interface overload that takes the raw variant representation.
    face1.SetValue(static_cast<CAFVariantRep const*>(&held));
    EXPECT_EQ(Units(first.Str()), u"second");
}

TEST(AdjusterVariant, WrongFormOrNoFormStops)
{
    ADJ::Int whole(Adjuster::kLifeTimeNone, kVariantId, kVariantId);
    // A double written to an Int stops on the assertion that names kDT_Int32.
    EXPECT_DEATH(whole.SetValue(DoubleVariant(1.5)), "kDT_Int32");
    CompositeAdjuster composite(Adjuster::kLifeTimeNone, kVariantId);
    // A composite has no data type of its own, so both reading and writing a variant assert.
    EXPECT_DEATH(VariantOf(composite), "mDataType != kNullMsgDataType");
    EXPECT_DEATH(composite.SetValue(IntVariant(1)), "mDataType != kNullMsgDataType");
    // Type 0 clears the flag even of a composite.
    composite.SetValue(CAF::Variant());
    EXPECT_FALSE(composite.HasValue());
}

} // namespace
