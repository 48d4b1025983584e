/*
 * Implements the root document's own behaviour on top of the document base. The rsp_table routes
 * the view-window messages to the WindowPositions entries and the play-macro message to PlayMacro.
 * Interfaces not answered here fall through to CDocBase. Host components (recorder, players,
 * extension) are looked up through the object factory at each use. Methods that run host code
 * first hold the document's identity and check IsClosing again afterwards.
 */
#include "CAF/CAFCore/CafCoreRootDocBase.h"

#include "CAF/Client/ObjectFactoryAccess.h"
#include "CAF/Client/binstructs.h"
#include "util/COMPtr.h"

#include <vector>

namespace CAFCore {

namespace {

// The class object of the id as I, asked anew each time: a host may come and
// go, and a missing one must not stop a macro message.
template <class I>
COMPtr<I> ClassObjectAs(std::uint32_t classId)
{
    // found stays empty when there is no factory, when GetClassObject fails or when it yields no
    // object, so every caller tests IsValid before use.
    COMPtr<I> found;
    if (IObjectFactory* factory = ObjectFactoryAccessor::Get()) {
        COMPtr<IUnknown> object;
        if (SUCCEEDED(factory->GetClassObject(classId, I::GetIID(), object.Receive())) && object.IsValid())
            found.Attach(static_cast<I*>(static_cast<void*>(object.Detach())));
    }
    return found;
}

bool IsRecordingMacro()
{
    const COMPtr<IMacroRecorder> recorder = ClassObjectAs<IMacroRecorder>(kMacroRecorderClassId);
    // recording stays 0 when there is no recorder, so a missing recorder reads as not recording.
    short recording = 0;
    if (recorder.IsValid())
        recorder->IsRecording(&recording);
    return recording != 0;
}

} // namespace

// FindEntry searches this table before the base tables, so these message ids are answered here;
// the first and last entries mark the table's bounds.
CAF::TableEntry CRootDocBase::rsp_table[] = {
    CAF::FirstTableEntry(),
    CAF::OnParamMessage<CRootDocBase, CAFId, std::uint32_t, const tagRECT&>(
        &StaticMsgIdClass<kPositionViewMessage>::GetId, &CRootDocBase::HmPositionDocWindow),
    CAF::OnParamMessage<CRootDocBase, CAFId, std::uint32_t>(&StaticMsgIdClass<kCloseViewMessage>::GetId,
                                                            &CRootDocBase::HmCloseView),
    CAF::OnParamMessage<CRootDocBase, CAFId, std::uint32_t>(&StaticMsgIdClass<kMaximizeViewMessage>::GetId,
                                                            &CRootDocBase::HmMaximizeView),
    CAF::OnParamMessage<CRootDocBase, CAFId, std::uint32_t>(&StaticMsgIdClass<kMinimizeViewMessage>::GetId,
                                                            &CRootDocBase::HmMinimizeView),
    CAF::OnParamMessage<CRootDocBase, CAFId, std::uint32_t>(&StaticMsgIdClass<kRestoreViewMessage>::GetId,
                                                            &CRootDocBase::HmRestoreView),
    CAF::OnParamMessage<CRootDocBase, const CAF::String&>(&StaticMsgIdClass<kPlayMacroMessage>::GetId,
                                                          &CRootDocBase::HmPlayMacro),
    CAF::LastTableEntry(),
};

// The document's controlling object does not exist yet: the extension object
// is made without an outer object.
CRootDocBase::CRootDocBase() : mMacros(static_cast<IDocument*>(this), static_cast<CAF::MessageSender*>(this))
{
    // mGenericObject stays null when the extension class is unavailable; the destructor releases
    // it only if set.
    const COMPtr<IGenericClassObject> extension =
        ClassObjectAs<IGenericClassObject>(kRootDocExtensionClassId);
    if (extension.IsValid())
        extension->CreateObject(nullptr, IID_IUnknown, &mGenericObject);
}

CRootDocBase::~CRootDocBase()
{
    // Close may already have released and cleared the player, so the test avoids a second Release.
    if (mDocMacroPlayer)
        mDocMacroPlayer->Release();
    if (mGenericObject)
        mGenericObject->Release();
}

// The count raised here is the document's own: an aggregated document keeps
// its outer object in a field of its own, so nothing reaches the host.
void CRootDocBase::Init(IDocManager* manager, IDocumentClass* documentClass, IDocumentSite* site)
{
    // References taken and dropped during the base Init cannot bring the count to zero meanwhile,
    // and the direct decrement afterwards does not go through Release.
    ++m_dwRef;
    CDocBase::Init(manager, documentClass, site);
    --m_dwRef;
}

HRESULT CRootDocBase::_InternalQueryInterface(const _GUID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    IUnknown* face = nullptr;
    // IUnknown is answered with the IWindowPositions pointer, and every other IID not listed here
    // goes to CDocBase, so the base keeps its own interfaces.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWindowPositions))
        face = static_cast<IWindowPositions*>(this);
    else if (IsEqualGUID(iid, IID_IUndoHistory))
        face = static_cast<IUndoHistory*>(this);
    else if (IsEqualGUID(iid, IID_IRootDocument))
        face = static_cast<IRootDocument*>(this);
    else
        return CDocBase::_InternalQueryInterface(iid, out);
    // The caller receives one reference of its own, as QueryInterface requires.
    face->AddRef();
    *out = face;
    return S_OK;
}

// ---- IRootDocument

HRESULT CRootDocBase::GetMacros(IIndex** out)
{
    if (!out)
        return E_POINTER;
    *out = mMacros.GetMacros();
    // An empty macro list still returns S_OK, with *out null.
    if (*out)
        (*out)->AddRef();
    return S_OK;
}

HRESULT CRootDocBase::GetDocMacroPlayer(IMacroPlayer** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The player is made on first request and kept; if CreatePlayer leaves it null, the call
    // returns S_OK with null, and the next call tries again.
    if (!mDocMacroPlayer) {
        const COMPtr<IMacroPlayerClass> playerClass =
            ClassObjectAs<IMacroPlayerClass>(kMacroPlayerClassClassId);
        if (!playerClass.IsValid())
            return E_FAIL;
        // The player sends its messages to the document's identity, queried for IMessageHandler.
        COMQPtr<IMessageHandler> handler(Identity());
        playerClass->CreatePlayer(handler.Get(), &mDocMacroPlayer);
    }
    *out = mDocMacroPlayer;
    if (*out)
        (*out)->AddRef();
    return S_OK;
}

// The player runs host code that may close the document or play again: the
// document and the macro are held, and a macro already playing is refused.
HRESULT CRootDocBase::PlayMacro(IMacro* macro)
{
    // A null macro is accepted as nothing to play.
    if (!macro)
        return S_OK;
    if (IsClosing() || mPlaying.count(macro) != 0)
        return E_FAIL;
    const COMPtr<IMacroPlayer> player = ClassObjectAs<IMacroPlayer>(kMacroPlayerClassId);
    if (!player.IsValid())
        return E_FAIL;
    const COMPtr<IUnknown> keep(Identity());
    const COMPtr<IMacro> held(macro);
    COMQPtr<IMessageContainer> messages(macro);
    short playing = 0;
    // If IsPlaying fails to set it, playing stays 0 and a normal Play is used.
    player->IsPlaying(&playing);
    mPlaying.insert(macro);
    HRESULT result = S_OK;
    // Inside a running playback the macro runs as a block that ends after one pass (PlayOnce), and
    // the S_FALSE result tells the caller it was nested.
    if (playing) {
        const COMPtr<IMacroBlockTerminationCondition> once(new PlayOnce());
        player->PlayBlock(messages.Get(), once.Get());
        result = S_FALSE;
    } else {
        player->Play(messages.Get(), nullptr);
    }
    // The macro is removed from mPlaying whatever Play reported, so it can be played again later.
    mPlaying.erase(macro);
    return result;
}

// ---- overrides

HRESULT CRootDocBase::Close()
{
    // keep holds the document alive while the base Close and mMacros.Close drop references that
    // may be the last ones.
    const COMPtr<IUnknown> keep(Identity());
    CDocBase::Close();
    mMacros.Close();
    if (mDocMacroPlayer) {
        IMacroPlayer* player = mDocMacroPlayer;
        // The field is cleared before Release, so code run by that Release sees no player and
        // cannot release it again.
        mDocMacroPlayer = nullptr;
        player->Release();
    }
    return S_OK;
}

HRESULT CRootDocBase::Commit(IStorage*) const
{
    return S_OK;
}

HRESULT CRootDocBase::Restore(IStorage*)
{
    return S_OK;
}

// The stored keys are copied first: opening a view runs host code, which may
// send window messages that change the entries.
HRESULT CRootDocBase::RestoreViews()
{
    if (IsClosing())
        return E_FAIL;
    const COMPtr<IUnknown> keep(Identity());
    std::vector<ViewId> open;
    // Only keys whose state has kWindowOpen are collected; the others stay closed.
    for (const auto& [key, entry] : GetEntries()) {
        if (entry.state & kWindowOpen)
            open.push_back(key);
    }
    bool created = false;
    for (const ViewId& key : open) {
        if (IsClosing())
            return E_FAIL;
        // CreateView is called before the OR, so every open view is tried even after one
        // succeeded.
        created = CDocBase::CreateView(CAFId(key.mViewClass)) || created;
    }
    // With no open entries, or when each CreateView returned false, the primary view is opened
    // instead.
    if (!created && !IsClosing())
        static_cast<IDocument*>(this)->CreatePrimaryView();
    return S_OK;
}

const CAF::TableEntry* CRootDocBase::FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target)
{
    // A trigger matched in both tables is handled by this class's entry.
    if (const CAF::TableEntry* entry = CAF::FindInClassTable(this, rsp_table, trigger, target))
        return entry;
    return CDocBase::FindEntry(trigger, target);
}

void CRootDocBase::ExecuteEventHandlerAction(CAF::TableEntryAction& action)
{
    // The action is applied to this table, then passed on so the base tables get it too.
    ExecuteActionOnTable(rsp_table, action);
    CDocBase::ExecuteEventHandlerAction(action);
}

// ---- the view-window messages

int CRootDocBase::HmPositionDocWindow(CAFId id, std::uint32_t number, const tagRECT& rect)
{
    // Only the rectangle changes; the entry's state, including its open bit, is kept.
    WindowPositions::SetWindowPosition(ViewId{id, number}, rect);
    return 1;
}

int CRootDocBase::HmCloseView(CAFId id, std::uint32_t number)
{
    // Clearing only the open bit keeps the maximized or minimized bits for the next reopen.
    SetOpenState(ViewId{id, number}, false);
    return 1;
}

int CRootDocBase::HmMaximizeView(CAFId id, std::uint32_t number)
{
    // The whole state is replaced, so an earlier minimized bit is dropped.
    SetWindowState(ViewId{id, number}, kWindowOpen | kWindowMaximized);
    return 1;
}

int CRootDocBase::HmMinimizeView(CAFId id, std::uint32_t number)
{
    SetWindowState(ViewId{id, number}, kWindowOpen | kWindowMinimized);
    return 1;
}

int CRootDocBase::HmRestoreView(CAFId id, std::uint32_t number)
{
    SetWindowState(ViewId{id, number}, kWindowOpen | kWindowNormal);
    return 1;
}

// Without a recorder nothing records; without a player nothing plays.
int CRootDocBase::HmPlayMacro(const CAF::String& name)
{
    // Returning 1 still reports the message as handled, so it is dropped while a recording runs.
    if (IsRecordingMacro())
        return 1;
    const COMPtr<IMacroPlayer> player = ClassObjectAs<IMacroPlayer>(kMacroPlayerClassId);
    if (!player.IsValid())
        return 1;
    const COMPtr<IUnknown> keep(Identity());
    // An unknown name gives an invalid pointer and nothing is played.
    const COMPtr<IMacro> macro(mMacros.FindMacro(name));
    if (macro.IsValid())
        PlayMacro(macro.Get());
    return 1;
}

} // namespace CAFCore
