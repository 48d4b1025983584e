/*
 * Forwards every read to the first member and every write to each member in turn. Members sit in
 * an interface array: Add appends, and Flush empties it. The action factories use Collect to
 * gather each member's own action into one CompositeAction named after the composite, skipping
 * members that return null. The base is built with kNullMsgDataType, so the base GetValue that
 * returns a variant asserts on a composite.
 */
#include "Adjusters/CompositeAdjuster.h"

#include "Base/Assert.h"
#include "CAF/Client/Actions/CAFCompositeAction.h"

CompositeAdjuster::CompositeAdjuster(LifeTimeControl lifeTime, unsigned int id)
    : Adjuster(lifeTime, kNullMsgDataType, id, 0, false), mAdjusters(32)
{
}

CompositeAdjuster::~CompositeAdjuster() = default;

void CompositeAdjuster::Add(IAdjuster* adj)
{
    KS_ASSERT(adj);
    mAdjusters.Add(adj);
    // Only the first member sets the description; later adds do not change it, and Flush does not
    // reset it.
    if (mAdjusters.Count() == 1) {
        ICAFString* description = nullptr;
        adj->GetDescription(&description);
        mDescription.MakeValidStringRepAndRelease(description);
    }
}

void CompositeAdjuster::Flush()
{
    // After Flush, every read asserts in First until a member is added again.
    mAdjusters.SetCount(0);
}

IAdjuster* CompositeAdjuster::First() const
{
    // Every read requires at least one member.
    KS_ASSERT(mAdjusters.Count());
    return mAdjusters[0];
}

// ---- reading

double CompositeAdjuster::GetValue()
{
    return First()->GetValue();
}

double CompositeAdjuster::Value() const
{
    return First()->GetValue();
}

double CompositeAdjuster::GetAsFraction()
{
    return First()->GetAsFraction();
}

int CompositeAdjuster::GetTickCount()
{
    return First()->GetTickCount();
}

double CompositeAdjuster::GetTick(int index)
{
    return First()->GetTick(index);
}

HRESULT CompositeAdjuster::GetVal(unsigned int* value) const
{
    return First()->GetVal(value);
}

HRESULT CompositeAdjuster::GetIndex(unsigned int* index) const
{
    return First()->GetIndex(index);
}

HRESULT CompositeAdjuster::GetIndexVal(unsigned int index, unsigned int* value, ICAFString** text) const
{
    return First()->GetIndexVal(index, value, text);
}

HRESULT CompositeAdjuster::GetFirstVal(unsigned int* value, ICAFString** text)
{
    return First()->GetFirstVal(value, text);
}

HRESULT CompositeAdjuster::GetNextVal(unsigned int* value, ICAFString** text)
{
    return First()->GetNextVal(value, text);
}

HRESULT CompositeAdjuster::GetSelVal(unsigned int* value, ICAFString** text)
{
    return First()->GetSelVal(value, text);
}

CAF::String CompositeAdjuster::GetUnits() const
{
    // A first member that is not an Adjuster yields empty units.
    const Adjuster* first = dynamic_cast<const Adjuster*>(First());
    return first != nullptr ? first->GetUnits() : CAF::String();
}

CAF::String CompositeAdjuster::Str() const
{
    const Adjuster* first = dynamic_cast<const Adjuster*>(First());
    return first != nullptr ? first->Str() : CAF::String();
}

HRESULT CompositeAdjuster::GetString(ICAFString** out)
{
    KS_ASSERT(mAdjusters.Count() > 0);
    CAF::String common;
    // The loop stops at the first mismatch. For members reading "5", "5", "7" the result is empty;
    // for "5", "5" it is "5".
    for (unsigned int i = 0; i < mAdjusters.Count(); ++i) {
        ICAFString* text = nullptr;
        mAdjusters[i]->GetString(&text);
        CAF::String member;
        member.MakeValidStringRepAndRelease(text);
        if (i == 0) {
            common = member;
        } else if (member != common) {
            common = CAF::String();
            break;
        }
    }
    // Members that all have empty text also give empty text, so an empty result does not show
    // whether the members differ.
    common.GetADIStringI(out);
    return S_OK;
}

// ---- writing

HRESULT CompositeAdjuster::SetString(ICAFString* text, AdjusterFlags flags)
{
    // Member results are ignored, and this always returns S_OK; the same holds for the other
    // setters.
    for (IAdjuster* adj : mAdjusters)
        adj->SetString(text, flags);
    return S_OK;
}

HRESULT CompositeAdjuster::SetVal(unsigned int value)
{
    for (IAdjuster* adj : mAdjusters)
        adj->SetVal(value);
    return S_OK;
}

HRESULT CompositeAdjuster::SetIndex(unsigned int index)
{
    for (IAdjuster* adj : mAdjusters)
        adj->SetIndex(index);
    return S_OK;
}

HRESULT CompositeAdjuster::SetValue(double value)
{
    for (IAdjuster* adj : mAdjusters)
        adj->SetValue(value);
    return S_OK;
}

void CompositeAdjuster::SetAsPercentage(double fraction, bool)
{
    // The bool argument is dropped, and each member gets SetPercentage with flags 0.
    for (IAdjuster* adj : mAdjusters)
        adj->SetPercentage(fraction, 0);
}

// ---- actions

template <class Make>
IAction* CompositeAdjuster::Collect(Make make)
{
    // The composite is returned even when no member gives an action, so the result may be an empty
    // composite but is never null.
    CAF::CompositeAction* composite = new CAF::CompositeAction(GetName());
    for (IAdjuster* adj : mAdjusters) {
        IAction* action = make(adj);
        if (action != nullptr) {
            // The composite's reference is the action's first.
            composite->Add(action);
        }
    }
    return composite;
}

IAction* CompositeAdjuster::CreateSetStringAction(ICAFString* text, AdjusterFlags flags)
{
    // The lambda captures by reference and is used only during this Collect call.
    return Collect([&](IAdjuster* adj) { return adj->CreateSetStringAction(text, flags); });
}

IAction* CompositeAdjuster::CreateSetValueAction(double value, AdjusterFlags flags)
{
    return Collect([&](IAdjuster* adj) { return adj->CreateSetValueAction(value, flags); });
}

IAction* CompositeAdjuster::CreateSetPercentageAction(double fraction, AdjusterFlags flags)
{
    return Collect([&](IAdjuster* adj) { return adj->CreateSetPercentageAction(fraction, flags); });
}

IAction* CompositeAdjuster::CreateIncAction(AdjusterFlags flags)
{
    return Collect([&](IAdjuster* adj) { return adj->CreateIncAction(flags); });
}

IAction* CompositeAdjuster::CreateDecAction(AdjusterFlags flags)
{
    return Collect([&](IAdjuster* adj) { return adj->CreateDecAction(flags); });
}
