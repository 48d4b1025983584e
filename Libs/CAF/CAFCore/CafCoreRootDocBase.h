#pragma once

// CAFCore::CRootDocBase: the document base of a root document. On top of a
// document it remembers where its views' windows were (updated by the
// view-window messages), reopens them on RestoreViews, keeps the document's
// macros as menu commands and plays them, and answers IUndoHistory.

#include "CAF/CAFCore/CafCoreDocBase.h"
#include "CAF/CAFCore/CafCoreMacros.h"
#include "CAF/CAFCore/CafCoreWindowPositions.h"

#include <cstdint>
#include <set>

namespace CAFCore {

inline constexpr std::uint32_t kRootDocExtensionClassId = 0x80000001u;
inline constexpr std::uint32_t kCloseViewMessage = 0x80010001u;
inline constexpr std::uint32_t kMaximizeViewMessage = 0x80010002u;
inline constexpr std::uint32_t kMinimizeViewMessage = 0x80010003u;
inline constexpr std::uint32_t kRestoreViewMessage = 0x80010004u;
inline constexpr std::uint32_t kPositionViewMessage = 0x80010005u;

class CRootDocBase : public IRootDocument, public CDocBase, public WindowPositions {
public:
    CRootDocBase();
    ~CRootDocBase() override;

    // Runs the document's Init with its own count raised meanwhile.
    void Init(IDocManager* manager, IDocumentClass* documentClass, IDocumentSite* site) override;

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return CDocBase::QueryInterface(iid, out);
    }
    ULONG AddRef() override { return CDocBase::AddRef(); }
    ULONG Release() override { return CDocBase::Release(); }
    HRESULT _InternalQueryInterface(const _GUID& iid, void** out) override;

    // ---- IRootDocument
    HRESULT GetMacros(IIndex** out) override;
    HRESULT GetDocMacroPlayer(IMacroPlayer** out) override;
    // 0 when played, 1 when handed to the playing macro as a block; E_FAIL
    // without a player, for a macro already playing, or once the document closes.
    HRESULT PlayMacro(IMacro* macro) override;

    HRESULT Close() override;
    HRESULT Commit(IStorage* storage) const override;
    HRESULT Restore(IStorage* storage) override;
    // Reopens every view whose window was open, else the primary view.
    HRESULT RestoreViews() override;

    const CAF::TableEntry* FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target) override;
    void ExecuteEventHandlerAction(CAF::TableEntryAction& action) override;

    MacrosUIManager& GetMacrosManager() { return mMacros; }
    IUnknown* GetGenericObject() const { return mGenericObject; }

    static CAF::TableEntry rsp_table[];

private:
    int HmPositionDocWindow(CAFId id, std::uint32_t number, const tagRECT& rect);
    int HmCloseView(CAFId id, std::uint32_t number);
    int HmMaximizeView(CAFId id, std::uint32_t number);
    int HmMinimizeView(CAFId id, std::uint32_t number);
    int HmRestoreView(CAFId id, std::uint32_t number);
    int HmPlayMacro(const CAF::String& name);

    IUnknown* mGenericObject = nullptr;
    MacrosUIManager mMacros;
    IMacroPlayer* mDocMacroPlayer = nullptr;
    // The macros being played, so that a macro cannot play itself.
    std::set<IMacro*> mPlaying;
};

} // namespace CAFCore
