#pragma once

// A fixture that builds host documents below the test document manager, with
// a document class of three view classes: 0x100 primary, 0x200 single-view,
// 0x300 plain. Every host object must be gone when a test ends.

#include "CAF/CAFCore/CafCoreDocBase.h"
#include "CAF/CAFCore/CafCoreRootDocBase.h"
#include "CAF/Client/Actions/CAFAction.h"
#include "Support/FrameworkHostObjects.h"
#include "util/COMPtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace ks::test {

inline constexpr std::uint32_t kPrimaryView = 0x100;
inline constexpr std::uint32_t kSingleView = 0x200;
inline constexpr std::uint32_t kPlainView = 0x300;

inline constexpr _GUID kFirstClassGuid = {
    0x1b8a2f10, 0x5c3d, 0x4e21, {0x9a, 0x11, 0x20, 0x31, 0x42, 0x53, 0x64, 0x75}};
inline constexpr _GUID kSecondClassGuid = {
    0x2c9b3021, 0x6d4e, 0x4f32, {0xab, 0x22, 0x31, 0x42, 0x53, 0x64, 0x75, 0x86}};

// An action whose Do and UnDo run a script.
class ScriptAction : public CAF::Action {
public:
    explicit ScriptAction(std::function<bool()> onDo, std::function<void()> onUndo = {})
        : CAF::Action("script"), mDo(std::move(onDo)), mUndo(std::move(onUndo))
    {
        ++Live();
    }
    ~ScriptAction() override { --Live(); }

    bool Do() override { return mDo ? mDo() : true; }
    bool UnDo() override
    {
        if (mUndo)
            mUndo();
        return true;
    }

    static int& Live()
    {
        static int live = 0;
        return live;
    }

private:
    std::function<bool()> mDo;
    std::function<void()> mUndo;
};

// The CDocBase behind a document's IDocument face.
inline CAFCore::CDocBase* BaseOf(HostDocument* document)
{
    return static_cast<CAFCore::CDocBase*>(document->GetDocument());
}

inline CAFCore::CRootDocBase* RootBaseOf(HostDocument* document)
{
    return static_cast<CAFCore::CRootDocBase*>(BaseOf(document));
}

// A parameter message from the test factory.
template <class... P>
COMPtr<IMessage> MakeMessage(std::uint32_t id, const P&... values)
{
    const CAF::MsgData data = CAF::MsgData::Make(CAFId(id), values...);
    IMessage* message = nullptr;
    TestMsgFactory::Instance().CreateParamMessage(id, 0, ViewId{}, 0, data.GetParams(), &message);
    COMPtr<IMessage> held;
    held.Attach(message);
    return held;
}

inline COMPtr<IMessage> MakePlainMessage(std::uint32_t id)
{
    IMessage* message = nullptr;
    TestMsgFactory::Instance().CreateMessage(id, 0, ViewId{}, 0, &message);
    COMPtr<IMessage> held;
    held.Attach(message);
    return held;
}

// Offers the message to the document's handler; the answer of the dispatch.
inline HRESULT Send(HostDocument* document, IMessage* message)
{
    return static_cast<IMessageHandler*>(document)->DispatchADIMessage(message);
}

class DocumentHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mPrimary = new HostViewClass(kPrimaryView, kPrimaryViewClass | kViewSiteFlag);
        mSingle = new HostViewClass(kSingleView, kSingleViewClass);
        mPlain = new HostViewClass(kPlainView, 0, false);
        mClass = new HostDocClass(kFirstClassGuid, {mPrimary.Get(), mSingle.Get(), mPlain.Get()});
        Host().mWindowSites.mPlaced.clear();
        Host().mPlayer.Reset();
        Host().mRecorder.mRecording = false;
        Host().mRecorder.mAvailable = true;
    }

    void TearDown() override
    {
        mPrimary = nullptr;
        mSingle = nullptr;
        mPlain = nullptr;
        mClass = nullptr;
        EXPECT_EQ(Host().mManager.GetDocumentCount(), 0u);
        EXPECT_EQ(Host().mManager.GetChildCount(), 0u);
        EXPECT_EQ(HostDocument::Live(), 0);
        EXPECT_EQ(HostView::Live(), 0);
        EXPECT_EQ(HostViewClass::Live(), 0);
        EXPECT_EQ(HostDocClass::Live(), 0);
        EXPECT_EQ(HostMacro::Live(), 0);
        EXPECT_EQ(ScriptAction::Live(), 0);
    }

    static DocumentHost& Host() { return DocumentHost::Get(); }

    // A root document added to the manager's site, as the manager does.
    COMPtr<HostDocument> NewRoot(HostDocClass* documentClass = nullptr)
    {
        COMPtr<HostDocument> document(
            new HostDocument(&Host().mManager, documentClass ? documentClass : mClass.Get(), true));
        Host().mManager.AddDocument(document->GetDocument());
        return document;
    }

    // A child document added to its parent's site.
    COMPtr<HostDocument> NewChild(HostDocument* parent, HostDocClass* documentClass)
    {
        COMQPtr<IDocumentSite> site(static_cast<ICustomDocument*>(parent));
        COMPtr<HostDocument> document(new HostDocument(site.Get(), documentClass, false));
        site->AddDocument(document->GetDocument());
        return document;
    }

    COMPtr<HostViewClass> mPrimary;
    COMPtr<HostViewClass> mSingle;
    COMPtr<HostViewClass> mPlain;
    COMPtr<HostDocClass> mClass;
};

} // namespace ks::test
