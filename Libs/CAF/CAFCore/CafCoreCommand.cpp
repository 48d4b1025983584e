/*
 * Implements commands, their process-wide registry, the command class object and command groups.
 * Each CommandImpl claims a slot in one static table when it is constructed and clears that slot
 * when destroyed; its native id is kFirstNativeId plus that slot. Every lookup by native id goes
 * through GetCommand, and the CommandClass methods forward to those static lookups. A command
 * finds its handler and context lazily from a handler object and a context source, and caches them
 * until either source is replaced. A group stamps its handler, context and DynId into commands as
 * they are added, and takes back only what it gave when a command is removed or the group dies.
 */
#include "CAF/CAFCore/CafCoreCommand.h"

#include "Base/Assert.h"
#include "CAF/Client/CafIds.h"
#include "CAF/Client/InterfaceEnum.h"
#include "CAF/Client/QueryAnswer.h"
#include "util/COMPtr.h"

#include <typeinfo>

namespace CAFCore {

// Set by the CommandClass constructor and cleared by its destructor; each command destructor uses
// it to report that a command is gone.
CommandClass* CommandImpl::smClassObject = nullptr;

namespace {

CAF::String Text(const char16_t* text)
{
    // Turns a null text into an empty string, so every setter and Create accept null texts.
    return text ? CAF::String(text) : CAF::String();
}

} // namespace

// ---- CommandImpl

CommandImpl::Table& CommandImpl::smCommands()
{
    // Allocated once and never freed, so a command released late in process shutdown still finds
    // the table in its destructor.
    static Table& table = *new Table(32, 0, 16, false, true);
    return table;
}

CommandImpl::CommandImpl(std::uint32_t id, const CAF::String& menuPath, Key key, void* bitmap,
                         const CAF::String& toolBar1, const CAF::String& toolBar2, const CAF::String& toolTip,
                         const CAF::String& helpHint, IUnknown* handlerObject)
    : mToolTip(toolTip), mHelpHint(helpHint), mMenuPath(menuPath), mToolBar1(toolBar1), mToolBar2(toolBar2),
      mBitmap(bitmap), mKey(key), mId(id), mHandlerObject(handlerObject)
{
    Table& table = smCommands();
    // Reuses the first freed slot before growing the table. For example, with slots [A, null, C],
    // a new command takes slot 1 and gets native id 1001.
    const unsigned int free = table.Find(nullptr);
    if (free == utl::VoidPtrArray::kNotFound) {
        table.Add(this);
        // No hole was found, so the command was appended at the last index.
        mSlot = table.Count() - 1;
    } else {
        table.SetAt(free, this);
        mSlot = free;
    }
}

CommandImpl::~CommandImpl()
{
    Table& table = smCommands();
    const unsigned int my_index = table.Find(this);
    // A live command is always in the table, because the constructor put it there.
    KS_ASSERT_TEXT(my_index != utl::VoidPtrArray::kNotFound, "my_index != (2147483647 *2U +1U)");
    // The slot is nulled rather than removed, so the slots and native ids of the other commands do
    // not shift.
    table.SetAt(my_index, nullptr);
    if (smClassObject)
        smClassObject->CommandDestroyed();
}

HRESULT CommandImpl::QueryInterface(const _GUID& iid, void** out)
{
    return CAF::AnswerQuery<ICAFCommand>(this, iid, out, {&IID_ICAFCommand});
}

ULONG CommandImpl::Release()
{
    // The count is read into a local before a possible delete, so the return value does not touch
    // the freed object.
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT CommandImpl::SetMenuPath(const char16_t* path)
{
    mMenuPath = Text(path);
    return S_OK;
}

HRESULT CommandImpl::SetAccelerator(std::uint32_t packedKey)
{
    // Stored unpacked; GetKeyCode packs it again for callers.
    mKey = Key::Unpack(packedKey);
    return S_OK;
}

HRESULT CommandImpl::SetBitmap(void* bitmap)
{
    mBitmap = bitmap;
    return S_OK;
}

HRESULT CommandImpl::SetToolBarInfo(const char16_t* text1, const char16_t* text2)
{
    mToolBar1 = Text(text1);
    mToolBar2 = Text(text2);
    return S_OK;
}

HRESULT CommandImpl::SetToolTip(const char16_t* text)
{
    mToolTip = Text(text);
    return S_OK;
}

HRESULT CommandImpl::SetHelpHint(const char16_t* text)
{
    mHelpHint = Text(text);
    return S_OK;
}

HRESULT CommandImpl::GetToolBarInfo(void** bitmap, ICAFString** text1, ICAFString** text2)
{
    // Each output is optional; a null pointer skips that value.
    if (bitmap)
        *bitmap = mBitmap;
    if (text1)
        mToolBar1.GetADIStringI(text1);
    if (text2)
        mToolBar2.GetADIStringI(text2);
    return S_OK;
}

HRESULT CommandImpl::GetKeyCode(std::uint32_t* packedKey)
{
    if (!packedKey)
        return E_POINTER;
    *packedKey = mKey.Pack();
    return S_OK;
}

HRESULT CommandImpl::GetWindowsCmdId(std::uint32_t* nativeId)
{
    if (!nativeId)
        return E_POINTER;
    *nativeId = (kFirstNativeId + mSlot) & 0xFFFFu;
    return S_OK;
}

// ---- handler and context

ICAFCommandHandler* CommandImpl::GetCommandHandler()
{
    // The handler is queried once from the handler object and cached until SetHandlerObject clears
    // it. If the query yields nothing, the cache stays null and the next call queries again.
    if (!mCommandHandler && mHandlerObject) {
        COMQPtr<ICAFCommandHandler> handler(mHandlerObject);
        mCommandHandler = handler.Get();
    }
    return mCommandHandler;
}

IUnknown* CommandImpl::GetContext()
{
    // Resolved like the handler: queried on first need from the context source, and cached until
    // SetContextSource clears it.
    if (!mContext && mContextSource) {
        COMQPtr<IUnknown> context(mContextSource);
        mContext = context.Get();
    }
    return mContext;
}

HRESULT CommandImpl::Execute()
{
    ICAFCommandHandler* handler = GetCommandHandler();
    // Passes mId, which a group may have stamped with its DynId in the upper 16 bits.
    return handler ? handler->Command(mId) : E_FAIL;
}

HRESULT CommandImpl::Enable(ICAFCommandEnabler* enabler)
{
    ICAFCommandHandler* handler = GetCommandHandler();
    return handler ? handler->CommandEnable(mId, enabler) : E_FAIL;
}

void CommandImpl::SetHandlerObject(IUnknown* handlerObject)
{
    mHandlerObject = handlerObject;
    // Dropping the cached handler makes the next GetCommandHandler query the new object.
    mCommandHandler = nullptr;
}

void CommandImpl::SetContextSource(IUnknown* contextSource)
{
    mContextSource = contextSource;
    // Dropping the cached context makes the next GetContext query the new source.
    mContext = nullptr;
}

// ---- the table

bool CommandImpl::IsCommand(std::uint32_t nativeId)
{
    return GetCommand(nativeId) != nullptr;
}

CommandImpl* CommandImpl::GetCommand(std::uint32_t nativeId)
{
    // Unsigned subtraction makes ids below kFirstNativeId wrap to a huge offset and fail the bound
    // check. For example, 999 gives 0xFFFFFFFF.
    const std::uint32_t offset = nativeId - kFirstNativeId;
    Table& table = smCommands();
    // A slot freed by a destroyed command holds null, so its id also yields null.
    return offset < table.Count() ? table[offset] : nullptr;
}

HRESULT CommandImpl::GetCommand(std::uint32_t nativeId, ICAFCommand** out)
{
    return CAF::HandOutOrFail<ICAFCommand>(GetCommand(nativeId), out);
}

HRESULT CommandImpl::DoCommand(std::uint32_t nativeId)
{
    // The command is held for the whole call, so a handler that drops the last other reference
    // does not delete it while Execute runs.
    COMPtr<CommandImpl> command(GetCommand(nativeId));
    return command.IsValid() ? command->Execute() : E_FAIL;
}

HRESULT CommandImpl::DoCommandEnable(std::uint32_t nativeId, ICAFCommandEnabler* enabler)
{
    COMPtr<CommandImpl> command(GetCommand(nativeId));
    return command.IsValid() ? command->Enable(enabler) : E_FAIL;
}

HRESULT CommandImpl::GetHintText(std::uint32_t nativeId, ICAFString** text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    CommandImpl* command = GetCommand(nativeId);
    if (!command)
        return E_FAIL;
    command->mHelpHint.GetADIStringI(text);
    return S_OK;
}

HRESULT CommandImpl::GetStatusText(std::uint32_t nativeId, ICAFString** text)
{
    // Status text is the same help hint as the hint text.
    return GetHintText(nativeId, text);
}

HRESULT CommandImpl::GetCAFCommandID(std::uint32_t nativeId, std::uint32_t* id)
{
    if (!id)
        return E_POINTER;
    CommandImpl* command = GetCommand(nativeId);
    if (!command)
        return E_FAIL;
    *id = command->mId;
    return S_OK;
}

template <class F>
void CommandImpl::ForEachLive(F visit)
{
    for (unsigned int slot = 0; slot < smCommands().Count(); ++slot) {
        COMPtr<CommandImpl> command(smCommands()[slot]);
        if (command.IsValid())
            visit(command.Get());
    }
}

bool CommandImpl::InContext(ICAFContextDescription* description, CommandImpl* command)
{
    // Only an exact S_OK counts as in context; S_FALSE or any error leaves the command out.
    return description->IsContext(command->GetContext()) == S_OK;
}

HRESULT CommandImpl::EnumCommands(ICAFContextDescription* description, ICAFEnumCommand** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!description)
        return E_POINTER;
    COMPtr<Commands> list(new Commands());
    ForEachLive([&](CommandImpl* command) {
        // A command without a context source is listed for every description. Any other command is
        // listed only when its resolved context is in the description.
        if (!command->mContextSource || InContext(description, command))
            list->mList.Add(command);
    });
    // The enumerator walks the list's raw range and gets the list as its owner object, which keeps
    // the array alive while it iterates.
    return ADICOM::InterfaceEnum<ICAFEnumCommand, ICAFCommand>::Create(
        list->mList.Data(), list->mList.Data() + list->mList.Count(), out, list.Get());
}

HRESULT CommandImpl::AddToMenu(ICAFContextDescription* description, ICAFMenu* menu)
{
    if (!menu)
        return E_POINTER;
    ForEachLive([&](CommandImpl* command) {
        // A command is skipped only when it has a context source, a description was given, its
        // context resolves to non-null, and that context is not in the description. A null
        // description therefore adds every command that has a menu path.
        if (command->mContextSource && description && command->GetContext()
            && !InContext(description, command))
            return;
        // A command with an empty menu path gets no menu item.
        if (command->mMenuPath.Len() > 0)
            menu->AddItem(command->mMenuPath.Rep()->Units(), command);
    });
    return S_OK;
}

HRESULT CommandImpl::Execute(ICAFContextDescription* description, CommandAction* action)
{
    if (!description || !action)
        return E_POINTER;
    ForEachLive([&](CommandImpl* command) {
        // Unlike the filters above, every command must pass InContext here. That includes commands
        // with no context source, whose null context is handed to IsContext.
        if (InContext(description, command))
            action->Execute(command);
    });
    return S_OK;
}

// ---- CommandClass

CommandClass::CommandClass() : CAFClassObjectBase(kTypeId, CAF::String(typeid(CommandClass).name()))
{
    // Only one class object may exist at a time, because commands report to the single pointer it
    // sets.
    KS_ASSERT(CommandImpl::smClassObject == nullptr);
    CommandImpl::smClassObject = this;
}

CommandClass::~CommandClass()
{
    CommandImpl::smClassObject = nullptr;
}

HRESULT CommandClass::QueryInterface(const _GUID& iid, void** out)
{
    if (IsEqualGUID(iid, IID_ISubject))
        return CAF::HandOut<ISubject>(this, true, out);
    return AnswerQuery(iid, out, {&IID_ICAFCommandClass});
}

HRESULT CommandClass::Create(std::uint32_t id, const char16_t* menuPath, std::uint32_t packedKey,
                             void* bitmap, const char16_t* toolBar1, const char16_t* toolBar2,
                             const char16_t* toolTip, const char16_t* helpHint, IUnknown* handlerObject,
                             ICAFCommand** out)
{
    if (!out)
        return E_POINTER;
    // The constructor registers the command in the table with a reference count of 0. The AddRef
    // below gives the caller its only reference.
    auto* command = new CommandImpl(id,
                                    Text(menuPath),
                                    Key::Unpack(packedKey),
                                    bitmap,
                                    Text(toolBar1),
                                    Text(toolBar2),
                                    Text(toolTip),
                                    Text(helpHint),
                                    handlerObject);
    command->AddRef();
    *out = command;
    return S_OK;
}

HRESULT CommandClass::CreateFromResource(std::uint32_t, void*, const char16_t*, IUnknown*, ICAFCommand** out)
{
    // Always fails with E_NOTIMPL and leaves *out null.
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT CommandClass::CanHandleCommand(std::uint32_t nativeId)
{
    // An unknown id gives S_FALSE rather than an error.
    return CommandImpl::IsCommand(nativeId) ? S_OK : S_FALSE;
}

// The handler's answer is not passed on; only a command that is not there is.
HRESULT CommandClass::HandleCommand(std::uint32_t nativeId)
{
    return CommandImpl::IsCommand(nativeId) ? (CommandImpl::DoCommand(nativeId), S_OK) : E_FAIL;
}

HRESULT CommandClass::HandleCommandEnable(std::uint32_t nativeId, ICAFCommandEnabler* enabler)
{
    return CommandImpl::IsCommand(nativeId) ? (CommandImpl::DoCommandEnable(nativeId, enabler), S_OK)
                                            : E_FAIL;
}

HRESULT CommandClass::GetHintText(std::uint32_t nativeId, ICAFString** text)
{
    return CommandImpl::GetHintText(nativeId, text);
}

HRESULT CommandClass::GetStatusText(std::uint32_t nativeId, ICAFString** text)
{
    return CommandImpl::GetStatusText(nativeId, text);
}

HRESULT CommandClass::EnumCommands(ICAFContextDescription* description, ICAFEnumCommand** out)
{
    return CommandImpl::EnumCommands(description, out);
}

HRESULT CommandClass::GetCommand(std::uint32_t nativeId, ICAFCommand** out)
{
    return CommandImpl::GetCommand(nativeId, out);
}

HRESULT CommandClass::AddToMenu(ICAFContextDescription* description, ICAFMenu* menu)
{
    return CommandImpl::AddToMenu(description, menu);
}

HRESULT CommandClass::GetNativeCommandRange(std::uint32_t* first, std::uint32_t* last)
{
    // Reports the fixed range from kFirstNativeId to kLastNativeId, whatever the table currently
    // holds.
    if (!first || !last)
        return E_POINTER;
    *first = CommandImpl::kFirstNativeId;
    *last = CommandImpl::kLastNativeId;
    return S_OK;
}

HRESULT CommandClass::GetCAFCommandID(std::uint32_t nativeId, std::uint32_t* id)
{
    return CommandImpl::GetCAFCommandID(nativeId, id);
}

HRESULT CommandClass::Suspend()
{
    // Suspensions nest. For example, Suspend, Suspend and then one Resume leaves the count at 1,
    // and no event is sent yet.
    ++mEventSuspendCount;
    return S_OK;
}

HRESULT CommandClass::Resume()
{
    KS_ASSERT(mEventSuspendCount > 0);
    // Only the Resume that brings the count to 0 sends one kCommandsChanged. It is sent even if no
    // command was destroyed while suspended.
    if (--mEventSuspendCount == 0)
        NotifyObservers(CommandImpl::kCommandsChanged, nullptr);
    return S_OK;
}

void CommandClass::CommandDestroyed()
{
    // While suspended, the event is dropped here; the final Resume sends a single replacement.
    if (mEventSuspendCount == 0)
        NotifyObservers(CommandImpl::kCommandsChanged, nullptr);
}

// ---- CommandGroupImpl

CommandGroupImpl::CommandGroupImpl(const _GUID* group, IUnknown* handlerObject, IUnknown* contextSource)
    : mDynId(group ? CAF::GetDynamicIdOf(*group) : DynId(0)), mCommands(32, 0, 0, true, true),
      mHandlerObject(handlerObject), mContextSource(contextSource)
{
}

// The commands may outlive the group: they must not keep its handler and context.
CommandGroupImpl::~CommandGroupImpl()
{
    // Each command keeps existing after the group dies; it only loses the handler and context that
    // still match the group's.
    for (ICAFCommand* command : mCommands)
        TakeBack(static_cast<CommandImpl*>(command));
}

HRESULT CommandGroupImpl::QueryInterface(const _GUID& iid, void** out)
{
    return CAF::AnswerQuery<ICAFCommandGroup>(this, iid, out, {&IID_ICAFCommandGroup});
}

ULONG CommandGroupImpl::Release()
{
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT CommandGroupImpl::AddCommand(ICAFCommand* command)
{
    // Only this implementation can carry a group's handler, context and DynId; other ICAFCommand
    // objects are refused.
    auto* impl = dynamic_cast<CommandImpl*>(command);
    if (!impl)
        return E_FAIL;
    const unsigned int pos = mCommands.Find(command);
    KS_ASSERT_TEXT(pos == utl::VoidPtrArray::kNotFound, "pos == (2147483647 *2U +1U)");
    // A command that already has its own handler object keeps it; the group's handler fills in
    // only a missing one.
    if (!impl->GetHandlerObject()) {
        KS_ASSERT_TEXT(!impl->HasCachedHandler(), "!mCommandHandler.Get()");
        impl->SetHandlerObject(mHandlerObject);
    }
    // A command with an already cached context keeps it. Otherwise the group's context source
    // replaces whatever source the command had.
    if (!impl->HasCachedContext())
        impl->SetContextSource(mContextSource);
    // Only an id that fits in 16 bits is stamped, so an id already stamped by a group is left as
    // it is. For example, id 0x0012 with DynId 3 becomes 0x00030012.
    if (impl->GetId() <= 0xFFFFu)
        impl->SetId(impl->GetId() | std::uint32_t(mDynId) << 16);
    mCommands.Add(command);
    return S_OK;
}

HRESULT CommandGroupImpl::DelCommand(ICAFCommand* command)
{
    // Holds the command so that dropping the array's reference in Detach cannot destroy it before
    // TakeBack runs.
    COMPtr<ICAFCommand> keep(command);
    const bool removed = mCommands.Detach(command);
    KS_ASSERT_TEXT(removed, "mCommands.DetachIPtr(command)");
    TakeBack(static_cast<CommandImpl*>(command));
    return S_OK;
}

void CommandGroupImpl::TakeBack(CommandImpl* command)
{
    // Clears only values that still equal the group's, so a handler or context someone set after
    // AddCommand survives.
    if (mHandlerObject && command->GetHandlerObject() == mHandlerObject)
        command->SetHandlerObject(nullptr);
    if (mContextSource && command->GetContextSource() == mContextSource)
        command->SetContextSource(nullptr);
}

// ---- CommandGroupClass

CommandGroupClass::CommandGroupClass()
    : CAFClassObjectBase(kTypeId, CAF::String(typeid(CommandGroupClass).name()))
{
}

HRESULT CommandGroupClass::QueryInterface(const _GUID& iid, void** out)
{
    return AnswerQuery(iid, out, {&IID_ICAFCommandGroupClass});
}

HRESULT CommandGroupClass::Create(const _GUID* group, IUnknown* handlerObject, IUnknown* contextSource,
                                  ICAFCommandGroup** out)
{
    if (!out)
        return E_POINTER;
    *out = new CommandGroupImpl(group, handlerObject, contextSource);
    (*out)->AddRef();
    return S_OK;
}

// ---- Commands

HRESULT Commands::QueryInterface(const _GUID& iid, void** out)
{
    // Answers only IUnknown; the object serves as an owner that keeps the list alive.
    return CAF::AnswerQuery<IUnknown>(this, iid, out, {});
}

ULONG Commands::Release()
{
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

} // namespace CAFCore
