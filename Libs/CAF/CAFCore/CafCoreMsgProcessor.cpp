/*
 * Runs installed hooks before a message's target handler. The hooks are kept in one array, where a
 * hook may appear only once and is always non-null. ProcessAndDispatch walks this array in order.
 */
#include "CAF/CAFCore/CafCoreMsgProcessor.h"

namespace CAFCore {

HRESULT MsgProcessor::ProcessAndDispatch(const IMessage* message, IMessageHandler* handler)
{
    // The first hook that returns kHandled stops the walk, and no later hook or handler sees the
    // message.
    for (unsigned int i = 0; i < mHooks.GetCount(); ++i) {
        if (mHooks[i]->DispatchADIMessage(message) == kHandled)
            return kHandled;
    }
    if (handler)
        handler->DispatchADIMessage(message);
    return S_OK;
}

HRESULT MsgProcessor::InstallMsgHook(IMessageHandler* hook)
{
    // A null or duplicate hook is refused, so each hook is called at most once per message.
    if (!hook || mHooks.Find(hook) != utl::VoidPtrArray::kNotFound)
        return E_FAIL;
    mHooks.Add(hook);
    return S_OK;
}

HRESULT MsgProcessor::UnInstallMsgHook(IMessageHandler* hook)
{
    const unsigned int pos = mHooks.Find(hook);
    if (!hook || pos == utl::VoidPtrArray::kNotFound)
        return E_FAIL;
    mHooks.Detach(pos);
    return S_OK;
}

} // namespace CAFCore
