/*
 * Tests for the root document base, run against host documents that the DocumentHostTest fixture
 * provides. They cover window position and state messages, restoring views, carrying positions
 * through Write and Read, and the interfaces a root document answers. They also cover the macros
 * container, with its command manager and the play path through the host's recorder and player.
 * The static helpers wrap the steps the tests repeat: sending a view window message, reading a
 * stored position back, getting the macros container and building a play message. Each test makes
 * its document with NewRoot and checks counters that live in the fixture (mPlain, mPrimary,
 * Host()), so several tests reset or restore those before they end.
 */
#include "CAF/CAFCore/CafCoreRootDocBase.h"

#include "CAF/CAFCore/CafCoreCommand.h"
#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "ContainerStreams.h"

#include "CAF/Client/ICAFFrameWork.h"
#include "CAF/Client/Index/CAFArray.h"
#include "DocumentHostFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace ks::test;
using CAFCore::CRootDocBase;

class RootDocBaseTest : public DocumentHostTest {
protected:
    // Reads the stored rectangle and state for a view class id and window number through the
    // document's IWindowPositions face. The state is preset to a sentinel so a caller can tell
    // when GetWindowPosition left it untouched, as it does for a window that was never positioned
    // (window 9 in the first test).
    static tagWindowPosInfo Position(HostDocument* document, std::uint32_t id, std::uint32_t number)
    {
        // Queries the host object, not the document base, for the positions face.
        COMQPtr<IWindowPositions> positions(static_cast<ICustomDocument*>(document));
        tagWindowPosInfo info;
        info.state = 0xDEADu;
        EXPECT_TRUE(positions.IsValid());
        positions->GetWindowPosition(ViewId{id, number}, &info);
        return info;
    }

    // Sends a message in the shape the view window handlers expect: a CAF id for the view class
    // followed by a window number. The first test shows that the same message id carrying only a
    // plain number is ignored.
    static void WindowMessage(HostDocument* document, std::uint32_t message, std::uint32_t id,
                              std::uint32_t number)
    {
        Send(document, MakeMessage(message, CAFId(id), number).Get());
    }

    static unsigned int ViewCount(HostDocument* document)
    {
        unsigned int count = 0;
        document->GetDocument()->GetViewCount(&count);
        return count;
    }

    // Gets the root base's macro index and queries it again as IContainer; the result is invalid
    // if the index does not answer IContainer, which the macro command test checks before using
    // it.
    static COMQPtr<IContainer> Macros(HostDocument* document)
    {
        COMPtr<IIndex> macros;
        RootBaseOf(document)->GetMacros(macros.Receive());
        return COMQPtr<IContainer>(macros.Get());
    }

    // Builds a play-macro message that names a macro by string; the document looks the name up in
    // its macros, and a name that differs only in case ("M" against "m") plays nothing.
    static COMPtr<IMessage> PlayMessage(const char* name)
    {
        return MakeMessage(CAFCore::kPlayMacroMessage, CAF::String(name));
    }
};

TEST_F(RootDocBaseTest, ViewWindowMessagesKeepPositionAndState)
{
    COMPtr<HostDocument> document = NewRoot();
    // The position message carries the view class, window number 2 and a rectangle; it stores the
    // rectangle and sets the state to kWindowNormal.
    Send(document.Get(),
         MakeMessage(
             CAFCore::kPositionViewMessage, CAFId(kPlainView), std::uint32_t(2), tagRECT{10, 20, 300, 400})
             .Get());
    tagWindowPosInfo info = Position(document.Get(), kPlainView, 2);
    EXPECT_EQ(info.left, 10);
    EXPECT_EQ(info.top, 20);
    EXPECT_EQ(info.right, 300);
    EXPECT_EQ(info.bottom, 400);
    EXPECT_EQ(info.state, kWindowNormal);

    // Each step sends one message, and its state is checked right after, in this order, starting
    // from the normal state set above.
    const struct {
        std::uint32_t message;
        WindowState state;
    } kSteps[] = {
        {CAFCore::kMaximizeViewMessage, 0x80000002u},
        {CAFCore::kCloseViewMessage, 0x00000002u},
        {CAFCore::kMinimizeViewMessage, 0x80000001u},
        {CAFCore::kRestoreViewMessage, 0x80000003u},
    };
    for (const auto& step : kSteps) {
        WindowMessage(document.Get(), step.message, kPlainView, 2);
        EXPECT_EQ(Position(document.Get(), kPlainView, 2).state, step.state);
    }
    // A message of another shape changes nothing.
    Send(document.Get(), MakeMessage(CAFCore::kMaximizeViewMessage, std::uint32_t(kPlainView)).Get());
    // The state is still the one the restore step left.
    EXPECT_EQ(Position(document.Get(), kPlainView, 2).state, 0x80000003u);
    // Window 9 of the same class was never positioned, so the sentinel survives.
    EXPECT_EQ(Position(document.Get(), kPlainView, 9).state, 0xDEADu);
    document->GetDocument()->Close();
}

TEST_F(RootDocBaseTest, RestoringViewsReopensTheOpenWindowsOrElseThePrimaryView)
{
    struct Case {
        const char* name;
        std::function<void(HostDocument*)> script;
        int primary;
        int plain;
    };
    // Without stored positions, restoring makes one primary view. Open windows of a known class
    // are reopened one view each, with no primary. A window that was closed again, or a window
    // whose class id no view class has, falls back to the primary view.
    const Case kCases[] = {
        {"no positions", [](HostDocument*) {}, 1, 0},
        {"two open windows of one class",
         [](HostDocument* d) {
             WindowMessage(d, CAFCore::kRestoreViewMessage, kPlainView, 1);
             WindowMessage(d, CAFCore::kMaximizeViewMessage, kPlainView, 2);
         },
         0,
         2},
        {"maximized, then closed",
         [](HostDocument* d) {
             WindowMessage(d, CAFCore::kMaximizeViewMessage, kPlainView, 1);
             WindowMessage(d, CAFCore::kCloseViewMessage, kPlainView, 1);
         },
         1,
         0},
        {"an open window no view class has",
         [](HostDocument* d) { WindowMessage(d, CAFCore::kRestoreViewMessage, 0x999, 1); },
         1,
         0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The counters belong to the fixture and persist across the loop, so each case resets them
        // before making its document.
        mPrimary->mMade = 0;
        mPlain->mMade = 0;
        COMPtr<HostDocument> document = NewRoot();
        c.script(document.Get());
        EXPECT_EQ(document->GetDocument()->RestoreViews(), S_OK);
        EXPECT_EQ(mPrimary->mMade, c.primary);
        EXPECT_EQ(mPlain->mMade, c.plain);
        document->GetDocument()->Close();
    }
}

TEST_F(RootDocBaseTest, StoredPositionsReopenTheirViewsInAnotherDocument)
{
    COMPtr<HostDocument> first = NewRoot();
    // The left edge of -8 checks that a negative coordinate survives the write and the read.
    Send(first.Get(),
         MakeMessage(
             CAFCore::kPositionViewMessage, CAFId(kPlainView), std::uint32_t(1), tagRECT{-8, 20, 300, 400})
             .Get());
    // The restore message marks window 1 as open; that flag is what makes the second document
    // reopen it.
    WindowMessage(first.Get(), CAFCore::kRestoreViewMessage, kPlainView, 1);
    // Serializes the first document's root base into bytes, and Read on a fresh document brings
    // the positions back.
    const std::string bytes = containertest::WriteStream([&](IBinOutStream& out) {
        CAF::OutStream stream(&out);
        RootBaseOf(first.Get())->Write(stream);
    });
    // The first document is closed before the second exists, so the second gets its positions only
    // from the bytes.
    first->GetDocument()->Close();

    COMPtr<HostDocument> second = NewRoot();
    containertest::StreamReader in(bytes);
    CAF::InStream stream(in.Get());
    ASSERT_TRUE(RootBaseOf(second.Get())->Read(stream));
    const tagWindowPosInfo info = Position(second.Get(), kPlainView, 1);
    EXPECT_EQ(info.left, -8);
    EXPECT_EQ(info.bottom, 400);
    EXPECT_EQ(info.state, kWindowOpen | kWindowNormal);
    // The restored open window makes RestoreViews open the plain view instead of the primary one.
    EXPECT_EQ(second->GetDocument()->RestoreViews(), S_OK);
    EXPECT_EQ(mPlain->mMade, 1);
    EXPECT_EQ(mPrimary->mMade, 0);
    second->GetDocument()->Close();
}

TEST_F(RootDocBaseTest, AViewOpenedOnRestoreThatClosesTheDocumentEndsTheRestore)
{
    COMPtr<HostDocument> document = NewRoot();
    WindowMessage(document.Get(), CAFCore::kRestoreViewMessage, kPlainView, 1);
    WindowMessage(document.Get(), CAFCore::kRestoreViewMessage, kPlainView, 2);
    IDocument* base = document->GetDocument();
    // Both windows are open, so restoring would make two plain views; the first creation closes
    // the document, and RestoreViews stops there and returns E_FAIL.
    mPlain->onCreate = [base](HostView*) { base->Close(); };
    HostDocument* raw = document.Get();
    // From here only raw points at the document, and the test holds no reference of its own.
    document = nullptr;
    EXPECT_EQ(raw->GetDocument()->RestoreViews(), E_FAIL);
    EXPECT_EQ(mPlain->mMade, 1);
    EXPECT_EQ(mPrimary->mMade, 0);
    // Cleared so the fixture's plain view class does not close documents in later tests.
    mPlain->onCreate = nullptr;
}

TEST_F(RootDocBaseTest, ARootDocumentAnswersItsFacesAndOneUndoHistory)
{
    COMPtr<HostDocument> document = NewRoot();
    IUnknown* host = static_cast<ICustomDocument*>(document.Get());
    // The host object must answer each of these faces with S_OK.
    for (const _GUID* iid : {&IID_IRootDocument,
                             &IID_IWindowPositions,
                             &IID_IUndoHistory,
                             &IID_IDocument,
                             &IID_IDocumentSite,
                             &IID_ISubject}) {
        COMPtr<IUnknown> face;
        EXPECT_EQ(host->QueryInterface(*iid, face.ReceiveVoid()), S_OK);
    }
    COMPtr<IUndoHistory> first;
    COMPtr<IUndoHistory> second;
    document->GetUndoHistory(first.Receive());
    // A second GetUndoHistory returns the same history and raises the document's own count by one,
    // so there is one history per document and references on it land on the document.
    const int refs = document->Refs();
    document->GetUndoHistory(second.Receive());
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(document->Refs(), refs + 1);
    // Asking the document base's face for IUnknown reaches the host.
    COMPtr<IUnknown> identity;
    document->GetDocument()->QueryInterface(IID_IUnknown, identity.ReceiveVoid());
    EXPECT_EQ(identity.Get(), host);
    // The root base has no generic object of its own.
    EXPECT_EQ(RootBaseOf(document.Get())->GetGenericObject(), nullptr);
    document->GetDocument()->Close();
}

TEST_F(RootDocBaseTest, MacroCommandsFollowTheContainerAndPlayThroughTheMessage)
{
    COMPtr<HostDocument> document = NewRoot();
    COMQPtr<IContainer> macros = Macros(document.Get());
    ASSERT_TRUE(macros.IsValid());
    // Each macro added to the container shows up as a command in the macros manager, in the order
    // added.
    for (const char* name : {"one", "two", "three"})
        macros->AddItem(static_cast<IMacro*>(new HostMacro(name)));
    CAFCore::MacrosUIManager& manager = RootBaseOf(document.Get())->GetMacrosManager();
    ASSERT_EQ(manager.GetCommandCount(), 3u);
    // A macro command id puts the manager's group in the upper 16 bits and the command's index in
    // the lower 16; for the third macro (index 2) and group g it is (g << 16) | 2.
    const std::uint32_t third = std::uint32_t(manager.GetCommandGroup()) << 16 | 2u;
    EXPECT_EQ(static_cast<CAFCore::CommandImpl*>(manager.GetCommand(2))->GetId(), third);

    // The hook records every message id that the framework's processor sees while installed.
    // Handling the command must send exactly one play-macro message, which the host player plays
    // with no condition.
    MessageHook hook;
    IMessageProcessor* processor = COMClassObjectAccessor<IMessageProcessor, &CLSID_CAFFrameWork>::Get();
    processor->InstallMsgHook(&hook);
    manager.HandleCommand(CAFId(third));
    processor->UnInstallMsgHook(&hook);
    EXPECT_EQ(hook.mIds, std::vector<std::uint32_t>{CAFCore::kPlayMacroMessage});
    EXPECT_EQ(Host().mPlayer.mCalls, std::vector<std::string>{"Play"});
    EXPECT_EQ(Host().mPlayer.mConditions[0], nullptr);

    document->GetDocument()->Close();
    // Closing the document closes the manager and drops all its commands.
    EXPECT_TRUE(manager.IsClosed());
    EXPECT_EQ(manager.GetCommandCount(), 0u);
}

TEST_F(RootDocBaseTest, PlayingFollowsTheRecorderAndThePlayer)
{
    COMPtr<HostDocument> document = NewRoot();
    COMPtr<HostMacro> macro(new HostMacro("m"));
    Macros(document.Get())->AddItem(static_cast<IMacro*>(macro.Get()));
    HostMacroPlayer& player = Host().mPlayer;

    // While the recorder is recording, a play message does not reach the player.
    Host().mRecorder.mRecording = true;
    Send(document.Get(), PlayMessage("m").Get());
    EXPECT_TRUE(player.mCalls.empty());
    Host().mRecorder.mRecording = false;

    // Without a recorder nothing records, so the macro plays.
    Host().mRecorder.mAvailable = false;
    Send(document.Get(), PlayMessage("m").Get());
    EXPECT_EQ(player.mCalls, std::vector<std::string>{"Play"});
    Host().mRecorder.mAvailable = true;

    // An unknown name plays nothing.
    Send(document.Get(), PlayMessage("M").Get());
    EXPECT_EQ(player.mCalls.size(), 1u);

    // While a macro plays, another is played as one block.
    player.mPlaying = true;
    // When the player is already playing, PlayMacro hands the macro over as a block with a
    // condition object and returns S_FALSE. The host player records one continue value of 1.
    EXPECT_EQ(RootBaseOf(document.Get())->PlayMacro(macro.Get()), S_FALSE);
    EXPECT_EQ(player.mCalls.back(), "PlayBlock");
    ASSERT_NE(player.mConditions.back(), nullptr);
    EXPECT_EQ(player.mContinues, std::vector<short>{1});
    // go is preset to -1 to show that Continue wrote it; a fresh PlayOnce answers 0.
    short go = -1;
    COMPtr<CAFCore::PlayOnce> once(new CAFCore::PlayOnce());
    once->Continue(6, &go);
    EXPECT_EQ(go, 0);
    player.mPlaying = false;

    // Without a player nothing plays and nothing stops.
    player.mAvailable = false;
    Send(document.Get(), PlayMessage("m").Get());
    // Without a player, PlayMacro fails and the calls stay at the earlier Play and PlayBlock.
    EXPECT_EQ(RootBaseOf(document.Get())->PlayMacro(macro.Get()), E_FAIL);
    EXPECT_EQ(player.mCalls.size(), 2u);
    player.mAvailable = true;
    // A null macro is accepted and plays nothing.
    EXPECT_EQ(RootBaseOf(document.Get())->PlayMacro(nullptr), S_OK);

    COMPtr<IMacroPlayer> own;
    // With the host's player class left unavailable, the document gets no player of its own and
    // the out pointer stays empty.
    EXPECT_EQ(RootBaseOf(document.Get())->GetDocMacroPlayer(own.Receive()), E_FAIL);
    EXPECT_FALSE(own.IsValid());
    document->GetDocument()->Close();
}

TEST_F(RootDocBaseTest, TheDocumentsMacroPlayerIsMadeOnceAndGoesWithTheClose)
{
    COMPtr<HostDocument> document = NewRoot();
    HostMacroPlayerClass& playerClass = Host().mPlayerClass;
    playerClass.mAvailable = true;
    // Handlers recorded by earlier tests are cleared so the count below covers only this document.
    playerClass.mHandlers.clear();
    COMPtr<IMacroPlayer> first;
    COMPtr<IMacroPlayer> second;
    EXPECT_EQ(RootBaseOf(document.Get())->GetDocMacroPlayer(first.Receive()), S_OK);
    EXPECT_EQ(RootBaseOf(document.Get())->GetDocMacroPlayer(second.Receive()), S_OK);
    EXPECT_EQ(first.Get(), static_cast<IMacroPlayer*>(&Host().mPlayer));
    // Both calls return the host's player, so it is made once and cached.
    EXPECT_EQ(second.Get(), first.Get());
    // Made once, for the document's own message handler (the host's).
    ASSERT_EQ(playerClass.mHandlers.size(), 1u);
    EXPECT_EQ(playerClass.mHandlers[0], static_cast<IMessageHandler*>(document.Get()));
    document->GetDocument()->Close();
    COMPtr<IMacroPlayer> again;
    // The close dropped the cached player, so asking again makes a second one.
    RootBaseOf(document.Get())->GetDocMacroPlayer(again.Receive());
    EXPECT_EQ(playerClass.mHandlers.size(), 2u);
    // Puts back the unavailable default the other tests rely on.
    playerClass.mAvailable = false;
}

TEST_F(RootDocBaseTest, AMacroThatPlaysItselfIsRefused)
{
    COMPtr<HostDocument> document = NewRoot();
    // The macro's content is a play message that names the macro itself. The host player sends it
    // to the document through mTarget, and the document refuses the nested play, so only the outer
    // Play is recorded.
    COMPtr<HostMacro> macro(new HostMacro("loop", {PlayMessage("loop")}));
    Macros(document.Get())->AddItem(static_cast<IMacro*>(macro.Get()));
    Host().mPlayer.mTarget = static_cast<IMessageHandler*>(document.Get());
    Send(document.Get(), PlayMessage("loop").Get());
    EXPECT_EQ(Host().mPlayer.mCalls, std::vector<std::string>{"Play"});
    document->GetDocument()->Close();
}

TEST_F(RootDocBaseTest, AMacroThatClosesItsDocumentFindsItAlive)
{
    COMPtr<HostDocument> document = NewRoot();
    // The test makes and holds a view so that the document outlives its own close.
    const COMPtr<IDocView> view = [&] {
        COMPtr<IDocView> made;
        document->GetDocument()->CreateView(kPlainView, made.Receive());
        return made;
    }();
    Macros(document.Get())->AddItem(static_cast<IMacro*>(new HostMacro("close")));
    IDocument* base = document->GetDocument();
    // Playing the macro closes the document while the play is still under way.
    Host().mPlayer.onPlay = [base] { base->Close(); };
    HostDocument* raw = document.Get();
    document = nullptr;
    Send(raw, PlayMessage("close").Get());
    // The close reached the view once, and every macro was released.
    EXPECT_EQ(static_cast<HostView*>(view.Get())->mCloses, 1);
    EXPECT_EQ(HostMacro::Live(), 0);
    // The view alone keeps the closed document now.
    EXPECT_EQ(HostDocument::Live(), 1);
}

TEST_F(RootDocBaseTest, ClosingEmptiesTheMacrosOnce)
{
    COMPtr<HostDocument> document = NewRoot();
    Macros(document.Get())->AddItem(static_cast<IMacro*>(new HostMacro("a")));
    EXPECT_EQ(HostMacro::Live(), 1);
    document->GetDocument()->Close();
    EXPECT_EQ(HostMacro::Live(), 0);
    // A second Close returns S_OK without doing anything again, and PlayMacro with null still
    // returns S_OK on the closed document.
    EXPECT_EQ(document->GetDocument()->Close(), S_OK);
    EXPECT_EQ(RootBaseOf(document.Get())->PlayMacro(nullptr), S_OK);
}

} // namespace
