/*
 * Tests the message-handler tree: dispatch order through children, default handlers shared with
 * the tree's root, refused links, detaching during dispatch and on destruction, and
 * MessageSender's hooks, factory check and references. The HandlerTree fixture builds Node trees
 * on the heap, holds one reference on each node in mNodes and logs names into mLog. TearDown
 * cleans up every node before releasing any, then checks that no Node is left alive.
 */
#include "CAF/Client/msghndlr.h"

#include "CAF/CAFCore/CafCore.h"
#include "HandlerTestObjects.h"
#include "Support/FrameworkTestObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ks::test::Node;
using ks::test::TestMessage;

// A tree of heap nodes under one root; the test holds one reference on each node.
class HandlerTree : public ::testing::Test {
protected:
    void TearDown() override
    {
        // CleanUp runs on all nodes first, so links between them are undone while every node is
        // still held; the releases that follow must bring the live count to zero.
        for (Node* node : mNodes)
            node->CleanUp();
        for (Node* node : mNodes)
            node->Release();
        EXPECT_EQ(Node::Live(), 0);
    }

    Node* Make(const std::string& name, Node* parent = nullptr, bool takes = false)
    {
        auto* node = new Node(name, &mLog, takes);
        // A new node has no references yet; this one is the test's, given back in TearDown.
        node->AddRef();
        mNodes.push_back(node);
        // Init with a parent links the node in as that parent's child.
        if (parent)
            node->Init(parent->Handler());
        return node;
    }

    HRESULT Send(Node* to)
    {
        // Message id kNodeMessage matches every Node's table entry, so each node reached logs its
        // name.
        COMPtr<IMessage> message(new TestMessage(ks::test::kNodeMessage, 0));
        return to->DispatchADIMessage(message.Get());
    }

    std::vector<std::string> mLog;
    std::vector<Node*> mNodes;
};

TEST_F(HandlerTree, AMessageGoesDownDepthFirstUntilATakerIsFound)
{
    Node* root = Make("root");
    Node* a = Make("a", root);
    Make("a1", a);
    Node* b = Make("b", root, true);
    Make("b1", b, true);
    Make("c", root, true);
    // Dispatch goes depth first, root before children and a's child a1 before b; b takes the
    // message, so b1 and c are never reached and Send answers 1.
    EXPECT_EQ(Send(root), 1);
    EXPECT_EQ(mLog, (std::vector<std::string>{"root", "a", "a1", "b"}));
}

TEST_F(HandlerTree, AMessageNobodyTakesAnswers0)
{
    Node* root = Make("root");
    Make("a", root);
    Make("b", root);
    // When no node takes it, every node logs once and the answer is S_OK.
    EXPECT_EQ(Send(root), S_OK);
    EXPECT_EQ(mLog, (std::vector<std::string>{"root", "a", "b"}));
}

TEST_F(HandlerTree, ChildrenShareTheRootAsDefaultHandler)
{
    Node* root = Make("root");
    Node* child = Make("child", root);
    Node* grandchild = Make("grandchild", child);
    // The parent holds a reference on each child; a child holds none on its parent,
    // and the grandchild holds one on the root, its default handler.
    EXPECT_EQ(child->GetDestination(), root->Handler());
    EXPECT_EQ(grandchild->GetDestination(), root->Handler());
    COMPtr<IMessageHandler> fromGrandchild;
    EXPECT_EQ(grandchild->GetDefaultHandler(fromGrandchild.Receive()), S_OK);
    EXPECT_EQ(fromGrandchild.Get(), root->Handler());
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(grandchild->GetParent(), child->Handler());
}

TEST_F(HandlerTree, AChildMayDetachItselfOrASiblingDuringDispatch)
{
    Node* root = Make("root");
    Node* a = Make("a", root);
    Node* b = Make("b", root);
    Node* c = Make("c", root, true);
    // a detaches itself and b detaches its sibling c from root, both in the middle of dispatch;
    // dispatch still finishes, c is skipped, and root is left with b alone.
    a->onMessage = [&] { a->DetachFromParent(); };
    b->onMessage = [&] { root->DetachChildHandler(c); };
    EXPECT_EQ(Send(root), S_OK);
    EXPECT_EQ(mLog, (std::vector<std::string>{"root", "a", "b"}));
    EXPECT_EQ(root->GetChildCount(), 1u);
    EXPECT_EQ(a->GetParent(), nullptr);
    // A handler with no parent becomes its own destination.
    EXPECT_EQ(c->GetDestination(), c->Handler());
}

TEST_F(HandlerTree, ADetachedSubtreeTakesTheDefaultHandlerOfItsNewTree)
{
    Node* oldRoot = Make("old");
    Node* subtree = Make("subtree", oldRoot);
    Node* leaf = Make("leaf", subtree);
    // Once detached, the subtree's root is the default handler for itself and every node below it;
    // adding it under newRoot moves leaf's destination on to newRoot.
    EXPECT_EQ(oldRoot->DetachChildHandler(subtree), S_OK);
    EXPECT_EQ(subtree->GetDestination(), subtree->Handler());
    EXPECT_EQ(leaf->GetDestination(), subtree->Handler());

    Node* newRoot = Make("new");
    EXPECT_EQ(newRoot->AddChildHandler(subtree), S_OK);
    EXPECT_EQ(leaf->GetDestination(), newRoot->Handler());
    EXPECT_EQ(Send(newRoot), S_OK);
    EXPECT_EQ(mLog, (std::vector<std::string>{"new", "subtree", "leaf"}));
}

TEST_F(HandlerTree, DuplicatesAncestorsAndStrangersAreRefused)
{
    Node* root = Make("root");
    Node* child = Make("child", root);
    Node* grandchild = Make("grandchild", child);
    Node* stranger = Make("stranger");
    Node* strangersChild = Make("stranger's child", stranger);
    // Adding an existing child, an ancestor or the node itself fails with E_FAIL; a null child
    // gives E_POINTER.
    EXPECT_EQ(root->AddChildHandler(child), E_FAIL);
    EXPECT_EQ(grandchild->AddChildHandler(root), E_FAIL);
    EXPECT_EQ(child->AddChildHandler(child), E_FAIL);
    EXPECT_EQ(root->AddChildHandler(nullptr), E_POINTER);
    // Only a handler's own children are detached; the stranger's child keeps its parent.
    EXPECT_EQ(root->DetachChildHandler(strangersChild), E_FAIL);
    EXPECT_EQ(strangersChild->GetParent(), stranger->Handler());
    // The refused calls changed nothing: each handler keeps its one child.
    EXPECT_EQ(root->GetChildCount(), 1u);
    EXPECT_EQ(child->GetChildCount(), 1u);
}

TEST(MessageHandlerTest, CleanUpFreesATreeHeldOnlyByItsParents)
{
    std::vector<std::string> log;
    auto* root = new Node("root", &log);
    root->AddRef();
    // The test takes no reference on any child, so after root's CleanUp nothing keeps the three
    // alive and Live falls from 4 to 1.
    for (int i = 0; i < 3; ++i) {
        auto* child = new Node("child", &log);
        child->Init(root->Handler());
        new CAF::ProxyEventHandler(static_cast<IMessageHandler*>(child));
    }
    EXPECT_EQ(Node::Live(), 4);
    root->CleanUp();
    EXPECT_EQ(Node::Live(), 1);
    // Root's own reference is the last, so this release frees it.
    root->Release();
    EXPECT_EQ(Node::Live(), 0);
}

TEST(MessageHandlerTest, AHandlerDestroyedWhileListedLeavesItsParentConsistent)
{
    std::vector<std::string> log;
    COMPtr<Node> root(new Node("root", &log));
    {
        // A stack node is destroyed at the end of scope while still root's child, and root's child
        // count falls back to 0.
        Node child("child", &log);
        child.AddRef();
        child.Init(root->Handler());
        EXPECT_EQ(root->GetChildCount(), 1u);
    }
    EXPECT_EQ(root->GetChildCount(), 0u);
}

TEST(MessageSenderTest, WithoutAMessageFactoryNothingIsSent)
{
    // The test relies on no standard message factory being set in this process; every SendMsg
    // overload then answers kNoMessageFactory, and a ViewMessage built without one holds no
    // message.
    ASSERT_EQ(CAF::GetStandardMsgFactory(), nullptr);
    CAF::MessageSender sender;
    EXPECT_EQ(sender.SendMsg(nullptr, CAFId(0x80010007u), 0), CAF::kNoMessageFactory);
    EXPECT_EQ(sender.SendMsg(nullptr, CAF::MsgData::Make(CAFId(1), 2u), 0), CAF::kNoMessageFactory);
    EXPECT_EQ(sender.SendMsg(nullptr, CAFId(1), 3ul, "abc", 0), CAF::kNoMessageFactory);
    CAF::ViewMessage message(0x80010007u, ViewId{1, 2}, 0);
    EXPECT_EQ(message.Get(), nullptr);
}

// A hook that answers a fixed value and counts the messages it saw.
class Hook : public ks::test::StackObject<IMessageHandler> {
public:
    explicit Hook(HRESULT answer) : mAnswer(answer) {}
    // The comma operator counts the message, then returns the fixed answer.
    HRESULT DispatchADIMessage(const IMessage*) override { return ++mSeen, mAnswer; }
    HRESULT AddChildHandler(IMessageHandler*) override { return E_NOTIMPL; }
    HRESULT DetachChildHandler(IMessageHandler*) override { return E_NOTIMPL; }
    HRESULT SetParent(IMessageHandler*) override { return E_NOTIMPL; }
    HRESULT GetDefaultHandler(IMessageHandler**) override { return E_NOTIMPL; }

    HRESULT mAnswer;
    int mSeen = 0;
};

TEST(MessageSenderTest, HooksSeeEveryMessageFirstAndAHandlerNamesItselfAsSender)
{
    // The message processor is reached by querying the framework's ICAFFrameWork for
    // IMessageProcessor.
    COMQPtr<IMessageProcessor> processor(static_cast<ICAFFrameWork*>(CAFCore::GetFramework()));
    ASSERT_TRUE(processor.IsValid());
    std::vector<std::string> log;
    COMPtr<Node> target(new Node("target", &log, true));
    COMPtr<Node> sender(new Node("sender", &log));
    COMPtr<TestMessage> message(new TestMessage(ks::test::kNodeMessage, 0));

    struct Case {
        const char* name;
        HRESULT hookAnswer;
        HRESULT want;
        std::vector<std::string> log;
    };
    // A hook answer of 1 keeps the message from the target; with 2 the message passes, the target
    // takes it and SendMsg answers S_OK.
    const Case kCases[] = {
        {"a hook answering 1 keeps the message", 1, 1, {}},
        {"any other answer lets it through", 2, S_OK, {"target"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Hook hook(c.hookAnswer);
        processor->InstallMsgHook(&hook);
        EXPECT_EQ(sender->SendMsg(target->Handler(), message.Get()), c.want);
        processor->UnInstallMsgHook(&hook);
        // The hook sees the message once in either case.
        EXPECT_EQ(hook.mSeen, 1);
        EXPECT_EQ(log, c.log);
    }
    // Each of the two sends leaves a pair in mSenders, the sending handler followed by null,
    // whether or not the hook kept the message.
    EXPECT_EQ(message->mSenders,
              (std::vector<IMessageHandler*>{sender->Handler(), nullptr, sender->Handler(), nullptr}));
}

TEST(MessageSenderTest, ACopiedSenderHoldsItsOwnReference)
{
    std::vector<std::string> log;
    auto* handler = new Node("handler", &log);
    // With true the sender takes a reference on the handler, which had none before, so that
    // reference decides its life.
    auto first = std::make_unique<CAF::MessageSender>(handler->Handler(), true);
    // Copying from a pointer gives second a reference of its own, so resetting first leaves the
    // handler alive.
    CAF::MessageSender second(first.get());
    first.reset();
    EXPECT_EQ(Node::Live(), 1);
    EXPECT_EQ(second.GetDestination(), handler->Handler());
    // Setting the same destination again keeps it alive.
    second.SetDestination(handler->Handler(), true);
    EXPECT_EQ(Node::Live(), 1);
    // Clearing the destination drops second's reference, the last one, and the handler is freed.
    second.SetDestination(nullptr, false);
    EXPECT_EQ(Node::Live(), 0);
}

} // namespace
