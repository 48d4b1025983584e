/*
 * Runs the members as one action: Do calls them in the order added, UnDo in reverse, and each run
 * sits inside the document's revert suspension when there is a document. Member results are
 * ignored, and both return true.
 */
#include "CAF/Client/Actions/CAFCompositeAction.h"

#include "CAF/Client/CAFDocument.h"

namespace CAF {

CompositeAction::CompositeAction(String const& description, Document* document)
    : Action(description), mActions(32), mDocument(document)
{
}

CompositeAction::~CompositeAction() = default;

void CompositeAction::Add(IAction* action)
{
    // A null slot would stop the run: an absent action has nothing to do.
    if (action != nullptr)
        mActions.Add(action);
}

bool CompositeAction::Do()
{
    if (mDocument != nullptr)
        mDocument->SuspendRevert();
    short changed = 0;
    for (IAction* action : mActions)
        action->Do(&changed);
    if (mDocument != nullptr)
        mDocument->ResumeRevert();
    return true;
}

bool CompositeAction::UnDo()
{
    if (mDocument != nullptr)
        mDocument->SuspendRevert();
    short changed = 0;
    // Counting down from Count to 1 makes no call on an empty list and keeps the unsigned index
    // from wrapping.
    for (unsigned int i = mActions.Count(); i > 0; --i)
        mActions[i - 1]->Undo(&changed);
    if (mDocument != nullptr)
        mDocument->ResumeRevert();
    return true;
}

} // namespace CAF
