#pragma once

// The macros of a root document: MacrosUIManager keeps them in a container,
// turns each into a menu command (rebuilt whenever the container changes) and
// answers a macro command by sending the play-macro message with the macro's
// name to the document. PlayOnce ends a macro block after one pass.

#include "CAF/Client/CAFCommand.h"
#include "CAF/Client/CAFEventHandler.h"
#include "CAF/Client/CafIds.h"
#include "CAF/Client/IMacro.h"
#include "CAF/Client/Index/CAFIndex.h"
#include "CAF/String/CAFString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace CAF {
class InStream;
class OutStream;
} // namespace CAF

namespace CAFCore {

inline constexpr std::uint32_t kPlayMacroMessage = 0x8001000Fu;

class MacrosUIManager;

// The macro commands' handler and the container's observer.
class MacrosUIManagerEventSink : public CAF::EventHandler, public IIndexObserver {
public:
    explicit MacrosUIManagerEventSink(MacrosUIManager* manager) : mManager(manager) {}

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    ULONG AddRef() override { return static_cast<ULONG>(++mRefCount); }
    ULONG Release() override;

    HRESULT Command(unsigned int id) override;
    HRESULT CommandEnable(unsigned int id, ICAFCommandEnabler* enabler) override;
    HRESULT OnAddItem(IIndex*, unsigned int, IUnknown*) override { return Refresh(); }
    HRESULT OnDelItem(IIndex*, unsigned int, IUnknown*) override { return Refresh(); }
    HRESULT OnRevert(IIndex*) override { return Refresh(); }
    HRESULT OnItemInvalid(IIndex*, unsigned int, unsigned int) override { return Refresh(); }

    HRESULT Refresh();
    // The manager goes: later calls do nothing.
    void Forget() { mManager = nullptr; }

private:
    std::int32_t mRefCount = 0;
    MacrosUIManager* mManager;
};

class MacrosUIManager {
public:
    static constexpr std::uint32_t kVersion = 1;

    // The sender is the document's, aimed at the document's own message handler.
    MacrosUIManager(IUnknown* document, CAF::MessageSender* sender);
    MacrosUIManager(const MacrosUIManager&) = delete;
    MacrosUIManager& operator=(const MacrosUIManager&) = delete;
    ~MacrosUIManager();

    void GenerateCommands();
    // Sends the play-macro message with the name of the command's macro; an
    // item that is not a macro sends nothing.
    void HandleCommand(CAFId id);
    // Without a reference; null when no macro has the name.
    IMacro* FindMacro(const CAF::String& name);
    void Close();

    // Version 1, then the container's own stream form.
    void Write(CAF::OutStream& out) const;
    // All or nothing: a bad or foreign stream leaves the macros as they were.
    bool Read(CAF::InStream& in);

    IIndex* GetMacros() const { return mMacros.GetIndex(); }
    DynId GetCommandGroup() const { return mCommandGroup; }
    unsigned int GetCommandCount() const { return static_cast<unsigned int>(mCommands.size()); }
    ICAFCommand* GetCommand(unsigned int i) const { return mCommands[i]->Get(); }
    bool IsClosed() const { return mClosed; }

private:
    void BuildCommands();
    void DestroyCommands();
    void ReleaseSink();

    std::vector<std::unique_ptr<CAF::Command>> mCommands;
    CAF::Index<IMacro> mMacros;
    IUnknown* mDocument;
    MacrosUIManagerEventSink* mSink = nullptr;
    IIndexObserver* mIndexObserver = nullptr;
    DynId mCommandGroup;
    CAF::MessageSender* mSender;
    bool mClosed = false;
    bool mGenerating = false;
    bool mStale = false;
};

class PlayOnce : public IMacroBlockTerminationCondition {
public:
    virtual ~PlayOnce() = default;

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    ULONG AddRef() override { return static_cast<ULONG>(++mRefCount); }
    ULONG Release() override;

    // Bit 0 of the flags.
    HRESULT Continue(TerminationConditionFlags flags, short* go) override;

private:
    std::int32_t mRefCount = 0;
};

} // namespace CAFCore
