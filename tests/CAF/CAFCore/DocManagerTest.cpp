/*
 * Tests DocManager, which registers document classes and creates, names, counts and closes
 * documents. It also routes messages and answers active-view queries from the shown window site.
 * The fixture builds an AggregatingApplication, the document and view class base class objects,
 * and a CComObject<DocManager> initialised with that application. mManagerObject reaches the
 * concrete methods such as the document and untitled counts, while mManager holds the interface
 * reference. TearDown clears the shown view, closes the manager and every class base, releases
 * everything and expects all Live() counters at zero. TestDocClass hooks such as mMaker,
 * mMaximumResult, mHideDocumentClass and mFileDocuments steer creation into its edge cases.
 */
#include "CAF/CAFCore/CafCoreDocManager.h"

#include "CAF/CAFCore/CafCoreDocClassBase.h"
#include "CAF/CAFCore/viewclassaggbase.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "MacWin/atl/CComObject.h"
#include "Support/DocManagerHostObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using CAFCore::DocManager;
using CAFCore::DocumentClassAggBaseClass;
using ks::test::AggregatingApplication;
using ks::test::HostOf;
using ks::test::TestApplication;
using ks::test::TestDocClass;
using ks::test::TestDocViewClass;
using ks::test::TestFileDescr;
using ks::test::TestHostDocument;
using ks::test::TestMessage;
using ks::test::TestView;
using ks::test::TestWindowSites;

std::string NameOf(IDocument* document)
{
    // Reads the name held by the test host document behind the interface; this is where the
    // manager's "Untitled n" naming shows up.
    return HostOf(document)->Name();
}

// A plain manager with a host application, and root classes made for it.
class DocManagerTest : public ::testing::Test {
protected:
    // Init ties the manager to the application; a manager made without it reports no application.
    // mManagerObject is a raw pointer that stays valid only while mManager holds its reference.
    void SetUp() override
    {
        mApplication = new AggregatingApplication();
        mBaseClass = new DocumentClassAggBaseClass(mApplication.Get());
        mViewBaseClass = new CAFCore::ViewClassAggBaseClass(mApplication.Get());
        mManagerObject = new ATL::CComObject<DocManager>();
        mManager = static_cast<IDocManager*>(mManagerObject);
        mManagerObject->Init(mApplication.Get());
    }

    // The shown view is cleared first so no TestView keeps a document active during shutdown. The
    // manager is closed before the class bases so its documents go first. Every base is then
    // closed directly, which also covers classes never registered with the manager.
    void TearDown() override
    {
        TestWindowSites::Instance().Show(nullptr);
        mManager->Close();
        for (auto& documentClass : mClasses)
            documentClass->Base()->Close();
        mManager.Release();
        mViewClasses.clear();
        mClasses.clear();
        mBaseClass.Release();
        mViewBaseClass.Release();
        mApplication.Release();
        EXPECT_EQ(TestDocClass::Live(), 0);
        EXPECT_EQ(TestHostDocument::Live(), 0);
        EXPECT_EQ(TestDocViewClass::Live(), 0);
        EXPECT_EQ(TestFileDescr::Live(), 0);
        EXPECT_EQ(TestView::Live(), 0);
        EXPECT_EQ(TestApplication::Live(), 0);
        EXPECT_EQ(AggregatingApplication::Live(), 0);
    }

    // In these tests, flag 0x2 marks a class NewDocument may pick without a GUID, and 0x1 marks
    // one left out of file descriptions. maximum is the limit on open documents. With root false
    // the result is a child base, reached only through RegisterChildDocClass.
    TestDocClass* MakeClass(const char* name, unsigned int flags = 0, std::int64_t maximum = 100,
                            bool root = true)
    {
        COMPtr<TestDocClass> documentClass(new TestDocClass(name, flags, maximum));
        EXPECT_EQ(documentClass->Aggregate(mBaseClass.Get(), root), S_OK);
        mClasses.push_back(documentClass);
        return documentClass.Get();
    }

    // Registration must succeed; the manager also tells its application, which records the class
    // in mRegistered.
    TestDocClass* Register(const char* name, unsigned int flags = 0, std::int64_t maximum = 100)
    {
        TestDocClass* documentClass = MakeClass(name, flags, maximum);
        EXPECT_EQ(mManager->RegisterDocumentClass(documentClass->Base()), S_OK);
        return documentClass;
    }

    // View classes get flags 0, so none of them becomes primary or adds a menu entry.
    void AddView(TestDocClass* documentClass, std::uint32_t id, const char* name)
    {
        COMPtr<TestDocViewClass> viewClass(new TestDocViewClass(id, name, 0));
        viewClass->Aggregate(documentClass->Base(), mViewBaseClass.Get());
        dynamic_cast<CAFCore::DocClassBase*>(documentClass->Base())->RegisterViewClass(viewClass.Get());
        mViewClasses.push_back(viewClass);
    }

    HRESULT New(TestDocClass* documentClass, COMPtr<IDocument>& out)
    {
        // A null class passes a null GUID, which makes the manager pick the first default class.
        return mManager->NewDocument(documentClass ? &documentClass->Guid() : nullptr, out.Receive());
    }

    std::vector<std::string> DocumentNames()
    {
        // Names come in the manager's document order, which follows creation order with closed
        // documents left out.
        std::vector<std::string> names;
        for (unsigned int i = 0; i < mManagerObject->GetDocumentCount(); ++i)
            names.push_back(NameOf(mManagerObject->GetDocument(i)));
        return names;
    }

    COMPtr<AggregatingApplication> mApplication;
    COMPtr<DocumentClassAggBaseClass> mBaseClass;
    COMPtr<CAFCore::ViewClassAggBaseClass> mViewBaseClass;
    ATL::CComObject<DocManager>* mManagerObject = nullptr;
    COMPtr<IDocManager> mManager;
    std::vector<COMPtr<TestDocClass>> mClasses;
    std::vector<COMPtr<TestDocViewClass>> mViewClasses;
};

TEST_F(DocManagerTest, AnswersItsInterfaceMap)
{
    struct Case {
        const _GUID* iid;
        bool answered;
    };
    const Case cases[] = {
        {&IID_IUnknown, true},
        {&IID_IDocManager, true},
        {&IID_IDocumentManagerUI, true},
        {&IID_ISubject, true},
        {&IID_IMessageHandler, true},
        {&IID_IDocumentSite, true},
        {&IID_IObjectRegistration, true},
        {&IID_IObserver, false},
        {&IID_ICAFCommandHandler, false},
    };
    for (const Case& c : cases) {
        COMPtr<IUnknown> out;
        // Only S_OK counts as answered, and a refused query must also leave out null.
        EXPECT_EQ(mManager->QueryInterface(*c.iid, out.ReceiveVoid()) == S_OK, c.answered);
        EXPECT_EQ(out.IsValid(), c.answered);
    }
}

// Names compare exactly: "plot" and "Plot" both register, a second "plot" is refused and not
// counted, and "PLOT" finds nothing. The application hears of each accepted class once. A root
// class registered with the manager gets no parent notification.
TEST_F(DocManagerTest, NamesAreCaseSensitiveAndRegisteredOnce)
{
    TestDocClass* lower = Register("plot");
    TestDocClass* upper = Register("Plot");
    TestDocClass* again = MakeClass("plot");
    EXPECT_EQ(mManager->RegisterDocumentClass(again->Base()), E_FAIL);
    unsigned long count = 0;
    mManager->GetRegisteredDocClassCount(&count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(mApplication->mRegistered, (std::vector<IDocumentClass*>{lower->Base(), upper->Base()}));
    EXPECT_TRUE(lower->mRegisteredWith.empty());

    COMPtr<IDocumentClass> found;
    EXPECT_EQ(mManager->GetDocumentClassByName(CAF::String("Plot").GetADIStringINoAddRef(), found.Receive()),
              S_OK);
    EXPECT_EQ(found.Get(), upper->Base());
    EXPECT_EQ(mManager->GetDocumentClassByName(CAF::String("PLOT").GetADIStringINoAddRef(), found.Receive()),
              E_FAIL);
    EXPECT_FALSE(found.IsValid());
    EXPECT_EQ(mManager->GetDocumentClass(&lower->Guid(), found.Receive()), S_OK);
    EXPECT_EQ(found.Get(), lower->Base());
    // A null GUID, or one that no registered class has, fails and leaves found null.
    EXPECT_EQ(mManager->GetDocumentClass(nullptr, found.Receive()), E_FAIL);
    EXPECT_EQ(mManager->GetDocumentClass(&IID_IUnknown, found.Receive()), E_FAIL);
    EXPECT_FALSE(found.IsValid());
}

// With mHideDocumentClass set, the host refuses IDocumentClass. Its GUID then finds no class, and
// NewDocument with that GUID fails.
TEST_F(DocManagerTest, AClassGuidWithoutADocumentClassIsAnError)
{
    TestDocClass* hidden = Register("Hidden");
    hidden->mHideDocumentClass = true;
    COMPtr<IDocumentClass> found;
    EXPECT_EQ(mManager->GetDocumentClass(&hidden->Guid(), found.Receive()), E_FAIL);
    EXPECT_FALSE(found.IsValid());
    COMPtr<IDocument> document;
    EXPECT_EQ(New(hidden, document), E_FAIL);
    hidden->mHideDocumentClass = false;
}

// A manager made without Init accepts a class but has no application to report to, so mRegistered
// stays empty. It is closed here because TearDown only closes mManager.
TEST_F(DocManagerTest, AManagerWithoutApplicationRegistersWithoutTellingIt)
{
    COMPtr<IDocManager> bare(new ATL::CComObject<DocManager>());
    TestDocClass* documentClass = MakeClass("Alone");
    EXPECT_EQ(bare->RegisterDocumentClass(documentClass->Base()), S_OK);
    COMPtr<ICAFApplication> application;
    bare->GetApplication(application.Receive());
    EXPECT_FALSE(application.IsValid());
    EXPECT_TRUE(mApplication->mRegistered.empty());
    bare->Close();
}

// Before any class exists, a GUID-less request fails. Class A lacks flag 0x2, so the first flagged
// class, B, makes the document. That document is named "Untitled 1" and initialised once.
TEST_F(DocManagerTest, NewDocumentWithoutGuidTakesTheFirstDefaultClass)
{
    COMPtr<IDocument> document;
    EXPECT_EQ(New(nullptr, document), E_FAIL);
    Register("A", 0x0);
    TestDocClass* b = Register("B", 0x2);
    Register("C", 0x2);
    ASSERT_EQ(New(nullptr, document), S_OK);
    COMPtr<IDocumentClass> itsClass;
    document->GetDocumentClass(itsClass.Receive());
    EXPECT_EQ(itsClass.Get(), b->Base());
    EXPECT_EQ(NameOf(document.Get()), "Untitled 1");
    EXPECT_EQ(HostOf(document.Get())->mInits, 1);
}

// A class with only flag 0x1 is no default class, so there is nothing to create and document stays
// null.
TEST_F(DocManagerTest, NewDocumentWithoutADefaultClassFails)
{
    Register("A", 0x1);
    COMPtr<IDocument> document;
    EXPECT_EQ(New(nullptr, document), E_FAIL);
    EXPECT_FALSE(document.IsValid());
}

// With a limit of 1, the second document is refused with kTooManyDocuments and uses no number.
// Once the first closes, a new document is allowed. The untitled counter moves on from 1 to 2
// rather than reusing the freed number.
TEST_F(DocManagerTest, TheLimitCountsOpenDocumentsAndNumbersKeepRising)
{
    TestDocClass* single = Register("Single", 0, 1);
    COMPtr<IDocument> first;
    ASSERT_EQ(New(single, first), S_OK);
    EXPECT_EQ(NameOf(first.Get()), "Untitled 1");
    COMPtr<IDocument> second;
    EXPECT_EQ(New(single, second), kTooManyDocuments);
    EXPECT_FALSE(second.IsValid());
    EXPECT_EQ(mManagerObject->GetUntitledCount(), 1u);
    first->Close();
    ASSERT_EQ(New(single, second), S_OK);
    EXPECT_EQ(NameOf(second.Get()), "Untitled 2");
}

// Creation is refused when the limit is 0 or negative, or when the class fails to answer its
// maximum (E_FAIL despite a limit of 5). No document is added in any case.
TEST_F(DocManagerTest, LimitsOfZeroBelowZeroOrAFailedAnswerRefuseEveryDocument)
{
    struct Case {
        std::int64_t maximum;
        HRESULT answer;
    };
    for (const Case& c : {Case{0, S_OK}, Case{-1, S_OK}, Case{5, E_FAIL}}) {
        // Names differ per case so each registration passes the exact-name duplicate check.
        TestDocClass* documentClass = Register(("Limited" + std::to_string(c.maximum)).c_str(), 0, c.maximum);
        documentClass->mMaximumResult = c.answer;
        COMPtr<IDocument> document;
        EXPECT_EQ(New(documentClass, document), kTooManyDocuments);
        EXPECT_EQ(mManagerObject->GetDocumentCount(), 0u);
    }
}

// The maker hook clears itself so it runs only once. The nested NewDocument comes while the outer
// document is being created, and that outer document already counts toward the limit of 1. So the
// nested call is refused, the outer one succeeds, and exactly one document exists.
TEST_F(DocManagerTest, ADocumentCreatedWhileCreatingCountsAgainstTheLimit)
{
    TestDocClass* single = Register("Single", 0, 1);
    HRESULT inner = S_OK;
    single->mMaker = [&](IDocManager* manager, IDocumentSite* site) -> IUnknown* {
        single->mMaker = nullptr;
        COMPtr<IDocument> nested;
        inner = manager->NewDocument(&single->Guid(), nested.Receive());
        IDocument* made = new TestHostDocument(single->Base(), site, true);
        made->AddRef();
        return made;
    };
    COMPtr<IDocument> document;
    EXPECT_EQ(New(single, document), S_OK);
    EXPECT_EQ(inner, kTooManyDocuments);
    EXPECT_EQ(mManagerObject->GetDocumentCount(), 1u);
}

TEST_F(DocManagerTest, DocumentsOtherThanFileDocumentsAreNotNumbered)
{
    TestDocClass* plain = Register("Plain");
    // A class whose documents are not file documents gets an empty name and leaves the untitled
    // counter at 0.
    plain->mFileDocuments = false;
    COMPtr<IDocument> document;
    ASSERT_EQ(New(plain, document), S_OK);
    EXPECT_EQ(NameOf(document.Get()), "");
    EXPECT_EQ(mManagerObject->GetUntitledCount(), 0u);
}

// A maker that returns null makes creation fail. So does a maker whose document adds itself to the
// site before the manager does, since the site then refuses it. Either way no untitled number is
// used and no document is handed out.
TEST_F(DocManagerTest, NoDocumentOrOneTheSiteRefusesFailsCreation)
{
    TestDocClass* documentClass = Register("Broken");
    documentClass->mMaker = [](IDocManager*, IDocumentSite*) -> IUnknown* { return nullptr; };
    COMPtr<IDocument> document;
    EXPECT_EQ(New(documentClass, document), E_FAIL);
    documentClass->mMaker = [&](IDocManager*, IDocumentSite* site) -> IUnknown* {
        IDocument* made = new TestHostDocument(documentClass->Base(), site, true);
        made->AddRef();
        site->AddDocument(made);
        return made;
    };
    EXPECT_EQ(New(documentClass, document), E_FAIL);
    EXPECT_FALSE(document.IsValid());
    EXPECT_EQ(mManagerObject->GetUntitledCount(), 0u);
    documentClass->mMaker = nullptr;
}

// Creating a root document also creates one document of each child class, nested under its parent:
// three host documents in all, but one manager document. Only the root is named and initialised.
// The grandchild class records a single argument, 0. Closing the root document removes it from the
// manager.
TEST_F(DocManagerTest, ChildClassesGiveDocumentsThreeLevelsDeep)
{
    TestDocClass* root = Register("Root");
    TestDocClass* child = MakeClass("Child", 0, 100, false);
    TestDocClass* grandchild = MakeClass("Grandchild", 0, 100, false);
    root->Base()->RegisterChildDocClass(child->Base());
    child->Base()->RegisterChildDocClass(grandchild->Base());

    COMPtr<IDocument> document;
    ASSERT_EQ(New(root, document), S_OK);
    EXPECT_EQ(TestHostDocument::Live(), 3);
    EXPECT_EQ(mManagerObject->GetDocumentCount(), 1u);
    auto* rootDocument = HostOf(document.Get());
    ASSERT_EQ(rootDocument->GetDocumentCount(), 1u);
    auto* childDocument = HostOf(rootDocument->GetDocument(0));
    ASSERT_EQ(childDocument->GetDocumentCount(), 1u);
    auto* grandchildDocument = HostOf(childDocument->GetDocument(0));
    EXPECT_EQ(childDocument->Parent(), static_cast<IDocument*>(rootDocument));
    EXPECT_EQ(grandchildDocument->Parent(), static_cast<IDocument*>(childDocument));
    EXPECT_EQ(rootDocument->Name(), "Untitled 1");
    EXPECT_EQ(childDocument->Name(), "");
    EXPECT_EQ(childDocument->mInits + grandchildDocument->mInits, 0);
    EXPECT_EQ(rootDocument->mInits, 1);
    EXPECT_EQ(grandchild->mArguments, (std::vector<unsigned int>{0}));
    document->Close();
    EXPECT_EQ(mManagerObject->GetDocumentCount(), 0u);
}

// Descriptors of the class flagged 0x1 are skipped, leaving Shown's three, with flags 0, 0x1 and
// 0x3. A mask keeps descriptors that carry all of its bits: 0 gives 3, 0x1 gives 2, and 0x3 gives
// 1.
TEST_F(DocManagerTest, FileDescriptionsSkipHiddenClassesAndMatchEveryMaskBit)
{
    TestDocClass* shown = Register("Shown");
    TestDocClass* hidden = Register("Hidden", 0x1);
    for (unsigned int flags : {0x0u, 0x1u, 0x3u})
        shown->Base()->AddFileDescriptor(COMPtr<TestFileDescr>(new TestFileDescr("Shown", flags)).Get());
    hidden->Base()->AddFileDescriptor(COMPtr<TestFileDescr>(new TestFileDescr("Hidden", 0x3)).Get());
    const auto count = [&](unsigned long mask) {
        COMPtr<IEnumDocFileDescr> types;
        EXPECT_EQ(mManager->EnumFileDescriptions(mask, types.Receive()), S_OK);
        unsigned int n = 0;
        IDocFileDescr* next = nullptr;
        while (types->Next(1, &next, nullptr) == S_OK) {
            next->Release();
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count(0), 3u);
    EXPECT_EQ(count(0x1), 2u);
    EXPECT_EQ(count(0x3), 1u);

    COMPtr<IDocumentClass> found;
    COMPtr<IDocFileDescr> type;
    // This lookup ignores case: "sHOWN" finds Shown, along with a descriptor matching 0x3. A name
    // with no match leaves both outs null.
    mManagerObject->FindDocumentClassAndFileDesriptor("sHOWN", 0x3, found.Receive(), type.Receive());
    EXPECT_EQ(found.Get(), shown->Base());
    EXPECT_TRUE(type.IsValid());
    mManagerObject->FindDocumentClassAndFileDesriptor("Other", 0, found.Receive(), type.Receive());
    EXPECT_FALSE(found.IsValid());
    EXPECT_FALSE(type.IsValid());
}

// CloseAllDocuments stops at the second document, which refuses, and gives S_FALSE, so Untitled 2
// and 3 stay open. Close then closes the rest regardless, closes each registered class once and
// unregisters them all.
TEST_F(DocManagerTest, CloseAllStopsAtARefusalAndCloseForcesEveryDocument)
{
    TestDocClass* documentClass = Register("Doc");
    COMPtr<IDocument> documents[3];
    for (auto& document : documents)
        ASSERT_EQ(New(documentClass, document), S_OK);
    HostOf(documents[1].Get())->mCanClose = false;
    EXPECT_EQ(mManager->CloseAllDocuments(), S_FALSE);
    EXPECT_EQ(DocumentNames(), (std::vector<std::string>{"Untitled 2", "Untitled 3"}));

    EXPECT_EQ(mManager->Close(), S_OK);
    EXPECT_EQ(mManagerObject->GetDocumentCount(), 0u);
    EXPECT_EQ(documentClass->mCloses, 1);
    unsigned long classes = 1;
    mManager->GetRegisteredDocClassCount(&classes);
    EXPECT_EQ(classes, 0u);
}

// With no view shown, the active view, document and root document queries all give S_FALSE, and
// CloseCurrentDoc does nothing. Showing a view on the child document makes that child the active
// document and its parent the active root. CloseCurrentDoc then closes the root, which empties the
// manager.
TEST_F(DocManagerTest, ActiveViewDocumentAndRootComeFromTheActiveWindowSite)
{
    TestDocClass* root = Register("Root");
    TestDocClass* child = MakeClass("Child", 0, 100, false);
    root->Base()->RegisterChildDocClass(child->Base());
    COMPtr<IDocument> document;
    ASSERT_EQ(New(root, document), S_OK);

    COMPtr<IDocView> view;
    COMPtr<IDocument> active;
    EXPECT_EQ(mManager->GetActiveView(view.Receive()), S_FALSE);
    EXPECT_EQ(mManager->GetActiveDocument(active.Receive()), S_FALSE);
    EXPECT_EQ(mManager->GetActiveRootDocument(active.Receive()), S_FALSE);
    EXPECT_FALSE(active.IsValid());
    EXPECT_EQ(mManager->CloseCurrentDoc(), S_FALSE);

    IDocument* childDocument = HostOf(document.Get())->GetDocument(0);
    COMPtr<TestView> shown(new TestView(ViewId{1, 1}, childDocument));
    TestWindowSites::Instance().Show(static_cast<IView*>(shown.Get()));
    EXPECT_EQ(mManager->GetActiveView(view.Receive()), S_OK);
    EXPECT_EQ(view.Get(), static_cast<IDocView*>(shown.Get()));
    EXPECT_EQ(mManager->GetActiveDocument(active.Receive()), S_OK);
    EXPECT_EQ(active.Get(), childDocument);
    EXPECT_EQ(mManager->GetActiveRootDocument(active.Receive()), S_OK);
    EXPECT_EQ(active.Get(), document.Get());

    EXPECT_EQ(mManager->CloseCurrentDoc(), S_OK);
    EXPECT_EQ(mManagerObject->GetDocumentCount(), 0u);
    TestWindowSites::Instance().Show(nullptr);
}

// A message without kMsgToDocManager goes only to the active root document. While no view is shown
// nothing receives it, and with a view on the second document only the second gets it. With the
// flag set, the message runs through the manager's own chain and reaches the first root document.
TEST_F(DocManagerTest, MessagesGoToTheActiveRootDocumentUnlessFlaggedForTheManager)
{
    TestDocClass* root = Register("Root");
    COMPtr<IDocument> first;
    COMPtr<IDocument> second;
    ASSERT_EQ(New(root, first), S_OK);
    ASSERT_EQ(New(root, second), S_OK);
    COMQPtr<IMessageHandler> handler(mManager.Get());

    COMPtr<TestMessage> toActive(new TestMessage(0x4711u, 0));
    EXPECT_EQ(handler->DispatchADIMessage(toActive.Get()), S_OK);
    EXPECT_TRUE(HostOf(first.Get())->mReceived.empty());

    COMPtr<TestView> shown(new TestView(ViewId{1, 1}, second.Get()));
    TestWindowSites::Instance().Show(static_cast<IView*>(shown.Get()));
    handler->DispatchADIMessage(toActive.Get());
    EXPECT_TRUE(HostOf(first.Get())->mReceived.empty());
    EXPECT_EQ(HostOf(second.Get())->mReceived, (std::vector<std::uint32_t>{0x4711u}));
    TestWindowSites::Instance().Show(nullptr);

    // The manager's own chain: its children are the root documents.
    COMPtr<TestMessage> toManager(new TestMessage(0x4712u, kMsgToDocManager));
    handler->DispatchADIMessage(toManager.Get());
    EXPECT_EQ(HostOf(first.Get())->mReceived, (std::vector<std::uint32_t>{0x4712u}));
}

// View class names are found across child classes, and case-sensitively. A document name lookup
// with no match still returns S_OK but leaves found null, so callers must check the pointer rather
// than the result.
TEST_F(DocManagerTest, LooksUpViewClassesAcrossChildClassesAndDocumentsByName)
{
    TestDocClass* root = Register("Root");
    TestDocClass* child = MakeClass("Child", 0, 100, false);
    root->Base()->RegisterChildDocClass(child->Base());
    AddView(root, 1, "Table");
    AddView(child, 2, "Plot");
    COMPtr<IViewClass> viewClass;
    EXPECT_EQ(mManager->GetViewClassByName(CAF::String("Plot").GetADIStringINoAddRef(), viewClass.Receive()),
              S_OK);
    EXPECT_EQ(viewClass.Get(), static_cast<IViewClass*>(mViewClasses[1].Get()));
    EXPECT_EQ(mManager->GetViewClassByName(CAF::String("plot").GetADIStringINoAddRef(), viewClass.Receive()),
              E_FAIL);
    EXPECT_FALSE(viewClass.IsValid());

    COMPtr<IDocument> first;
    COMPtr<IDocument> second;
    New(root, first);
    New(root, second);
    COMPtr<IDocument> found;
    EXPECT_EQ(mManager->GetDocumentByName(CAF::String("Untitled 2").GetADIStringINoAddRef(), found.Receive()),
              S_OK);
    EXPECT_EQ(found.Get(), second.Get());
    EXPECT_EQ(mManager->GetDocumentByName(CAF::String("Untitled 3").GetADIStringINoAddRef(), found.Receive()),
              S_OK);
    EXPECT_FALSE(found.IsValid());
}

// Enumerators keep their own references. After the test's references go and the manager closes,
// they still list both documents and the registered class.
TEST_F(DocManagerTest, EnumeratorsOutliveDocumentsClosedMeanwhile)
{
    TestDocClass* documentClass = Register("Doc");
    COMPtr<IDocument> documents[2];
    for (auto& document : documents)
        New(documentClass, document);
    COMPtr<IEnumDocuments> listed;
    mManager->EnumDocuments(listed.Receive());
    COMPtr<IEnumDocumentClasses> classes;
    mManager->EnumDocumentClasses(classes.Receive());
    for (auto& document : documents)
        document.Release();
    mManager->Close();

    unsigned int seen = 0;
    IDocument* next = nullptr;
    while (listed->Next(1, &next, nullptr) == S_OK) {
        next->Release();
        ++seen;
    }
    EXPECT_EQ(seen, 2u);
    IDocumentClass* nextClass = nullptr;
    EXPECT_EQ(classes->Next(1, &nextClass, nullptr), S_OK);
    EXPECT_EQ(nextClass, documentClass->Base());
    nextClass->Release();
}

// NotifyAppStartup reaches each registered class once, and automation registration and
// unregistration both succeed. OpenDocument answers E_NOTIMPL.
TEST_F(DocManagerTest, StartUpReRegistrationAndAutomationReachEveryClass)
{
    TestDocClass* first = Register("First");
    TestDocClass* second = Register("Second");
    EXPECT_EQ(mManager->NotifyAppStartup(), S_OK);
    EXPECT_EQ(first->mStartups + second->mStartups, 2);
    COMQPtr<IObjectRegistration> registration(mManager.Get());
    EXPECT_EQ(registration->RegisterAutomationObjects(), S_OK);
    EXPECT_EQ(registration->UnRegisterAutomationObjects(), S_OK);
    COMPtr<IDocument> document;
    EXPECT_EQ(mManager->OpenDocument(CAF::String("a").GetADIStringINoAddRef(), 0, 0, document.Receive()),
              E_NOTIMPL);
}

// A class object of a category that hands out another object's interfaces. It
// outlives the framework (the factory keeps it as a plain pointer); the test
// lets go of what it hands out when it ends.
class CategoryMember : public ICAFClassObject {
public:
    // Answers IUnknown and ICAFClassObject itself and forwards every other query to mTarget, so a
    // category lookup through the factory reaches the target's interfaces.
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ICAFClassObject)) {
            *out = static_cast<ICAFClassObject*>(this);
            return S_OK;
        }
        return mTarget ? mTarget->QueryInterface(iid, out) : E_NOINTERFACE;
    }
    // Fixed counts: the object is static and is never freed through Release.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT GetTypeId(std::uint32_t* typeId) const override
    {
        *typeId = mTypeId;
        return S_OK;
    }
    HRESULT GetCategory(const _GUID** category) const override
    {
        *category = mCategory;
        return S_OK;
    }
    HRESULT GetObjectName(ICAFString** name) const override
    {
        CAF::String("CategoryMember").GetADIStringI(name);
        return S_OK;
    }

    std::uint32_t mTypeId = 0;
    const _GUID* mCategory = nullptr;
    IUnknown* mTarget = nullptr;
};

// Three distinct category GUIDs, so each category registration call finds only its own members.
constexpr _GUID kRootClasses = {0x1a2b3c4d, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr _GUID kChildClasses = {0x1a2b3c4d, 0x0002, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
constexpr _GUID kViewClasses = {0x1a2b3c4d, 0x0003, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};

// Registering the root category adds both root classes and tells the application First before
// Second, even though Second's entry comes first. A second call adds nothing but tells each root
// class again, with a null parent each time. The child category registers Child under First, and
// the view category registers view class 9. Registering its id again then fails as a duplicate.
TEST_F(DocManagerTest, CategoriesRegisterTheirClassesAndTellEveryRootClassAgain)
{
    static CategoryMember members[4];
    TestDocClass* second = MakeClass("Second");
    TestDocClass* first = MakeClass("First");
    TestDocClass* child = MakeClass("Child", 0, 100, false);
    COMPtr<TestDocViewClass> view(new TestDocViewClass(9, "View", 0));
    view->Aggregate(first->Base(), mViewBaseClass.Get());
    const struct {
        std::uint32_t id;
        const _GUID* category;
        IUnknown* target;
    } entries[] = {{0x7E000002u, &kRootClasses, second->Base()},
                   {0x7E000001u, &kRootClasses, first->Base()},
                   {0x7E000003u, &kChildClasses, child->Base()},
                   {0x7E000004u, &kViewClasses, static_cast<IDocViewClass*>(view.Get())}};
    for (int i = 0; i < 4; ++i) {
        members[i].mTypeId = entries[i].id;
        members[i].mCategory = entries[i].category;
        members[i].mTarget = entries[i].target;
        ObjectFactoryAccessor::Get()->RegisterClassObject(&members[i]);
    }

    EXPECT_EQ(mManager->RegisterDocumentClasses(&kRootClasses), S_OK);
    COMPtr<IDocumentClass> found;
    EXPECT_EQ(mManager->GetDocumentClassByName(CAF::String("First").GetADIStringINoAddRef(), found.Receive()),
              S_OK);
    EXPECT_EQ(mApplication->mRegistered, (std::vector<IDocumentClass*>{first->Base(), second->Base()}));
    EXPECT_EQ(mManager->RegisterDocumentClasses(&kRootClasses), S_OK);
    unsigned long count = 0;
    mManager->GetRegisteredDocClassCount(&count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(first->mRegisteredWith, (std::vector<IDocumentClass*>{nullptr, nullptr}));

    EXPECT_EQ(first->Base()->RegisterChildDocuments(&kChildClasses), S_OK);
    EXPECT_EQ(child->mRegisteredWith, (std::vector<IDocumentClass*>{first->Base()}));
    auto* firstBase = dynamic_cast<CAFCore::DocClassBase*>(first->Base());
    EXPECT_EQ(firstBase->RegisterViewClasses(&kViewClasses), S_OK);
    COMPtr<IDocViewClass> registered;
    EXPECT_EQ(first->Base()->GetViewClass(9, registered.Receive()), S_OK);
    EXPECT_EQ(firstBase->RegisterViewClass(0x7E000004u), E_FAIL);

    registered.Release();
    // Targets are cleared because the static members outlive this test and would otherwise point
    // at released bases.
    for (CategoryMember& member : members)
        member.mTarget = nullptr;
}

// The DocManager class object, fetched from the global factory by type id, refuses to create a
// manager without an outer object. With an application as the outer object it gives an aggregated
// manager. Queries for ICAFApplication reach the outer application, yet the manager itself reports
// no application.
TEST(DocManagerClassTest, TheStaticClassObjectMakesAggregatedManagersOnly)
{
    COMPtr<IUnknown> found;
    ASSERT_EQ(
        ObjectFactoryAccessor::Get()->GetClassObject(0x80000024u, IID_IGenericClassObject, found.Receive()),
        S_OK);
    auto* classObject = static_cast<IGenericClassObject*>(static_cast<void*>(found.Get()));
    ICAFString* name = nullptr;
    classObject->GetObjectName(&name);
    EXPECT_EQ(ks::test::Text(name), "N7CAFCore10DocManagerE");
    COMPtr<IUnknown> manager;
    EXPECT_EQ(classObject->CreateObject(nullptr, IID_IDocManager, manager.Receive()), E_FAIL);
    EXPECT_FALSE(manager.IsValid());

    COMPtr<AggregatingApplication> outer(new AggregatingApplication());
    EXPECT_EQ(classObject->CreateObject(
                  static_cast<ICAFApplication*>(outer.Get()), IID_IDocManager, manager.Receive()),
              S_OK);
    COMPtr<IDocManager> inner;
    manager->QueryInterface(IID_IDocManager, inner.ReceiveVoid());
    ASSERT_TRUE(inner.IsValid());
    COMPtr<ICAFApplication> application;
    inner->GetApplication(application.Receive());
    EXPECT_FALSE(application.IsValid());
    COMQPtr<ICAFApplication> host(inner.Get());
    EXPECT_EQ(host.Get(), static_cast<ICAFApplication*>(outer.Get()));
}

} // namespace
