#pragma once

// Commands and their class objects. Every live CommandImpl sits in one
// process-wide table; its slot gives its native id (1000 + slot), which stays
// with it for its life and is reused after it. The one CommandClass (0x80000013)
// creates commands, answers by native id and tells its observers when a
// command goes. Command groups (class 0x80000014) give their commands a common
// handler, context and DynId.

#include "CAF/Client/CAFClassObjectBase.h"
#include "CAF/Client/CAFSubject.h"
#include "CAF/Client/CafIds.h"
#include "CAF/Client/ICAFCommand.h"
#include "CAF/Client/key.h"
#include "CAF/String/CAFString.h"
#include "util/COMArray.h"
#include "util/IndirectArray.h"

#include <cstdint>

namespace CAFCore {

class CommandClass;

// Called with each command of a whole-table walk.
class CommandAction {
public:
    virtual ~CommandAction() = default;
    virtual void Execute(ICAFCommand* command) = 0;
};

class CommandImpl : public ICAFCommand {
public:
    static constexpr std::uint32_t kFirstNativeId = 1000;
    static constexpr std::uint32_t kLastNativeId = 4000;
    // The event of the command class when the set of commands changed.
    static constexpr std::uint32_t kCommandsChanged = 0x08008001u;

    CommandImpl(std::uint32_t id, const CAF::String& menuPath, Key key, void* bitmap,
                const CAF::String& toolBar1, const CAF::String& toolBar2, const CAF::String& toolTip,
                const CAF::String& helpHint, IUnknown* handlerObject);
    CommandImpl(const CommandImpl&) = delete;
    CommandImpl& operator=(const CommandImpl&) = delete;
    virtual ~CommandImpl();

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    ULONG AddRef() override { return static_cast<ULONG>(++mRefCount); }
    ULONG Release() override;

    HRESULT SetMenuPath(const char16_t* path) override;
    HRESULT SetAccelerator(std::uint32_t packedKey) override;
    HRESULT SetBitmap(void* bitmap) override;
    HRESULT SetToolBarInfo(const char16_t* text1, const char16_t* text2) override;
    HRESULT SetToolTip(const char16_t* text) override;
    HRESULT SetHelpHint(const char16_t* text) override;
    HRESULT GetToolBarInfo(void** bitmap, ICAFString** text1, ICAFString** text2) override;
    HRESULT GetKeyCode(std::uint32_t* packedKey) override;
    HRESULT GetWindowsCmdId(std::uint32_t* nativeId) override;

    // The handler's answer, or E_FAIL when the command has no handler.
    HRESULT Execute();
    HRESULT Enable(ICAFCommandEnabler* enabler);
    // Null when the handler object is missing or does not handle commands.
    ICAFCommandHandler* GetCommandHandler();
    IUnknown* GetContext();

    std::uint32_t GetId() const { return mId; }
    const CAF::String& GetMenuPath() const { return mMenuPath; }
    const CAF::String& GetHelpHint() const { return mHelpHint; }
    std::uint32_t GetSlot() const { return mSlot; }

    // ---- group membership
    IUnknown* GetHandlerObject() const { return mHandlerObject; }
    IUnknown* GetContextSource() const { return mContextSource; }
    void SetHandlerObject(IUnknown* handlerObject);
    void SetContextSource(IUnknown* contextSource);
    bool HasCachedHandler() const { return mCommandHandler != nullptr; }
    bool HasCachedContext() const { return mContext != nullptr; }
    void SetId(std::uint32_t id) { mId = id; }

    // ---- the table of live commands
    static bool IsCommand(std::uint32_t nativeId);
    // Null for an id that names no live command.
    static CommandImpl* GetCommand(std::uint32_t nativeId);
    static HRESULT GetCommand(std::uint32_t nativeId, ICAFCommand** out);
    static HRESULT DoCommand(std::uint32_t nativeId);
    static HRESULT DoCommandEnable(std::uint32_t nativeId, ICAFCommandEnabler* enabler);
    static HRESULT GetHintText(std::uint32_t nativeId, ICAFString** text);
    static HRESULT GetStatusText(std::uint32_t nativeId, ICAFString** text);
    static HRESULT GetCAFCommandID(std::uint32_t nativeId, std::uint32_t* id);
    static HRESULT EnumCommands(ICAFContextDescription* description, ICAFEnumCommand** out);
    static HRESULT AddToMenu(ICAFContextDescription* description, ICAFMenu* menu);
    static HRESULT Execute(ICAFContextDescription* description, CommandAction* action);
    static unsigned int GetTableCount() { return smCommands().Count(); }

    // The one command class; null before it is built and after it is gone.
    static CommandClass* smClassObject;

private:
    // Calls visit with each live command, held for the call, in slot order.
    // Commands made or destroyed meanwhile are seen or skipped by their slot.
    template <class F>
    static void ForEachLive(F visit);
    static bool InContext(ICAFContextDescription* description, CommandImpl* command);

    std::int32_t mRefCount = 0;
    CAF::String mToolTip;
    CAF::String mHelpHint;
    CAF::String mMenuPath;
    CAF::String mToolBar1;
    CAF::String mToolBar2;
    void* mBitmap;
    Key mKey;
    std::uint32_t mId;
    ICAFCommandHandler* mCommandHandler = nullptr;
    IUnknown* mHandlerObject;
    IUnknown* mContextSource = nullptr;
    IUnknown* mContext = nullptr;
    std::uint32_t mSlot = 0;

    using Table = utl::IndirectArray<CommandImpl, utl::OwnsLifetimeManager<CommandImpl>>;
    // Built at first use and kept to the end of the process: it never deletes a command.
    static Table& smCommands();
};

// The command class object; a process has at most one. It is also the subject
// that tells observers when the set of commands changes.
class CommandClass : public CAFClassObjectBase<ICAFCommandClass>, public CAF::Subject {
public:
    static constexpr std::uint32_t kTypeId = 0x80000013u;

    CommandClass();
    ~CommandClass() override;

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    // One count for both faces.
    ULONG AddRef() override { return CAFClassObjectBase::AddRef(); }
    ULONG Release() override { return CAFClassObjectBase::Release(); }

    HRESULT Create(std::uint32_t id, const char16_t* menuPath, std::uint32_t packedKey, void* bitmap,
                   const char16_t* toolBar1, const char16_t* toolBar2, const char16_t* toolTip,
                   const char16_t* helpHint, IUnknown* handlerObject, ICAFCommand** out) override;
    HRESULT CreateFromResource(std::uint32_t id, void* resource, const char16_t* text,
                               IUnknown* handlerObject, ICAFCommand** out) override;
    HRESULT CanHandleCommand(std::uint32_t nativeId) override;
    HRESULT HandleCommand(std::uint32_t nativeId) override;
    HRESULT HandleCommandEnable(std::uint32_t nativeId, ICAFCommandEnabler* enabler) override;
    HRESULT GetHintText(std::uint32_t nativeId, ICAFString** text) override;
    HRESULT GetStatusText(std::uint32_t nativeId, ICAFString** text) override;
    HRESULT EnumCommands(ICAFContextDescription* description, ICAFEnumCommand** out) override;
    HRESULT GetCommand(std::uint32_t nativeId, ICAFCommand** out) override;
    HRESULT AddToMenu(ICAFContextDescription* description, ICAFMenu* menu) override;
    HRESULT GetNativeCommandRange(std::uint32_t* first, std::uint32_t* last) override;
    HRESULT GetCAFCommandID(std::uint32_t nativeId, std::uint32_t* id) override;
    std::uint32_t NativeCommandIdToCAFCommandId(std::uint32_t nativeId) override { return nativeId >> 2; }
    std::uint32_t CAFCommandIdToNativeCommadId(std::uint32_t id) override { return id * 4u; }
    HRESULT Suspend() override;
    HRESULT Resume() override;

    // Sent unless suspended.
    void CommandDestroyed();
    std::uint32_t GetSuspendCount() const { return mEventSuspendCount; }

private:
    std::uint32_t mEventSuspendCount = 0;
};

class CommandGroupImpl : public ICAFCommandGroup {
public:
    CommandGroupImpl(const _GUID* group, IUnknown* handlerObject, IUnknown* contextSource);
    CommandGroupImpl(const CommandGroupImpl&) = delete;
    CommandGroupImpl& operator=(const CommandGroupImpl&) = delete;
    virtual ~CommandGroupImpl();

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    ULONG AddRef() override { return static_cast<ULONG>(++mRefCount); }
    ULONG Release() override;

    // E_FAIL for a command of another implementation.
    HRESULT AddCommand(ICAFCommand* command) override;
    // The command loses the handler object and context source the group gave it.
    HRESULT DelCommand(ICAFCommand* command) override;

    DynId GetDynId() const { return mDynId; }
    unsigned int GetCount() const { return mCommands.GetCount(); }

private:
    void TakeBack(CommandImpl* command);

    std::int32_t mRefCount = 0;
    DynId mDynId = 0;
    utl::InterfaceArray<ICAFCommand> mCommands;
    IUnknown* mHandlerObject;
    IUnknown* mContextSource;
};

class CommandGroupClass : public CAFClassObjectBase<ICAFCommandGroupClass> {
public:
    static constexpr std::uint32_t kTypeId = 0x80000014u;

    CommandGroupClass();

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    HRESULT Create(const _GUID* group, IUnknown* handlerObject, IUnknown* contextSource,
                   ICAFCommandGroup** out) override;
};

// The commands an enumerator walks; the enumerator keeps it alive.
class Commands : public IUnknown {
public:
    virtual ~Commands() = default;

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    ULONG AddRef() override { return static_cast<ULONG>(++mRefCount); }
    ULONG Release() override;

    utl::InterfaceArray<ICAFCommand> mList{32, 0, 0, true, true};

private:
    std::int32_t mRefCount = 0;
};

} // namespace CAFCore
