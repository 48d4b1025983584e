/*
 * Exercises CAF::Document as used by HostDocument inside the DocumentHostTest fixture. The tests
 * cover naming, revert notifications and their suspension, composite actions, default answers,
 * aggregation, the document base class object, documents without a class, per-document object ids
 * and unique ids. SetUp gives each test a root document with one plain view that records the
 * document's events. Tests read and clear that log to see which notifications were sent. TearDown
 * closes the document before dropping the references to it.
 */
#include "CAF/Client/CAFDocument.h"

#include "CAF/CAFCore/CafCoreDocAggBaseClass.h"
#include "CAF/CAFCore/CafCoreDynIdFactory.h"
#include "CAF/Client/Actions/CAFCompositeAction.h"
#include "CAF/Client/ICAFFrameWork.h"
#include "DocumentHostFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ks::test;

using Thing = StackObject<ICAFObject>;

class ClientDocumentTest : public DocumentHostTest {
protected:
    // A root document with one view that records the document's events.
    void SetUp() override
    {
        DocumentHostTest::SetUp();
        mDocument = NewRoot();
        mDocument->GetDocument()->CreateView(kPlainView, mView.Receive());
    }
    void TearDown() override
    {
        // Closing comes before the pointers are cleared, so the document is shut down while it
        // still has its view.
        mDocument->GetDocument()->Close();
        mView = nullptr;
        mDocument = nullptr;
        DocumentHostTest::TearDown();
    }

    // Assumes the view made for kPlainView is a HostView.
    std::vector<std::uint32_t>& Events() { return static_cast<HostView*>(mView.Get())->mEvents; }

    COMPtr<HostDocument> mDocument;
    COMPtr<IDocView> mView;
};

TEST_F(ClientDocumentTest, NewNamesTheDocumentUntitledAndSaysSo)
{
    // Each New(n) renames the document to "Untitled n" and sends one named event. The path stays
    // empty.
    mDocument->New(1);
    EXPECT_EQ(mDocument->GetName().utf8StdString(), "Untitled 1");
    mDocument->New(12);
    ICAFString* name = nullptr;
    mDocument->GetDocumentName(&name);
    EXPECT_EQ(CAF::AdoptString(name).utf8StdString(), "Untitled 12");
    EXPECT_EQ(Events(), (std::vector<std::uint32_t>{kDocumentNamedEvent, kDocumentNamedEvent}));
    ICAFString* path = nullptr;
    mDocument->GetDocumentPath(&path);
    EXPECT_EQ(CAF::AdoptString(path).utf8StdString(), "");
}

TEST_F(ClientDocumentTest, RevertNotificationsWaitForTheLastResume)
{
    struct Case {
        const char* name;
        std::function<void(CAF::Document&)> script;
        std::size_t reverts;
        std::int32_t count;
    };
    // reverts is the number of events the script must send, and count is the suspension count it
    // must leave. For example, suspending twice and resuming once leaves the count at 1 and sends
    // nothing.
    const Case kCases[] = {
        {"suspend, resume",
         [](CAF::Document& d) {
             d.SuspendRevert();
             d.ResumeRevert();
         },
         1,
         0},
        {"suspend twice, resume once",
         [](CAF::Document& d) {
             d.SuspendRevert();
             d.SuspendRevert();
             d.ResumeRevert();
         },
         0,
         1},
        {"an unmatched resume sends nothing", [](CAF::Document& d) { d.ResumeRevert(); }, 0, 0},
        {"an unmatched resume does not swallow the next revert",
         [](CAF::Document& d) {
             d.ResumeRevert();
             d.SuspendRevert();
             d.ResumeRevert();
         },
         1,
         0},
        {"notify while suspended sends nothing",
         [](CAF::Document& d) {
             d.SuspendRevert();
             d.NotifyRevert();
         },
         0,
         1},
        {"notify at rest sends", [](CAF::Document& d) { d.NotifyRevert(); }, 1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Events().clear();
        c.script(*mDocument);
        EXPECT_EQ(Events().size(), c.reverts);
        EXPECT_EQ(mDocument->GetRevertSuspendCount(), c.count);
        // Brings the count back to zero so each case starts at rest, just as Events is cleared
        // before it.
        while (mDocument->GetRevertSuspendCount() > 0)
            mDocument->ResumeRevert();
    }
}

// Notes the document's suspension count while it runs.
class ProbeAction : public CAF::Action {
public:
    // Logs the document's suspension count each time it runs in either direction, since UnDo just
    // repeats Do.
    ProbeAction(std::vector<std::string>* log, CAF::Document* document)
        : CAF::Action("probe"), mLog(log), mDocument(document)
    {
    }
    bool Do() override
    {
        mLog->push_back("suspended " + std::to_string(mDocument->GetRevertSuspendCount()));
        return true;
    }
    bool UnDo() override { return Do(); }

private:
    std::vector<std::string>* mLog;
    CAF::Document* mDocument;
};

TEST_F(ClientDocumentTest, ACompositeActionSendsOneRevert)
{
    std::vector<std::string> log;
    COMPtr<IAction> composite;
    auto* list = new CAF::CompositeAction("Edit", mDocument.Get());
    composite = static_cast<IAction*>(list);
    list->Add(new ProbeAction(&log, mDocument.Get()));
    list->Add(new ProbeAction(&log, mDocument.Get()));
    short changed = 0;
    composite->Do(&changed);
    EXPECT_EQ(Events(), std::vector<std::uint32_t>{kRevertEvent});
    composite->Undo(&changed);
    // Both probes saw a count of 1 on Do and on Undo. The composite suspends reverts once around
    // its whole list and sends one revert per pass when it resumes.
    EXPECT_EQ(log, (std::vector<std::string>{"suspended 1", "suspended 1", "suspended 1", "suspended 1"}));
    EXPECT_EQ(Events(), (std::vector<std::uint32_t>{kRevertEvent, kRevertEvent}));
}

TEST_F(ClientDocumentTest, TheDefaultsOfAHostDocument)
{
    CAF::Document& plain = *mDocument;
    short canClose = 0;
    EXPECT_EQ(plain.CanClose(&canClose), S_OK);
    EXPECT_EQ(canClose, 1);
    // The qualified call reaches the base Close and skips HostDocument's override.
    EXPECT_EQ(plain.CAF::Document::Close(), E_NOTIMPL);
    // The out pointer starts non-null so the check below proves GetMenu clears it.
    ICAFMenu* menu = reinterpret_cast<ICAFMenu*>(&canClose);
    EXPECT_EQ(plain.GetMenu(&menu), E_NOTIMPL);
    EXPECT_EQ(menu, nullptr);
    // The flags start at 7 to show GetFlags overwrites them with 0.
    unsigned int flags = 7;
    plain.GetFlags(&flags);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(plain.GetApplication(), static_cast<ICAFApplication*>(&Host().mApplication));
    EXPECT_EQ(plain.GetRootDocument(), mDocument->GetDocument());
}

TEST_F(ClientDocumentTest, TheAggregateKeepsOneIdentityAndHandsOutTheBasesFaces)
{
    void* first = nullptr;
    void* second = nullptr;
    // The answer is the count the release leaves: the document's own reference.
    EXPECT_EQ(mDocument->GetInnerInterface(IID_IUnknown, &first), 1);
    mDocument->GetInnerInterface(IID_IUnknown, &second);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, static_cast<void*>(static_cast<ICustomDocument*>(mDocument.Get())));
    void* document = nullptr;
    mDocument->GetInnerInterface(IID_IDocument, &document);
    EXPECT_EQ(document, static_cast<void*>(mDocument->GetDocument()));
    // The out pointer starts non-null to show that a refused interface nulls it.
    void* none = &first;
    EXPECT_EQ(mDocument->GetInnerInterface(IID_IFileDocument, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ClientDocumentTest, TheDocumentBaseClassObject)
{
    COMPtr<IUnknown> object;
    ObjectFactoryAccessor::Get()->GetClassObject(0x80000011u, IID_IDocumentBaseClass, object.Receive());
    ASSERT_TRUE(object.IsValid());
    auto* baseClass = static_cast<IDocumentBaseClass*>(static_cast<void*>(object.Get()));
    std::uint32_t id = 0;
    baseClass->GetTypeId(&id);
    EXPECT_EQ(id, 0x80000011u);
    // The category starts at a real GUID so the null answer is seen to be written.
    const _GUID* category = &IID_IUnknown;
    baseClass->GetCategory(&category);
    EXPECT_EQ(category, nullptr);
    IUnknown* made = reinterpret_cast<IUnknown*>(&id);
    // With no manager, site or class the base refuses to create, and it nulls the out pointer it
    // was given.
    EXPECT_EQ(baseClass->CreateDocAggBase(nullptr, nullptr, nullptr, true, &made), E_FAIL);
    EXPECT_EQ(made, nullptr);
}

TEST_F(ClientDocumentTest, ADocumentWithoutAClassStillWorks)
{
    // A document with no class can still run actions and close. With no view class,
    // CreatePrimaryView fails, and CreateView returns S_FALSE without creating a view.
    COMPtr<HostDocument> orphan(new HostDocument(&Host().mManager, nullptr, true));
    EXPECT_EQ(orphan->Execute(new ScriptAction({})), S_OK);
    EXPECT_EQ(orphan->GetDocument()->CreatePrimaryView(), E_FAIL);
    EXPECT_EQ(orphan->GetDocument()->CreateView(kPlainView, nullptr), S_FALSE);
    EXPECT_EQ(orphan->GetDocument()->Close(), S_OK);
}

TEST_F(ClientDocumentTest, IdsCountFromZeroWithinADomain)
{
    Thing first, second;
    // Ids go up by one on each call and are never reused for the same object: first receives both
    // 0 and 2.
    EXPECT_EQ(mDocument->AllocateId(&first), 0u);
    EXPECT_EQ(mDocument->AllocateId(&second), 1u);
    EXPECT_EQ(mDocument->AllocateId(&first), 2u);
    EXPECT_EQ(mDocument->LookupObject(0), &first);
    mDocument->ObjectDetach(&first);
    // After detaching, id 2 of the detached object looks up as null. An id never handed out also
    // gives null.
    EXPECT_EQ(mDocument->LookupObject(2), nullptr);
    EXPECT_EQ(mDocument->LookupObject(7), nullptr);
    // The domain holds no reference to the detached object.
    EXPECT_EQ(first.Refs(), 0);
}

TEST_F(ClientDocumentTest, ADocumentHoldsAUniqueIdWhileItLives)
{
    IUniqueIdAllocator* allocator = COMClassObjectAccessor<IUniqueIdAllocator, &CLSID_CAFFrameWork>::Get();
    // The cast to the concrete allocator is needed only to read reference counts.
    auto* counts = static_cast<CAFCore::UniqueIdAllocator*>(allocator);
    const std::uint32_t before = counts->GetReferenceCount(0);
    std::uint32_t firstId = 0;
    {
        COMPtr<HostDocument> first = NewRoot();
        COMPtr<HostDocument> second = NewRoot();
        firstId = first->GetUniqueId();
        // Roots made one after the other get consecutive unique ids, and each live root adds one
        // to the count reported for 0.
        EXPECT_EQ(second->GetUniqueId(), firstId + 1);
        EXPECT_EQ(counts->GetReferenceCount(0), before + 2);
        first->GetDocument()->Close();
        second->GetDocument()->Close();
    }
    // Once both roots are closed and released, the count is back where it started.
    EXPECT_EQ(counts->GetReferenceCount(0), before);
}

} // namespace
