/*
 * Tests the aggregated document class base. Each TestDocClass host aggregates a base made by one
 * shared DocumentClassAggBaseClass; tests reach the base through Base() and the host through
 * Inner(). The fixture keeps every doc class and view class it makes alive in vectors. TearDown
 * closes each base before dropping all references, so the Live() counters of the test host types
 * must read zero. ViewMenuTest builds a root/child tree of view classes and checks the View menu
 * commands that post-registration notification creates, and the create-view messages those
 * commands send. The last tests check how unknown commands reach the active document.
 */
#include "CAF/CAFCore/CafCoreDocClassBase.h"
#include "CAF/CAFCore/viewclassaggbase.h"

#include "CAF/CAFCore/CafCoreCommand.h"
#include "CAF/CAFCore/CafCoreDocBase.h"
#include "Support/DocManagerHostObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using CAFCore::CommandImpl;
using CAFCore::DocumentClassAggBaseClass;
using CAFCore::RootDocClassBase;
using ks::test::AggregatingApplication;
using ks::test::RecordingEnabler;
using ks::test::StopAtAction;
using ks::test::TestApplication;
using ks::test::TestDocClass;
using ks::test::TestDocViewClass;
using ks::test::TestFileDescr;
using ks::test::TestHostDocument;
using ks::test::TestMessage;
using ks::test::TestMsgFactory;

// View menu command ids run consecutively from the first id of the root class's command id range,
// so n = 1 names the second menu command. Tests compare built commands against these ids.
std::uint32_t ViewCommandId(std::uint32_t n)
{
    return CmdIdClass<&CAFCore::GUID_RootDocClassBase, 0u>::GetId() + n;
}

// Document classes made by a class object that holds one host application.
class DocClassBaseTest : public ::testing::Test {
protected:
    // The message factory singleton is created first so it exists before any command in a test
    // builds a message. Both class objects share one application, which is what the bases later
    // report through GetApplication.
    void SetUp() override
    {
        TestMsgFactory::Instance();
        mApplication = new AggregatingApplication();
        mBaseClass = new DocumentClassAggBaseClass(mApplication.Get());
        mViewBaseClass = new CAFCore::ViewClassAggBaseClass(mApplication.Get());
    }

    // Every base is closed first because Close is what releases the view classes and the
    // application a root base holds. Only after that can releasing the fixture's references bring
    // each Live() counter to zero, so a reference a test leaves behind shows up here.
    void TearDown() override
    {
        for (auto& documentClass : mClasses) {
            // The null check lets TearDown run even for a class whose aggregation yielded no base.
            if (documentClass->Base())
                documentClass->Base()->Close();
        }
        mViewClasses.clear();
        mClasses.clear();
        mBaseClass.Release();
        mViewBaseClass.Release();
        mApplication.Release();
        EXPECT_EQ(TestDocClass::Live(), 0);
        EXPECT_EQ(TestDocViewClass::Live(), 0);
        EXPECT_EQ(TestFileDescr::Live(), 0);
        EXPECT_EQ(TestHostDocument::Live(), 0);
        EXPECT_EQ(TestApplication::Live(), 0);
        EXPECT_EQ(AggregatingApplication::Live(), 0);
    }

    // Aggregates a new host doc class over a base from the shared class object; root picks a root
    // base, which carries the View menu and message handling, rather than a child base. The vector
    // keeps the host alive after the local COMPtr goes, so the returned raw pointer stays valid
    // until TearDown.
    TestDocClass* MakeClass(const char* name, bool root)
    {
        COMPtr<TestDocClass> documentClass(new TestDocClass(name));
        EXPECT_EQ(documentClass->Aggregate(mBaseClass.Get(), root), S_OK);
        mClasses.push_back(documentClass);
        return documentClass.Get();
    }

    // The view class is aggregated over the view class base together with its document class's
    // base before registration. The "bare" case in
    // ViewClassesRegisterOnceAndOnlyWithAViewClassBase shows that RegisterViewClass refuses a view
    // class without this step.
    TestDocViewClass* AddView(TestDocClass* documentClass, std::uint32_t id, const char* name,
                              ViewClassFlags flags)
    {
        COMPtr<TestDocViewClass> viewClass(new TestDocViewClass(id, name, flags));
        EXPECT_EQ(viewClass->Aggregate(documentClass->Base(), mViewBaseClass.Get()), S_OK);
        EXPECT_EQ(Root(documentClass)->RegisterViewClass(viewClass.Get()), S_OK);
        mViewClasses.push_back(viewClass);
        return viewClass.Get();
    }

    // dynamic_cast is needed because Base() only gives the IDocumentClass interface. RootBase is
    // used only with classes made with root = true.
    static CAFCore::DocClassBase* Root(TestDocClass* documentClass)
    {
        return dynamic_cast<CAFCore::DocClassBase*>(documentClass->Base());
    }
    static RootDocClassBase* RootBase(TestDocClass* documentClass)
    {
        return dynamic_cast<RootDocClassBase*>(documentClass->Base());
    }

    // Casts each entry of the root base's command group to CommandImpl and reads its menu path,
    // giving texts such as "Window|A^VIEWS" in group order.
    static std::vector<std::string> MenuTexts(const RootDocClassBase& base)
    {
        std::vector<std::string> texts;
        for (unsigned int i = 0; i < base.GetCommandGroup().GetCount(); ++i) {
            auto* command = static_cast<CommandImpl*>(base.GetCommandGroup().GetCommand(i)->Get());
            texts.push_back(command->GetMenuPath().utf8StdString());
        }
        return texts;
    }

    COMPtr<AggregatingApplication> mApplication;
    COMPtr<DocumentClassAggBaseClass> mBaseClass;
    COMPtr<CAFCore::ViewClassAggBaseClass> mViewBaseClass;
    std::vector<COMPtr<TestDocClass>> mClasses;
    std::vector<COMPtr<TestDocViewClass>> mViewClasses;
};

// The class object reports a fixed type id, a null category and its object name.
// CreateDocClassAggBase without an outer object fails. The out pointer is preset to 1 to prove the
// call clears it to null.
TEST_F(DocClassBaseTest, ClassObjectNamesItselfAndNeedsAnOuterObject)
{
    std::uint32_t id = 0;
    mBaseClass->GetTypeId(&id);
    EXPECT_EQ(id, 0x80000012u);
    const _GUID* category = &IID_IUnknown;
    mBaseClass->GetCategory(&category);
    EXPECT_EQ(category, nullptr);
    ICAFString* name = nullptr;
    mBaseClass->GetObjectName(&name);
    EXPECT_EQ(ks::test::Text(name), "N7CAFCore25DocumentClassAggBaseClassE");

    COMQPtr<IDocClassBaseClass> face(static_cast<IDocClassBaseClass*>(mBaseClass.Get()));
    EXPECT_TRUE(face.IsValid());
    IUnknown* out = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(mBaseClass->CreateDocClassAggBase(&out, nullptr, true), E_FAIL);
    EXPECT_EQ(out, nullptr);
}

TEST_F(DocClassBaseTest, RootAndChildBasesAnswerTheirInterfaceMaps)
{
    TestDocClass* root = MakeClass("Root", true);
    TestDocClass* child = MakeClass("Child", false);
    struct Case {
        const _GUID* iid;
        bool root;
        bool child;
    };
    const Case cases[] = {
        {&IID_IDocumentClass, true, true},
        {&IID_ICAFCommandHandler, true, true},
        {&IID_ISubject, true, true},
        {&IID_IPostRegNotify, true, false},
        {&IID_IMessageHandler, true, false},
        {&IID_IViewClassBaseServer, true, false},
        {&IID_IObserver, false, false},
    };
    for (const Case& c : cases) {
        COMPtr<IUnknown> out;
        EXPECT_EQ(SUCCEEDED(root->Inner()->QueryInterface(*c.iid, out.ReceiveVoid())), c.root);
        EXPECT_EQ(SUCCEEDED(child->Inner()->QueryInterface(*c.iid, out.ReceiveVoid())), c.child);
    }
    // Through the base's own interfaces every query reaches the host first.
    COMQPtr<ICustomDocClass> host(root->Base());
    EXPECT_EQ(host.Get(), static_cast<ICustomDocClass*>(root));
    // Only the root base accepts OLE document class registration; the child base answers E_FAIL.
    EXPECT_EQ(root->Base()->RegisterOleDocumentClass(1), S_OK);
    EXPECT_EQ(child->Base()->RegisterOleDocumentClass(1), E_FAIL);
}

// A view class is accepted once. A second registration, a null pointer, an unaggregated view class
// and an id with no registered class object all give E_FAIL.
TEST_F(DocClassBaseTest, ViewClassesRegisterOnceAndOnlyWithAViewClassBase)
{
    TestDocClass* root = MakeClass("Root", true);
    TestDocViewClass* plot = AddView(root, 7, "Plot", 0);
    EXPECT_EQ(Root(root)->RegisterViewClass(plot), E_FAIL);
    EXPECT_EQ(Root(root)->RegisterViewClass(static_cast<IDocViewClass*>(nullptr)), E_FAIL);
    COMPtr<TestDocViewClass> bare(new TestDocViewClass(8, "Bare", 0));
    EXPECT_EQ(Root(root)->RegisterViewClass(bare.Get()), E_FAIL);
    EXPECT_EQ(Root(root)->RegisterViewClass(0x7FFF1234u), E_FAIL);

    // found is preset to 1 to show that a failed lookup leaves it untouched. A hit hands out an
    // AddRef'd pointer, which must be released.
    IDocViewClass* found = reinterpret_cast<IDocViewClass*>(1);
    EXPECT_EQ(root->Base()->GetViewClass(8, &found), E_FAIL);
    EXPECT_EQ(found, reinterpret_cast<IDocViewClass*>(1));
    EXPECT_EQ(root->Base()->GetViewClass(7, &found), S_OK);
    EXPECT_EQ(found, static_cast<IDocViewClass*>(plot));
    found->Release();
}

// With no view class registered, the call gives S_FALSE and a null out. B and C both carry flag
// 0x4 and B is returned, so registration order picks the primary.
TEST_F(DocClassBaseTest, PrimaryViewClassIsTheFirstFlaggedOne)
{
    TestDocClass* root = MakeClass("Root", true);
    IDocViewClass* primary = reinterpret_cast<IDocViewClass*>(1);
    EXPECT_EQ(root->Base()->GetPrimaryViewClass(&primary), S_FALSE);
    EXPECT_EQ(primary, nullptr);
    AddView(root, 1, "A", 0);
    TestDocViewClass* b = AddView(root, 2, "B", 0x4);
    AddView(root, 3, "C", 0x4);
    EXPECT_EQ(root->Base()->GetPrimaryViewClass(&primary), S_OK);
    EXPECT_EQ(primary, static_cast<IDocViewClass*>(b));
    primary->Release();
}

// StopAtAction records each view class name, and the results show the walk halting once it reaches
// the given name. An empty name never matches, so the walk covers root A and B, then child C, and
// returns S_OK. Stopping at B gives S_FALSE and never reaches C.
TEST_F(DocClassBaseTest, ForEachViewClassWalksOwnThenChildClassesAndStopsOnOne)
{
    TestDocClass* root = MakeClass("Root", true);
    TestDocClass* child = MakeClass("Child", false);
    AddView(root, 1, "A", 0);
    AddView(root, 2, "B", 0);
    AddView(child, 3, "C", 0);
    root->Base()->RegisterChildDocClass(child->Base());

    COMPtr<StopAtAction> all(new StopAtAction(""));
    EXPECT_EQ(root->Base()->ForEachViewClass(all.Get()), S_OK);
    EXPECT_EQ(all->mSeen, (std::vector<std::string>{"A", "B", "C"}));
    COMPtr<StopAtAction> stop(new StopAtAction("B"));
    EXPECT_EQ(root->Base()->ForEachViewClass(stop.Get()), S_FALSE);
    EXPECT_EQ(stop->mSeen, (std::vector<std::string>{"A", "B"}));
}

// A repeated child registration is not deduplicated: both calls succeed, the child hears of its
// parent each time, and the enumerator lists it twice. Asking for three entries yields two and
// S_FALSE. Each listed pointer comes AddRef'd and is released here.
TEST_F(DocClassBaseTest, ChildClassesMayRegisterTwiceAndHearOfTheirParent)
{
    TestDocClass* root = MakeClass("Root", true);
    TestDocClass* child = MakeClass("Child", false);
    EXPECT_EQ(root->Base()->RegisterChildDocClass(child->Base()), S_OK);
    EXPECT_EQ(root->Base()->RegisterChildDocClass(child->Base()), S_OK);
    EXPECT_EQ(child->mRegisteredWith, (std::vector<IDocumentClass*>{root->Base(), root->Base()}));

    COMPtr<IEnumDocumentClasses> children;
    root->Base()->EnumChildDocClasses(children.Receive());
    IDocumentClass* listed[3] = {};
    ULONG fetched = 0;
    EXPECT_EQ(children->Next(3, listed, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    for (ULONG i = 0; i < fetched; ++i) {
        EXPECT_EQ(listed[i], child->Base());
        listed[i]->Release();
    }
}

// Three descriptors carry flags 0, 0x4 and 0x6, and a mask keeps those having every mask bit. Mask
// 0 gives 3, 0x4 gives 2 (0x4 and 0x6), 0x6 gives 1, and a bit no descriptor carries gives 0. The
// descriptors stay enumerable after Close.
TEST_F(DocClassBaseTest, FileTypesAreFilteredByMaskAndOutliveClose)
{
    TestDocClass* root = MakeClass("Root", true);
    for (unsigned int flags : {0x0u, 0x4u, 0x6u})
        root->Base()->AddFileDescriptor(COMPtr<TestFileDescr>(new TestFileDescr("Type", flags)).Get());
    const auto count = [&](unsigned long mask) {
        COMPtr<IEnumDocFileDescr> types;
        root->Base()->EnumFileTypes(mask, types.Receive());
        unsigned int n = 0;
        IDocFileDescr* next = nullptr;
        // Next is asked for one element with a null fetched count; the loop ends on the first
        // result other than S_OK.
        while (types->Next(1, &next, nullptr) == S_OK) {
            next->Release();
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count(0), 3u);
    EXPECT_EQ(count(0x4), 2u);
    EXPECT_EQ(count(0x6), 1u);
    EXPECT_EQ(count(0x100000000ul), 0u);
    root->Base()->Close();
    EXPECT_EQ(count(0), 3u);
}

// Closing the root closes its registered child exactly once. It also drops the root's view
// classes, so the primary lookup gives S_FALSE, and clears the root's application. The child base
// still reports the fixture's application afterwards.
TEST_F(DocClassBaseTest, CloseClosesChildClassesDropsViewClassesAndTheApplication)
{
    TestDocClass* root = MakeClass("Root", true);
    TestDocClass* child = MakeClass("Child", false);
    AddView(root, 1, "A", 0x4);
    root->Base()->RegisterChildDocClass(child->Base());
    EXPECT_EQ(root->Base()->Close(), S_OK);
    EXPECT_EQ(child->mCloses, 1);
    COMPtr<IDocViewClass> primary;
    EXPECT_EQ(root->Base()->GetPrimaryViewClass(primary.Receive()), S_FALSE);
    COMPtr<ICAFApplication> application;
    root->Base()->GetApplication(application.Receive());
    EXPECT_FALSE(application.IsValid());
    child->Base()->GetApplication(application.Receive());
    EXPECT_EQ(application.Get(), static_cast<ICAFApplication*>(mApplication.Get()));
}

// A root class created while the application has a message parent becomes that parent's only child
// handler, and Close removes it. The parent reference is released at the end so TearDown's
// TestApplication count can reach zero.
TEST_F(DocClassBaseTest, RootClassJoinsTheApplicationsMessageParentUntilClose)
{
    COMPtr<TestApplication> parent(new TestApplication());
    mApplication->mMessageParent = static_cast<ICAFApplication*>(parent.Get());
    TestDocClass* root = MakeClass("Root", true);
    ASSERT_EQ(parent->GetChildCount(), 1u);
    COMQPtr<IMessageHandler> handler(root->Base());
    EXPECT_EQ(parent->GetChild(0), handler.Get());
    root->Base()->Close();
    EXPECT_EQ(parent->GetChildCount(), 0u);
    mApplication->mMessageParent.Release();
}

// Root A (menu) and B (no menu), child C (menu): two commands, 0 for A and 1 for C.
class ViewMenuTest : public DocClassBaseTest {
protected:
    // Views are added and the child registered before any Build call, so post-registration
    // notification sees the whole tree, including the child class's view C.
    void SetUp() override
    {
        DocClassBaseTest::SetUp();
        mRoot = MakeClass("Root", true);
        mChild = MakeClass("Child", false);
        AddView(mRoot, 101, "A", 0x2);
        AddView(mRoot, 102, "B", 0x0);
        AddView(mChild, 103, "C", 0x2);
        mRoot->Base()->RegisterChildDocClass(mChild->Base());
    }

    // The View menu is built only when NotifyPostRegistration runs on the root base, so tests call
    // Build after all registration is done.
    void Build()
    {
        COMQPtr<IPostRegNotify> notify(mRoot->Base());
        ASSERT_TRUE(notify.IsValid());
        EXPECT_EQ(notify->NotifyPostRegistration(), S_OK);
    }

    // Callers keep i below the size of the root's command group.
    CommandImpl* CommandAt(unsigned int i)
    {
        return static_cast<CommandImpl*>(RootBase(mRoot)->GetCommandGroup().GetCommand(i)->Get());
    }

    TestDocClass* mRoot = nullptr;
    TestDocClass* mChild = nullptr;
};

// Each menu-flagged view class, taken in tree order (root first, then child), gets a command named
// Window|<name>^VIEWS. Its view id is recorded at the same index, and the command id is
// ViewCommandId(index).
TEST_F(ViewMenuTest, BuildsOneNumberedCommandPerFlaggedViewClassOfTheTree)
{
    Build();
    const RootDocClassBase& base = *RootBase(mRoot);
    EXPECT_EQ(MenuTexts(base), (std::vector<std::string>{"Window|A^VIEWS", "Window|C^VIEWS"}));
    ASSERT_EQ(base.GetViewMenuCount(), 2u);
    EXPECT_EQ(base.GetViewMenuViewId(0), 101u);
    EXPECT_EQ(base.GetViewMenuViewId(1), 103u);
    EXPECT_EQ(CommandAt(0)->GetId(), ViewCommandId(0));
    EXPECT_EQ(CommandAt(1)->GetId(), ViewCommandId(1));
    // Without menu details: the text only.
    EXPECT_EQ(CommandAt(0)->GetHelpHint().utf8StdString(), "");
    // key is preset to 1 to show that GetKeyCode writes 0 when the view class gives no menu
    // details.
    std::uint32_t key = 1;
    CommandAt(0)->GetKeyCode(&key);
    EXPECT_EQ(key, 0u);
}

// Making the first view class answer its menu info with S_OK gives command 0 that key code, plus a
// tool bar group "VIEWS" with an empty first string.
TEST_F(ViewMenuTest, MenuDetailsGiveTheAcceleratorAndToolBarGroup)
{
    mViewClasses[0]->mMenuInfoResult = S_OK;
    mViewClasses[0]->mMenuInfo.mKey = 0x1234;
    mViewClasses[0]->mMenuInfo.mHelpHintId = 5;
    Build();
    std::uint32_t key = 0;
    CommandAt(0)->GetKeyCode(&key);
    EXPECT_EQ(key, 0x1234u);
    void* bitmap = nullptr;
    ICAFString* first = nullptr;
    ICAFString* second = nullptr;
    CommandAt(0)->GetToolBarInfo(&bitmap, &first, &second);
    EXPECT_EQ(ks::test::Text(first), "");
    EXPECT_EQ(ks::test::Text(second), "VIEWS");
    // A resource string reads as empty: there are no resources.
    EXPECT_EQ(CommandAt(0)->GetHelpHint().utf8StdString(), "");
}

// The second View menu command sends exactly one kCreateViewMessage to the handlers below the
// root, and the factory's creation count rises by one. Ids inside the command range but past the
// built menu are still accepted with S_OK: Command does nothing and CommandEnable enables.
TEST_F(ViewMenuTest, ACommandSendsTheTypedCreateViewMessageAlongTheChain)
{
    Build();
    COMPtr<TestApplication> listener(new TestApplication());
    COMQPtr<IMessageHandler> handler(mRoot->Base());
    ASSERT_EQ(handler->AddChildHandler(listener.Get()), S_OK);
    COMQPtr<ICAFCommandHandler> commands(mRoot->Base());

    // The count is read before the command because the factory is a process-wide singleton that
    // earlier tests may already have used.
    const int before = TestMsgFactory::Instance().mCreated;
    EXPECT_EQ(commands->Command(ViewCommandId(1)), S_OK);
    ASSERT_EQ(listener->mReceived.size(), 1u);
    EXPECT_EQ(listener->mReceived[0].id, CAFCore::kCreateViewMessage);
    EXPECT_EQ(TestMsgFactory::Instance().mCreated, before + 1);

    // A command past the View menu is taken and does nothing.
    EXPECT_EQ(commands->Command(ViewCommandId(5)), S_OK);
    EXPECT_EQ(listener->mReceived.size(), 1u);
    RecordingEnabler enabler;
    EXPECT_EQ(commands->CommandEnable(ViewCommandId(19), &enabler), S_OK);
    EXPECT_EQ(enabler.mEnabled, 1);
    handler->DetachChildHandler(listener.Get());
}

// The message a document reads: one CAFId parameter.
class ParamsProbe : public TestApplication {
public:
    // Unpacks the message's parameter block as one CAFId; mUnpacked records whether the block's
    // size and layout matched that shape.
    HRESULT DispatchADIMessage(const IMessage* message) override
    {
        const void* block = nullptr;
        std::uint32_t size = 0;
        message->GetMsgParams(&block);
        message->GetMsgParamsSize(&size);
        CAF::MsgParams<CAFId>::Values values;
        mUnpacked = CAF::MsgParams<CAFId>::Unpack(block, size, values);
        mViewClass = std::get<0>(values);
        return S_OK;
    }

    bool mUnpacked = false;
    std::uint32_t mViewClass = 0;
};

// Command 0 belongs to view class A, so the message carries A's id, 101.
TEST_F(ViewMenuTest, TheCreateViewMessageCarriesTheViewClassIdAsACAFId)
{
    Build();
    COMPtr<ParamsProbe> probe(new ParamsProbe());
    COMQPtr<IMessageHandler> handler(mRoot->Base());
    handler->AddChildHandler(probe.Get());
    COMQPtr<ICAFCommandHandler> commands(mRoot->Base());
    commands->Command(ViewCommandId(0));
    EXPECT_TRUE(probe->mUnpacked);
    EXPECT_EQ(probe->mViewClass, 101u);
    handler->DetachChildHandler(probe.Get());
}

// Twenty-five menu-flagged view classes are registered, but the View menu stops at
// kViewMenuCommandCount. Both the recorded view ids and the command group are capped at that
// count.
TEST_F(DocClassBaseTest, ViewMenuStopsAtTheCommandsItCanHandle)
{
    TestDocClass* root = MakeClass("Root", true);
    for (std::uint32_t i = 0; i < 25; ++i)
        AddView(root, 200 + i, ("V" + std::to_string(i)).c_str(), 0x2);
    COMQPtr<IPostRegNotify> notify(root->Base());
    notify->NotifyPostRegistration();
    EXPECT_EQ(RootBase(root)->GetViewMenuCount(), CAFCore::kViewMenuCommandCount);
    EXPECT_EQ(RootBase(root)->GetCommandGroup().GetCount(), CAFCore::kViewMenuCommandCount);
}

// A document that takes the commands its class passes on.
class CommandDocument : public TestHostDocument, public ICAFCommandHandler {
public:
    CommandDocument() : TestHostDocument(nullptr, nullptr, false) {}

    // Adds ICAFCommandHandler on top of the host document's interfaces. Every other query, and all
    // reference counting, goes to TestHostDocument.
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        if (IsEqualGUID(iid, IID_ICAFCommandHandler))
            return CAF::HandOut<ICAFCommandHandler>(this, true, out);
        return TestHostDocument::QueryInterface(iid, out);
    }
    ULONG AddRef() override { return TestHostDocument::AddRef(); }
    ULONG Release() override { return TestHostDocument::Release(); }

    // Command and CommandEnable both record the id, so the test can check that each call reached
    // the document, and in which order.
    HRESULT Command(unsigned int id) override
    {
        mCommands.push_back(id);
        return S_OK;
    }
    HRESULT CommandEnable(unsigned int id, ICAFCommandEnabler*) override
    {
        mCommands.push_back(id);
        return S_OK;
    }

    std::vector<unsigned int> mCommands;
};

// With no active document, an unknown command gives S_FALSE. After OnActivateDoc, both root and
// child bases pass Command and CommandEnable on to the document. Activating null at the end clears
// the active document before the next class is tried.
TEST_F(DocClassBaseTest, OtherCommandsGoToTheActiveDocument)
{
    TestDocClass* root = MakeClass("Root", true);
    TestDocClass* child = MakeClass("Child", false);
    for (TestDocClass* documentClass : {root, child}) {
        COMQPtr<ICAFCommandHandler> commands(documentClass->Base());
        EXPECT_EQ(commands->Command(0x12345u), S_FALSE);
        COMPtr<CommandDocument> document(new CommandDocument());
        documentClass->Base()->OnActivateDoc(document.Get());
        EXPECT_EQ(commands->Command(0x12345u), S_OK);
        RecordingEnabler enabler;
        EXPECT_EQ(commands->CommandEnable(0x12346u, &enabler), S_OK);
        EXPECT_EQ(document->mCommands, (std::vector<unsigned int>{0x12345u, 0x12346u}));
        documentClass->Base()->OnActivateDoc(nullptr);
    }
}

// The base holds its own reference to the active document. After the document closes and the
// test's reference goes, commands still reach it, and one TestHostDocument stays live. The class's
// Close drops that reference, after which commands give S_FALSE again.
TEST_F(DocClassBaseTest, TheActiveDocumentStaysReachableUntilTheClassCloses)
{
    TestDocClass* root = MakeClass("Root", true);
    COMPtr<CommandDocument> document(new CommandDocument());
    root->Base()->OnActivateDoc(document.Get());
    document->Close();
    document.Release();
    COMQPtr<ICAFCommandHandler> commands(root->Base());
    EXPECT_EQ(commands->Command(0x12345u), S_OK);
    EXPECT_EQ(TestHostDocument::Live(), 1);
    root->Base()->Close();
    EXPECT_EQ(TestHostDocument::Live(), 0);
    EXPECT_EQ(commands->Command(0x12345u), S_FALSE);
}

} // namespace
