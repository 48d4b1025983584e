/*
 * Runs actions and keeps the undo history: a list of recorded actions and a position, with
 * everything before it done and everything from it on redoable. Execute records an action once it
 * takes effect, and Undo and ReDo move the position one step. Each of them sets mBusy around the
 * action's own call, so Undo and ReDo called during an action fail. A ClearUndoHistory made from
 * inside an action is noticed through mClearedWhileBusy.
 */
#include "CAF/CAFCore/undohistory.h"

#include "Base/Assert.h"
#include "CAF/Client/QueryAnswer.h"
#include "CAF/Client/cafdiagnostics.h"
#include "CAF/String/CAFString.h"
#include "MacWin/my_windows.h"
#include "util/COMPtr.h"

#include <ostream>

namespace CAFCore {

Executor::Executor() : mHistory(64, 0, 0, true, true)
{
}

Executor::~Executor() = default;

HRESULT Executor::Execute(IAction* a)
{
    KS_ASSERT(a);
    // Keeps the action alive through Do even if it clears the history holding it.
    const COMPtr<IAction> held(a);
    if (mFirstAction) {
        OnFirstAction();
        mFirstAction = false;
    }
    mBusy = true;
    mClearedWhileBusy = false;
    WriteExecutingLine(a);
    short changed = 0;
    const HRESULT done = a->Do(&changed);
    mBusy = false;
    // S_FALSE from Do means nothing happened; such an action is neither recorded nor marks the
    // document dirty.
    if (done == S_FALSE || mClearedWhileBusy)
        return S_FALSE;
    // A new action discards the redo tail: with 3 actions at position 1, entries 1 and 2 go, the
    // new one lands at index 1 and the position becomes 2.
    DropRedoTail();
    mHistory.Add(a);
    mPosition = mHistory.GetCount();
    DoSetDirty(true);
    if (changed)
        UpDateViews();
    return S_FALSE;
}

HRESULT Executor::Undo()
{
    if (mBusy || mPosition == 0)
        return E_FAIL;
    mBusy = true;
    mClearedWhileBusy = false;
    // Stepping back first makes the position the index of the last done action.
    --mPosition;
    const COMPtr<IAction> action(mHistory[mPosition]);
    short changed = 0;
    action->Undo(&changed);
    mBusy = false;
    if (changed && !mClearedWhileBusy)
        UpDateViews();
    return S_OK;
}

HRESULT Executor::ReDo()
{
    if (mBusy || mPosition == mHistory.GetCount())
        return E_FAIL;
    mBusy = true;
    mClearedWhileBusy = false;
    const COMPtr<IAction> action(mHistory[mPosition]);
    short changed = 0;
    action->Do(&changed);
    mBusy = false;
    // The history is empty now, so the position stays 0 instead of passing the count.
    if (mClearedWhileBusy)
        return S_OK;
    ++mPosition;
    DoSetDirty(true);
    if (changed)
        UpDateViews();
    return S_OK;
}

HRESULT Executor::CanUnDo()
{
    return !mBusy && mPosition > 0 ? S_OK : kNo;
}

HRESULT Executor::CanReDo()
{
    return !mBusy && mPosition < mHistory.GetCount() ? S_OK : kNo;
}

// An action that clears the history while it runs (closing its document) is
// not recorded afterwards, and the position is left alone.
HRESULT Executor::ClearUndoHistory()
{
    if (mBusy)
        mClearedWhileBusy = true;
    mHistory.DetachRange(0, mHistory.GetCount(), true);
    mPosition = 0;
    return S_OK;
}

HRESULT Executor::GetUndoDescription(ICAFString** text)
{
    // At position 0 the index wraps, but Describe does not use it when can is false.
    return Describe(!mBusy && mPosition > 0, mPosition - 1, text);
}

HRESULT Executor::GetReDoDescription(ICAFString** text)
{
    return Describe(!mBusy && mPosition < mHistory.GetCount(), mPosition, text);
}

HRESULT Executor::SetIsFirstAction(short first)
{
    mFirstAction = first != 0;
    return S_OK;
}

// The boot-log line "Executing <description>", written under the diagnostics lock.
void Executor::WriteExecutingLine(IAction* action)
{
    ICAFString* handed = nullptr;
    action->GetDescription(&handed);
    const CAF::String description = CAF::AdoptString(handed);
    EnterCriticalSection(&CAFDiags::smCriticalSection);
    CAFDiags::GetStream() << "Executing " << description.c_str() << '\0';
    CAFDiags::BootLogTrace(CAFDiags::GetTrace());
    LeaveCriticalSection(&CAFDiags::smCriticalSection);
}

void Executor::DropRedoTail()
{
    const std::uint32_t count = mHistory.GetCount();
    if (mPosition < count)
        mHistory.DetachRange(mPosition, count, true);
}

HRESULT Executor::Describe(bool can, std::uint32_t index, ICAFString** text)
{
    if (!can) {
        *text = nullptr;
        return kNo;
    }
    mHistory[index]->GetDescription(text);
    return S_OK;
}

// ---- CAFExecutor

HRESULT CAFExecutor::QueryInterface(const _GUID& iid, void** out)
{
    return CAF::AnswerQuery<IUndoHistory>(this, iid, out, {&IID_IUndoHistory});
}

ULONG CAFExecutor::Release()
{
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

} // namespace CAFCore
