#pragma once

// CAF::CompositeAction: runs a list of actions forwards and undoes them
// backwards, as one action. A member that reports failure does not stop the
// run. With a document, the document's revert notifications are held back
// while the list runs. Holds one reference on each member, none on the document.

#include "CAF/Client/Actions/CAFAction.h"
#include "util/COMArray.h"

namespace CAF {

class Document;

class CompositeAction : public Action {
public:
    explicit CompositeAction(String const& description, Document* document = nullptr);
    virtual ~CompositeAction();

    // Takes a reference on the action; null is not added.
    void Add(IAction* action);
    unsigned int Count() const { return mActions.Count(); }

    bool Do() override;
    bool UnDo() override;

private:
    utl::InterfaceArray<IAction> mActions;
    Document* mDocument;
};

} // namespace CAF
