/*
 * Implements an adjuster that selects one entry of a DiscreteData table, which it reaches through
 * a pointer and does not copy. The selection is the index mSelIndex. Every setter resolves text, a
 * value or an index to an index and ends in SetNativeType and then Select, which sets mHasValue,
 * notifies, and calls OnSelect with the entry's data. A separate cursor, mIterIndex, is moved by
 * GetFirstVal and GetNextVal and read by GetVal, so GetVal reports the cursor's entry rather than
 * the selection. Actions are AdjusterAction objects built from the current index and the target
 * index.
 */
#include "Adjusters/DiscreteAdjuster.h"

#include "Adjusters/AdjusterAction.h"
#include "Base/Assert.h"

#include <algorithm>
#include <cmath>

namespace ADJ {

namespace {
using DiscreteAction = AdjusterAction<Discrete, unsigned int>;
}

// Only the address of data is kept, so the table must outlive the adjuster.
Discrete::Discrete(LifeTimeControl lifeTime, DiscreteData const& data)
    : NonNumericAdjuster(lifeTime, kStringMsgDataType), mData(&data)
{
}

Discrete::Discrete(LifeTimeControl lifeTime, DiscreteData const& data, unsigned int id, unsigned int msgId,
                   bool)
    : NonNumericAdjuster(lifeTime, kStringMsgDataType, id, msgId, false), mData(&data)
{
}

Discrete::~Discrete() = default;

// An empty hook that subclasses can override to react to a selection.
void Discrete::OnSelect(unsigned int)
{
}

// ---- selecting

void Discrete::SetNativeType(unsigned int index)
{
    // kNoSelection is accepted, and selecting it clears the selection.
    KS_ASSERT_TEXT(index == kNoSelection || index < mData->GetCount(), "index < mStrings.size()");
    Select(index);
}

void Discrete::Select(unsigned int index)
{
    // mHasValue is set even for kNoSelection. Observers are notified before OnSelect runs.
    mHasValue = true;
    mSelIndex = index;
    NotifyChange(false);
    if (IsSelected())
        OnSelect(mData->GetData(index));
}

void Discrete::SelectText(CAF::String const& text)
{
    const unsigned int index = mData->FindString(text);
    // Text that is not in the table is ignored without notice.
    if (index != DiscreteData::kNotFound)
        SetNativeType(index);
}

void Discrete::Set(char const* text, bool)
{
    SelectText(CAF::String(text));
}

void Discrete::Set(CAF::String const& text, bool)
{
    SelectText(text);
}

HRESULT Discrete::SetIndex(unsigned int index)
{
    // An index out of range gives S_FALSE here, whereas SetNativeType would assert.
    if (index >= mData->GetCount())
        return S_FALSE;
    SetNativeType(index);
    return S_OK;
}

HRESULT Discrete::SetVal(unsigned int value)
{
    const unsigned int index = mData->FindVal(value);
    // A value that is not in the table asserts, unlike SetString, which returns S_FALSE.
    KS_ASSERT_TEXT(index != DiscreteData::kNotFound, "index != -1");
    SetNativeType(index);
    return S_OK;
}

HRESULT Discrete::SetString(ICAFString* text, AdjusterFlags)
{
    const unsigned int index = mData->FindString(CAF::String(text));
    if (index == DiscreteData::kNotFound)
        return S_FALSE;
    SetNativeType(index);
    return S_OK;
}

// ---- reading

HRESULT Discrete::GetIndex(unsigned int* index) const
{
    *index = mSelIndex;
    return S_OK;
}

HRESULT Discrete::GetString(ICAFString** out)
{
    *out = nullptr;
    // With no selection, *out stays null.
    if (IsSelected())
        mData->GetString(mSelIndex).GetADIStringI(out);
    return S_OK;
}

HRESULT Discrete::GetSelVal(unsigned int* value, ICAFString** text)
{
    if (!IsSelected()) {
        *text = nullptr;
        return S_FALSE;
    }
    HandOut(mSelIndex, value, text);
    return S_OK;
}

HRESULT Discrete::GetFirstVal(unsigned int* value, ICAFString** text)
{
    if (mData->GetCount() == 0)
        return S_FALSE;
    // Restarts the cursor that GetNextVal and GetVal use.
    mIterIndex = 0;
    HandOut(0, value, text);
    return S_OK;
}

HRESULT Discrete::GetNextVal(unsigned int* value, ICAFString** text)
{
    // Stops one past the end, so a long walk cannot wrap around to the start.
    if (mIterIndex < mData->GetCount())
        ++mIterIndex;
    // With 3 entries and the cursor at 2, the cursor becomes 3 and the call returns S_FALSE; later
    // calls leave it at 3.
    if (mIterIndex >= mData->GetCount())
        return S_FALSE;
    HandOut(mIterIndex, value, text);
    return S_OK;
}

HRESULT Discrete::GetIndexVal(unsigned int index, unsigned int* value, ICAFString** text) const
{
    if (index >= mData->GetCount())
        return S_FALSE;
    HandOut(index, value, text);
    return S_OK;
}

HRESULT Discrete::GetVal(unsigned int* value) const
{
    // Reads the entry at the iteration cursor, not the selection; S_FALSE once the walk has passed
    // the end.
    if (mIterIndex >= mData->GetCount())
        return S_FALSE;
    *value = mData->GetData(mIterIndex);
    return S_OK;
}

CAF::String Discrete::Str() const
{
    if (!mHasValue || !IsSelected())
        return CAF::String();
    return mData->GetString(mSelIndex);
}

void Discrete::HandOut(unsigned int index, unsigned int* value, ICAFString** text) const
{
    CAF::String entry;
    *value = mData->GetEntry(index, entry);
    entry.GetADIStringI(text);
}

// ---- actions

IAction* Discrete::CreateAction(unsigned int index)
{
    // The current index is recorded so the action can undo back to it.
    return new DiscreteAction(this, mSelIndex, index);
}

IAction* Discrete::CreateSetValAction(unsigned int value, AdjusterFlags)
{
    const unsigned int index = mData->FindVal(value);
    return index != DiscreteData::kNotFound ? CreateAction(index) : nullptr;
}

IAction* Discrete::CreateSetStringAction(ICAFString* text, AdjusterFlags)
{
    const unsigned int index = mData->FindString(CAF::String(text));
    return index != DiscreteData::kNotFound ? CreateAction(index) : nullptr;
}

IAction* Discrete::CreateIncAction(AdjusterFlags)
{
    // From no selection the next entry is the first.
    const unsigned int next = IsSelected() ? mSelIndex + 1 : 0;
    // Past the last entry there is no increment action.
    return next < mData->GetCount() ? CreateAction(next) : nullptr;
}

IAction* Discrete::CreateDecAction(AdjusterFlags)
{
    // Null when there is no selection or the first entry is already selected.
    return IsSelected() && mSelIndex > 0 ? CreateAction(mSelIndex - 1) : nullptr;
}

IAction* Discrete::CreateSetPercentageAction(double fraction, AdjusterFlags)
{
    KS_ASSERT_TEXT(fraction >= 0 && fraction <= 1, "val >= 0 && val <= 1");
    const unsigned int count = mData->GetCount();
    if (count == 0)
        return nullptr;
    // Rounds to the nearest index and clamps to the last. With 4 entries, fraction 0.5 gives
    // trunc(2.5) = 2, and fraction 1 gives trunc(4.5) = 4, which is clamped to 3.
    const double nearest = std::trunc(count * fraction + 0.5);
    return CreateAction(std::min(static_cast<unsigned int>(nearest), count - 1));
}

} // namespace ADJ
