#pragma once

// Event handlers: CAF::EventHandlerBase finds a trigger in the class's static
// table and calls the entry's thunk; CAF::EventHandler puts that behind
// ICAFCommandHandler, IObserver and IMessageHandler (the final class supplies
// the IUnknown operations). CAF::ProxyEventHandler gives the same COM face to a
// plain CAF::CppEventHandler, which holds one reference on its proxy.

#include "CAF/Client/CAFEventTable.h"
#include "CAF/Client/ISettingsRegistrar.h"
#include "CAF/Client/msghndlr.h"
#include "CAF/String/CAFString.h"

#include <cstdint>

namespace CAF {

// The enabler of one command-enable query, as its members receive it.
class CommandEnabler {
public:
    explicit CommandEnabler(ICAFCommandEnabler* enabler) : mEnabler(enabler) {}

    void Enable(bool enabled) { mEnabler->Enable(enabled ? 1 : 0); }
    void SetText(const String& text);

    ICAFCommandEnabler* mEnabler;
};

template <class T>
void CmdEnableThunks::CommandEnableThunk(std::uint32_t, ICAFCommandEnabler* enabler, Generic* target,
                                         GenericMember member)
{
    CommandEnabler wrapper(enabler);
    (TargetAs<T>(target)->*MemberAs<void (T::*)(CommandEnabler&)>(member))(wrapper);
}

class EventHandlerBase {
public:
    virtual ~EventHandlerBase() = default;

    // The entry for the trigger and, through target, the object to call it on.
    virtual const TableEntry* FindEntry(EventTrigger* trigger, Generic** target);
    virtual void ExecuteEventHandlerAction(TableEntryAction& action);

    // 0 when an entry took the command, 1 when none.
    HRESULT Command(unsigned int id);
    HRESULT CommandEnable(unsigned int id, ICAFCommandEnabler* enabler);
    HRESULT Notify(ISubject* subject, std::uint32_t event, std::uint32_t cookie, void* data);
    HRESULT RegisterEvents(IObserver* observer, ISubject* subject);
    // 1 when an entry handled the message.
    HRESULT DispatchADIMessage(const IMessage* message);

    static void DoTableFixup(TableEntry* header);
    static const TableEntry* FindInTable(TableEntry* table, EventTrigger* trigger);
    static void ExecuteActionOnTable(TableEntry* table, TableEntryAction& action);
    // Gives the first ids of DynId old the DynId new, in the table every object of the class shares.
    static void SubstituteDynId(TableEntry* table, DynId oldId, DynId newId);

    // Delivers the stored setting of the key when it is a message; true when there was none.
    bool InitializeHandler(ISettingsRegistrar* registrar, const SRKey& key);
    void Initialize(ISettingsRegistrar* registrar, const _GUID& group);

private:
    // The table only, no child handlers.
    bool DeliverToTable(IUnknown* item);
};

// FindEntry of a class with its own table: the class is the target.
template <class T>
const TableEntry* FindInClassTable(T* self, TableEntry* table, EventTrigger* trigger, Generic** target)
{
    *target = reinterpret_cast<Generic*>(self);
    return EventHandlerBase::FindInTable(table, trigger);
}

class EventHandler : public ICAFCommandHandler,
                     public IObserver,
                     public EventHandlerBase,
                     public MessageHandler {
public:
    HRESULT Command(unsigned int id) override { return EventHandlerBase::Command(id); }
    HRESULT CommandEnable(unsigned int id, ICAFCommandEnabler* enabler) override
    {
        return EventHandlerBase::CommandEnable(id, enabler);
    }
    HRESULT Notify(ISubject* subject, std::uint32_t event, std::uint32_t cookie, void* data) override
    {
        return EventHandlerBase::Notify(subject, event, cookie, data);
    }
    HRESULT RegisterEvents(ISubject* subject) override
    {
        return EventHandlerBase::RegisterEvents(this, subject);
    }
    // Refused when not addressed here; else the table, then the children.
    HRESULT DispatchADIMessage(const IMessage* message) override;
};

class ProxyEventHandlerBase;

class CppEventHandler : public EventHandlerBase {
public:
    CppEventHandler() = default;
    CppEventHandler(const CppEventHandler&) = delete;
    CppEventHandler& operator=(const CppEventHandler&) = delete;
    ~CppEventHandler() override;

    // Holds a reference on the proxy and sends to the proxy's default handler.
    // Attaching the proxy already attached keeps it.
    void AttachProxy(ProxyEventHandlerBase& proxy);
    void DetachProxy();

    ProxyEventHandlerBase* GetProxy() const { return mProxy; }
    MessageSender& GetSender() { return mSender; }

private:
    friend class ProxyEventHandlerBase;

    MessageSender mSender;
    ProxyEventHandlerBase* mProxy = nullptr;
};

class ProxyEventHandlerBase : public ICAFCommandHandler, public IObserver, public MessageHandler {
public:
    ~ProxyEventHandlerBase() override;

    void AttachEventHandler(CppEventHandler& handler) { handler.AttachProxy(*this); }
    void DetachEventHandler();
    CppEventHandler* GetEventHandler() const { return mHandler; }

    // Without a handler nothing is done, and commands are not handled (1).
    HRESULT Command(unsigned int id) override;
    HRESULT CommandEnable(unsigned int id, ICAFCommandEnabler* enabler) override;
    HRESULT Notify(ISubject* subject, std::uint32_t event, std::uint32_t cookie, void* data) override;
    HRESULT RegisterEvents(ISubject* subject) override;
    HRESULT DispatchADIMessage(const IMessage* message) override;

private:
    friend class CppEventHandler;

    CppEventHandler* mHandler = nullptr;
};

class ProxyEventHandler : public ProxyEventHandlerBase {
public:
    ProxyEventHandler() = default;
    // Joins the parent's children when the parent is a message handler.
    explicit ProxyEventHandler(IUnknown* parent);

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    ULONG AddRef() override { return static_cast<ULONG>(++mRefCount); }
    ULONG Release() override;

private:
    std::int32_t mRefCount = 0;
};

} // namespace CAF
