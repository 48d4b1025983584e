/*
 * Tests the aggregated view-class base. It covers which standard Edit and File commands its flags
 * register, the keys and ids of the standard items, and how Undo and Redo reach the history of the
 * active view's document or its parents. It also covers how view commands become messages to the
 * application, how the view's own handler is asked first, and what closing and destroying release.
 * The fixture aggregates a ViewClassAggBaseClass into a TestViewClass. Commands are then driven
 * through the global command class by native id, which is kFirstNativeId plus the command's slot.
 * TearDown checks that no test application, view class, view or document is left alive.
 */
#include "CAF/CAFCore/viewclassaggbase.h"

#include "CAF/CAFCore/CafCoreCommand.h"
#include "CAF/CAFCore/undohistory.h"
#include "CAF/Client/Actions/CAFAction.h"
#include "Support/FrameworkHostObjects.h"
#include "Support/FrameworkTestObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using CAFCore::CommandImpl;
using CAFCore::ViewClassAggBase;
using ks::test::TestApplication;
using ks::test::TestDocument;
using ks::test::TestMsgFactory;
using ks::test::TestView;
using ks::test::TestViewClass;

// Framework ids of the standard commands that the tests run or query. The item at index 6 of the
// standard items carries kSelectAll.
constexpr std::uint32_t kUndo = 0x800E0000u;
constexpr std::uint32_t kRedo = 0x800E0001u;
constexpr std::uint32_t kCut = 0x800E0002u;
constexpr std::uint32_t kSelectAll = 0x800E0008u;

// An action that succeeds both ways. Its name shows up in the Undo and Redo menu texts.
class Move : public CAF::Action {
public:
    Move() : CAF::Action(CAF::String("Move")) {}
    bool Do() override { return true; }
    bool UnDo() override { return true; }
};

// One registered view class of the given name and flags, aggregated in its host object.
class ViewClassTest : public ::testing::Test {
protected:
    void SetUp() override { TestMsgFactory::Instance(); }

    // Builds a fresh application and view class on every call, which lets one test register
    // several times if it calls TearDown in between. A failing ASSERT only returns from this
    // helper, so the calling test goes on.
    void Register(const char* name, ViewClassFlags flags)
    {
        mApplication = new TestApplication();
        COMPtr<CAFCore::ViewClassAggBaseClass> baseClass(
            new CAFCore::ViewClassAggBaseClass(mApplication.Get()));
        mViewClass = new TestViewClass(name, flags);
        ASSERT_EQ(mViewClass->Aggregate(baseClass.Get()), S_OK);
        // The interface is queried through the outer view class, so the aggregated base answers
        // for it. The concrete pointer is then taken by dynamic_cast.
        COMQPtr<IViewClassAggBase> base(static_cast<IViewClass*>(mViewClass.Get()));
        ASSERT_TRUE(base.IsValid());
        mBase = dynamic_cast<ViewClassAggBase*>(base.Get());
        ASSERT_NE(mBase, nullptr);
        EXPECT_EQ(base->OnRegister(nullptr), S_OK);
    }

    // The raw mBase points into the aggregate that mViewClass keeps alive, so it is cleared before
    // the view class is released.
    void TearDown() override
    {
        mBase = nullptr;
        mViewClass.Release();
        mApplication.Release();
        EXPECT_EQ(TestViewClass::Live(), 0);
        EXPECT_EQ(TestApplication::Live(), 0);
        EXPECT_EQ(TestView::Live(), 0);
        EXPECT_EQ(TestDocument::Live(), 0);
    }

    // The menu texts of the standard commands, in order.
    std::vector<std::string> MenuTexts() const
    {
        // Walks the command group in index order. The static_cast assumes every command in the
        // group is a CommandImpl.
        std::vector<std::string> texts;
        const CAF::CommandGroup& group = mBase->GetCommandGroup();
        for (unsigned int i = 0; i < group.GetCount(); ++i) {
            auto* command = static_cast<CommandImpl*>(group.GetCommand(i)->Get());
            texts.push_back(command->GetMenuPath().utf8StdString());
        }
        return texts;
    }

    // Maps a framework id to the native id the command class dispatches on. For example, a command
    // in slot 3 gets kFirstNativeId + 3. An unknown id records a failure and gives 0.
    std::uint32_t NativeIdOf(std::uint32_t id) const
    {
        const CAF::CommandGroup& group = mBase->GetCommandGroup();
        for (unsigned int i = 0; i < group.GetCount(); ++i) {
            auto* command = static_cast<CommandImpl*>(group.GetCommand(i)->Get());
            if (command->GetId() == id)
                return CommandImpl::kFirstNativeId + command->GetSlot();
        }
        ADD_FAILURE() << "no command " << id;
        return 0;
    }

    // Run and Ask go through the global command class, the same path a native menu command takes.
    HRESULT Run(std::uint32_t id) { return CAF::Command::GetCommandClass()->HandleCommand(NativeIdOf(id)); }
    void Ask(std::uint32_t id, ks::test::RecordingEnabler& enabler)
    {
        CAF::Command::GetCommandClass()->HandleCommandEnable(NativeIdOf(id), &enabler);
    }

    COMPtr<TestApplication> mApplication;
    COMPtr<TestViewClass> mViewClass;
    ViewClassAggBase* mBase = nullptr;
};

// As the table shows, flags 0 give only Undo and Redo, while 0x100000 alone drops them. Copy and
// Print carry the view class name and are followed by a separator, and 0x1F0000 gives all items
// with Edit before File.
TEST_F(ViewClassTest, TheFlagsPickTheStandardItems)
{
    const std::vector<std::string> undoRedo = {"Edit|&Undo^UNDO", "Edit|&Redo^UNDO"};
    struct Case {
        const char* name;
        const char* viewClass;
        ViewClassFlags flags;
        std::vector<std::string> want;
    };
    const Case kCases[] = {
        {"no flags", "Plain", 0, undoRedo},
        {"clear alone", "Plain", 0x100000, {"Edit|&Clear^DATA"}},
        {"clear with undo", "Plain", 0x110000, {"Edit|&Undo^UNDO", "Edit|&Redo^UNDO", "Edit|&Clear^DATA"}},
        {"copy and print carry the name and a separator",
         "Graph",
         0x40000,
         {"Edit|&Undo^UNDO",
          "Edit|&Redo^UNDO",
          "Edit|&Copy Graph^DATA",
          "Edit|-",
          "File|&Print Graph^PRINT",
          "File|-"}},
        {"cut and select all",
         "Plain",
         0x20000,
         {"Edit|&Undo^UNDO", "Edit|&Redo^UNDO", "Edit|&Cut^DATA", "Edit|&Select All^DATA"}},
        {"paste and print preview",
         "Plain",
         0x80000,
         {"Edit|&Undo^UNDO", "Edit|&Redo^UNDO", "Edit|&Paste^DATA", "File|&Print Preview^PRINT"}},
        {"everything",
         "All",
         0x1F0000,
         {"Edit|&Undo^UNDO",
          "Edit|&Redo^UNDO",
          "Edit|&Cut^DATA",
          "Edit|&Copy All^DATA",
          "Edit|-",
          "Edit|&Paste^DATA",
          "Edit|&Clear^DATA",
          "Edit|&Select All^DATA",
          "File|&Print All^PRINT",
          "File|-",
          "File|&Print Preview^PRINT"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case registers anew and then calls TearDown itself, so the live counts are checked
        // after every case.
        Register(c.viewClass, c.flags);
        EXPECT_EQ(MenuTexts(), c.want);
        TearDown();
    }
}

// The standard items keep their keys and ids. The Print text here has no view class name, because
// the name is added per class, as "File|&Print Graph" shows.
TEST_F(ViewClassTest, TheStandardItemsKeepTheirKeysAndIds)
{
    const CAFCore::StdMenuItems& items = CAFCore::gStdItems();
    EXPECT_EQ(items[1].mKey, Key(Key::kCtrl | Key::kShift, 'Z'));
    EXPECT_EQ(items[6].mId, kSelectAll);
    EXPECT_EQ(items[7].MenuText().utf8StdString(), "File|&Print");
    EXPECT_EQ(items[0].mKey.Name().utf8StdString(), "Ctrl+Z");
}

TEST_F(ViewClassTest, UndoAndRedoWorkOnTheActiveDocumentsHistory)
{
    Register("Plain", 0);
    COMPtr<CAFCore::CAFExecutor> history(new CAFCore::CAFExecutor());
    COMPtr<TestDocument> document(new TestDocument(nullptr, history.Get()));
    COMPtr<TestView> view(new TestView(ViewId{0x8000000Fu, 1}, document.Get()));
    mBase->OnViewActivate(view.Get());

    ks::test::RecordingEnabler before;
    Ask(kUndo, before);
    // Before any action the history offers nothing. Undo is disabled, and its text is "&Undo "
    // with a trailing space and no description.
    EXPECT_EQ(before.mEnabled, 0);
    EXPECT_EQ(before.mText, "&Undo ");

    COMPtr<IAction> move(new Move());
    history->Execute(move.Get());
    ks::test::RecordingEnabler undo;
    Ask(kUndo, undo);
    EXPECT_EQ(undo.mEnabled, 1);
    EXPECT_EQ(undo.mText, "&Undo Move");

    EXPECT_EQ(Run(kUndo), S_OK);
    ks::test::RecordingEnabler redo;
    Ask(kRedo, redo);
    EXPECT_EQ(redo.mEnabled, 1);
    EXPECT_EQ(redo.mText, "&Redo Move");
    Run(kRedo);
    // Running Redo after Undo makes Undo possible again.
    EXPECT_EQ(history->CanUnDo(), S_OK);
    // Deactivating leaves the base with no active view before TearDown checks that no view or
    // document is alive.
    mBase->OnViewActivate(nullptr);
}

TEST_F(ViewClassTest, AHistoryOnTheParentDocumentIsUsed)
{
    Register("Plain", 0);
    COMPtr<CAFCore::CAFExecutor> history(new CAFCore::CAFExecutor());
    COMPtr<TestDocument> root(new TestDocument(nullptr, history.Get()));
    // The child document has no history of its own, so the lookup goes to the root's history.
    COMPtr<TestDocument> child(new TestDocument(root.Get(), nullptr));
    COMPtr<TestView> view(new TestView(ViewId{1, 1}, child.Get()));
    mBase->OnViewActivate(view.Get());
    COMPtr<IUndoHistory> found;
    EXPECT_EQ(mBase->GetUndoHistory(found.Receive()), S_OK);
    EXPECT_EQ(found.Get(), static_cast<IUndoHistory*>(history.Get()));

    COMPtr<TestDocument> orphan(new TestDocument(nullptr, nullptr));
    COMPtr<TestView> orphanView(new TestView(ViewId{1, 2}, orphan.Get()));
    mBase->OnViewActivate(orphanView.Get());
    ks::test::RecordingEnabler untouched;
    Ask(kUndo, untouched);
    // With no history on the document or any parent, the Undo enable call leaves mEnabled at -1.
    EXPECT_EQ(untouched.mEnabled, -1);
    mBase->OnViewActivate(nullptr);
}

TEST_F(ViewClassTest, ViewCommandsSendAViewMessageToTheApplication)
{
    Register("Plain", 0x20000);
    // Snapshot of the created-message count. It shows that running Cut with no active view makes
    // no message, even though Run returns S_OK.
    const int created = TestMsgFactory::Instance().mCreated;
    EXPECT_EQ(Run(kCut), S_OK);
    ks::test::RecordingEnabler untouched;
    Ask(kUndo, untouched);
    EXPECT_EQ(TestMsgFactory::Instance().mCreated, created);
    EXPECT_TRUE(mApplication->mReceived.empty());
    EXPECT_EQ(untouched.mEnabled, -1);

    COMPtr<TestDocument> document(new TestDocument(nullptr, nullptr));
    COMPtr<TestView> view(new TestView(ViewId{0x44, 3}, document.Get()));
    mBase->OnViewActivate(view.Get());
    Run(kCut);
    Run(kSelectAll);
    ASSERT_EQ(mApplication->mReceived.size(), 2u);
    // Once a view is active, Cut and Select All each send one message to the application, carrying
    // that view's id.
    EXPECT_EQ(mApplication->mReceived[0].id, 0x80010007u);
    EXPECT_EQ(mApplication->mReceived[0].view, (ViewId{0x44, 3}));
    EXPECT_EQ(mApplication->mReceived[1].id, 0x8001000Eu);
    mBase->OnViewActivate(nullptr);
}

// A view's own handler that takes Cut.
class CutHandler : public ks::test::CountedUnknown, public ICAFCommandHandler {
public:
    // Sets the out pointer and adds a reference before checking the iid. Any iid other than
    // ICAFCommandHandler, IUnknown included, undoes both and returns E_NOINTERFACE.
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = static_cast<ICAFCommandHandler*>(this);
        AddRef();
        return IsEqualGUID(iid, IID_ICAFCommandHandler) ? S_OK : (Release(), *out = nullptr, E_NOINTERFACE);
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }
    // Only Cut is taken. Other ids get S_FALSE, which lets Select All reach the application in the
    // test below.
    HRESULT Command(unsigned int id) override { return id == kCut ? (++mCuts, S_OK) : S_FALSE; }
    HRESULT CommandEnable(unsigned int, ICAFCommandEnabler*) override { return S_FALSE; }
    int mCuts = 0;
};

// The view's handler gets Cut first, so nothing goes to the application for it. Select All falls
// through and sends the one message the application receives.
TEST_F(ViewClassTest, TheActiveViewsOwnHandlerComesFirst)
{
    Register("Plain", 0x20000);
    CutHandler handler;
    {
        COMPtr<TestView> view(new TestView(ViewId{1, 1}, nullptr, &handler));
        mBase->OnViewActivate(view.Get());
        Run(kCut);
        Run(kSelectAll);
        mBase->OnViewActivate(nullptr);
    }
    EXPECT_EQ(handler.mCuts, 1);
    ASSERT_EQ(mApplication->mReceived.size(), 1u);
    EXPECT_EQ(mApplication->mReceived[0].id, 0x8001000Eu);
}

TEST_F(ViewClassTest, ClosingForgetsTheApplicationAndDestroyingFreesTheCommands)
{
    // All flags register at least the 11 items listed in the "everything" case.
    Register("Plain", 0x1F0000);
    const unsigned int before = CommandImpl::GetTableCount();
    EXPECT_GE(before, 11u);
    COMQPtr<IViewClassAggBase> base(static_cast<IViewClass*>(mViewClass.Get()));
    // After Close and the query pointer's release, only mApplication still holds the application,
    // so the live count drops from 1 to 0 when it is released.
    base->Close();
    base.Release();
    EXPECT_EQ(TestApplication::Live(), 1);
    mApplication.Release();
    EXPECT_EQ(TestApplication::Live(), 0);
    // mBase is still valid here because mViewClass keeps the aggregate alive until the next line.
    mBase->OnViewActivate(nullptr);
    mViewClass.Release();
    // Destroying the view class frees every command slot, so no native id in the table still names
    // a command.
    for (unsigned int slot = 0; slot < CommandImpl::GetTableCount(); ++slot)
        EXPECT_FALSE(CommandImpl::IsCommand(CommandImpl::kFirstNativeId + slot));
}

} // namespace
