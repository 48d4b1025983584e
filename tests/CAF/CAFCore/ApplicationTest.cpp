/*
 * Runs the CAFCore application object aggregated inside a host application and follows what its
 * Init and the document manager do. Each test gets a fresh COM apartment and framework from SetUp,
 * which aggregates the core into an AggregatingApplication and queries its ICAFCoreApplication
 * face. TearDown releases the fixture's pointers, cleans up the framework and COM, and then
 * requires every counted host object to be gone. Tests must therefore drop their own references,
 * close documents and managers, and detach handlers before returning, or the live counts fail. The
 * last test drives one root document from class registration through views, commands, messages and
 * undo to shutdown.
 */
#include "CAF/CAFCore/CafCoreApplication.h"

#include "CAF/CAFCore/CafCore.h"
#include "CAF/CAFCore/CafCoreCommand.h"
#include "CAF/CAFCore/CafCoreDocBase.h"
#include "CAF/CAFCore/CafCoreDocClassBase.h"
#include "CAF/CAFCore/CafCoreDocManager.h"
#include "CAF/CAFCore/CafCoreRootDocBase.h"
#include "CAF/CAFCore/viewclassaggbase.h"
#include "CAF/Client/Actions/CAFAction.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "MacWin/atl/CComObject.h"
#include "MacWin/my_windows.h"
#include "Support/DocManagerHostObjects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ks::test::AggregatingApplication;
using ks::test::HostDocument;
using ks::test::RecordingEnabler;
using ks::test::TestApplication;
using ks::test::TestDocClass;
using ks::test::TestDocViewClass;
using ks::test::TestMsgFactory;
using ks::test::TestView;
using ks::test::TestWindowSites;

// Returns null when the factory leaves found empty, which the Init test relies on before
// registration. The double cast reinterprets the pointer without adjustment, because the factory
// was asked for I's interface id and fills the slot with that interface.
template <class I>
I* ClassObjectAs(std::uint32_t classId)
{
    COMPtr<IUnknown> found;
    ObjectFactoryAccessor::Get()->GetClassObject(classId, InterfaceId<I>::Get(), found.Receive());
    return static_cast<I*>(static_cast<void*>(found.Get()));
}

// Each test runs a framework of its own, so that what the application
// registers goes with it and every host object can be counted out at the end.
class ApplicationTest : public ::testing::Test {
protected:
    // The message factory and window sites are registered before the application exists. The
    // aggregate is formed with the class object for 0x80000023u, and only after that succeeds can
    // the core interface be queried through the outer ICAFApplication face.
    void SetUp() override
    {
        CoInitialize(0);
        CAFCore::InitCAFCore();
        TestMsgFactory::Register();
        TestWindowSites::Register();
        mApplication = new AggregatingApplication();
        ASSERT_EQ(mApplication->Aggregate(ClassObjectAs<IGenericClassObject>(0x80000023u)), S_OK);
        mCore = COMQPtr<ICAFCoreApplication>(static_cast<ICAFApplication*>(mApplication.Get()));
        ASSERT_TRUE(mCore.IsValid());
    }

    // The window site is emptied first so it holds no view. The pointers go before the framework
    // cleanup, and the live counts come last, so any object the framework still held shows up as a
    // leak.
    void TearDown() override
    {
        TestWindowSites::Instance().Show(nullptr);
        mCore.Release();
        mApplication.Release();
        CAFCore::CleanupCAFCore();
        CoUninitialize();
        EXPECT_EQ(AggregatingApplication::Live(), 0);
        EXPECT_EQ(TestApplication::Live(), 0);
        EXPECT_EQ(TestDocClass::Live(), 0);
        EXPECT_EQ(TestDocViewClass::Live(), 0);
        EXPECT_EQ(HostDocument::Live(), 0);
        EXPECT_EQ(TestView::Live(), 0);
    }

    // Gives an empty pointer until Init has run.
    COMPtr<IDocManager> Manager()
    {
        COMPtr<IDocManager> manager;
        mCore->GetDocManager(manager.Receive());
        return manager;
    }

    COMPtr<AggregatingApplication> mApplication;
    COMPtr<ICAFCoreApplication> mCore;
};

TEST_F(ApplicationTest, TheClassObjectNeedsAnOuterObject)
{
    IGenericClassObject* applicationClass = ClassObjectAs<IGenericClassObject>(0x80000023u);
    ICAFString* name = nullptr;
    applicationClass->GetObjectName(&name);
    EXPECT_EQ(ks::test::Text(name), "N7CAFCore11ApplicationE");
    COMPtr<IUnknown> made;
    // With no outer object the class object refuses to create and hands out nothing. The core can
    // only be made through aggregation, as SetUp does.
    EXPECT_EQ(applicationClass->CreateObject(nullptr, IID_ICAFCoreApplication, made.Receive()), E_FAIL);
    EXPECT_FALSE(made.IsValid());
}

TEST_F(ApplicationTest, InitMakesOneManagerAndRegistersTheThreeBaseClasses)
{
    // Before Init there is no manager, and the document class base id is not yet in the factory.
    EXPECT_FALSE(Manager().IsValid());
    EXPECT_EQ(ClassObjectAs<ICAFClassObject>(0x80000012u), nullptr);
    EXPECT_EQ(mCore->Init(), S_OK);
    COMPtr<IDocManager> manager = Manager();
    ASSERT_TRUE(manager.IsValid());
    // Repeated GetDocManager calls return the same manager, and that manager points back to the
    // outer application rather than to the core.
    EXPECT_EQ(Manager().Get(), manager.Get());
    COMPtr<ICAFApplication> application;
    manager->GetApplication(application.Receive());
    EXPECT_EQ(application.Get(), static_cast<ICAFApplication*>(mApplication.Get()));

    EXPECT_NE(ClassObjectAs<IDocumentBaseClass>(0x80000011u), nullptr);
    EXPECT_NE(ClassObjectAs<IDocClassBaseClass>(0x80000012u), nullptr);
    EXPECT_NE(ClassObjectAs<IGenericClassObject>(0x8000000Fu), nullptr);

    // A second Init keeps the manager the registered class objects were made with.
    EXPECT_EQ(mCore->Init(), S_OK);
    EXPECT_EQ(Manager().Get(), manager.Get());
    manager->Close();
}

// The host's own class objects came first: the application's are refused and
// must not keep the application alive (the tear-down counts it out).
TEST_F(ApplicationTest, RefusedClassObjectsLetGoOfTheApplication)
{
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    factory->RegisterClassObject(new CAFCore::DocumentClassAggBaseClass(nullptr));
    factory->RegisterClassObject(new CAFCore::ViewClassAggBaseClass(nullptr));
    // Init still succeeds even though the host's own class objects already occupy those
    // registrations.
    EXPECT_EQ(mCore->Init(), S_OK);
    Manager()->Close();
}

TEST_F(ApplicationTest, QueriesTheApplicationObjectCannotAnswerReachTheHost)
{
    // Querying ICAFApplication through the core interface yields the outer host object, so the
    // aggregate delegates unknown interfaces to its outer object.
    COMQPtr<ICAFApplication> host(mCore.Get());
    EXPECT_EQ(host.Get(), static_cast<ICAFApplication*>(mApplication.Get()));
}

// Do adds one to the shared counter and UnDo takes it away, so the counter shows the net effect of
// the undo history. The name "Move" is what the Edit menu later shows as "&Undo Move".
class CountingAction : public CAF::Action {
public:
    explicit CountingAction(int* value) : CAF::Action(CAF::String("Move")), mValue(value) {}
    bool Do() override
    {
        ++*mValue;
        return true;
    }
    bool UnDo() override
    {
        --*mValue;
        return true;
    }

private:
    int* mValue;
};

// Client documents (CAF::FileDocument) built on the document base that the application registered.
TestDocClass::Maker ClientDocuments(TestDocClass* documentClass)
{
    return [documentClass](IDocManager*, IDocumentSite* site) -> IUnknown* {
        // A root document's site is the manager itself. A child's site is its parent document,
        // which does not answer IDocManager.
        const bool root = COMQPtr<IDocManager>(site).IsValid();
        ICustomDocument* document = new HostDocument(site, documentClass, root);
        // The caller of the maker receives this reference.
        document->AddRef();
        return document;
    };
}

// Linear search by command id that returns null when no command matches. The static_cast assumes
// every command in the group is a CommandImpl.
CAFCore::CommandImpl* CommandOf(const CAF::CommandGroup& group, std::uint32_t id)
{
    for (unsigned int i = 0; i < group.GetCount(); ++i) {
        auto* command = static_cast<CAFCore::CommandImpl*>(group.GetCommand(i)->Get());
        if (command->GetId() == id)
            return command;
    }
    return nullptr;
}

// The document base class object was made with the application's manager;
// documents of another manager still belong to that one, children included.
TEST_F(ApplicationTest, DocumentsBelongToTheManagerOfTheirSite)
{
    ASSERT_EQ(mCore->Init(), S_OK);
    auto* otherObject = new ATL::CComObject<CAFCore::DocManager>();
    COMPtr<IDocManager> other(otherObject);
    // The second manager serves the same application, so the only difference from the first is the
    // manager the documents are created through.
    otherObject->Init(mApplication.Get());
    IDocClassBaseClass* classBases = ClassObjectAs<IDocClassBaseClass>(0x80000012u);
    COMPtr<TestDocClass> fixtures(new TestDocClass("Fixture", ICustomDocClass::kDefaultClass));
    COMPtr<TestDocClass> parts(new TestDocClass("Part"));
    ASSERT_EQ(fixtures->Aggregate(classBases, true), S_OK);
    ASSERT_EQ(parts->Aggregate(classBases, false), S_OK);
    fixtures->mMaker = ClientDocuments(fixtures.Get());
    parts->mMaker = ClientDocuments(parts.Get());
    // Registering Part as a child class is what makes NewDocument also create one child, which the
    // enumeration below finds.
    fixtures->Base()->RegisterChildDocClass(parts->Base());
    ASSERT_EQ(other->RegisterDocumentClass(fixtures->Base()), S_OK);

    COMPtr<IDocument> document;
    ASSERT_EQ(other->NewDocument(nullptr, document.Receive()), S_OK);
    COMPtr<IDocManager> itsManager;
    document->GetDocumentManager(itsManager.Receive());
    EXPECT_EQ(itsManager.Get(), other.Get());
    COMPtr<IDocument> child;
    {
        COMQPtr<IDocumentSite> site(document.Get());
        COMPtr<IEnumDocuments> children;
        site->EnumDocuments(children.Receive());
        ASSERT_EQ(children->Next(1, child.Receive(), nullptr), S_OK);
    }
    child->GetDocumentManager(itsManager.Receive());
    EXPECT_EQ(itsManager.Get(), other.Get());

    // Documents are released before the managers close, and the class wrappers go last so the
    // tear-down counts reach zero.
    itsManager.Release();
    child.Release();
    document.Release();
    other->Close();
    Manager()->Close();
    other.Release();
    fixtures.Release();
    parts.Release();
}

// From registration to shutdown: a root class with a child class, their view
// classes, a document with its child, views made by the host and by the View
// menu, a window message, an undone action, and everything closed and counted out.
TEST_F(ApplicationTest, ADocumentLivesFromRegistrationToShutdown)
{
    COMPtr<TestApplication> frame(new TestApplication());
    // Messages the host application does not handle go on to the frame, whose child count shows
    // what the startup added and the shutdown removed.
    mApplication->mMessageParent = static_cast<ICAFApplication*>(frame.Get());
    ASSERT_EQ(mCore->Init(), S_OK);
    COMPtr<IDocManager> manager = Manager();
    IDocClassBaseClass* classBases = ClassObjectAs<IDocClassBaseClass>(0x80000012u);
    IGenericClassObject* viewBases = ClassObjectAs<IGenericClassObject>(0x8000000Fu);

    COMPtr<TestDocClass> fixtures(new TestDocClass("Fixture", ICustomDocClass::kDefaultClass, 2));
    COMPtr<TestDocClass> parts(new TestDocClass("Part"));
    ASSERT_EQ(fixtures->Aggregate(classBases, true), S_OK);
    ASSERT_EQ(parts->Aggregate(classBases, false), S_OK);
    fixtures->mMaker = ClientDocuments(fixtures.Get());
    parts->mMaker = ClientDocuments(parts.Get());

    // The view type ids 0x100 and 0x101 are the ones used below to find the plot view and to
    // address the maximize message.
    COMPtr<TestDocViewClass> plot(new TestDocViewClass(0x100, "Plot", 0x2 | 0x4 | 0x10000));
    COMPtr<TestDocViewClass> table(new TestDocViewClass(0x101, "Table", 0x2));
    ASSERT_EQ(plot->Aggregate(fixtures->Base(), viewBases), S_OK);
    ASSERT_EQ(table->Aggregate(parts->Base(), viewBases), S_OK);
    // RegisterViewClass is reached through the concrete base classes, so the bases are downcast.
    auto* fixtureBase = dynamic_cast<CAFCore::RootDocClassBase*>(fixtures->Base());
    ASSERT_EQ(fixtureBase->RegisterViewClass(plot.Get()), S_OK);
    ASSERT_EQ(dynamic_cast<CAFCore::DocClassBase*>(parts->Base())->RegisterViewClass(table.Get()), S_OK);
    fixtures->Base()->RegisterChildDocClass(parts->Base());
    ASSERT_EQ(manager->RegisterDocumentClass(fixtures->Base()), S_OK);
    // Only the root class is reported to the application; its child class travels with it.
    EXPECT_EQ(mApplication->mRegistered, (std::vector<IDocumentClass*>{fixtures->Base()}));
    COMQPtr<IPostRegNotify>(fixtures->Base())->NotifyPostRegistration();
    EXPECT_EQ(manager->NotifyAppStartup(), S_OK);
    // Startup reached the client class exactly once and added one child to the frame.
    EXPECT_EQ(fixtures->mStartups, 1);
    EXPECT_EQ(frame->GetChildCount(), 1u);

    // A new document with its child, named and initialised.
    COMPtr<IDocument> document;
    ASSERT_EQ(manager->NewDocument(nullptr, document.Receive()), S_OK);
    COMQPtr<ICustomDocument> host(document.Get());
    auto* hostDocument = static_cast<HostDocument*>(host.Get());
    ICAFString* name = nullptr;
    host->GetDocumentName(&name);
    EXPECT_EQ(ks::test::Text(name), "Untitled 1");
    // Two live host documents means NewDocument built the root and its Part child together.
    EXPECT_EQ(HostDocument::Live(), 2);
    COMPtr<IDocManager> itsManager;
    document->GetDocumentManager(itsManager.Receive());
    EXPECT_EQ(itsManager.Get(), manager.Get());

    // The primary view, shown in the active window site.
    ASSERT_EQ(document->ActivateDocument(), S_OK);
    ASSERT_EQ(document->CreatePrimaryView(), S_OK);
    COMPtr<IDocView> plotView;
    ASSERT_EQ(document->GetFirstViewOfType(0x100, plotView.Receive()), S_OK);
    // Showing the plot view in the window site is what makes this document the active root
    // document.
    TestWindowSites::Instance().Show(plotView.Get());
    COMPtr<IDocument> active;
    EXPECT_EQ(manager->GetActiveRootDocument(active.Receive()), S_OK);
    EXPECT_EQ(active.Get(), document.Get());
    active.Release();

    // The View menu's Table command: the class's handler passes the message to
    // the manager, which hands it to the active root document; the child makes the view.
    COMQPtr<IMessageHandler> classHandler(fixtures->Base());
    COMQPtr<IMessageHandler> managerHandler(manager.Get());
    // The class's handler passes the command on to the manager only once the manager is chained as
    // its child handler.
    ASSERT_EQ(classHandler->AddChildHandler(managerHandler.Get()), S_OK);
    // The command id is derived from the root class base GUID and index 1, and that command
    // carries the Table view's menu path.
    const std::uint32_t tableCommand = CmdIdClass<&CAFCore::GUID_RootDocClassBase, 1u>::GetId();
    CAFCore::CommandImpl* command = CommandOf(fixtureBase->GetCommandGroup(), tableCommand);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetMenuPath().utf8StdString(), "Window|Table^VIEWS");
    command->Execute();
    COMPtr<IDocument> child;
    {
        COMQPtr<IDocumentSite> site(document.Get());
        COMPtr<IEnumDocuments> children;
        site->EnumDocuments(children.Receive());
        ASSERT_EQ(children->Next(1, child.Receive(), nullptr), S_OK);
    }
    unsigned int views = 0;
    child->GetViewCount(&views);
    // Executing the command left the view on the child document, the class that owns the Table
    // view.
    EXPECT_EQ(views, 1u);

    // A window message reaches the root document through the manager.
    const CAF::MsgData maximize = CAF::MsgData::Make(CAFId(CAFCore::kMaximizeViewMessage), CAFId(0x100u), 1u);
    CAF::MessageSender sender;
    sender.SendMsg(managerHandler.Get(), maximize, 0);
    COMQPtr<IDocument> base(static_cast<ICustomDocument*>(hostDocument), IID_IDocument);
    auto* rootBase = dynamic_cast<CAFCore::CRootDocBase*>(base.Get());
    ASSERT_NE(rootBase, nullptr);
    EXPECT_EQ(rootBase->GetEntries().count(ViewId{0x100, 1}), 1u);

    // An action, undone through the Edit menu of the Plot view class.
    int value = 0;
    // The document itself answers IUndoHistory, and Execute runs the action's Do at once.
    COMQPtr<IUndoHistory> history(document.Get());
    ASSERT_TRUE(history.IsValid());
    COMPtr<IAction> action(new CountingAction(&value));
    history->Execute(action.Get());
    EXPECT_EQ(value, 1);
    COMQPtr<IViewClassAggBase> plotBase(static_cast<IDocViewClass*>(plot.Get()));
    COMQPtr<IView> plotAsView(plotView.Get());
    // Activating the plot view points the view class's Edit commands at this document's history.
    // They answer nothing useful until a view is active.
    plotBase->OnViewActivate(plotAsView.Get());
    COMQPtr<ICAFCommandHandler> editMenu(static_cast<IDocViewClass*>(plot.Get()));
    RecordingEnabler enabler;
    editMenu->CommandEnable(0x800E0000u, &enabler);
    // The command is enabled, and its label is built from the last action's name.
    EXPECT_EQ(enabler.mEnabled, 1);
    EXPECT_EQ(enabler.mText, "&Undo Move");
    EXPECT_EQ(editMenu->Command(0x800E0000u), S_OK);
    EXPECT_EQ(value, 0);
    // The view class is deactivated before the view it was given is released.
    plotBase->OnViewActivate(nullptr);

    // Shutdown.
    TestWindowSites::Instance().Show(nullptr);
    // Every local reference to the document's faces goes before CloseAllDocuments, so closing can
    // bring the counts down. Only document itself is kept, for the close count.
    child.Release();
    plotView.Release();
    plotAsView.Release();
    base.Release();
    host.Release();
    history.Release();
    EXPECT_EQ(manager->CloseAllDocuments(), S_OK);
    EXPECT_EQ(hostDocument->mCloses, 1);
    document.Release();
    EXPECT_EQ(TestView::Live(), 0);
    // The handler chain is undone before the manager closes.
    classHandler->DetachChildHandler(managerHandler.Get());
    classHandler.Release();
    managerHandler.Release();
    EXPECT_EQ(manager->Close(), S_OK);
    EXPECT_EQ(fixtures->mCloses, 1);
    // The classes held their last active documents until they closed.
    EXPECT_EQ(HostDocument::Live(), 0);
    EXPECT_EQ(frame->GetChildCount(), 0u);
    editMenu.Release();
    plotBase.Release();
    manager.Release();
    plot.Release();
    table.Release();
    fixtures.Release();
    parts.Release();
    // The application's link to the frame is cut last, so neither keeps the other alive at
    // tear-down.
    mApplication->mMessageParent.Release();
}

} // namespace

// No global environment is installed, because each test's SetUp and TearDown start and stop the
// framework themselves.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
