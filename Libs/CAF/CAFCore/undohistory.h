#pragma once

// CAFCore::Executor: the undo history. It executes actions, records those that
// took effect (Do answered anything but 1) in order, and undoes and redoes them
// around a position that splits the done actions from the redo tail. The
// derived class supplies the IUnknown operations and the three hooks.
// CAFCore::CAFExecutor is the framework's stand-alone history (class 0x8000001E)
// whose hooks do nothing.

#include "CAF/Client/CafIds.h"
#include "CAF/Client/IAction.h"
#include "CAF/Client/IUndoHistory.h"
#include "util/COMArray.h"

#include <cstdint>

namespace CAFCore {

class Executor : public IUndoHistory {
public:
    static constexpr HRESULT kNo = 1;

    Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;
    virtual ~Executor();

    // Returns 1 whatever the action did.
    HRESULT Execute(IAction* a) override;
    HRESULT Undo() override;
    HRESULT ReDo() override;
    HRESULT CanUnDo() override;
    HRESULT CanReDo() override;
    HRESULT ClearUndoHistory() override;
    HRESULT GetUndoDescription(ICAFString** text) override;
    HRESULT GetReDoDescription(ICAFString** text) override;
    HRESULT SetIsFirstAction(short first) override;

    std::uint32_t GetCount() const { return mHistory.GetCount(); }
    std::uint32_t GetPosition() const { return mPosition; }

protected:
    virtual void UpDateViews() = 0;
    virtual void OnFirstAction() = 0;
    virtual void DoSetDirty(bool dirty) = 0;

private:
    void WriteExecutingLine(IAction* action);
    void DropRedoTail();
    HRESULT Describe(bool can, std::uint32_t index, ICAFString** text);

    utl::InterfaceArray<IAction> mHistory;
    std::uint32_t mPosition = 0;
    bool mFirstAction = true;
    bool mBusy = false;
    bool mClearedWhileBusy = false;
};

class CAFExecutor : public Executor {
public:
    using TypeId = StaticTypeIdClass<0x8000001Eu>;

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override;

protected:
    void UpDateViews() override {}
    void OnFirstAction() override {}
    void DoSetDirty(bool) override {}

private:
    std::int32_t mRefCount = 0;
};

} // namespace CAFCore
