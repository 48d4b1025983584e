/*
 * Dispatches commands, enable requests, observer events and messages through static entry tables.
 * When a table's header has kNeedsFixup, its ids are resolved from their id functions on the first
 * search or walk. Each dispatcher builds a trigger, asks the virtual FindEntry for an entry and
 * target, and calls the entry's thunk. A CppEventHandler and its ProxyEventHandlerBase point at
 * each other, with the handler holding one proxy reference, so COM calls on the proxy reach the
 * handler's table until either side detaches.
 */
#include "CAF/Client/CAFEventHandler.h"

#include "CAF/Client/CafIds.h"
#include "util/COMPtr.h"

namespace CAF {

namespace {

// Stores the id function's result in the slot, so later lookups read mId without calling it again.
std::uint32_t ResolveId(IdSlot& slot)
{
    const std::uint32_t id = slot.mFn();
    slot.mId = id;
    return id;
}

} // namespace

void CommandEnabler::SetText(const String& text)
{
    mEnabler->SetText(text.Rep()->Units());
}

// ---- tables

void EventHandlerBase::DoTableFixup(TableEntry* header)
{
    // The walk starts at the header itself and stops at the end entry; entries of other kinds keep
    // their ids.
    for (TableEntry* entry = header; entry->mKind != kEndEntry; ++entry) {
        switch (entry->mKind) {
        case kCommandEntry:
        case kCommandEnableEntry:
            ResolveId(entry->mFirstId);
            if (entry->mSubKind == kIdRange)
                ResolveId(entry->mSecondId);
            break;
        case kEventEntry:
        case kMessageEntry: ResolveId(entry->mFirstId); break;
        default: break;
        }
    }
    // Clearing the flag on the header makes the fixup run only once per table.
    header->mFlags &= static_cast<std::uint8_t>(~kNeedsFixup);
}

namespace {

void FixupIfNeeded(TableEntry* table)
{
    if (table->mFlags & kNeedsFixup)
        EventHandlerBase::DoTableFixup(table);
}

} // namespace

const TableEntry* EventHandlerBase::FindInTable(TableEntry* table, EventTrigger* trigger)
{
    FixupIfNeeded(table);
    // The search starts after the header. FindNext skips to the next entry of the trigger's kind,
    // IsEntry decides the match, and Step moves past a rejected entry; reaching the end entry
    // returns null.
    EventItererator it(table + 1);
    const auto kind = static_cast<std::uint8_t>(trigger->GetEventType());
    for (const TableEntry* entry = it.FindNext(kind); entry->mKind != kEndEntry; entry = it.FindNext(kind)) {
        if (trigger->IsEntry(*entry))
            return entry;
        it.Step();
    }
    return nullptr;
}

void EventHandlerBase::ExecuteActionOnTable(TableEntry* table, TableEntryAction& action)
{
    FixupIfNeeded(table);
    // Unlike the search, this walk gives every entry to the action, starting with the header.
    for (TableEntry* entry = table; entry->mKind != kEndEntry; ++entry)
        action.Execute(*entry);
}

void EventHandlerBase::SubstituteDynId(TableEntry* table, DynId oldId, DynId newId)
{
    FixupIfNeeded(table);
    for (TableEntry* entry = table; entry->mKind != kEndEntry; ++entry) {
        const auto id = static_cast<std::uint32_t>(entry->mFirstId.mId);
        // The top 16 bits of the first id hold the dynamic id. With oldId 5 and newId 9,
        // 0x00050012 becomes 0x00090012, and the low half stays.
        if ((id >> 16) == oldId)
            entry->mFirstId.mId = (std::uint32_t(newId) << 16) | (id & 0xFFFFu);
    }
}

// ---- default lookups

const TableEntry* EventHandlerBase::FindEntry(EventTrigger*, Generic**)
{
    // With no table, the dispatchers below report nothing handled.
    return nullptr;
}

void EventHandlerBase::ExecuteEventHandlerAction(TableEntryAction&)
{
}

// ---- dispatch

HRESULT EventHandlerBase::Command(unsigned int id)
{
    CommandTrigger trigger(id, kCommandEntry);
    Generic* target = nullptr;
    const TableEntry* entry = FindEntry(&trigger, &target);
    // S_FALSE tells the caller that no entry handles this command.
    if (!entry)
        return S_FALSE;
    ThunkAs<CmdThunkFn>(entry->mThunk)(id, target, entry->mMember);
    return S_OK;
}

HRESULT EventHandlerBase::CommandEnable(unsigned int id, ICAFCommandEnabler* enabler)
{
    CommandTrigger trigger(id, kCommandEnableEntry);
    Generic* target = nullptr;
    const TableEntry* entry = FindEntry(&trigger, &target);
    if (!entry)
        return S_FALSE;
    ThunkAs<EnableThunkFn>(entry->mThunk)(id, enabler, target, entry->mMember);
    return S_OK;
}

HRESULT EventHandlerBase::Notify(ISubject* subject, std::uint32_t event, std::uint32_t, void* data)
{
    ObserverEventTrigger trigger(event);
    Generic* target = nullptr;
    if (const TableEntry* entry = FindEntry(&trigger, &target))
        ThunkAs<EventThunkFn>(entry->mThunk)(subject, data, target, *entry);
    return S_OK;
}

HRESULT EventHandlerBase::RegisterEvents(IObserver* observer, ISubject* subject)
{
    RegisterAction action(subject, observer);
    ExecuteEventHandlerAction(action);
    return S_OK;
}

HRESULT EventHandlerBase::DispatchADIMessage(const IMessage* message)
{
    std::uint32_t id = 0;
    std::uint32_t flags = 0;
    message->GetMsgId(&id);
    message->GetMsgFlags(&flags);
    MsgEventTrigger trigger(id, flags);
    Generic* target = nullptr;
    const TableEntry* entry = FindEntry(&trigger, &target);
    if (!entry)
        return S_OK;
    // A thunk result of 0 means handled and becomes 1, the value that EventHandler, the proxy and
    // Document test to stop passing the message on.
    return ThunkAs<MsgThunkFn>(entry->mThunk)(message, target, *entry) == 0 ? 1 : S_OK;
}

// ---- settings

bool EventHandlerBase::DeliverToTable(IUnknown* item)
{
    COMQPtr<IMessage> message(item);
    // Items that are not messages are skipped and reported as not delivered.
    if (!message.IsValid())
        return false;
    DispatchADIMessage(message.Get());
    return true;
}

bool EventHandlerBase::InitializeHandler(ISettingsRegistrar* registrar, const SRKey& key)
{
    COMPtr<IUnknown> item;
    registrar->Lookup(key, item.Receive());
    if (!item.IsValid())
        return true;
    // This is false only when the item was delivered as a message; no item, or an item that is not
    // a message, gives true.
    return !DeliverToTable(item.Get());
}

void EventHandlerBase::Initialize(ISettingsRegistrar* registrar, const _GUID& group)
{
    COMPtr<IEnumSettings> items;
    registrar->EnumGroup(GetDynamicIdOf(group), items.Receive());
    if (!items.IsValid())
        return;
    IUnknown* next = nullptr;
    while (items->Next(1, &next, nullptr) == S_OK) {
        COMPtr<IUnknown> item;
        // Attach takes over the reference that Next handed out, so each item is released after its
        // delivery.
        item.Attach(next);
        if (item.IsValid())
            DeliverToTable(item.Get());
    }
}

// ---- EventHandler

HRESULT EventHandler::DispatchADIMessage(const IMessage* message)
{
    if (!CanDispatch(message))
        return S_OK;
    // A message that the table handles does not reach MessageHandler's dispatch.
    if (EventHandlerBase::DispatchADIMessage(message) == 1)
        return 1;
    return MessageHandler::DispatchADIMessage(message);
}

// ---- CppEventHandler and its proxy

CppEventHandler::~CppEventHandler()
{
    DetachProxy();
}

void CppEventHandler::AttachProxy(ProxyEventHandlerBase& proxy)
{
    // The new reference is taken first, so detaching the proxy from its old handler, or this
    // handler from its old proxy, cannot destroy it. Reattaching the same proxy drops the old
    // reference and keeps this one.
    static_cast<IObserver&>(proxy).AddRef();
    if (proxy.mHandler && proxy.mHandler != this)
        proxy.mHandler->DetachProxy();
    DetachProxy();
    mProxy = &proxy;
    proxy.mHandler = this;
    COMPtr<IMessageHandler> destination;
    proxy.GetDefaultHandler(destination.Receive());
    mSender.SetDestination(destination.Get(), true);
}

// The proxy's back pointer goes first: the release may destroy it.
void CppEventHandler::DetachProxy()
{
    ProxyEventHandlerBase* proxy = mProxy;
    if (!proxy)
        return;
    // Clearing mProxy first makes a nested DetachProxy during the release return early.
    mProxy = nullptr;
    proxy->mHandler = nullptr;
    static_cast<IObserver*>(proxy)->Release();
}

ProxyEventHandlerBase::~ProxyEventHandlerBase()
{
    // The handler's later DetachProxy then finds nothing to release.
    if (mHandler)
        mHandler->mProxy = nullptr;
    mHandler = nullptr;
}

void ProxyEventHandlerBase::DetachEventHandler()
{
    if (mHandler)
        mHandler->DetachProxy();
}

// Each call holds the proxy: the handler may detach it on the way.
HRESULT ProxyEventHandlerBase::Command(unsigned int id)
{
    if (!mHandler)
        return S_FALSE;
    COMPtr<IObserver> keep(this);
    // The qualified call skips any override of Command, while FindEntry inside it stays virtual
    // and uses the handler's table.
    return mHandler->EventHandlerBase::Command(id);
}

HRESULT ProxyEventHandlerBase::CommandEnable(unsigned int id, ICAFCommandEnabler* enabler)
{
    if (!mHandler)
        return S_FALSE;
    COMPtr<IObserver> keep(this);
    return mHandler->EventHandlerBase::CommandEnable(id, enabler);
}

HRESULT ProxyEventHandlerBase::Notify(ISubject* subject, std::uint32_t event, std::uint32_t cookie,
                                      void* data)
{
    if (!mHandler)
        return S_OK;
    COMPtr<IObserver> keep(this);
    return mHandler->EventHandlerBase::Notify(subject, event, cookie, data);
}

HRESULT ProxyEventHandlerBase::RegisterEvents(ISubject* subject)
{
    if (!mHandler)
        return S_OK;
    COMPtr<IObserver> keep(this);
    // The proxy, not the handler, is registered as the observer, so notifications come back
    // through Notify here.
    return mHandler->EventHandlerBase::RegisterEvents(this, subject);
}

HRESULT ProxyEventHandlerBase::DispatchADIMessage(const IMessage* message)
{
    if (!CanDispatch(message))
        return S_OK;
    if (mHandler) {
        COMPtr<IObserver> keep(this);
        if (mHandler->EventHandlerBase::DispatchADIMessage(message) == 1)
            return 1;
    }
    return MessageHandler::DispatchADIMessage(message);
}

ProxyEventHandler::ProxyEventHandler(IUnknown* parent)
{
    // A parent without IMessageHandler leaves the proxy unattached as a child.
    COMQPtr<IMessageHandler> handler(parent);
    if (handler.IsValid())
        handler->AddChildHandler(this);
}

HRESULT ProxyEventHandler::QueryInterface(const _GUID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // IUnknown is answered with the IMessageHandler face, so every query for IUnknown yields the
    // same pointer.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IMessageHandler))
        *out = static_cast<IMessageHandler*>(this);
    else if (IsEqualGUID(iid, IID_ICAFCommandHandler))
        *out = static_cast<ICAFCommandHandler*>(this);
    else if (IsEqualGUID(iid, IID_IObserver))
        *out = static_cast<IObserver*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG ProxyEventHandler::Release()
{
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

} // namespace CAF
