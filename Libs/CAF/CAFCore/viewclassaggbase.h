#pragma once

// CAFCore::ViewClassAggBase lives aggregated inside a host's view class and
// gives it the standard Edit and File commands: when the view class is
// registered it creates, from gStdItems, one command per item its flags pick.
// Undo and Redo work on the undo history of the active view's document; the
// other commands send a view message about the active view to the application.
// ViewClassAggBaseClass (0x8000000F) makes these aggregates.

#include "CAF/Client/CAFClassObjectBase.h"
#include "CAF/Client/CAFCommand.h"
#include "CAF/Client/CAFEventHandler.h"
#include "CAF/Client/CAFSubject.h"
#include "CAF/Client/IViewClass.h"
#include "CAF/Client/key.h"
#include "CAF/String/CAFString.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "MacWin/atl/ComMap.h"

#include <array>
#include <cstdint>

struct IUndoHistory;

namespace CAFCore {

struct StdMenuItemEntry {
    static constexpr int kAppendViewClassName = 0x1;
    static constexpr int kSeparatorAfter = 0x2;

    // The menu path followed by the text.
    CAF::String MenuText() const;

    ViewClassFlags mViewClassFlag;
    CAF::String mMenu;
    CAF::String mText;
    CAF::String mGroupTag;
    Key mKey;
    std::uint32_t mId;
    int mFlags;
    std::uint32_t mReserved;
};

using StdMenuItems = std::array<StdMenuItemEntry, 9>;

// The standard items, built at first use.
const StdMenuItems& gStdItems();

// The id of a separator command.
inline constexpr std::uint32_t kSeparatorCommandId = 0xFFFFFFFFu;

class ViewClassAggBase : public IViewClassAggBase,
                         public CAF::EventHandler,
                         public CAF::Subject,
                         public ATL::CComObjectRootEx<ATL::CComSingleThreadModel> {
public:
    static constexpr ViewClassFlags kUndoFlag = 0x10000;
    static constexpr ViewClassFlags kClearFlag = 0x100000;

    ViewClassAggBase();
    ~ViewClassAggBase() override;

    BEGIN_COM_MAP(ViewClassAggBase)
    COM_INTERFACE_ENTRY(ICAFCommandHandler)
    COM_INTERFACE_ENTRY(IViewClassAggBase)
    COM_INTERFACE_ENTRY(ISubject)
    END_COM_MAP()

    // Keeps the application and sends view messages to its message handler.
    void Init(ICAFApplication* application);

    // E_NOINTERFACE when the aggregating object is not a view class.
    HRESULT OnRegister(IDocumentClass* documentClass) override;
    HRESULT OnViewActivate(IView* view) override;
    HRESULT Close() override;

    ViewId GetActiveViewId();
    // The history of the active view's document or of its nearest ancestor that has one.
    HRESULT GetUndoHistory(IUndoHistory** out);

    // The active view's own handler first, then this class's table (0 when it took the id).
    HRESULT Command(unsigned int id) override;
    HRESULT CommandEnable(unsigned int id, ICAFCommandEnabler* enabler) override;
    const CAF::TableEntry* FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target) override;
    void ExecuteEventHandlerAction(CAF::TableEntryAction& action) override;

    const CAF::CommandGroup& GetCommandGroup() const { return mCommandGroup; }

    static CAF::TableEntry rsp_table[];

private:
    IUnknown* Identity() { return static_cast<IViewClassAggBase*>(this); }
    void AddStandardCommand(const CAF::String& menuPath, std::uint32_t id, Key key);
    ICAFCommandHandler* ActiveViewHandler();
    void SendViewMessage(std::uint32_t messageId);

    void CmUndo();
    void CmRedo();
    void CeUndo(CAF::CommandEnabler& enabler);
    void CeRedo(CAF::CommandEnabler& enabler);
    void CmViewCut();
    void CmViewCopy();
    void CmViewPaste();
    void CmViewClear();
    void CmViewPrint();
    void CmViewPrintPreview();
    void CmViewSelectAll();

    CAF::CommandGroup mCommandGroup;
    ICAFApplication* mApplication = nullptr;
    IView* mActiveView = nullptr;
};

class ViewClassAggBaseClass : public CAFClassObjectBase<IGenericClassObject> {
public:
    static constexpr std::uint32_t kTypeId = 0x8000000Fu;

    explicit ViewClassAggBaseClass(ICAFApplication* application);
    ~ViewClassAggBaseClass() override;

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    // The aggregate's own IUnknown, whatever interface was asked for; E_FAIL without an outer object.
    HRESULT CreateObject(IUnknown* outer, const _GUID& iid, IUnknown** out) override;

private:
    ICAFApplication* mApplication;
};

} // namespace CAFCore
