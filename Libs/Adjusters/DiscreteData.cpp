/*
 * Keeps the choices as two parallel vectors, texts and values. Each add or clear changes both
 * together, so one index names one entry in both. Lookups scan from the front and answer the first
 * match's index, or kNotFound.
 */
#include "Adjusters/DiscreteData.h"

#include "Base/Assert.h"

namespace ADJ {

void DiscreteData::AddItem(char const* text, unsigned int value)
{
    AddItem(CAF::String(text), value);
}

void DiscreteData::AddItem(CAF::String const& text, unsigned int value)
{
    mStrings.push_back(text);
    mItemValues.push_back(value);
}

void DiscreteData::Clear()
{
    mStrings.clear();
    mItemValues.clear();
}

unsigned int DiscreteData::FindString(CAF::String const& text) const
{
    for (unsigned int i = 0; i < mStrings.size(); ++i)
        if (mStrings[i] == text)
            return i;
    return kNotFound;
}

unsigned int DiscreteData::FindVal(unsigned int value) const
{
    for (unsigned int i = 0; i < mItemValues.size(); ++i)
        if (mItemValues[i] == value)
            return i;
    return kNotFound;
}

CAF::String DiscreteData::GetString(unsigned int index) const
{
    // Index 0 of an empty list is allowed and yields the empty text. Any other index at or past
    // the end fails the assert and also yields the empty text.
    KS_ASSERT(index < mStrings.size() || (index == 0 && mStrings.size() == 0));
    return index < mStrings.size() ? mStrings[index] : CAF::String();
}

unsigned int DiscreteData::GetData(unsigned int index) const
{
    // The index is not checked before the read, so it must be below the count.
    KS_ASSERT(index < mStrings.size());
    return mItemValues[index];
}

unsigned int DiscreteData::GetEntry(unsigned int index, CAF::String& text) const
{
    KS_ASSERT(index < mStrings.size());
    text = mStrings[index];
    return mItemValues[index];
}

} // namespace ADJ
