/*
 * Holds a text value behind the adjuster interface. The setters replace it silently, Str reads it
 * only while the base value flag is set, and an action records the old and the new text.
 */
#include "Adjusters/StringAdjuster.h"

#include "Adjusters/AdjusterAction.h"

namespace ADJ {

// Uses the id as the event id too, with no lifetime control.
StringAdjuster::StringAdjuster(unsigned int id) : StringAdjuster(kLifeTimeNone, id, id)
{
}

StringAdjuster::StringAdjuster(LifeTimeControl lifeTime, unsigned int id, unsigned int msgId)
    : NonNumericAdjuster(lifeTime, kStringMsgDataType, id, msgId, false)
{
}

StringAdjuster::~StringAdjuster() = default;

void StringAdjuster::Set(char const* text, bool)
{
    mText = CAF::String(text);
}

void StringAdjuster::Set(CAF::String const& text, bool)
{
    mText = text;
}

CAF::String StringAdjuster::Str() const
{
    return mHasValue ? mText : CAF::String();
}

IAction* StringAdjuster::CreateSetStringAction(ICAFString* text, AdjusterFlags)
{
    const CAF::String newText(text);
    if (newText == mText)
        return nullptr;
    return new AdjusterAction<StringAdjuster, CAF::String>(this, mText, newText);
}

} // namespace ADJ
