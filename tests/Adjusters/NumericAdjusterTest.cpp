/*
 * Tests the number adjusters. Doubles clamp and snap to a step grid, show text with SI prefixes
 * and units, and read text back. Ints round, clamp and keep their limits without overflow. Bools
 * accept only "true" in any letter case. The tests cover ticks and fractions on extreme limits,
 * the order and codes of site reports and observer events, and undoable actions that find their
 * adjuster by id in the site and are not made when nothing would change.
 */
#include "AdjusterTestSupport.h"

#include "Adjusters/DoubleAdjuster.h"
#include "Adjusters/IntAdjuster.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using ks::test::Observe;
using ks::test::RecordingSite;
using ks::test::Units;
using Report = RecordingSite::Report;

constexpr unsigned int kNumericId = 7;
constexpr unsigned int kNumericMsg = 0x2000;
// A quiet NaN checks what the setters do with a value that is not a number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The fixture class's weight: grams from 100 to 100000 in steps of 100, read
// and shown in kilograms.
void SetUpWeight(ADJ::Double& adj)
{
    adj.SetRange(100, 100000, 100);
    adj.mDefaultPrefix = 'K';
    adj.mUsePrefix = true;
    adj.SetPrefixRange('\0', 'K');
    adj.mUnits = "g";
}

TEST(DoubleAdjuster, Defaults)
{
    ADJ::Double adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
    // With the default step of 0.001 the text has three decimals, and the units follow after a
    // space.
    EXPECT_EQ(adj.Value(), 1.0);
    EXPECT_EQ(adj.GetMin(), -100000.0);
    EXPECT_EQ(adj.GetMax(), 100000.0);
    EXPECT_EQ(adj.GetStep(), 0.001);
    EXPECT_EQ(adj.GetLowestPower(), -18);
    EXPECT_EQ(adj.GetHighestPower(), 9);
    EXPECT_EQ(Units(adj.Str()), u"1.000");
    adj.mUnits = "g";
    EXPECT_EQ(Units(adj.Str()), u"1.000 g");
}

TEST(DoubleAdjuster, InitRestoresAllButTheUnits)
{
    ADJ::Double adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
    SetUpWeight(adj);
    adj.SetValue(5000, true);
    adj.Init();
    // Init resets the value, step and prefix settings but keeps mUnits.
    EXPECT_EQ(adj.Value(), 1.0);
    EXPECT_EQ(adj.GetStep(), 0.001);
    EXPECT_FALSE(adj.mUsePrefix);
    EXPECT_EQ(adj.mDefaultPrefix, '\0');
    EXPECT_EQ(Units(adj.GetUnits()), u"g");
}

TEST(DoubleAdjuster, SettersClampAndSnap)
{
    struct Case {
        const char* name;
        std::function<void(ADJ::Double&)> setUp;
        std::function<void(ADJ::Double&)> change;
        double want;
    };
    const auto none = [](ADJ::Double&) {};
    const auto halves = [](ADJ::Double& a) { a.SetRange(0, 10, 0.5); };
    // Each case starts from a fresh default Double. The default step is 0.001, so 0.0004 snaps to
    // 0 and 1.0004 to 1. With a range of 0..1 and a step of 0.4 the grid is 0, 0.4, 0.8, and 1.0
    // lands on 0.8, the top grid point inside the range. Inc(5) from 3 moves a single half step to
    // 3.5. The text "7,3" gives 7.5, which is 7.3 snapped to halves, so the comma is read as a
    // decimal point. PrivateSet keeps 12.34 unsnapped and above the maximum of 10.
    const Case kCases[] = {
        {"noise below a tenth of a step is zero",
         none,
         [](ADJ::Double& a) { a.SetValue(0.0004, true); },
         0.0},
        {"snaps to the grid", none, [](ADJ::Double& a) { a.SetValue(1.0004, true); }, 1.0},
        {"clamps to the maximum", none, [](ADJ::Double& a) { a.SetValue(200000, true); }, 100000},
        {"clamps to the minimum", halves, [](ADJ::Double& a) { a.SetValue(-3, true); }, 0},
        {"odd top stays within the range",
         [](ADJ::Double& a) { a.SetRange(0, 1, 0.4); },
         [](ADJ::Double& a) { a.SetValue(1.0, true); },
         0.8},
        {"inc moves one step whatever the count",
         halves,
         [](ADJ::Double& a) {
             a.SetValue(3, true);
             a.Inc(5, true);
         },
         3.5},
        {"dec stops at the minimum",
         halves,
         [](ADJ::Double& a) {
             a.SetValue(0, true);
             a.Dec(1, true);
         },
         0},
        {"percentage", halves, [](ADJ::Double& a) { a.SetAsPercentage(0.25, true); }, 2.5},
        {"text", halves, [](ADJ::Double& a) { a.Set("7,3", true); }, 7.5},
        {"text without a number", halves, [](ADJ::Double& a) { a.Set("abc", true); }, 0},
        {"weight: a bare number is in kilograms",
         SetUpWeight,
         [](ADJ::Double& a) { a.Set("1.5", true); },
         1500},
        {"weight: own prefix", SetUpWeight, [](ADJ::Double& a) { a.Set("2.5K", true); }, 2500},
        {"weight: below the range", SetUpWeight, [](ADJ::Double& a) { a.SetValue(50, true); }, 100},
        {"private set keeps the value", halves, [](ADJ::Double& a) { a.PrivateSet(12.34, true); }, 12.34},
        {"not a number is the minimum", halves, [](ADJ::Double& a) { a.SetValue(kNaN, true); }, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ADJ::Double adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
        c.setUp(adj);
        c.change(adj);
        EXPECT_NEAR(adj.Value(), c.want, 1e-9);
        EXPECT_TRUE(adj.HasValue());
    }
}

TEST(DoubleAdjuster, TextWithPrefixAndUnits)
{
    struct Case {
        const char* name;
        double value;
        std::u16string want;
    };
    // 1500 g is shown as "1.5 Kg". Values below a kilogram, such as 100 and 900, are shown in
    // grams with no prefix letter.
    const Case kCases[] = {
        {"kilograms", 1500, u"1.5 Kg"},
        {"grams: blank, no letter", 100, u"100 g"},
        {"the top", 100000, u"100.0 Kg"},
        {"just below a kilogram", 900, u"900 g"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ADJ::Double adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
        SetUpWeight(adj);
        adj.SetValue(c.value, true);
        EXPECT_EQ(Units(adj.Str()), c.want);
    }
}

TEST(DoubleAdjuster, TextKeepsMicroSignAndUnits)
{
    ADJ::Double adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
    adj.SetRange(0, 1, 0.000001);
    adj.mUsePrefix = true;
    adj.mUnits = CAF::String(u"\u00b0C");
    adj.SetValue(0.0005, true);
    // 0.0005 with the micro prefix is shown as 500 followed by U+00B5 and the units.
    EXPECT_EQ(Units(adj.Str()), u"500 \u00b5\u00b0C");
    // What is shown reads back.
    adj.SetValue(0.25, true);
    // The value is moved away first, so the read-back of "500" plus the micro sign is what brings
    // it to 0.0005.
    adj.Set(CAF::String(u"500\u00b5"), true);
    EXPECT_NEAR(adj.Value(), 0.0005, 1e-12);

    // The default range's far minimum leaves no rounding in the snapped value.
    ADJ::Double fine(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
    fine.mUsePrefix = true;
    fine.SetValue(0.435, true);
    // With the default range and step, 0.435 is shown as 435 with the milli prefix and no trailing
    // rounding.
    EXPECT_EQ(Units(fine.Str()), u"435 m");

    ADJ::Double angle(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
    angle.SetRange(0, 90, 0.1);
    angle.mUnits = CAF::String(u"\u00b0");
    angle.SetValue(10, true);
    // mUsePrefix is off, so the step of 0.1 gives one decimal and no prefix letter.
    EXPECT_EQ(Units(angle.Str()), u"10.0 \u00b0");
}

TEST(DoubleAdjuster, SetRangeReportsValueThenSetup)
{
    RecordingSite site;
    ADJ::Double adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
    adj.SetValue(95.04, true);
    site.AddAdjuster(&adj);
    const auto observer = Observe(&adj, {kNumericMsg, Adjuster::kSetupEvent});
    adj.SetRange(0, 90, 0.1);
    // Narrowing the range clamps 95.04 to 90. That change is reported once to the site and reaches
    // the observer before the setup event.
    EXPECT_EQ(adj.Value(), 90.0);
    EXPECT_EQ(site.mReports, (std::vector<Report>{{kNumericId, Adjuster::kNotifyCodeFalse}}));
    EXPECT_EQ(observer->mHeard, (std::vector<std::uint32_t>{kNumericMsg, Adjuster::kSetupEvent}));
}

TEST(DoubleAdjuster, PrefixRangeSendsNothing)
{
    RecordingSite site;
    ADJ::Double adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
    site.AddAdjuster(&adj);
    const auto observer = Observe(&adj, {kNumericMsg, Adjuster::kSetupEvent});
    adj.SetPrefixRange('m', 'M');
    adj.SetValue(2, true);
    EXPECT_EQ(adj.GetLowestPower(), -3);
    EXPECT_EQ(adj.GetHighestPower(), 6);
    // Only the value message from SetValue(2) is heard, so changing the prefix range sends
    // nothing. 'm' to 'M' gives the powers -3 to 6.
    EXPECT_EQ(observer->mHeard, (std::vector<std::uint32_t>{kNumericMsg}));
}

TEST(DoubleAdjuster, CanIncAndDecLeaveATenthOfAStep)
{
    struct Case {
        double value;
        bool canInc, canDec;
    };
    const Case kCases[] = {
        {5, true, true}, {9.96, false, true}, {9.9, true, true}, {0.04, true, false}, {0, true, false}};
    for (const Case& c : kCases) {
        ADJ::Double adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
        adj.SetRange(0, 10, 0.5);
        adj.PrivateSet(c.value, true);
        EXPECT_EQ(adj.CanInc(), c.canInc) << c.value;
        EXPECT_EQ(adj.CanDec(), c.canDec) << c.value;
    }
}

TEST(DoubleAdjuster, TicksAndFractionOnAnyLimits)
{
    struct Case {
        const char* name;
        double min, max, step, value;
        int ticks;
        double fraction;
    };
    // In these cases the tick count is the number of steps, capped at 10, and 0 for an empty
    // range. The ±DBL_MAX limits and the 1e-300 step still give 10 ticks and an exact fraction.
    const Case kCases[] = {
        {"many steps", 0, 1000, 0.1, 250, 10, 0.25},
        {"five steps", 0, 0.5, 0.1, 0.5, 5, 1.0},
        {"one step", 0, 1, 1, 0, 1, 0.0},
        {"widest limits", -DBL_MAX, DBL_MAX, 1, 0, 10, 0.5},
        {"tiny step", 0, 1, 1e-300, 1, 10, 1.0},
        {"empty range", 5, 5, 1, 5, 0, 0.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ADJ::Double adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
        adj.SetRange(c.min, c.max, c.step);
        adj.PrivateSet(c.value, false);
        EXPECT_EQ(adj.GetTickCount(), c.ticks);
        EXPECT_DOUBLE_EQ(adj.GetAsFraction(), c.fraction);
    }
    ADJ::Double adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
    adj.SetRange(0, 0.5, 0.1);
    EXPECT_DOUBLE_EQ(adj.GetTick(2), 0.4);
    // Five ticks give indices 0..4, so index 5 asserts.
    EXPECT_DEATH(adj.GetTick(5), "index < count");
}

TEST(DoubleAdjuster, PercentageOfTheWidestLimits)
{
    ADJ::Double adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
    adj.SetRange(-DBL_MAX, DBL_MAX, 1);
    // The width of 2*DBL_MAX would overflow a double, yet fraction 1 gives exactly DBL_MAX and
    // fraction 0.5 gives exactly 0.
    adj.SetAsPercentage(1, true);
    EXPECT_EQ(adj.Value(), DBL_MAX);
    adj.SetAsPercentage(0.5, true);
    EXPECT_EQ(adj.Value(), 0.0);
}

TEST(DoubleAdjuster, ActionsUndoExactly)
{
    struct Case {
        const char* name;
        std::function<IAction*(ADJ::Double&)> make;
        double want;
    };
    // Each case starts from 3.3 on 0..10 with a step of 0.1. 7.26 snaps to 7.3, inc gives 3.4, dec
    // gives 3.2, fraction 0.5 gives 5, and the text "9.91" gives 9.9.
    const Case kCases[] = {
        {"value", [](ADJ::Double& a) { return a.CreateSetValueAction(7.26, 0); }, 7.3},
        {"inc", [](ADJ::Double& a) { return a.CreateIncAction(0); }, 3.4},
        {"dec", [](ADJ::Double& a) { return a.CreateDecAction(0); }, 3.2},
        {"percentage", [](ADJ::Double& a) { return a.CreateSetPercentageAction(0.5, 0); }, 5.0},
        {"text",
         [](ADJ::Double& a) {
             return a.CreateSetStringAction(CAF::String("9.91").GetADIStringINoAddRef(), 0);
         },
         9.9},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingSite site;
        ADJ::Double adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
        adj.mDescription = "Angle";
        adj.SetRange(0, 10, 0.1);
        adj.SetValue(3.3, true);
        const double before = adj.Value();
        site.AddAdjuster(&adj);
        COMPtr<IAction> action(c.make(adj));
        ASSERT_TRUE(action.IsValid());
        // Making the action does not change the value; only Do does.
        EXPECT_EQ(adj.Value(), before);
        EXPECT_EQ(Units(ks::test::Take([&] {
                      ICAFString* s;
                      action->GetDescription(&s);
                      return s;
                  }())),
                  u"Modify param Angle");
        short changed = 0;
        EXPECT_EQ(action->Do(&changed), S_OK);
        EXPECT_EQ(changed, -1);
        EXPECT_NEAR(adj.Value(), c.want, 1e-9);
        action->Undo(&changed);
        EXPECT_EQ(adj.Value(), before);
        // There are two reports, one from Do and one from Undo, and both carry kNotifyCodeFalse.
        EXPECT_EQ(
            site.mReports,
            (std::vector<Report>{{kNumericId, Adjuster::kNotifyCodeFalse}, {kNumericId, Adjuster::kNotifyCodeFalse}}));
    }
}

TEST(DoubleAdjuster, NoActionForNoChange)
{
    ADJ::Double adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
    adj.SetRange(0, 10, 0.5);
    adj.SetValue(10, true);
    // 10.1 and 12 both clamp to the current 10, the value is already at the maximum, and fraction
    // 1 is 10, so no action is made.
    EXPECT_EQ(adj.CreateSetValueAction(10.1, 0), nullptr);
    EXPECT_EQ(adj.CreateSetValueAction(12, 0), nullptr);
    EXPECT_EQ(adj.CreateIncAction(0), nullptr);
    EXPECT_EQ(adj.CreateSetPercentageAction(1, 0), nullptr);
}

TEST(DoubleAdjuster, ActionFindsItsAdjusterByIdInItsSite)
{
    RecordingSite site;
    ADJ::Double adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
    site.AddAdjuster(&adj);
    COMPtr<IAction> action(adj.CreateSetValueAction(5, 0));
    // A copy has the same id; the site still finds the first adjuster with it.
    ADJ::Double copy(adj);
    site.AddAdjuster(&copy);
    short changed = 0;
    action->Do(&changed);
    EXPECT_EQ(adj.Value(), 5.0);
    EXPECT_EQ(copy.Value(), 1.0);

    RecordingSite wrongType;
    ADJ::Int impostor(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
    wrongType.AddAdjuster(&impostor);
    wrongType.AddAdjuster(&adj);
    COMPtr<IAction> stale(adj.CreateSetValueAction(6, 0));
    // Here the first adjuster with the id is an Int, not a Double, so Do stops on an assertion.
    EXPECT_DEATH(stale->Do(&changed), "adj");
}

TEST(IntAdjuster, SettersClamp)
{
    struct Case {
        const char* name;
        std::function<void(ADJ::Int&)> change;
        int want;
    };
    // The default Int is 1 within 1..100. Fraction 0.5 gives 1 + 0.5 * 99 = 50.5, truncated to 50.
    // Inc(7) from 1 gives 8. -2.5 rounds and clamps to 1. Text is read from its leading number, so
    // "42 dB" gives 42. Text without a number, a huge number and NaN all end inside 1..100.
    // PrivateSet keeps 500, above the maximum.
    const Case kCases[] = {
        {"rounds and clamps high", [](ADJ::Int& a) { a.SetValue(250.6, true); }, 100},
        {"half rounds up", [](ADJ::Int& a) { a.SetValue(2.5, true); }, 3},
        {"negative half", [](ADJ::Int& a) { a.SetValue(-2.5, true); }, 1},
        {"negative percentage", [](ADJ::Int& a) { a.SetAsPercentage(-0.5, true); }, 1},
        {"percentage truncates", [](ADJ::Int& a) { a.SetAsPercentage(0.5, true); }, 50},
        {"inc by n", [](ADJ::Int& a) { a.Inc(7, true); }, 8},
        {"dec below the minimum", [](ADJ::Int& a) { a.Dec(3, true); }, 1},
        {"text", [](ADJ::Int& a) { a.Set("42 dB", true); }, 42},
        {"text without a number", [](ADJ::Int& a) { a.Set("x", true); }, 1},
        {"huge text", [](ADJ::Int& a) { a.Set("99999999999999999999", true); }, 100},
        {"huge double", [](ADJ::Int& a) { a.SetValue(1e300, true); }, 100},
        {"not a number", [](ADJ::Int& a) { a.SetValue(kNaN, true); }, 1},
        {"private set keeps the value", [](ADJ::Int& a) { a.PrivateSet(500, true); }, 500},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ADJ::Int adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
        c.change(adj);
        EXPECT_EQ(adj.Value(), c.want);
    }
}

TEST(IntAdjuster, WidestLimitsNeverOverflow)
{
    ADJ::Int adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
    adj.Setup(INT_MIN, INT_MAX, 0, CAF::String());
    // The full int range gives 10 ticks. The value 0 gives a fraction of 0.5.
    EXPECT_EQ(adj.GetTickCount(), 10);
    EXPECT_NEAR(adj.GetAsFraction(), 0.5, 1e-9);
    adj.SetAsPercentage(1, true);
    EXPECT_EQ(adj.Value(), INT_MAX);
    // Stepping past INT_MAX or below INT_MIN stops at the limit.
    adj.Inc(INT_MAX, true);
    EXPECT_EQ(adj.Value(), INT_MAX);
    adj.SetAsPercentage(0, true);
    EXPECT_EQ(adj.Value(), INT_MIN);
    adj.Dec(1, true);
    EXPECT_EQ(adj.Value(), INT_MIN);
    EXPECT_EQ(adj.GetAsFraction(), 0.0);
}

TEST(IntAdjuster, TicksAndFraction)
{
    struct Case {
        int min, max, value;
        int ticks;
        double fraction;
    };
    // With min 10 and max 5, the value 7 gives (7 - 10) / (5 - 10) = 0.6 and no ticks. 0..4 at 1
    // gives 4 ticks and 0.25.
    const Case kCases[] = {{1, 100, 1, 10, 0.0}, {0, 4, 1, 4, 0.25}, {3, 3, 3, 0, 0.0}, {10, 5, 7, 0, 0.6}};
    for (const Case& c : kCases) {
        ADJ::Int adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
        adj.Setup(c.min, c.max, c.value, CAF::String());
        EXPECT_EQ(adj.GetTickCount(), c.ticks) << c.min << ".." << c.max;
        EXPECT_DOUBLE_EQ(adj.GetAsFraction(), c.fraction) << c.min << ".." << c.max;
    }
}

TEST(IntAdjuster, SetupStoresAsGivenAndSendsSetupOnly)
{
    RecordingSite site;
    ADJ::Int adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
    site.AddAdjuster(&adj);
    const auto observer = Observe(&adj, {kNumericMsg, Adjuster::kSetupEvent});
    // Setup keeps a minimum above the maximum and does not clamp 7. It sends only the setup event
    // and reports nothing to the site.
    adj.Setup(10, 5, 7, "dB");
    EXPECT_EQ(adj.GetMin(), 10);
    EXPECT_EQ(adj.GetMax(), 5);
    EXPECT_EQ(adj.Value(), 7);
    EXPECT_TRUE(site.mReports.empty());
    // The later Set clamps 7 to the maximum of 5 and sends the value message after the setup
    // event.
    adj.Set(7, true);
    EXPECT_EQ(adj.Value(), 5);
    EXPECT_EQ(observer->mHeard, (std::vector<std::uint32_t>{Adjuster::kSetupEvent, kNumericMsg}));
}

TEST(IntAdjuster, InitParamsReadsTheLimits)
{
    struct Case {
        const char* text;
        int min, max;
    };
    // The text is read as "min, max", and a third number is ignored. A part that is not a number
    // reads as 0, and a number too large for an int reads as INT_MAX. The earlier value of 50 is
    // not clamped to the new limits.
    const Case kCases[] = {
        {"1, 10", 1, 10}, {"1, 10, 1", 1, 10}, {"-5,5", -5, 5}, {"x,3", 0, 3}, {"1,99999999999", 1, INT_MAX}};
    for (const Case& c : kCases) {
        ADJ::Int adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
        adj.Set(50, false);
        adj.InitParams(CAF::String(c.text));
        EXPECT_EQ(adj.GetMin(), c.min) << c.text;
        EXPECT_EQ(adj.GetMax(), c.max) << c.text;
        EXPECT_EQ(adj.Value(), 50) << c.text;
    }
    ADJ::Int adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
    // A single number asserts instead of being read as the minimum.
    EXPECT_DEATH(adj.InitParams(CAF::String("7")), "params.size");
}

TEST(IntAdjuster, Text)
{
    struct Case {
        int value;
        const char* units;
        std::u16string want;
    };
    // When there are units they follow a space. INT_MIN is printed in full.
    const Case kCases[] = {
        {-3, "dB", u"-3 dB"}, {-3, "", u"-3"}, {INT_MIN, "", u"-2147483648"}, {12, "%", u"12 %"}};
    for (const Case& c : kCases) {
        ADJ::Int adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
        adj.Setup(INT_MIN, INT_MAX, c.value, c.units);
        EXPECT_EQ(Units(adj.Str()), c.want);
    }
}

TEST(IntAdjuster, ActionsReportCodeOne)
{
    RecordingSite site;
    ADJ::Int adj(Adjuster::kLifeTimeNone, kNumericId, kNumericMsg);
    adj.Set(50, false);
    site.AddAdjuster(&adj);
    struct Case {
        const char* name;
        IAction* action;
        int want;
    };
    // All five actions are made up front from the value 50. Fraction 0.5 of 1..100 gives 50, no
    // change, so that action is null. Each of the others is undone back to 50 before the next one
    // runs.
    const Case kCases[] = {
        {"inc", adj.CreateIncAction(0), 51},
        {"dec", adj.CreateDecAction(0), 49},
        {"value", adj.CreateSetValueAction(70.4, 0), 70},
        {"percentage", adj.CreateSetPercentageAction(0.5, 0), 50},
        {"text", adj.CreateSetStringAction(CAF::String("12").GetADIStringINoAddRef(), 0), 12},
    };
    EXPECT_EQ(kCases[3].action, nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.action == nullptr)
            continue;
        COMPtr<IAction> action(c.action);
        short changed = 0;
        action->Do(&changed);
        EXPECT_EQ(adj.Value(), c.want);
        action->Undo(&changed);
        EXPECT_EQ(adj.Value(), 50);
    }
    // Four actions, each run with Do and Undo, give eight reports, all with kNotifyCodeTrue,
    // unlike the Double's kNotifyCodeFalse.
    EXPECT_EQ(site.mReports.size(), 8u);
    for (const Report& r : site.mReports)
        EXPECT_EQ(r.code, Adjuster::kNotifyCodeTrue);
}

TEST(BoolAdjuster, TrueInAnyCaseIsOne)
{
    struct Case {
        const char* text;
        int want;
    };
    // Only "true" in any letter case gives 1. "1", "yes", "truex" and the empty text give 0.
    const Case kCases[] = {
        {"true", 1}, {"TRUE", 1}, {"True", 1}, {"1", 0}, {"", 0}, {"yes", 0}, {"truex", 0}};
    for (const Case& c : kCases) {
        // The empty-text case starts from true, so its expected 0 shows that setting "" clears the
        // flag.
        ADJ::Bool adj(kNumericId, c.text[0] == '\0');
        adj.Set(c.text, true);
        EXPECT_EQ(adj.Value(), c.want) << c.text;
    }
    ADJ::Bool adj(kNumericId, false);
    EXPECT_EQ(adj.GetMin(), 0);
    EXPECT_EQ(adj.GetMax(), 1);
    // A Bool uses its id as its message id and has the range 0..1.
    EXPECT_EQ(adj.GetMsgId(), kNumericId);
    COMPtr<IAction> action(adj.CreateSetStringAction(CAF::String("TRUE").GetADIStringINoAddRef(), 0));
    ASSERT_TRUE(action.IsValid());
    short changed = 0;
    action->Do(&changed);
    EXPECT_EQ(adj.Value(), 1);
}

} // namespace
