/*
 * Drives the framework's document base through the host fixture: root and child documents, their
 * views, undo history, messages and the order of closing. The host classes and ScriptAction record
 * what the framework asks of them (closes, events, fronts, onClose and onNotify hooks), and the
 * tests compare those records. Most tests end by closing the document. The last group closes it
 * from inside the framework's own callbacks and checks that the document stays alive until the
 * call returns and that such an action is not kept.
 */
#include "CAF/CAFCore/CafCoreDocBase.h"

#include "CAF/Client/CafIds.h"
#include "DocumentHostFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

using namespace ks::test;

class DocBaseTest : public DocumentHostTest {};

// Creates a view of the given class and checks the answer; on a refusal the returned pointer stays
// empty.
COMPtr<IDocView> View(HostDocument* document, std::uint32_t viewClass, HRESULT expected = S_OK)
{
    COMPtr<IDocView> view;
    EXPECT_EQ(document->GetDocument()->CreateView(viewClass, view.Receive()), expected);
    return view;
}

// An action refused by a closed document is released by its holder.
COMPtr<IAction> Held(IAction* action)
{
    return COMPtr<IAction>(action);
}

// Views made by the fixture's view classes are HostView objects, so the static cast reaches their
// records.
HostView* AsHost(IDocView* view)
{
    return static_cast<HostView*>(view);
}

TEST_F(DocBaseTest, TheDirtyFlagIsSetByActionsAndClearedOnlyBySetDirty)
{
    COMPtr<HostDocument> document = NewRoot();
    IDocument* base = document->GetDocument();
    // Starts at 7 so the check proves IsDirty wrote the value.
    short dirty = 7;
    base->IsDirty(&dirty);
    EXPECT_EQ(dirty, 0);
    base->SetDirty(5);
    base->IsDirty(&dirty);
    // Any nonzero SetDirty reads back as -1.
    EXPECT_EQ(dirty, -1);
    base->SetDirty(0);
    EXPECT_FALSE(document->IsDirty());

    // Executing an action sets the flag; after it is cleared by hand, undo clears it and redo sets
    // it again.
    EXPECT_EQ(document->Execute(new ScriptAction({})), S_OK);
    EXPECT_TRUE(document->IsDirty());
    EXPECT_EQ(document->mExecuted, 1);
    document->SetDirty(false);
    COMPtr<IUndoHistory> history;
    document->GetUndoHistory(history.Receive());
    history->Undo();
    EXPECT_FALSE(document->IsDirty());
    history->ReDo();
    EXPECT_TRUE(document->IsDirty());
    base->Close();
}

TEST_F(DocBaseTest, ViewsAreNumberedPlacedAndJoinTheDocumentsMessagesAndEvents)
{
    COMPtr<HostDocument> document = NewRoot();
    const COMPtr<IDocView> first = View(document.Get(), kPrimaryView);
    const COMPtr<IDocView> second = View(document.Get(), kPlainView);
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    // Views are numbered in creation order, starting at 0.
    EXPECT_EQ(AsHost(first.Get())->mIndex, 0u);
    EXPECT_EQ(AsHost(second.Get())->mIndex, 1u);
    unsigned int count = 0;
    document->GetDocument()->GetViewCount(&count);
    EXPECT_EQ(count, 2u);

    // Only the view with a window is placed, with the view class's site flag.
    ASSERT_EQ(Host().mWindowSites.mPlaced.size(), 1u);
    EXPECT_TRUE(Host().mWindowSites.mPlaced[0].flag);

    CAFCore::CDocBase* base = BaseOf(document.Get());
    // Both views joined the document as children.
    EXPECT_EQ(base->GetChildCount(), 2u);
    document->Execute(new ScriptAction({}));
    EXPECT_EQ(AsHost(first.Get())->mEvents, std::vector<std::uint32_t>{kUpdateViewsEvent});

    // With the suspend count set, the second Execute sends no update, so the second view still has
    // only the event from the first Execute.
    base->UpdateSuspendCount() = 1;
    document->Execute(new ScriptAction({}));
    EXPECT_EQ(AsHost(second.Get())->mEvents.size(), 1u);
    base->UpdateSuspendCount() = 0;

    EXPECT_EQ(document->GetDocument()->IsMyView(first.Get()), S_OK);
    COMPtr<IDocView> found;
    EXPECT_EQ(document->GetDocument()->GetFirstViewOfType(kPlainView, found.Receive()), S_OK);
    EXPECT_EQ(found.Get(), second.Get());
    COMPtr<IDocView> none;
    EXPECT_EQ(document->GetDocument()->GetFirstViewOfType(kSingleView, none.Receive()), S_FALSE);
    document->GetDocument()->Close();
}

TEST_F(DocBaseTest, ASingleViewClassBringsItsViewToTheFrontInsteadOfASecond)
{
    COMPtr<HostDocument> document = NewRoot();
    const COMPtr<IDocView> first = View(document.Get(), kSingleView);
    const COMPtr<IDocView> again = View(document.Get(), kSingleView);
    // A second request for a single-view class makes no view: it brings the first to the front,
    // and the class made only one.
    EXPECT_FALSE(again.IsValid());
    EXPECT_EQ(AsHost(first.Get())->mFronts, 1);
    EXPECT_EQ(mSingle->mMade, 1);
    document->GetDocument()->Close();
}

TEST_F(DocBaseTest, AViewClassOnlyAChildKnowsMakesTheViewInTheChild)
{
    // View class 0x400 is known only to the child document class.
    COMPtr<HostViewClass> childViews(new HostViewClass(0x400, 0));
    COMPtr<HostDocClass> childClass(new HostDocClass(kSecondClassGuid, {childViews.Get()}));
    COMPtr<HostDocument> root = NewRoot();
    COMPtr<HostDocument> child = NewChild(root.Get(), childClass.Get());
    COMPtr<HostDocument> grandchild = NewChild(child.Get(), childClass.Get());

    // The root has no such class, so the request is passed down and the view is made in the child;
    // a class no document knows answers S_FALSE.
    EXPECT_EQ(root->GetDocument()->CreateView(0x400, nullptr), S_OK);
    unsigned int count = 0;
    child->GetDocument()->GetViewCount(&count);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(root->GetDocument()->CreateView(0x999, nullptr), S_FALSE);

    const COMPtr<IDocView> deep = View(grandchild.Get(), 0x400);
    // IsAChildDocView looks only below the asking document: the grandchild's own view is not a
    // child view of the grandchild but is one of the root, and IsMyView on the root is false.
    EXPECT_EQ(grandchild->GetDocument()->IsAChildDocView(deep.Get()), S_FALSE);
    EXPECT_EQ(root->GetDocument()->IsAChildDocView(deep.Get()), S_OK);
    EXPECT_EQ(root->GetDocument()->IsMyView(deep.Get()), S_FALSE);

    COMPtr<IDocument> top;
    grandchild->GetDocument()->GetRootDocument(top.Receive());
    EXPECT_EQ(top.Get(), root->GetDocument());

    COMPtr<CAFCore::DocViewCounter> counter(new CAFCore::DocViewCounter());
    // The counter walks the whole tree and finds the child's view and the grandchild's view.
    root->GetDocument()->ForEach(counter.Get());
    EXPECT_EQ(counter->GetTotal(), 2u);

    root->GetDocument()->ActivateDocument();
    // Activating the root activates both descendants through their class, which records two
    // activations.
    EXPECT_EQ(childClass->mActivated.size(), 2u);

    // A child document has no undo history of its own.
    COMPtr<IUndoHistory> history;
    EXPECT_EQ(child->GetUndoHistory(history.Receive()), S_OK);
    EXPECT_FALSE(history.IsValid());
    // A child refuses Execute; Held owns the refused action, so it is still released.
    EXPECT_EQ(child->Execute(Held(new ScriptAction({})).Get()), E_FAIL);

    root->GetDocument()->Close();
    EXPECT_EQ(child->mCloses, 1);
    EXPECT_EQ(grandchild->mCloses, 1);
    // Closing the root closed each descendant once and left no child documents.
    EXPECT_EQ(BaseOf(root.Get())->GetDocumentCount(), 0u);
}

TEST_F(DocBaseTest, ClosingClosesViewsThenChildrenThenTheHostAndLeavesTheSiteOnce)
{
    COMPtr<HostDocument> root = NewRoot();
    COMPtr<HostDocument> child = NewChild(root.Get(), mClass.Get());
    const COMPtr<IDocView> first = View(root.Get(), kPrimaryView);
    const COMPtr<IDocView> second = View(root.Get(), kPlainView);
    std::vector<std::string> order;
    AsHost(first.Get())->onClose = [&] { order.push_back("view 0"); };
    AsHost(second.Get())->onClose = [&] { order.push_back("view 1"); };
    child->onClose = [&] { order.push_back("child"); };
    root->onClose = [&] { order.push_back("root"); };
    root->Execute(new ScriptAction({}));

    EXPECT_EQ(root->GetDocument()->Close(), S_OK);
    // Close runs the views in index order, then the children, then the root's own host, and
    // empties the history.
    EXPECT_EQ(order, (std::vector<std::string>{"view 0", "view 1", "child", "root"}));
    EXPECT_EQ(Host().mManager.GetDocumentCount(), 0u);
    COMPtr<IUndoHistory> history;
    root->GetUndoHistory(history.Receive());
    EXPECT_EQ(history->CanUnDo(), S_FALSE);
    // The views left the document's handlers and events.
    EXPECT_EQ(BaseOf(root.Get())->GetChildCount(), 0u);

    // A second Close answers S_OK but closes nothing again.
    EXPECT_EQ(root->GetDocument()->Close(), S_OK);
    EXPECT_EQ(root->mCloses, 1);
    EXPECT_EQ(AsHost(first.Get())->mCloses, 1);
    // A closed document takes no more work.
    EXPECT_EQ(root->GetDocument()->CreateView(kPlainView, nullptr), E_FAIL);
    EXPECT_EQ(root->Execute(Held(new ScriptAction({})).Get()), E_FAIL);
    EXPECT_EQ(history->Undo(), E_FAIL);
}

TEST_F(DocBaseTest, EachDocumentClassHasItsOwnUndoAndRedoMessages)
{
    COMPtr<HostDocClass> otherClass(new HostDocClass(kSecondClassGuid, {}));
    COMPtr<HostDocument> first = NewRoot();
    COMPtr<HostDocument> second = NewRoot(otherClass.Get());
    const std::uint32_t firstUndo = BaseOf(first.Get())->GetUndoMessageId();
    const std::uint32_t secondUndo = BaseOf(second.Get())->GetUndoMessageId();
    // The undo message id puts the class's dynamic id in the high 16 bits with 0xF000 below; the
    // redo id sets bit 0 as well.
    EXPECT_EQ(firstUndo, std::uint32_t(CAF::GetDynamicIdOf(kFirstClassGuid)) << 16 | 0xF000u);
    EXPECT_EQ(secondUndo, std::uint32_t(CAF::GetDynamicIdOf(kSecondClassGuid)) << 16 | 0xF000u);
    EXPECT_EQ(BaseOf(second.Get())->GetRedoMessageId(), secondUndo | 1u);

    int undone = 0;
    first->Execute(new ScriptAction({}, [&] { ++undone; }));
    second->Execute(new ScriptAction({}, [&] { ++undone; }));
    // A document ignores another class's undo id and the generic MyDoc one; each undo id reaches
    // only the document of its own class.
    Send(first.Get(), MakePlainMessage(secondUndo).Get());
    EXPECT_EQ(undone, 0);
    Send(first.Get(), MakePlainMessage(CAFId(CAFCore::GUID_MyDoc, 0xF000u)).Get());
    EXPECT_EQ(undone, 0);
    Send(second.Get(), MakePlainMessage(secondUndo).Get());
    EXPECT_EQ(undone, 1);
    Send(first.Get(), MakePlainMessage(firstUndo).Get());
    EXPECT_EQ(undone, 2);
    // The redo id replays the action just undone, leaving nothing more to redo.
    Send(first.Get(), MakePlainMessage(firstUndo | 1u).Get());
    COMPtr<IUndoHistory> history;
    first->GetUndoHistory(history.Receive());
    EXPECT_EQ(history->CanReDo(), S_FALSE);

    first->GetDocument()->Close();
    second->GetDocument()->Close();
}

TEST_F(DocBaseTest, TheCreateViewMessageMakesAViewAndAMalformedOneIsRefused)
{
    COMPtr<HostDocument> document = NewRoot();
    // Only the message whose payload is a CAFId makes a view; a plain number payload and a message
    // with none are refused, so the count is 1.
    Send(document.Get(), MakeMessage(CAFCore::kCreateViewMessage, CAFId(kPlainView)).Get());
    Send(document.Get(), MakeMessage(CAFCore::kCreateViewMessage, std::uint32_t(kPlainView)).Get());
    Send(document.Get(), MakePlainMessage(CAFCore::kCreateViewMessage).Get());
    unsigned int count = 0;
    document->GetDocument()->GetViewCount(&count);
    EXPECT_EQ(count, 1u);
    document->GetDocument()->Close();
}

TEST(StandAloneDocBaseTest, AnswersItsFacesAndCountsItsOwnReferences)
{
    // Built directly, outside the host, to check its faces and its answers when it has no site.
    COMPtr<IDocument> document(static_cast<IDocument*>(new CAFCore::CDocBase()));
    for (const _GUID* iid : {&IID_IUnknown,
                             &IID_ISubject,
                             &IID_IDocument,
                             &IID_IDocumentSite,
                             &IID_IMessageHandler,
                             &IID_IObserver,
                             &IID_ICAFCommandHandler}) {
        COMPtr<IUnknown> face;
        EXPECT_EQ(document->QueryInterface(*iid, face.ReceiveVoid()), S_OK);
    }
    COMPtr<IUnknown> none;
    EXPECT_EQ(document->QueryInterface(IID_IRootDocument, none.ReceiveVoid()), E_NOINTERFACE);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(document->Commit(nullptr), E_NOTIMPL);
    EXPECT_EQ(document->Restore(nullptr), E_NOTIMPL);
    EXPECT_EQ(document->RestoreViews(), E_NOTIMPL);
    EXPECT_EQ(document->AddServer(nullptr, nullptr), S_OK);
    EXPECT_EQ(document->CreatePrimaryView(), E_FAIL);
    const char* name = nullptr;
    static_cast<CAFCore::CDocBase*>(document.Get())->GetObjectName(&name);
    // The object name is the RTTI name of the CDocBase pointer type.
    EXPECT_EQ(std::string(name), typeid(CAFCore::CDocBase*).name());
    COMPtr<IDocument> parent;
    document->GetParentDocument(parent.Receive());
    EXPECT_FALSE(parent.IsValid());
    EXPECT_EQ(document->Close(), S_OK);
}

// ---- a host that closes the document from inside the framework's calls

TEST_F(DocBaseTest, AViewThatClosesTheDocumentFromANotificationFindsItAlive)
{
    COMPtr<HostDocument> document = NewRoot();
    COMPtr<IDocView> view = View(document.Get(), kPlainView);
    IDocument* base = document->GetDocument();
    // The view closes the document from inside the update notification that Execute sends.
    AsHost(view.Get())->onNotify = [base](std::uint32_t) { base->Close(); };
    HostDocument* raw = document.Get();
    // Dropping the test's references leaves the document to its site and view; it must survive its
    // own Execute and be freed once that returns.
    view = nullptr;
    document = nullptr;
    // Only the site and the view keep the document now.
    EXPECT_EQ(raw->Execute(new ScriptAction({})), S_OK);
    EXPECT_EQ(HostDocument::Live(), 0);
}

TEST_F(DocBaseTest, AnActionThatClosesItsDocumentIsNotRecorded)
{
    COMPtr<HostDocument> document = NewRoot();
    IDocument* base = document->GetDocument();
    // The action closes its document while executing; the history then records nothing and the
    // action is freed.
    EXPECT_EQ(document->Execute(new ScriptAction([base] {
        base->Close();
        return true;
    })),
              S_OK);
    COMPtr<IUndoHistory> history;
    document->GetUndoHistory(history.Receive());
    EXPECT_EQ(history->CanUnDo(), S_FALSE);
    EXPECT_EQ(ScriptAction::Live(), 0);
    EXPECT_EQ(document->Execute(Held(new ScriptAction({})).Get()), E_FAIL);
}

TEST_F(DocBaseTest, UndoAndRedoThatCloseTheDocumentHoldTheirAction)
{
    // The first pass closes from inside undo; the second undoes first and closes from inside redo.
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "redo");
        COMPtr<HostDocument> document = NewRoot();
        IDocument* base = document->GetDocument();
        COMPtr<IUndoHistory> history;
        document->GetUndoHistory(history.Receive());
        bool armed = false;
        // closeOnce does nothing until armed, so the first Execute and the preparatory Undo leave
        // the document open.
        auto closeOnce = [base, &armed] {
            if (armed)
                base->Close();
        };
        document->Execute(new ScriptAction(
            [closeOnce] {
                closeOnce();
                return true;
            },
            closeOnce));
        if (!undo)
            history->Undo();
        armed = true;
        HostDocument* raw = document.Get();
        document = nullptr;
        EXPECT_EQ(undo ? history->Undo() : history->ReDo(), S_OK);
        // With the test's reference gone, one document is still counted live after the closing
        // undo or redo, while the history is empty and the action is freed.
        EXPECT_EQ(HostDocument::Live(), 1);
        EXPECT_EQ(history->CanUnDo(), S_FALSE);
        EXPECT_EQ(history->CanReDo(), S_FALSE);
        EXPECT_EQ(ScriptAction::Live(), 0);
        EXPECT_NE(raw, nullptr);
        history = nullptr;
    }
}

TEST_F(DocBaseTest, AViewThatLeavesNoViewBehindEndsTheClose)
{
    COMPtr<HostDocument> document = NewRoot();
    // The plain view class now makes no view, so CreateView fails.
    mPlain->mMakesNoView = true;
    EXPECT_EQ(document->GetDocument()->CreateView(kPlainView, nullptr), E_FAIL);
    const COMPtr<IDocView> view = View(document.Get(), kPrimaryView);
    // Closing the view asks the document to close again: nothing loops.
    IDocument* base = document->GetDocument();
    // Closing the view asks the document to close again while its Close is running; the view is
    // closed once and the call still returns.
    AsHost(view.Get())->onClose = [base] { base->Close(); };
    EXPECT_EQ(base->Close(), S_OK);
    EXPECT_EQ(AsHost(view.Get())->mCloses, 1);
}

} // namespace
