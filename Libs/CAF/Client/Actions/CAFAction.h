#pragma once

// CAF::Action: the base of every undoable action. A subclass implements Do()
// and UnDo(); the interface's Do(short*) and Undo(short*) run them and set the
// caller's changed flag. An action starts with no reference: whoever creates
// it takes the first one. Used by one thread at a time.

#include "CAF/Client/CAFObjectDiags.h"
#include "CAF/Client/IAction.h"
#include "CAF/String/CAFString.h"

#include <cstdint>

namespace CAF {

class Action : public IAction, public CAFObjectDiags {
public:
    explicit Action(String const& description);
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
    virtual ~Action();

    HRESULT QueryInterface(const IID& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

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
    std::int32_t mRefCount = 0;
    String mDescription;
    String mDebugDescription;
};

} // namespace CAF
