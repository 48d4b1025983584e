/*
 * Supplies a heap-allocated, reference-counted event handler for the message-handler tests. Each
 * Node answers interface queries through AnswerHandlerQuery and looks up its entries in its own
 * class table. When a message with kNodeMessage's id reaches it, the node appends its name to a
 * shared log and runs an optional hook. mTakes decides what OnMessage returns, and so whether
 * dispatch stops at that node.
 */
#pragma once

// Handlers for the event-table and message-handler tests: a heap node of a
// handler tree whose table takes one message id and calls a hook.

#include "CAF/Client/CAFEventHandler.h"
#include "Support/FrameworkHostObjects.h"
#include "Support/FrameworkTestObjects.h"

#include <functional>
#include <string>
#include <vector>

namespace ks::test {

inline constexpr std::uint32_t kNodeMessage = 0x80017000u;

// Answers the message interfaces of an EventHandler.
template <class T>
HRESULT AnswerHandlerQuery(T* self, const _GUID& iid, void** out)
{
    *out = nullptr;
    // IUnknown and IMessageHandler both map to the IMessageHandler base, so the two queries give
    // the same pointer; an unknown iid leaves *out null and adds no reference.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IMessageHandler))
        *out = static_cast<IMessageHandler*>(self);
    else if (IsEqualGUID(iid, IID_ICAFCommandHandler))
        *out = static_cast<ICAFCommandHandler*>(self);
    else if (IsEqualGUID(iid, IID_IObserver))
        *out = static_cast<IObserver*>(self);
    else
        return E_NOINTERFACE;
    // Only a successful query adds a reference, which the caller later releases.
    self->AddRef();
    return S_OK;
}

class Node : public CAF::EventHandler, public Counted<Node> {
public:
    // log is borrowed, not owned: it must outlive the node, since every message handled pushes to
    // it.
    Node(std::string name, std::vector<std::string>* log, bool takes = false)
        : mTakes(takes), mName(std::move(name)), mLog(log)
    {
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return AnswerHandlerQuery(this, iid, out);
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    // Lookup goes through rsp_table, so a node answers only the one message entry listed there.
    const CAF::TableEntry* FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target) override
    {
        return CAF::FindInClassTable(this, rsp_table, trigger, target);
    }

    IMessageHandler* Handler() { return this; }

    static CAF::TableEntry rsp_table[];

    std::function<void()> onMessage;
    bool mTakes;

private:
    int OnMessage()
    {
        mLog->push_back(mName);
        if (onMessage)
            onMessage();
        // With mTakes set the handler returns 0 and dispatch in the tests stops at this node;
        // otherwise it returns 1 and dispatch goes on.
        return mTakes ? 0 : 1;
    }

    std::string mName;
    std::vector<std::string>* mLog;
};

// The table is framed by first and last entries, with one entry mapping kNodeMessage's id to
// OnMessage.
inline CAF::TableEntry Node::rsp_table[] = {
    CAF::FirstTableEntry(),
    CAF::OnMessage<Node>(&StaticMsgIdClass<kNodeMessage>::GetId, &Node::OnMessage),
    CAF::LastTableEntry(),
};

} // namespace ks::test
