#pragma once

// CAF::Action: the base of every undoable action. A subclass implements Do()
// and UnDo(); the interface's Do(short*) and Undo(short*) run them and set the
// caller's changed flag. An action starts with no reference: whoever creates
// it takes the first one. Used by one thread at a time.

#include "CAF/Client/Actions/CountedObject.h"
#include "CAF/Client/IAction.h"
#include "CAF/String/CAFString.h"

namespace CAF {

class Action : public CountedObject<IAction> {
public:
    explicit Action(String const& description);
    virtual ~Action();

    // 0 when Do() performed the action, 1 when it did not; *changed becomes -1 either way.
    HRESULT Do(short* changed) override;
    // Always 1; *changed becomes -1.
    HRESULT Undo(short* changed) override;
    HRESULT GetDescription(ICAFString** out) override;
    HRESULT GetMemoryUsed(unsigned int* bytes) override;
    HRESULT GetDebugDescription(ICAFString** out) override;

    virtual bool Do() = 0;
    virtual bool UnDo() = 0;

    String const& Description() const { return mDescription; }

private:
    String mDescription;
    String mDebugDescription;
};

} // namespace CAF
