/*
 * Implements message sending and the handler tree. A MessageSender keeps a destination handler and
 * may own a reference to it. The SendMsg overloads build an IMessage with the standard message
 * factory, and SendAndRelease passes it to SendMsgHook, which hands it to the framework's message
 * processor. A MessageHandler holds its children in mChildren and points to its parent without
 * owning it. A root sends to itself, while a child sends to its parent's default handler, which is
 * pushed down the tree whenever SetParent runs. MessageHandler's SendMsgHook marks itself as the
 * message's sender for the duration of the send.
 */
#include "CAF/Client/msghndlr.h"

#include "Base/Assert.h"
#include "CAF/Client/ICAFFrameWork.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "CAF/Client/QueryAnswer.h"
#include "util/COMPtr.h"

namespace CAF {

namespace {

using MsgProcessorAccessor = COMClassObjectAccessor<IMessageProcessor, &CLSID_CAFFrameWork>;
using MsgFactoryAccessor =
    ObjectFactoryClassObjectAccessor<IStandardMsgFactory, StaticTypeIdClass<IStandardMsgFactory::kClassId>>;

} // namespace

IStandardMsgFactory* GetStandardMsgFactory()
{
    return MsgFactoryAccessor::Get();
}

// ---- MessageSender

MessageSender::MessageSender(IMessageHandler* destination, bool addRef)
{
    SetDestination(destination, addRef);
}

MessageSender::MessageSender(MessageSender* other)
{
    // The new sender takes its own reference even when the other one does not own its destination.
    SetDestination(other->mDestination, true);
}

MessageSender::MessageSender(IUnknown* object, ConnectMode)
{
    // The object must expose IMessageHandler; its default handler becomes this sender's owned
    // destination.
    GetAttributesFromHandler(object);
}

MessageSender::~MessageSender()
{
    SetDestination(nullptr, false);
}

// The new destination is taken before the old one goes, so setting the same one again keeps it alive.
void MessageSender::SetDestination(IMessageHandler* destination, bool addRef)
{
    // A null destination is never owned, so nothing will be released for it later.
    const bool owns = addRef && destination != nullptr;
    if (owns)
        destination->AddRef();
    // Only a reference this sender owns is released. A destination it was only given is simply
    // forgotten.
    IMessageHandler* old = mOwnsReference ? mDestination : nullptr;
    mDestination = destination;
    mOwnsReference = owns;
    if (old)
        old->Release();
}

void MessageSender::GetAttributesFromHandler(IUnknown* object)
{
    COMQPtr<IMessageHandler> handler(object);
    KS_ASSERT(handler.IsValid());
    COMPtr<IMessageHandler> destination;
    handler->GetDefaultHandler(destination.Receive());
    SetDestination(destination.Get(), true);
}

HRESULT MessageSender::SendMsgHook(IMessageHandler* target, const IMessage* message)
{
    COMPtr<IMessage> held(const_cast<IMessage*>(message));
    IMessageProcessor* processor = MsgProcessorAccessor::Get();
    if (!processor)
        return E_FAIL;
    return processor->ProcessAndDispatch(message, target);
}

HRESULT MessageSender::SendMsg(IMessageHandler* target, const IMessage* message)
{
    return SendMsgHook(target, message);
}

HRESULT MessageSender::SendMsg(IMessageHandler* target, const MsgData& data, MsgFlags flags)
{
    // An empty SRKey stands for no key.
    return SendMsg(target, data, SRKey{}, flags);
}

HRESULT MessageSender::SendMsg(IMessageHandler* target, const MsgData& data, const SRKey& key, MsgFlags flags)
{
    IStandardMsgFactory* factory = GetStandardMsgFactory();
    // Without a factory no message is built, and kNoMessageFactory tells this apart from a failure
    // to create or send.
    if (!factory)
        return kNoMessageFactory;
    IMessage* message = nullptr;
    const HRESULT hr =
        factory->CreateParamMessage(data.GetId(), flags, ViewId{}, key.mValue, data.GetParams(), &message);
    return SendAndRelease(target, hr, message);
}

HRESULT MessageSender::SendMsg(IMessageHandler* target, const MsgData& data, ViewId view, MsgFlags flags)
{
    IStandardMsgFactory* factory = GetStandardMsgFactory();
    if (!factory)
        return kNoMessageFactory;
    IMessage* message = nullptr;
    // This form carries the view and sends 0 as the key value.
    const HRESULT hr = factory->CreateParamMessage(data.GetId(), flags, view, 0, data.GetParams(), &message);
    return SendAndRelease(target, hr, message);
}

HRESULT MessageSender::SendMsg(IMessageHandler* target, CAFId id, MsgFlags flags)
{
    IStandardMsgFactory* factory = GetStandardMsgFactory();
    if (!factory)
        return kNoMessageFactory;
    IMessage* message = nullptr;
    const HRESULT hr = factory->CreateMessage(id, flags, ViewId{}, 0, &message);
    return SendAndRelease(target, hr, message);
}

HRESULT MessageSender::SendMsg(IMessageHandler* target, CAFId id, unsigned long size, const void* bytes,
                               MsgFlags flags)
{
    IStandardMsgFactory* factory = GetStandardMsgFactory();
    if (!factory)
        return kNoMessageFactory;
    IMessage* message = nullptr;
    // The size is cut to 32 bits for the factory.
    const HRESULT hr = factory->CreateBinaryMessage(
        id, flags, ViewId{}, 0, static_cast<std::uint32_t>(size), bytes, &message);
    return SendAndRelease(target, hr, message);
}

HRESULT MessageSender::SendAndRelease(IMessageHandler* target, HRESULT created, IMessage* message)
{
    COMPtr<IMessage> held;
    // held adopts the factory's reference, so the message is released on every return path,
    // whether or not it was sent.
    held.Attach(message);
    if (FAILED(created) || !message)
        return FAILED(created) ? created : E_FAIL;
    return SendMsgHook(target, message);
}

// ---- MessageHandler

MessageHandler::MessageHandler() : mChildren(32, 0, 0, true, true)
{
    // A new handler is a root that sends to itself without a reference; owning one would keep it
    // alive through itself.
    BecomeRoot();
}

// No reference may be taken on an object being destroyed: a parent that still
// lists it (a handler destroyed directly) only forgets the slot.
MessageHandler::~MessageHandler()
{
    // Only a MessageHandler parent is told to forget this child; a parent of another kind is not.
    if (auto* parent = dynamic_cast<MessageHandler*>(mParent))
        parent->ForgetChild(this);
    mParent = nullptr;
    DetachAllChildren();
}

void MessageHandler::Init(IUnknown* parent)
{
    if (!parent) {
        BecomeRoot();
        return;
    }
    COMQPtr<IMessageHandler> handler(parent);
    KS_ASSERT(handler.IsValid());
    // The parent's AddChildHandler calls SetParent on this handler, which sets the destination.
    handler->AddChildHandler(this);
}

// Walks a snapshot that holds its own references, so a child may detach itself
// or a sibling while it runs; a child detached meanwhile is not asked.
HRESULT MessageHandler::DispatchADIMessage(const IMessage* message)
{
    const utl::InterfaceArray<IMessageHandler> snapshot(mChildren);
    for (IMessageHandler* child : snapshot) {
        if (mChildren.Find(child) == utl::VoidPtrArray::kNotFound)
            continue;
        // The first child that returns anything other than S_OK stops the walk, and 1 is returned;
        // the remaining children are not asked.
        if (child->DispatchADIMessage(message) != S_OK)
            return 1;
    }
    return S_OK;
}

HRESULT MessageHandler::AddChildHandler(IMessageHandler* child)
{
    if (!child)
        return E_POINTER;
    // Refusing this handler or any of its ancestors keeps the tree free of cycles. A child that is
    // already listed is refused, so it never appears twice.
    if (IsSelfOrAncestor(child) || mChildren.Find(child) != utl::VoidPtrArray::kNotFound)
        return E_FAIL;
    mChildren.Add(child);
    // SetParent passes this handler's default handler down to the new child's subtree.
    child->SetParent(this);
    return S_OK;
}

HRESULT MessageHandler::DetachChildHandler(IMessageHandler* child)
{
    // A null child or one not in the list gives E_FAIL.
    const unsigned int pos = child ? mChildren.Find(child) : utl::VoidPtrArray::kNotFound;
    if (pos == utl::VoidPtrArray::kNotFound)
        return E_FAIL;
    // The child may be held by this list alone: keep it for the call.
    COMPtr<IMessageHandler> keep(child);
    // The child becomes a root sending to itself before the list lets it go.
    child->SetParent(nullptr);
    mChildren.Detach(child);
    return S_OK;
}

HRESULT MessageHandler::SetParent(IMessageHandler* parent)
{
    KS_ASSERT_TEXT(parent != static_cast<IMessageHandler*>(this),
                   "parent != static_cast<IMessageHandler *>(this)");
    mParent = parent;
    SetAttributesFromParent(parent);
    return S_OK;
}

// A subtree moved under a new parent passes the new default handler down, so
// none of its handlers keeps sending into the tree it left.
void MessageHandler::SetAttributesFromParent(IMessageHandler* parent)
{
    if (!parent) {
        // Without a parent the handler sends to itself and takes no reference.
        SetDestination(this, false);
    } else {
        COMPtr<IMessageHandler> destination;
        parent->GetDefaultHandler(destination.Receive());
        // No reference is taken when the default handler is the parent itself, so a child never
        // owns its own parent.
        SetDestination(destination.Get(), destination.Get() != parent);
    }
    const utl::InterfaceArray<IMessageHandler> snapshot(mChildren);
    for (IMessageHandler* child : snapshot)
        child->SetParent(this);
}

HRESULT MessageHandler::GetDefaultHandler(IMessageHandler** out)
{
    return HandOutOrFail(GetDestination(), out);
}

HRESULT MessageHandler::SendMsgHook(IMessageHandler* target, const IMessage* message)
{
    IMessage* writable = const_cast<IMessage*>(message);
    // The sender is set only during the send and then cleared, so the message does not keep
    // pointing at this handler afterwards.
    writable->SetMsgSender(this);
    const HRESULT hr = MessageSender::SendMsgHook(target, message);
    writable->SetMsgSender(nullptr);
    return hr;
}

bool MessageHandler::CanDispatch(const IMessage* message)
{
    MsgFlags flags = 0;
    message->GetMsgFlags(&flags);
    // A message without kMsgToTargets may be dispatched by any handler. Otherwise only a handler
    // the message lists may dispatch it, and 0xFFFF means not listed.
    if ((flags & kMsgToTargets) == 0)
        return true;
    std::uint16_t index = 0xFFFF;
    message->GetTargetIndex(this, &index);
    return index != 0xFFFF;
}

void MessageHandler::DetachFromParent()
{
    IMessageHandler* parent = mParent;
    if (!parent)
        return;
    // Becoming a root first means this handler already sends to itself when the parent's
    // DetachChildHandler runs and calls SetParent(nullptr) on it.
    BecomeRoot();
    parent->DetachChildHandler(this);
}

void MessageHandler::DetachAllChildren()
{
    // The copy keeps the children reachable once the list has been emptied; each one then becomes
    // a root.
    const utl::InterfaceArray<IMessageHandler> children(mChildren);
    mChildren.DetachRange(0, mChildren.GetCount(), true);
    for (IMessageHandler* child : children)
        child->SetParent(nullptr);
}

void MessageHandler::CleanUp()
{
    DetachFromParent();
    DetachAllChildren();
}

bool MessageHandler::IsSelfOrAncestor(IMessageHandler* handler) const
{
    const MessageHandler* node = this;
    while (node) {
        if (handler == static_cast<const IMessageHandler*>(node))
            return true;
        // The walk stops at a parent that is not a MessageHandler, so ancestors above one are not
        // checked.
        node = dynamic_cast<const MessageHandler*>(node->mParent);
    }
    return false;
}

void MessageHandler::ForgetChild(IMessageHandler* child)
{
    const unsigned int pos = mChildren.Find(child);
    if (pos != utl::VoidPtrArray::kNotFound)
        mChildren.DetachRange(pos, pos + 1ul, false);
}

void MessageHandler::BecomeRoot()
{
    mParent = nullptr;
    SetDestination(this, false);
}

// ---- ViewMessage

ViewMessage::ViewMessage(CAFId id, ViewId view, MsgFlags flags)
{
    // Without a factory no message is created.
    if (IStandardMsgFactory* factory = GetStandardMsgFactory())
        factory->CreateMessage(id, flags, view, 0, &mMessage);
}

ViewMessage::~ViewMessage()
{
    if (mMessage)
        mMessage->Release();
}

} // namespace CAF
