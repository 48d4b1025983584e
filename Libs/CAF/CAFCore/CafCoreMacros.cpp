/*
 * Manages a document's macro list. MacrosUIManager owns a macro container and a reference-counted
 * sink that serves both as the container's observer and as the handler of every macro command. Any
 * container change reaches the sink, which calls GenerateCommands to rebuild one CAF::Command per
 * container position. A command's id carries its position back to HandleCommand, which sends the
 * play-macro message. Close and the destructor detach the sink and clear its pointer to the
 * manager, so that commands or containers that outlive the manager no longer reach it. PlayOnce
 * answers Continue from bit 0 of its flags.
 */
#include "CAF/CAFCore/CafCoreMacros.h"

#include "Base/Assert.h"
#include "CAF/CAFCore/CafCoreCommand.h"
#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "CAF/Client/QueryAnswer.h"
#include "CAF/Client/binstructs.h"
#include "sys/ClassId.h"
#include "util/COMPtr.h"

namespace CAFCore {

namespace {

// The class id handed to the object factory for each new macro container.
constexpr std::uint32_t kContainerClass = 0x8000001Du;

COMPtr<IIndex> NewMacroContainer()
{
    COMPtr<IUnknown> new_obj;
    if (IObjectFactory* factory = ObjectFactoryAccessor::Get())
        factory->CreateObject(nullptr, kContainerClass, IID_IContainer, new_obj.Receive());
    // Without a factory, new_obj stays empty and only this assertion reports it.
    KS_ASSERT(new_obj.IsValid());
    // The out pointer holds the IContainer the factory handed out.
    COMPtr<IIndex> container;
    // Detach and Attach move the factory's single reference into the returned pointer, with no
    // extra count.
    container.Attach(static_cast<IContainer*>(static_cast<void*>(new_obj.Detach())));
    return container;
}

CAF::String Text(ICAFString* handed)
{
    return CAF::AdoptString(handed);
}

} // namespace

// ---- the sink

HRESULT MacrosUIManagerEventSink::QueryInterface(const _GUID& iid, void** out)
{
    // A null out pointer is refused before any interface is matched; the observer interface is
    // answered apart from the command-handler list.
    if (!out)
        return E_POINTER;
    if (IsEqualGUID(iid, IID_IIndexObserver))
        return CAF::HandOut<IIndexObserver>(this, true, out);
    return CAF::AnswerQuery<ICAFCommandHandler>(this, iid, out, {&IID_ICAFCommandHandler});
}

ULONG MacrosUIManagerEventSink::Release()
{
    // The count is copied before delete, so the return does not read freed memory.
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT MacrosUIManagerEventSink::Command(unsigned int id)
{
    // HandleCommand can lead to Close, which drops the manager's references to this sink; this
    // reference keeps it alive until Command returns.
    const COMPtr<ICAFCommandHandler> keep(this);
    if (mManager)
        mManager->HandleCommand(CAFId(id));
    return S_OK;
}

HRESULT MacrosUIManagerEventSink::CommandEnable(unsigned int, ICAFCommandEnabler* enabler)
{
    // Every macro command is enabled the same way, whatever its id.
    if (enabler)
        enabler->Enable(-1);
    return S_OK;
}

HRESULT MacrosUIManagerEventSink::Refresh()
{
    // After Forget, container changes no longer rebuild anything.
    if (mManager)
        mManager->GenerateCommands();
    return S_OK;
}

// ---- the manager

MacrosUIManager::MacrosUIManager(IUnknown* document, CAF::MessageSender* sender)
    : mMacros(NewMacroContainer()), mDocument(document),
      mCommandGroup(CAF::GetDynamicIdOf(sys::ClassId(sys::ClassId::Generate))), mSender(sender)
{
    // The sink starts at zero references; the manager takes one as mSink and one as
    // mIndexObserver, and ReleaseSink drops both.
    mSink = new MacrosUIManagerEventSink(this);
    mSink->AddRef();
    mIndexObserver = mSink;
    mIndexObserver->AddRef();
    GetMacros()->AttachIndexObserver(mIndexObserver);
}

MacrosUIManager::~MacrosUIManager()
{
    // Close has already detached and cleared mIndexObserver, so the detach only happens when Close
    // was not called.
    if (mIndexObserver)
        GetMacros()->DetachIndexObserver(mIndexObserver);
    ReleaseSink();
    DestroyCommands();
}

// A change of the container while the host answers for a macro starts the
// list again once the current pass ends.
void MacrosUIManager::GenerateCommands()
{
    // A change reported during a pass, for example while a macro's GetMenuText runs host code,
    // only marks the list stale; the loop below then runs BuildCommands again.
    if (mGenerating) {
        mStale = true;
        return;
    }
    mGenerating = true;
    ICAFCommandClass* commands = CAF::Command::GetCommandClass();
    if (commands)
        commands->Suspend();
    do {
        mStale = false;
        BuildCommands();
    } while (mStale && !mClosed);
    if (commands)
        commands->Resume();
    mGenerating = false;
}

// The macros are taken first: asking them runs host code.
void MacrosUIManager::BuildCommands()
{
    // Old commands are destroyed first, so a pass always starts from an empty list, and a closed
    // manager ends with none.
    DestroyCommands();
    if (mClosed)
        return;
    std::vector<COMPtr<IMacro>> macros;
    // Copying the macros out with references keeps positions and items fixed while host code runs.
    for (unsigned int i = 0; i < mMacros.GetCount(); ++i)
        macros.push_back(mMacros.GetItem(i));
    for (unsigned int i = 0; i < macros.size() && !mStale && !mClosed; ++i) {
        const COMPtr<IMacro>& macro = macros[i];
        ICAFString* text = nullptr;
        void* bitmap = nullptr;
        std::uint32_t accelerator = 0;
        // An item that is not a macro still gets a command, built from the null and zero defaults,
        // so command ids stay in step with container positions.
        if (macro.IsValid()) {
            macro->GetMenuText(&text);
            macro->GetBitmap(&bitmap);
            macro->GetAccelerator(&accelerator);
        }
        // The group goes in the high 16 bits and the position in the low 16: group 0x12 and
        // position 3 give 0x00120003, which HandleCommand masks back to 3.
        const std::uint32_t id = std::uint32_t(mCommandGroup) << 16 | (i & 0xFFFFu);
        mCommands.push_back(std::make_unique<CAF::Command>(id,
                                                           Text(text),
                                                           Key::Unpack(accelerator),
                                                           bitmap,
                                                           CAF::String(),
                                                           CAF::String(),
                                                           CAF::String(),
                                                           CAF::String(),
                                                           static_cast<ICAFCommandHandler*>(mSink)));
    }
}

void MacrosUIManager::HandleCommand(CAFId id)
{
    // The low 16 bits of the id are the container position given in BuildCommands.
    const COMPtr<IMacro> macro = mMacros.GetItem(id & 0xFFFFu);
    if (!macro.IsValid() || !mSender || mClosed)
        return;
    // Playing may close the document.
    const COMPtr<IUnknown> keep(mDocument);
    ICAFString* name = nullptr;
    macro->GetName(&name);
    const CAF::MsgData message = CAF::MsgData::Make(CAFId(kPlayMacroMessage), Text(name));
    mSender->SendMsg(mSender->GetDestination(), message, 0);
}

IMacro* MacrosUIManager::FindMacro(const CAF::String& name)
{
    // Returns the first macro whose name equals the given string; items that are not macros are
    // skipped.
    for (unsigned int i = 0; i < mMacros.GetCount(); ++i) {
        const COMPtr<IMacro> macro = mMacros.GetItem(i);
        if (!macro.IsValid())
            continue;
        ICAFString* itsName = nullptr;
        macro->GetName(&itsName);
        if (Text(itsName) == name)
            return macro.Get();
    }
    return nullptr;
}

void MacrosUIManager::Close()
{
    if (mClosed)
        return;
    // The observer is detached before Flush, so emptying the container does not start a rebuild; a
    // second Close returns at once.
    GetMacros()->DetachIndexObserver(mIndexObserver);
    GetMacros()->Flush();
    DestroyCommands();
    ReleaseSink();
    mClosed = true;
}

void MacrosUIManager::Write(CAF::OutStream& out) const
{
    // When the container does not offer IPersistObject, only the version word is written.
    out->WriteWord32(kVersion);
    COMQPtr<IPersistObject> persist(GetMacros());
    if (persist.IsValid())
        persist->Write(out.GetStream());
}

// The macros are read into a container of their own and taken over only when
// the whole record was read.
bool MacrosUIManager::Read(CAF::InStream& in)
{
    IBinInStream* stream = in.GetStream();
    std::uint32_t version = 0;
    // Each early return comes before the manager's container is touched.
    if (mClosed || !stream || FAILED(stream->ReadWord32(&version)) || version != kVersion)
        return false;
    const COMPtr<IIndex> read = NewMacroContainer();
    COMQPtr<IPersistObject> persist(read.Get());
    if (!persist.IsValid() || FAILED(persist->Read(stream)))
        return false;
    std::vector<COMPtr<IUnknown>> items;
    unsigned int count = 0;
    // The items are held in the vector across both flushes, then added to the manager's own
    // container in the order read.
    read->GetCount(&count);
    for (unsigned int i = 0; i < count; ++i) {
        COMPtr<IUnknown> item;
        read->GetItem(i, item.Receive());
        items.push_back(item);
    }
    read->Flush();
    GetMacros()->Flush();
    for (const COMPtr<IUnknown>& item : items)
        GetMacros()->AddItem(item.Get());
    return true;
}

// Last first. A command someone else still holds must not keep the sink as its handler.
void MacrosUIManager::DestroyCommands()
{
    // A command of another type is popped without its handler being cleared.
    while (!mCommands.empty()) {
        if (auto* command = dynamic_cast<CommandImpl*>(mCommands.back()->Get()))
            command->SetHandlerObject(nullptr);
        mCommands.pop_back();
    }
}

void MacrosUIManager::ReleaseSink()
{
    // Both pointers are cleared, so a second call, such as the destructor after Close, releases
    // nothing twice.
    if (mIndexObserver)
        mIndexObserver->Release();
    mIndexObserver = nullptr;
    if (mSink) {
        // Forget comes before Release, so a sink that other holders keep alive no longer calls the
        // manager.
        mSink->Forget();
        mSink->Release();
    }
    mSink = nullptr;
}

// ---- PlayOnce

HRESULT PlayOnce::QueryInterface(const _GUID& iid, void** out)
{
    return CAF::AnswerQuery<IMacroBlockTerminationCondition>(
        this, iid, out, {&IID_IMacroBlockTerminationCondition});
}

ULONG PlayOnce::Release()
{
    // Same release pattern as the sink: the count is read before the object may be deleted.
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT PlayOnce::Continue(TerminationConditionFlags flags, short* go)
{
    // Flags 3 give 1 and flags 2 give 0; any other bit is ignored.
    if (!go)
        return E_POINTER;
    *go = static_cast<short>(flags & 1u);
    return S_OK;
}

} // namespace CAFCore
