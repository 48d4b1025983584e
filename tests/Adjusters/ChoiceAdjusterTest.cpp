/*
 * Tests text adjusters, choice adjusters over a shared list of (text, value) entries, and
 * composites that fan one change out to their members. For each, it checks how the value is set
 * directly, through the interface, by variant and by undoable actions. It checks what the site and
 * the observers are told. It also checks how out-of-range indices, unknown values and texts, and
 * empty lists behave. Small helpers pass strings without adding references, take ownership of
 * returned strings and actions, and run an action's Do and optional Undo.
 */
#include "AdjusterTestSupport.h"

#include "Adjusters/CompositeAdjuster.h"
#include "Adjusters/DiscreteAdjuster.h"
#include "Adjusters/DoubleAdjuster.h"
#include "Adjusters/IntAdjuster.h"
#include "Adjusters/StringAdjuster.h"
#include "CAF/Client/Actions/CAFCompositeAction.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using ks::test::Observe;
using ks::test::RecordingSite;
using ks::test::Take;
using ks::test::Units;
using Report = RecordingSite::Report;

constexpr unsigned int kChoiceId = 5;
constexpr unsigned int kChoiceMsg = 0x3000;

// No reference is added. In calls such as Face(CAF::String("On")), the temporary string lives
// until the end of the full expression, so it outlives the call.
ICAFString* Face(const CAF::String& text)
{
    return text.GetADIStringINoAddRef();
}

// The reference that GetString hands back is taken over by Take, so the caller releases nothing.
CAF::String TextOf(IAdjuster& adj)
{
    ICAFString* text = nullptr;
    adj.GetString(&text);
    return Take(text);
}

// The COMPtr owns the raw action. A failed ASSERT_TRUE returns only from this helper, so the
// calling test goes on after recording the failure.
void Perform(IAction* raw, bool undo = false)
{
    COMPtr<IAction> action(raw);
    ASSERT_TRUE(action.IsValid());
    short changed = 0;
    action->Do(&changed);
    if (undo)
        action->Undo(&changed);
}

// ---- text

TEST(StringAdjuster, KeepsEveryCharacter)
{
    // The texts include a surrogate pair and the empty string, and each is set in three ways: by
    // Set, through the interface, and from another adjuster's variant.
    const std::u16string kTexts[] = {
        u"Caf\u00e9", u"\u65e5\u672c\u306e\u7167\u660e", u"Stra\u00dfe \U0001F4A1", u""};
    for (const std::u16string& want : kTexts) {
        const CAF::String text(want.c_str());
        ADJ::StringAdjuster bySet(kChoiceId);
        bySet.Set(text, true);
        EXPECT_EQ(Units(bySet.Str()), want);

        ADJ::StringAdjuster byInterface(kChoiceId);
        static_cast<IAdjuster&>(byInterface).SetString(Face(text), 0);
        EXPECT_EQ(Units(TextOf(byInterface)), want);

        ADJ::StringAdjuster byVariant(kChoiceId);
        byVariant.SetValue(ks::test::VariantOf(bySet));
        EXPECT_EQ(Units(byVariant.Str()), want);
    }
}

TEST(StringAdjuster, EightBitTextIsWidenedByteByByte)
{
    ADJ::StringAdjuster adj(kChoiceId);
    adj.Set("Caf\xE9", true);
    // The byte E9 comes back as the unit FFE9, not as U+00E9.
    EXPECT_EQ(Units(adj.Str()), u"Caf\uFFE9");
    // The same word in UTF-16 differs in its last unit.
    COMPtr<IAction> action(adj.CreateSetStringAction(Face(CAF::String(u"Caf\u00e9")), 0));
    EXPECT_TRUE(action.IsValid());
    // An action to the text already held is not made, so this returns null while the U+00E9
    // spelling above gives an action.
    EXPECT_EQ(adj.CreateSetStringAction(Face(CAF::String(u"Caf\uFFE9")), 0), nullptr);
}

TEST(StringAdjuster, SettingTellsNoOne)
{
    RecordingSite site;
    ADJ::StringAdjuster adj(kChoiceId);
    site.AddAdjuster(&adj);
    const auto observer = Observe(&adj, {kChoiceId, Adjuster::kSetupEvent});
    // None of the three ways of setting text reaches the site reports or the observer, including
    // the action's Do.
    adj.Set("a", true);
    static_cast<IAdjuster&>(adj).SetString(Face(CAF::String("b")), 1);
    Perform(adj.CreateSetStringAction(Face(CAF::String("c")), 0));
    EXPECT_EQ(Units(adj.Str()), u"c");
    EXPECT_TRUE(site.mReports.empty());
    EXPECT_TRUE(observer->mHeard.empty());
}

TEST(StringAdjuster, ActionUndoesTheText)
{
    RecordingSite site;
    ADJ::StringAdjuster adj(kChoiceId);
    adj.mDescription = "Name";
    site.AddAdjuster(&adj);
    adj.Set(CAF::String(u"Sp\u00f6t"), true);
    COMPtr<IAction> action(adj.CreateSetStringAction(Face(CAF::String(u"Wash \u00e9")), 0));
    ASSERT_TRUE(action.IsValid());
    // The description is "Modify param " followed by mDescription.
    EXPECT_EQ(Units(Take([&] {
                  ICAFString* s;
                  action->GetDescription(&s);
                  return s;
              }())),
              u"Modify param Name");
    short changed = 0;
    action->Do(&changed);
    EXPECT_EQ(Units(adj.Str()), u"Wash \u00e9");
    action->Undo(&changed);
    EXPECT_EQ(Units(adj.Str()), u"Sp\u00f6t");
    // The text is back to its starting value, so an action to it is not made.
    EXPECT_EQ(adj.CreateSetStringAction(Face(CAF::String(u"Sp\u00f6t")), 0), nullptr);
}

TEST(StringAdjuster, ClearedValueFlagStaysCleared)
{
    ADJ::StringAdjuster adj(kChoiceId);
    adj.Set("shown", true);
    adj.SetValue(CAF::Variant());
    EXPECT_FALSE(adj.HasValue());
    // A Double raises its flag again on a later set, but this string adjuster keeps reading empty.
    adj.Set("later", true);
    EXPECT_EQ(Units(adj.Str()), u"");
}

TEST(StringAdjuster, HasNoNumber)
{
    ADJ::StringAdjuster adj(kChoiceId);
    adj.Set("7", true);
    // The text "7" is not read as a number: the value is 0, there are no ticks, no steps and no
    // numeric actions, and Inc leaves the text alone.
    EXPECT_EQ(adj.Value(), 0.0);
    EXPECT_EQ(adj.GetTickCount(), 0);
    EXPECT_FALSE(adj.CanInc());
    EXPECT_EQ(adj.CreateIncAction(0), nullptr);
    EXPECT_EQ(adj.CreateSetValueAction(1, 0), nullptr);
    adj.Inc(1, true);
    EXPECT_EQ(Units(adj.Str()), u"7");
}

// ---- choices

// The entries (Off, 0), (On, 1), (Auto, 7).
struct Choices {
    Choices()
    {
        data->AddItem("Off", 0);
        data->AddItem("On", 1);
        data->AddItem("Auto", 7);
        site.AddAdjuster(&adj);
    }
    RecordingSite site;
    utl::RefCountPtr<ADJ::DiscreteData> data{new ADJ::DiscreteData};
    ADJ::Discrete adj{Adjuster::kLifeTimeNone, *data, kChoiceId, kChoiceMsg, false};
};

// SetVal selects by an entry's value, so 7 gives index 2 and one kChoiceMsg event. SetIndex(3) is
// past the end and gives S_FALSE. Text matching is case-sensitive. Only the two successful changes
// are reported to the site.
TEST(DiscreteAdjuster, Selecting)
{
    Choices c;
    const auto observer = Observe(&c.adj, {kChoiceMsg});
    EXPECT_EQ(c.adj.SetVal(7), S_OK);
    EXPECT_EQ(c.adj.GetSelIndex(), 2u);
    EXPECT_EQ(observer->mHeard, (std::vector<std::uint32_t>{kChoiceMsg}));
    EXPECT_EQ(c.adj.SetString(Face(CAF::String("On")), 0), S_OK);
    EXPECT_EQ(c.adj.GetSelIndex(), 1u);
    EXPECT_EQ(c.adj.SetIndex(3), S_FALSE);
    EXPECT_EQ(c.adj.GetSelIndex(), 1u);
    EXPECT_EQ(c.adj.SetString(Face(CAF::String("on")), 0), S_FALSE);
    EXPECT_EQ(Units(c.adj.Str()), u"On");
    unsigned int index = 9;
    EXPECT_EQ(c.adj.GetIndex(&index), S_OK);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(c.site.mReports.size(), 2u);
    // No entry has the value 3, so SetVal asserts. SetNativeType takes an index, and 3 is past the
    // end.
    EXPECT_DEATH(c.adj.SetVal(3), "index != -1");
    EXPECT_DEATH(c.adj.SetNativeType(3), "index < mStrings.size\\(\\)");
}

TEST(DiscreteAdjuster, WalkingTheEntries)
{
    Choices c;
    c.adj.SetIndex(1);
    unsigned int value = 99;
    ICAFString* text = nullptr;
    std::vector<std::pair<unsigned int, std::u16string>> walked;
    // The first/next calls give the entries in the order they were added. Each returned text is a
    // reference that Take consumes.
    for (HRESULT hr = c.adj.GetFirstVal(&value, &text); hr == S_OK; hr = c.adj.GetNextVal(&value, &text))
        walked.emplace_back(value, Units(Take(text)));
    EXPECT_EQ(walked,
              (std::vector<std::pair<unsigned int, std::u16string>>{{0, u"Off"}, {1, u"On"}, {7, u"Auto"}}));
    EXPECT_EQ(c.adj.GetNextVal(&value, &text), S_FALSE);
    EXPECT_EQ(c.adj.GetVal(&value), S_FALSE);
    // GetIndexVal reads any entry by index without changing the selection, and index 3 is past the
    // end.
    EXPECT_EQ(c.adj.GetIndexVal(2, &value, &text), S_OK);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(Units(Take(text)), u"Auto");
    EXPECT_EQ(c.adj.GetIndexVal(3, &value, &text), S_FALSE);
    EXPECT_EQ(c.adj.GetSelVal(&value, &text), S_OK);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(Units(Take(text)), u"On");
}

TEST(DiscreteAdjuster, EmptyList)
{
    utl::RefCountPtr<ADJ::DiscreteData> data(new ADJ::DiscreteData);
    ADJ::Discrete adj(Adjuster::kLifeTimeNone, *data);
    unsigned int value = 0;
    // The pointer is primed with a non-null value, so the check below shows that GetString writes
    // null for an empty list.
    ICAFString* text = reinterpret_cast<ICAFString*>(1);
    EXPECT_EQ(adj.GetFirstVal(&value, &text), S_FALSE);
    EXPECT_EQ(static_cast<IAdjuster&>(adj).GetString(&text), S_OK);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(adj.GetSelVal(&value, &text), S_FALSE);
    EXPECT_EQ(Units(adj.Str()), u"");
    // With no entries there is nothing to step to or scale over, so both actions are null.
    EXPECT_EQ(adj.CreateIncAction(0), nullptr);
    EXPECT_EQ(adj.CreateSetPercentageAction(0.5, 0), nullptr);
}

TEST(DiscreteAdjuster, SelectionBeyondAShrunkenListReadsAsNone)
{
    Choices c;
    // Index 2 stays stored after the list shrinks to one entry, and every read then treats it as
    // no selection.
    c.adj.SetIndex(2);
    c.data->Clear();
    c.data->AddItem("Only", 4);
    unsigned int value = 0;
    ICAFString* text = nullptr;
    EXPECT_EQ(Units(c.adj.Str()), u"");
    EXPECT_EQ(Units(TextOf(c.adj)), u"");
    EXPECT_EQ(c.adj.GetSelVal(&value, &text), S_FALSE);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(Units(ks::test::VariantOf(c.adj).AsString()), u"");
    EXPECT_EQ(c.adj.CreateDecAction(0), nullptr);
    // From no selection the next entry is the first.
    Perform(c.adj.CreateIncAction(0));
    EXPECT_EQ(c.adj.GetSelIndex(), 0u);
}

TEST(DiscreteAdjuster, StepActions)
{
    struct Case {
        const char* name;
        unsigned int from;
        bool inc;
        bool made;
        unsigned int to;
    };
    const Case kCases[] = {
        {"inc in the middle", 1, true, true, 2},
        {"dec in the middle", 1, false, true, 0},
        {"inc at the last", 2, true, false, 0},
        {"dec at the first", 0, false, false, 0},
    };
    // Each case gets a fresh Choices. An action is made only when a step is possible, and making
    // it leaves the selection unchanged until Do.
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        Choices c;
        c.adj.SetIndex(k.from);
        COMPtr<IAction> action(k.inc ? c.adj.CreateIncAction(0) : c.adj.CreateDecAction(0));
        ASSERT_EQ(action.IsValid(), k.made);
        if (!k.made)
            continue;
        EXPECT_EQ(c.adj.GetSelIndex(), k.from);
        short changed = 0;
        action->Do(&changed);
        EXPECT_EQ(c.adj.GetSelIndex(), k.to);
        action->Undo(&changed);
        EXPECT_EQ(c.adj.GetSelIndex(), k.from);
    }
}

TEST(DiscreteAdjuster, PercentageActionStaysInTheList)
{
    struct Case {
        double fraction;
        unsigned int to;
    };
    // With three entries the expected index rises with the fraction and stops at the last entry,
    // 2, for both 0.99 and 1.
    const Case kCases[] = {{0, 0}, {0.1, 0}, {0.2, 1}, {0.5, 2}, {0.99, 2}, {1, 2}};
    for (const Case& k : kCases) {
        Choices c;
        c.adj.SetIndex(1);
        Perform(c.adj.CreateSetPercentageAction(k.fraction, 0));
        EXPECT_EQ(c.adj.GetSelIndex(), k.to) << k.fraction;
    }
    Choices c;
    // A fraction outside 0..1 asserts instead of being clamped.
    EXPECT_DEATH(c.adj.CreateSetPercentageAction(1.5, 0), "val >= 0 && val <= 1");
}

TEST(DiscreteAdjuster, ValueTextAndIndexActions)
{
    Choices c;
    c.adj.SetIndex(0);
    // There is no entry with the value 3 and no entry "Manual", so there is no action. The numeric
    // action is null even for 1, which is an entry's value.
    EXPECT_EQ(c.adj.CreateSetValAction(3, 0), nullptr);
    EXPECT_EQ(c.adj.CreateSetStringAction(Face(CAF::String("Manual")), 0), nullptr);
    EXPECT_EQ(c.adj.CreateSetValueAction(1, 0), nullptr);
    Perform(c.adj.CreateSetValAction(7, 0));
    EXPECT_EQ(c.adj.GetSelIndex(), 2u);
    Perform(c.adj.CreateSetStringAction(Face(CAF::String("On")), 0));
    EXPECT_EQ(c.adj.GetSelIndex(), 1u);
    // Selecting the selected entry still makes an action.
    Perform(c.adj.CreateAction(1), true);
    EXPECT_EQ(c.adj.GetSelIndex(), 1u);
    // The last report comes from the Undo of the action that reselected index 1, and its code is
    // kNotifyCodeFalse.
    EXPECT_EQ(c.site.mReports.back(), (Report{kChoiceId, Adjuster::kNotifyCodeFalse}));
}

TEST(DiscreteAdjuster, SetByTextKeepsEveryCharacter)
{
    utl::RefCountPtr<ADJ::DiscreteData> data(new ADJ::DiscreteData);
    data->AddItem(CAF::String(u"Rouge"), 1);
    data->AddItem(CAF::String(u"Bleu fonc\u00e9"), 2);
    ADJ::Discrete adj(Adjuster::kLifeTimeNone, *data, kChoiceId, kChoiceMsg, false);
    // The variant's text is matched in full UTF-16, including U+00E9.
    adj.SetValue(ks::test::StringVariant(CAF::String(u"Bleu fonc\u00e9")));
    EXPECT_EQ(adj.GetSelIndex(), 1u);
    adj.Set("Rouge", true);
    EXPECT_EQ(adj.GetSelIndex(), 0u);
    // "Vert" matches no entry, so the selection stays at 0.
    adj.Set(CAF::String(u"Vert"), true);
    EXPECT_EQ(adj.GetSelIndex(), 0u);
    EXPECT_EQ(Units(ks::test::VariantOf(adj).AsString()), u"Rouge");
}

// Records the values it is handed when an entry is selected.
class HookedDiscrete : public ADJ::Discrete {
public:
    using ADJ::Discrete::Discrete;
    std::vector<unsigned int> mSelected;

protected:
    // Receives the entry's value, not its index.
    void OnSelect(unsigned int value) override { mSelected.push_back(value); }
};

TEST(DiscreteAdjuster, SelectionHookHearsEntryValues)
{
    utl::RefCountPtr<ADJ::DiscreteData> data(new ADJ::DiscreteData);
    data->AddItem("a", 10);
    data->AddItem("b", 20);
    HookedDiscrete adj(Adjuster::kLifeTimeNone, *data);
    adj.SetIndex(1);
    adj.SetVal(10);
    adj.SetNativeType(ADJ::Discrete::kNoSelection);
    // SetIndex(1) passes 20 and SetVal(10) passes 10. Clearing the selection records nothing.
    EXPECT_EQ(adj.mSelected, (std::vector<unsigned int>{20, 10}));
}

TEST(DiscreteData, Lookups)
{
    ADJ::DiscreteData data;
    data.AddItem("x", 5);
    data.AddItem("y", 5);
    data.AddItem(CAF::String(u"\u00e9"), 6);
    EXPECT_EQ(data.GetCount(), 3u);
    // Both "x" and "y" carry 5, and FindVal returns the first index.
    EXPECT_EQ(data.FindVal(5), 0u);
    EXPECT_EQ(data.FindVal(4), ADJ::DiscreteData::kNotFound);
    EXPECT_EQ(data.FindString(CAF::String(u"\u00e9")), 2u);
    // The 8-bit byte E9 does not match the UTF-16 U+00E9 stored at index 2.
    EXPECT_EQ(data.FindString(CAF::String("\xE9")), ADJ::DiscreteData::kNotFound);
    CAF::String text;
    // GetEntry returns the value and fills in the text for the index.
    EXPECT_EQ(data.GetEntry(1, text), 5u);
    EXPECT_EQ(Units(text), u"y");
    EXPECT_DEATH(data.GetData(3), "index < mStrings.size");
    ADJ::DiscreteData empty;
    EXPECT_EQ(Units(empty.GetString(0)), u"");
    EXPECT_DEATH(empty.GetString(1), "index < mStrings.size");
}

// ---- composite

TEST(CompositeAdjuster, CommonTextOrNone)
{
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        std::u16string want;
    };
    // The composite's text is the members' common text, compared case-sensitively, or empty when
    // they differ.
    const Case kCases[] = {{"same", "A", "A", u"A"}, {"different", "A", "B", u""}, {"case", "A", "a", u""}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ADJ::StringAdjuster a(1);
        ADJ::StringAdjuster b(2);
        a.Set(c.a, true);
        b.Set(c.b, true);
        CompositeAdjuster composite(Adjuster::kLifeTimeNone, 9);
        composite.Add(&a);
        composite.Add(&b);
        EXPECT_EQ(Units(TextOf(composite)), c.want);
        // Str reads only the first member, here widened from its single character.
        EXPECT_EQ(Units(composite.Str()), std::u16string(c.a, c.a + 1));
    }
}

TEST(CompositeAdjuster, ReadsFirstWritesAll)
{
    ADJ::Double a(Adjuster::kLifeTimeNone, 1, 1);
    ADJ::Double b(Adjuster::kLifeTimeNone, 2, 2);
    a.mDescription = "Pan";
    a.mUnits = "deg";
    b.SetRange(0, 10, 1);
    CompositeAdjuster composite(Adjuster::kLifeTimeNone, 9);
    composite.Add(&a);
    composite.Add(&b);
    // The name comes from the first member, and the message id is 0.
    EXPECT_EQ(Units(composite.GetName()), u"Pan");
    EXPECT_EQ(composite.GetMsgId(), 0u);
    IAdjuster& face = composite;
    // Both members get 25, and b is clamped to its maximum of 10. Reading gives the first member's
    // 25.
    face.SetValue(25.0);
    EXPECT_EQ(a.Value(), 25.0);
    EXPECT_EQ(b.Value(), 10.0);
    EXPECT_EQ(face.GetValue(), 25.0);
    EXPECT_EQ(Units(composite.GetUnits()), u"deg");
    // The same fraction is applied in each member's own range: 0.5 of a's default -100000..100000
    // is 0, and 0.5 of b's 0..10 is 5.
    face.SetPercentage(0.5, 1);
    EXPECT_EQ(a.Value(), 0.0);
    EXPECT_EQ(b.Value(), 5.0);
    face.SetString(Face(CAF::String("3")), 0);
    EXPECT_EQ(a.Value(), 3.0);
    EXPECT_EQ(b.Value(), 3.0);
    // Stepping a composite does nothing, and CanInc is false.
    composite.Inc(1, true);
    EXPECT_EQ(a.Value(), 3.0);
    EXPECT_FALSE(composite.CanInc());
    composite.Flush();
    EXPECT_EQ(composite.Count(), 0u);
    // After Flush there are no members to read from, so GetValue asserts.
    EXPECT_DEATH(face.GetValue(), "mAdjusters.Count\\(\\)");
}

TEST(CompositeAdjuster, ActionsOfTheMembersThatChange)
{
    ADJ::Double a(Adjuster::kLifeTimeNone, 1, 1);
    ADJ::Double b(Adjuster::kLifeTimeNone, 2, 2);
    a.mDescription = "Tilt";
    a.SetValue(4, true);
    b.SetValue(2, true);
    CompositeAdjuster composite(Adjuster::kLifeTimeNone, 9);
    composite.Add(&a);
    composite.Add(&b);

    // a already holds 4, so the action list holds only b's action. The list still takes its
    // description, "Tilt", from a.
    COMPtr<IAction> action(composite.CreateSetValueAction(4, 0));
    auto* list = dynamic_cast<CAF::CompositeAction*>(action.Get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 1u);
    EXPECT_EQ(Units(list->Description()), u"Tilt");
    short changed = 0;
    EXPECT_EQ(action->Do(&changed), S_OK);
    EXPECT_EQ(b.Value(), 4.0);
    action->Undo(&changed);
    EXPECT_EQ(b.Value(), 2.0);

    b.SetValue(4, true);
    // When no member changes, a composite still returns a valid empty list, where a single
    // adjuster returns null.
    COMPtr<IAction> empty(composite.CreateSetValueAction(4, 0));
    ASSERT_TRUE(empty.IsValid());
    EXPECT_EQ(dynamic_cast<CAF::CompositeAction*>(empty.Get())->Count(), 0u);

    CompositeAdjuster noMembers(Adjuster::kLifeTimeNone, 10);
    COMPtr<IAction> fromNothing(noMembers.CreateIncAction(0));
    ASSERT_TRUE(fromNothing.IsValid());
    EXPECT_EQ(fromNothing->Do(&changed), S_OK);
}

TEST(CompositeAdjuster, HoldsItsMembers)
{
    // The test holds one reference. Adding the member to the composite raises the count to 2, so
    // AddRef gives 3. After the Release the count is back to 2, and when the composite is
    // destroyed it drops its reference, so the last Release gives 0.
    auto* member = new ADJ::Int(Adjuster::kLifeTimeOwn, 1, 1);
    member->AddRef();
    {
        CompositeAdjuster composite(Adjuster::kLifeTimeNone, 9);
        composite.Add(member);
        EXPECT_EQ(member->AddRef(), 3u);
        member->Release();
    }
    EXPECT_EQ(member->Release(), 0u);
}

} // namespace
