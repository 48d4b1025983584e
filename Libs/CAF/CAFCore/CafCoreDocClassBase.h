#pragma once

// The framework's side of a document class, aggregated inside the host's
// document class: its view classes, child classes and file types, and the
// commands the class's active document receives. RootDocClassBase also builds
// the View menu (one "Window|<name>^VIEWS" command per view class that asks for
// one) and answers its commands with a create-view message; ChildDocClassBase
// serves classes of child documents. DocumentClassAggBaseClass (0x80000012)
// makes both.

#include "CAF/Client/CAFClassObjectBase.h"
#include "CAF/Client/CAFCommand.h"
#include "CAF/Client/CAFEventHandler.h"
#include "CAF/Client/CAFSubject.h"
#include "CAF/Client/IDocumentClass.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "MacWin/atl/ComMap.h"
#include "util/Array.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

#include <cstdint>

namespace CAFCore {

inline constexpr _GUID GUID_RootDocClassBase = {
    0x6c2f0a93, 0x41d7, 0x4b5e, {0x9f, 0x28, 0xb3, 0x70, 0x1e, 0xc4, 0x5a, 0x86}};

// The View menu's commands are numbered from 0; only this many ids are handled.
inline constexpr std::uint32_t kViewMenuCommandCount = 20;

class DocClassBase : public IDocumentClass,
                     public IViewClassBaseServer,
                     public CAF::Subject,
                     public CAF::EventHandler,
                     public ATL::CComObjectRootEx<ATL::CComSingleThreadModel> {
public:
    DocClassBase();
    ~DocClassBase() override;

    // ---- IDocumentClass
    HRESULT GetApplication(ICAFApplication** out) override;
    HRESULT GetPrimaryViewClass(IDocViewClass** out) override;
    HRESULT GetViewClass(unsigned int id, IDocViewClass** out) override;
    HRESULT ForEachViewClass(IViewClassAction* action) override;
    // Over the view classes as they are now.
    HRESULT EnumViewClasses(IEnumViewClasses** out) override;
    HRESULT RegisterChildDocuments(const _GUID* category) override;
    HRESULT RegisterChildDocClass(IDocumentClass* child) override;
    HRESULT EnumChildDocClasses(IEnumDocumentClasses** out) override;
    HRESULT EnumFileTypes(unsigned long mask, IEnumDocFileDescr** out) override;
    HRESULT AddFileDescriptor(IDocFileDescr* descriptor) override;
    // Closes and drops the child classes and the view classes, and lets go of the active document.
    HRESULT Close() override;
    HRESULT OnActivateDoc(IDocument* document) override;
    HRESULT RegisterOleDocumentClass(short doRegister) override;

    // ---- IViewClassBaseServer
    HRESULT CreateViewClassBase(IDocViewClass* viewClass, IUnknown** out) override;

    // E_FAIL for a null view class, one already registered, or one without a view class base.
    virtual HRESULT RegisterViewClass(IDocViewClass* viewClass);
    virtual HRESULT RegisterViewClasses(const _GUID* category);
    virtual HRESULT RegisterViewClass(unsigned int classId);

    // The class's table first, then the active document.
    HRESULT Command(unsigned int id) override;
    HRESULT CommandEnable(unsigned int id, ICAFCommandEnabler* enabler) override;
    const CAF::TableEntry* FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target) override;
    void ExecuteEventHandlerAction(CAF::TableEntryAction& action) override;

    // Keeps the application with a reference, dropping the one kept before.
    void SetApplication(ICAFApplication* application);

    static CAF::TableEntry rsp_table[];

protected:
    IUnknown* Identity() { return static_cast<IDocumentClass*>(this); }
    ICAFApplication* Application() const { return mApplication; }

private:
    ICAFCommandHandler* ActiveDocumentHandler();

    utl::InterfaceArray<IDocViewClass> mViewClasses;
    utl::InterfaceArray<IDocumentClass> mChildClasses;
    utl::InterfaceArray<IDocFileDescr> mFileDescriptors;
    // Held, so that a command after that document closed cannot reach freed memory; Close lets go.
    COMPtr<IDocument> mActiveDocument;
    ICAFApplication* mApplication = nullptr;
};

class RootDocClassBase : public IPostRegNotify, public DocClassBase {
public:
    RootDocClassBase();
    ~RootDocClassBase() override;

    // Extension object queries go to the extension object.
    HRESULT _InternalQueryInterface(const _GUID& iid, void** out);

    // Keeps the application and joins its message parent's handler.
    void Init(ICAFApplication* application);

    HRESULT NotifyPostRegistration() override;
    // Also lets go of the application and of the message parent.
    HRESULT Close() override;
    const CAF::TableEntry* FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target) override;
    void ExecuteEventHandlerAction(CAF::TableEntryAction& action) override;

    // Sends the create-view message for the command's view class; ids past the View menu do nothing.
    void CmCreateNewView(unsigned int id);
    void CeCreateNewView(CAF::CommandEnabler& enabler);

    const CAF::CommandGroup& GetCommandGroup() const { return mCommandGroup; }
    unsigned int GetViewMenuCount() const { return mViewIds.Count(); }
    CAFId GetViewMenuViewId(unsigned int i) const { return mViewIds[i]; }

    static CAF::TableEntry rsp_table[];

private:
    void CreateExtensionObject();

    utl::Array<CAFId, true, true> mViewIds;
    IMessageHandler* mApplicationHandler = nullptr;
    IUnknown* mExtension = nullptr;
    CAF::CommandGroup mCommandGroup;
};

class ChildDocClassBase : public DocClassBase {
public:
    BEGIN_COM_MAP(ChildDocClassBase)
    COM_INTERFACE_ENTRY(ICAFCommandHandler)
    COM_INTERFACE_ENTRY(IDocumentClass)
    COM_INTERFACE_ENTRY(ISubject)
    END_COM_MAP()

    // Child classes have no automation registration of their own.
    HRESULT RegisterOleDocumentClass(short doRegister) override;
};

class DocumentClassAggBaseClass : public CAFClassObjectBase<IDocClassBaseClass> {
public:
    static constexpr std::uint32_t kTypeId = 0x80000012u;

    explicit DocumentClassAggBaseClass(ICAFApplication* application);
    ~DocumentClassAggBaseClass() override;

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    // A root base gets the application through Init, a child base directly.
    HRESULT CreateDocClassAggBase(IUnknown** out, ICustomDocClass* outer, bool root) override;

private:
    ICAFApplication* mApplication;
};

} // namespace CAFCore
