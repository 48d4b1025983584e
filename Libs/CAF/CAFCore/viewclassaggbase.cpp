/*
 * Gives a host's view class the standard Edit and File commands from inside an aggregate.
 * OnRegister reads the view class's name and flags, adds one command per picked item of gStdItems
 * plus separators, and the response table maps each command id to a handler. Command and
 * CommandEnable offer every id to the active view first and fall back to that table. Undo and Redo
 * find an undo history by walking from the active view's document up through its parents. The
 * other commands send a view message naming the active view to the application's handler set in
 * Init.
 */
#include "CAF/CAFCore/viewclassaggbase.h"

#include "CAF/Client/IDocument.h"
#include "CAF/Client/IUndoHistory.h"
#include "MacWin/atl/CComAggObject.h"
#include "util/COMPtr.h"

#include <typeinfo>

namespace CAFCore {

// ---- the standard items

CAF::String StdMenuItemEntry::MenuText() const
{
    CAF::String text(mMenu);
    text += mText;
    return text;
}

namespace {

// Copy and Print both append the view class's name and add a separator after themselves.
constexpr int kNameAndSeparator = StdMenuItemEntry::kAppendViewClassName | StdMenuItemEntry::kSeparatorAfter;

StdMenuItemEntry Item(ViewClassFlags flag, const wchar_t* menu, const wchar_t* text, const wchar_t* tag,
                      Key key, std::uint32_t id, int flags)
{
    // The trailing 0 fills mReserved.
    return {flag, CAF::String(menu), CAF::String(text), CAF::String(tag), key, id, flags, 0};
}

} // namespace

// Copy and Print carry a separator after them, so that the Edit and File menus
// fall into their groups.
const StdMenuItems& gStdItems()
{
    // A function-local static, built on the first call and shared afterwards. Items share flag
    // bits in pairs (Undo/Redo, Cut/Select All, Copy/Print, Paste/Print Preview), so one bit in
    // the view class's flags picks both.
    static const StdMenuItems items = {
        Item(0x10000, L"Edit|", L"&Undo", L"^UNDO", ControlKey('Z'), 0x800E0000u, 0),
        Item(0x10000, L"Edit|", L"&Redo", L"^UNDO", Key(Key::kCtrl | Key::kShift, 'Z'), 0x800E0001u, 0),
        Item(0x20000, L"Edit|", L"&Cut", L"^DATA", ControlKey('X'), 0x800E0002u, 0),
        Item(0x40000, L"Edit|", L"&Copy", L"^DATA", ControlKey('C'), 0x800E0003u, kNameAndSeparator),
        Item(0x80000, L"Edit|", L"&Paste", L"^DATA", ControlKey('V'), 0x800E0004u, 0),
        Item(0x100000, L"Edit|", L"&Clear", L"^DATA", Key(), 0x800E0005u, 0),
        Item(0x20000, L"Edit|", L"&Select All", L"^DATA", ControlKey('A'), 0x800E0008u, 0),
        Item(0x40000, L"File|", L"&Print", L"^PRINT", ControlKey('P'), 0x800E0006u, kNameAndSeparator),
        Item(0x80000, L"File|", L"&Print Preview", L"^PRINT", Key(), 0x800E0007u, 0),
    };
    return items;
}

// ---- the table

CAF::TableEntry ViewClassAggBase::rsp_table[] = {
    CAF::FirstTableEntry(),
    CAF::OnCommand<ViewClassAggBase>(&StaticCmdIdClass<0x800E0000u>::GetId, &ViewClassAggBase::CmUndo),
    CAF::OnCommandEnable<ViewClassAggBase>(&StaticCmdIdClass<0x800E0000u>::GetId, &ViewClassAggBase::CeUndo),
    CAF::OnCommand<ViewClassAggBase>(&StaticCmdIdClass<0x800E0001u>::GetId, &ViewClassAggBase::CmRedo),
    CAF::OnCommandEnable<ViewClassAggBase>(&StaticCmdIdClass<0x800E0001u>::GetId, &ViewClassAggBase::CeRedo),
    CAF::OnCommand<ViewClassAggBase>(&StaticCmdIdClass<0x800E0002u>::GetId, &ViewClassAggBase::CmViewCut),
    CAF::OnCommand<ViewClassAggBase>(&StaticCmdIdClass<0x800E0003u>::GetId, &ViewClassAggBase::CmViewCopy),
    CAF::OnCommand<ViewClassAggBase>(&StaticCmdIdClass<0x800E0004u>::GetId, &ViewClassAggBase::CmViewPaste),
    CAF::OnCommand<ViewClassAggBase>(&StaticCmdIdClass<0x800E0005u>::GetId, &ViewClassAggBase::CmViewClear),
    CAF::OnCommand<ViewClassAggBase>(&StaticCmdIdClass<0x800E0006u>::GetId, &ViewClassAggBase::CmViewPrint),
    CAF::OnCommand<ViewClassAggBase>(&StaticCmdIdClass<0x800E0007u>::GetId,
                                     &ViewClassAggBase::CmViewPrintPreview),
    CAF::OnCommand<ViewClassAggBase>(&StaticCmdIdClass<0x800E0008u>::GetId,
                                     &ViewClassAggBase::CmViewSelectAll),
    CAF::LastTableEntry(),
};

// ---- ViewClassAggBase

ViewClassAggBase::ViewClassAggBase() : mCommandGroup(nullptr, Identity(), Identity())
{
}

ViewClassAggBase::~ViewClassAggBase()
{
    // Drops the reference Init took, unless Close already did.
    if (mApplication)
        mApplication->Release();
}

void ViewClassAggBase::Init(ICAFApplication* application)
{
    // AddRef comes before releasing the old one, so passing the same application again never lets
    // it reach zero in between.
    if (application)
        application->AddRef();
    if (mApplication)
        mApplication->Release();
    mApplication = application;
    // The query's reference ends with this scope, so the destination is held without one.
    COMQPtr<IMessageHandler> handler(application);
    SetDestination(handler.Get(), false);
}

HRESULT ViewClassAggBase::OnRegister(IDocumentClass*)
{
    // Asks through the aggregate's identity, which ATL's contained object forwards to the outer
    // object, the view class itself.
    COMQPtr<IViewClass> viewClass(Identity());
    if (!viewClass.IsValid())
        return E_NOINTERFACE;
    ICAFString* nameText = nullptr;
    viewClass->GetName(&nameText);
    const CAF::String name = CAF::AdoptString(nameText);
    ViewClassFlags flags = 0;
    viewClass->GetFlags(&flags);
    for (const StdMenuItemEntry& item : gStdItems()) {
        // Undo and Redo are added whenever the Clear bit is missing, even without the Undo bit;
        // for example, flags 0x40000 yield Undo, Redo, Copy and Print.
        const bool undo = item.mViewClassFlag == kUndoFlag && (flags & kClearFlag) == 0;
        if ((item.mViewClassFlag & flags) == 0 && !undo)
            continue;
        CAF::String text = item.MenuText();
        if (item.mFlags & StdMenuItemEntry::kAppendViewClassName) {
            text += " ";
            text += name;
        }
        // For a view class named Chart, Copy becomes "Edit|&Copy Chart^DATA", followed by the
        // separator "Edit|-".
        text += item.mGroupTag;
        AddStandardCommand(text, item.mId, item.mKey);
        if (item.mFlags & StdMenuItemEntry::kSeparatorAfter) {
            CAF::String separator(item.mMenu);
            separator += "-";
            AddStandardCommand(separator, kSeparatorCommandId, Key());
        }
    }
    return S_OK;
}

void ViewClassAggBase::AddStandardCommand(const CAF::String& menuPath, std::uint32_t id, Key key)
{
    mCommandGroup.Add(new CAF::Command(id, menuPath, key));
}

HRESULT ViewClassAggBase::OnViewActivate(IView* view)
{
    // Stored without a reference; a null view makes Command and CommandEnable return at once.
    mActiveView = view;
    return S_OK;
}

// The application's handler was kept without a reference: it goes with the application.
HRESULT ViewClassAggBase::Close()
{
    SetDestination(nullptr, false);
    if (mApplication)
        mApplication->Release();
    mApplication = nullptr;
    return S_OK;
}

ViewId ViewClassAggBase::GetActiveViewId()
{
    // Without an active view the id stays default-constructed.
    ViewId id;
    if (mActiveView)
        mActiveView->GetViewId(&id);
    return id;
}

HRESULT ViewClassAggBase::GetUndoHistory(IUndoHistory** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Only a view that answers IDocView leads to a document; otherwise *out stays null and the
    // result is S_OK.
    COMQPtr<IDocView> view(mActiveView);
    if (!view.IsValid())
        return S_OK;
    COMPtr<IDocument> document;
    view->GetDocument(document.Receive());
    while (document.IsValid()) {
        COMQPtr<ICustomDocument> custom(document.Get());
        // A document without ICustomDocument ends the search, even if an ancestor has a history.
        if (!custom.IsValid())
            return S_OK;
        custom->GetUndoHistory(out);
        if (*out)
            return S_OK;
        COMPtr<IDocument> parent;
        document->GetParentDocument(parent.Receive());
        // Climb to the parent; a root document gives a null parent and ends the loop.
        document = parent;
    }
    return S_OK;
}

ICAFCommandHandler* ViewClassAggBase::ActiveViewHandler()
{
    COMQPtr<ICAFCommandHandler> handler(mActiveView);
    // Detach hands the query's reference to the caller, which Attach then adopts without another
    // AddRef.
    return handler.Detach();
}

HRESULT ViewClassAggBase::Command(unsigned int id)
{
    // With no active view nothing runs, neither the view nor the table, yet S_OK reports the id as
    // taken.
    if (!mActiveView)
        return S_OK;
    COMPtr<ICAFCommandHandler> viewHandler;
    viewHandler.Attach(ActiveViewHandler());
    // Only S_OK from the view stops the search; any other answer falls through to this class's
    // table.
    if (viewHandler.IsValid() && viewHandler->Command(id) == S_OK)
        return S_OK;
    return CAF::EventHandler::Command(id);
}

HRESULT ViewClassAggBase::CommandEnable(unsigned int id, ICAFCommandEnabler* enabler)
{
    if (!mActiveView)
        return S_OK;
    COMPtr<ICAFCommandHandler> viewHandler;
    viewHandler.Attach(ActiveViewHandler());
    if (viewHandler.IsValid() && viewHandler->CommandEnable(id, enabler) == S_OK)
        return S_OK;
    return CAF::EventHandler::CommandEnable(id, enabler);
}

const CAF::TableEntry* ViewClassAggBase::FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target)
{
    return CAF::FindInClassTable(this, rsp_table, trigger, target);
}

void ViewClassAggBase::ExecuteEventHandlerAction(CAF::TableEntryAction& action)
{
    ExecuteActionOnTable(rsp_table, action);
}

// ---- the handlers

void ViewClassAggBase::CmUndo()
{
    COMPtr<IUndoHistory> history;
    GetUndoHistory(history.Receive());
    if (history.IsValid())
        history->Undo();
}

void ViewClassAggBase::CmRedo()
{
    COMPtr<IUndoHistory> history;
    GetUndoHistory(history.Receive());
    if (history.IsValid())
        history->ReDo();
}

void ViewClassAggBase::CeUndo(CAF::CommandEnabler& enabler)
{
    COMPtr<IUndoHistory> history;
    GetUndoHistory(history.Receive());
    if (!history.IsValid())
        return;
    // Enabled only when the history can undo; the text gets the description appended, for example
    // "&Undo Typing".
    enabler.Enable(history->CanUnDo() == S_OK);
    ICAFString* description = nullptr;
    history->GetUndoDescription(&description);
    CAF::String text("&Undo ");
    text += CAF::AdoptString(description);
    enabler.SetText(text);
}

void ViewClassAggBase::CeRedo(CAF::CommandEnabler& enabler)
{
    COMPtr<IUndoHistory> history;
    GetUndoHistory(history.Receive());
    if (!history.IsValid())
        return;
    enabler.Enable(history->CanReDo() == S_OK);
    ICAFString* description = nullptr;
    history->GetReDoDescription(&description);
    CAF::String text("&Redo ");
    text += CAF::AdoptString(description);
    enabler.SetText(text);
}

void ViewClassAggBase::SendViewMessage(std::uint32_t messageId)
{
    // The message carries the active view's id; if it could not be built, nothing is sent. It goes
    // to the destination set in Init.
    CAF::ViewMessage message(messageId, GetActiveViewId(), 0);
    if (message.Get())
        SendMsg(GetDestination(), message.Get());
}

void ViewClassAggBase::CmViewCut()
{
    SendViewMessage(0x80010007u);
}

void ViewClassAggBase::CmViewCopy()
{
    SendViewMessage(0x80010008u);
}

void ViewClassAggBase::CmViewPaste()
{
    SendViewMessage(0x80010009u);
}

void ViewClassAggBase::CmViewClear()
{
    SendViewMessage(0x8001000Au);
}

void ViewClassAggBase::CmViewPrint()
{
    SendViewMessage(0x8001000Bu);
}

void ViewClassAggBase::CmViewPrintPreview()
{
    SendViewMessage(0x8001000Cu);
}

void ViewClassAggBase::CmViewSelectAll()
{
    SendViewMessage(0x8001000Eu);
}

// ---- ViewClassAggBaseClass

ViewClassAggBaseClass::ViewClassAggBaseClass(ICAFApplication* application)
    : CAFClassObjectBase(kTypeId, CAF::String(typeid(ViewClassAggBaseClass).name())),
      mApplication(application)
{
    // Holds its own reference, which it hands to every aggregate it creates through Init.
    if (mApplication)
        mApplication->AddRef();
}

ViewClassAggBaseClass::~ViewClassAggBaseClass()
{
    if (mApplication)
        mApplication->Release();
}

HRESULT ViewClassAggBaseClass::QueryInterface(const _GUID& iid, void** out)
{
    // IGenericClassObject is the one interface id listed here.
    return AnswerQuery(iid, out, {&IID_IGenericClassObject});
}

HRESULT ViewClassAggBaseClass::CreateObject(IUnknown* outer, const _GUID&, IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!outer)
        return E_FAIL;
    // The aggregate starts at zero references, and the AddRef below gives the caller its one; the
    // requested interface id is not used.
    auto* aggregate = new ATL::CComAggObject<ViewClassAggBase>(outer);
    aggregate->m_contained.Init(mApplication);
    aggregate->AddRef();
    *out = aggregate;
    return S_OK;
}

} // namespace CAFCore
