#pragma once

// CAFCore::MsgProcessor: offers every message to the installed hooks, in the
// order installed, before its target handler; a hook that answers 1 keeps it.

#include "CAF/Client/IMessageHandler.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "MacWin/atl/ComMap.h"
#include "util/COMArray.h"

namespace CAFCore {

class MsgProcessor : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>, public IMessageProcessor {
public:
    static constexpr HRESULT kHandled = 1;

    MsgProcessor() : mHooks(16, 0, 0, true, true) {}
    virtual ~MsgProcessor() = default;

    BEGIN_COM_MAP(MsgProcessor)
    COM_INTERFACE_ENTRY(IMessageProcessor)
    END_COM_MAP()

    // 1 when a hook kept the message; otherwise the handler (if any) gets it and the result is 0.
    HRESULT ProcessAndDispatch(const IMessage* message, IMessageHandler* handler) override;
    // E_FAIL for a hook that is already installed.
    HRESULT InstallMsgHook(IMessageHandler* hook) override;
    // E_FAIL for a hook that is not installed.
    HRESULT UnInstallMsgHook(IMessageHandler* hook) override;

private:
    utl::InterfaceArray<IMessageHandler> mHooks;
};

} // namespace CAFCore
