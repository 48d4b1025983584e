#pragma once

// CAF::MessageSender builds messages through the standard message factory and
// sends them through the framework's message processor. CAF::MessageHandler is
// one node of a handler tree: it holds a reference on each child (in the order
// added), knows its parent without one, and takes the root's default handler
// as its sender's destination. The final class supplies the IUnknown operations.

#include "CAF/Client/IMessageHandler.h"
#include "CAF/Client/ISettingsRegistrar.h"
#include "CAF/Client/binstructs.h"
#include "util/COMArray.h"

#include <cstdint>

namespace CAF {

// Sending without a registered message factory skips the message with this code.
inline constexpr HRESULT kNoMessageFactory = E_FAIL;

// The standard message factory (class 0x80000007), null when none is registered.
IStandardMsgFactory* GetStandardMsgFactory();

class MessageSender {
public:
    enum ConnectMode { kConnectDefault = 0 };

    MessageSender() = default;
    MessageSender(IMessageHandler* destination, bool addRef);
    explicit MessageSender(MessageSender* other);
    MessageSender(IUnknown* object, ConnectMode mode);
    MessageSender(const MessageSender&) = delete;
    MessageSender& operator=(const MessageSender&) = delete;
    virtual ~MessageSender();

    void SetDestination(IMessageHandler* destination, bool addRef);
    IMessageHandler* GetDestination() const { return mDestination; }
    // The object's default handler, with a reference of the sender's own.
    void GetAttributesFromHandler(IUnknown* object);

    // Every send goes through here: the processor's hooks, then the target.
    virtual HRESULT SendMsgHook(IMessageHandler* target, const IMessage* message);

    HRESULT SendMsg(IMessageHandler* target, const IMessage* message);
    HRESULT SendMsg(IMessageHandler* target, const MsgData& data, MsgFlags flags);
    HRESULT SendMsg(IMessageHandler* target, const MsgData& data, const SRKey& key, MsgFlags flags);
    HRESULT SendMsg(IMessageHandler* target, const MsgData& data, ViewId view, MsgFlags flags);
    HRESULT SendMsg(IMessageHandler* target, CAFId id, MsgFlags flags);
    HRESULT SendMsg(IMessageHandler* target, CAFId id, unsigned long size, const void* bytes, MsgFlags flags);

private:
    HRESULT SendAndRelease(IMessageHandler* target, HRESULT created, IMessage* message);

    IMessageHandler* mDestination = nullptr;
    bool mOwnsReference = false;
};

// IMessageHandler with the IUnknown operations left to the final class.
class UnimplementedIMessageHandler : public IMessageHandler {};

class MessageHandler : public UnimplementedIMessageHandler, public MessageSender {
public:
    // A root. A parent is joined with Init once the final class can be counted.
    MessageHandler();
    ~MessageHandler() override;

    // With a parent: becomes its child; without: a root, its own default handler.
    void Init(IUnknown* parent);

    // The children in order; the first that takes the message ends the walk (1).
    HRESULT DispatchADIMessage(const IMessage* message) override;
    // E_FAIL for the handler itself, one of its ancestors or a child it already has.
    HRESULT AddChildHandler(IMessageHandler* child) override;
    // E_FAIL, touching nothing, for a handler that is not a child of this one.
    HRESULT DetachChildHandler(IMessageHandler* child) override;
    HRESULT SetParent(IMessageHandler* parent) override;
    // E_FAIL and null when the handler has no default handler.
    HRESULT GetDefaultHandler(IMessageHandler** out) override;

    HRESULT SendMsgHook(IMessageHandler* target, const IMessage* message) override;
    // False only for a message addressed to particular handlers that does not name this one.
    virtual bool CanDispatch(const IMessage* message);

    void SetAttributesFromParent(IMessageHandler* parent);
    // The parent's last reference may go with this call.
    void DetachFromParent();
    void DetachAllChildren();
    void CleanUp();

    IMessageHandler* GetParent() const { return mParent; }
    unsigned int GetChildCount() const { return mChildren.GetCount(); }
    IMessageHandler* GetChild(unsigned int i) const { return mChildren[i]; }

private:
    bool IsSelfOrAncestor(IMessageHandler* handler) const;
    // Drops the slot of a child that is being destroyed, without a Release.
    void ForgetChild(IMessageHandler* child);
    void BecomeRoot();

    utl::InterfaceArray<IMessageHandler> mChildren;
    IMessageHandler* mParent = nullptr;
};

// One view message made by the standard factory, released with the object.
class ViewMessage {
public:
    ViewMessage(CAFId id, ViewId view, MsgFlags flags);
    ViewMessage(const ViewMessage&) = delete;
    ViewMessage& operator=(const ViewMessage&) = delete;
    ~ViewMessage();

    // Null when no factory is registered.
    IMessage* Get() const { return mMessage; }

private:
    IMessage* mMessage = nullptr;
};

} // namespace CAF
