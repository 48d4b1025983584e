#pragma once

// CAFCore::DocManager keeps the root document classes a host registers and the
// root documents made from them: it creates documents with their children,
// numbers new file documents, holds each class to its limit of open documents,
// looks classes, view classes and documents up by name, reports the active
// view, document and root document, closes documents and passes messages to
// the active root document. The application object makes a plain one; the
// class object 0x80000024 (registered by the static registrar gDocManagerClass)
// makes one aggregated in a host object.

#include "CAF/CAFCore/docsite.h"
#include "CAF/Client/CAFClassObject.h"
#include "CAF/Client/CAFClassObjectBase.h"
#include "CAF/Client/CAFEventHandler.h"
#include "CAF/Client/CAFSubject.h"
#include "CAF/Client/CafIds.h"
#include "CAF/Client/IDocumentClass.h"
#include "CAF/String/CAFString.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "MacWin/atl/ComMap.h"
#include "util/COMArray.h"

#include <cstdint>
#include <vector>

inline constexpr _GUID IID_IDocManager = {
    0xe92da428, 0x69e8, 0x494b, {0x92, 0xa4, 0x6a, 0x61, 0xff, 0xfd, 0xc7, 0x48}};
inline constexpr _GUID IID_IDocumentManagerUI = {
    0x5b0e8d31, 0x27c4, 0x4f6a, {0x8e, 0x19, 0xa4, 0x3d, 0x70, 0xc2, 0x5b, 0x9e}};
inline constexpr _GUID IID_IObjectRegistration = {
    0xd07a4e92, 0x6f15, 0x4b38, {0xa2, 0x8c, 0x19, 0xe6, 0x5b, 0x03, 0x7d, 0x4f}};

// The message flag that keeps a message with the manager's own handler chain.
inline constexpr MsgFlags kMsgToDocManager = 0x10u;

// The error of a class that has as many documents open as it allows: "Too Many Documents Open".
inline constexpr HRESULT kTooManyDocuments = static_cast<HRESULT>(0x8004820Au);

struct IDocManager : IUnknown {
    static const IID& GetIID() { return IID_IDocManager; }

    virtual HRESULT GetApplication(ICAFApplication** out) = 0;
    // S_FALSE when no view is active.
    virtual HRESULT GetActiveView(IDocView** out) = 0;
    virtual HRESULT GetActiveRootDocument(IDocument** out) = 0;
    virtual HRESULT GetActiveDocument(IDocument** out) = 0;
    // E_FAIL when a class of the same name is registered.
    virtual HRESULT RegisterDocumentClass(IDocumentClass* documentClass) = 0;
    virtual HRESULT RegisterDocumentClasses(const _GUID* category) = 0;
    virtual HRESULT GetRegisteredDocClassCount(unsigned long* count) = 0;
    virtual HRESULT GetDocumentClassByName(ICAFString* name, IDocumentClass** out) = 0;
    virtual HRESULT GetDocumentClass(const _GUID* classGuid, IDocumentClass** out) = 0;
    // Over the classes registered now.
    virtual HRESULT EnumDocumentClasses(IEnumDocumentClasses** out) = 0;
    virtual HRESULT EnumFileDescriptions(unsigned long mask, IEnumDocFileDescr** out) = 0;
    // A null GUID picks the default class; kTooManyDocuments at the class's limit.
    virtual HRESULT NewDocument(const _GUID* classGuid, IDocument** out) = 0;
    virtual HRESULT OpenDocument(ICAFString* path, unsigned int mode, unsigned int flags,
                                 IDocument** out) = 0;
    virtual HRESULT CloseCurrentDoc() = 0;
    // S_FALSE when a document refused; the rest stay open.
    virtual HRESULT CloseAllDocuments() = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT EnumDocuments(IEnumDocuments** out) = 0;
    virtual HRESULT GetViewClassByName(ICAFString* name, IViewClass** out) = 0;
    virtual HRESULT GetDocumentByName(ICAFString* name, IDocument** out) = 0;
    virtual HRESULT NotifyAppStartup() = 0;

protected:
    ~IDocManager() = default;
};

struct IDocumentManagerUI : IUnknown {
    static const IID& GetIID() { return IID_IDocumentManagerUI; }

protected:
    ~IDocumentManagerUI() = default;
};

struct IObjectRegistration : IUnknown {
    static const IID& GetIID() { return IID_IObjectRegistration; }

    virtual HRESULT RegisterAutomationObjects() = 0;
    virtual HRESULT UnRegisterAutomationObjects() = 0;

protected:
    ~IObjectRegistration() = default;
};

namespace CAFCore {

class DocManager : public IDocManager,
                   public IDocumentManagerUI,
                   public IObjectRegistration,
                   public CAF::EventHandler,
                   public CAF::Subject,
                   public DocumentSite,
                   public ATL::CComObjectRootEx<ATL::CComSingleThreadModel> {
public:
    using TypeId = StaticTypeIdClass<0x80000024u>;

    DocManager();
    explicit DocManager(ICAFApplication* application);
    ~DocManager() override;

    BEGIN_COM_MAP(DocManager)
    COM_INTERFACE_ENTRY(IDocManager)
    COM_INTERFACE_ENTRY(IDocumentManagerUI)
    COM_INTERFACE_ENTRY(ISubject)
    COM_INTERFACE_ENTRY(IMessageHandler)
    COM_INTERFACE_ENTRY(IDocumentSite)
    COM_INTERFACE_ENTRY(IObjectRegistration)
    END_COM_MAP()

    // Keeps the application without a reference.
    void Init(ICAFApplication* application);

    // ---- IDocManager
    HRESULT GetApplication(ICAFApplication** out) override;
    HRESULT GetActiveView(IDocView** out) override;
    HRESULT GetActiveRootDocument(IDocument** out) override;
    HRESULT GetActiveDocument(IDocument** out) override;
    HRESULT RegisterDocumentClass(IDocumentClass* documentClass) override;
    HRESULT RegisterDocumentClasses(const _GUID* category) override;
    HRESULT GetRegisteredDocClassCount(unsigned long* count) override;
    HRESULT GetDocumentClassByName(ICAFString* name, IDocumentClass** out) override;
    HRESULT GetDocumentClass(const _GUID* classGuid, IDocumentClass** out) override;
    HRESULT EnumDocumentClasses(IEnumDocumentClasses** out) override;
    HRESULT EnumFileDescriptions(unsigned long mask, IEnumDocFileDescr** out) override;
    HRESULT NewDocument(const _GUID* classGuid, IDocument** out) override;
    // Documents are not opened from files by the framework: E_NOTIMPL.
    HRESULT OpenDocument(ICAFString* path, unsigned int mode, unsigned int flags, IDocument** out) override;
    HRESULT CloseCurrentDoc() override;
    HRESULT CloseAllDocuments() override;
    HRESULT Close() override;
    HRESULT EnumDocuments(IEnumDocuments** out) override;
    HRESULT GetViewClassByName(ICAFString* name, IViewClass** out) override;
    HRESULT GetDocumentByName(ICAFString* name, IDocument** out) override;
    HRESULT NotifyAppStartup() override;

    // ---- IObjectRegistration
    HRESULT RegisterAutomationObjects() override;
    HRESULT UnRegisterAutomationObjects() override;

    // Flag 0x10: the manager's own chain; otherwise the active root document.
    HRESULT DispatchADIMessage(const IMessage* message) override;
    const CAF::TableEntry* FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target) override;
    void ExecuteEventHandlerAction(CAF::TableEntryAction& action) override;

    // Creates a document of the class in the site, and its child documents below it.
    HRESULT CreateDocument(IDocumentClass* documentClass, IDocumentSite* site, unsigned int argument,
                           IDocument** out);
    // The root documents whose class is the same object as the given class.
    unsigned int GetRootDocCount(IDocumentClass* documentClass);
    HRESULT FindRootClass(const CAF::String& name, IDocumentClass** out);
    // E_FAIL also for a matching class that gives no IDocumentClass.
    HRESULT FindRootClass(const _GUID& classGuid, IDocumentClass** out);
    // Closes the document when it agrees; false when it refused or there was none.
    static bool ConditionalCloseDocument(IDocument* document);
    // The first class and file type whose text matches, letter case aside; both null when none.
    void FindDocumentClassAndFileDesriptor(const char* text, unsigned long mask,
                                           IDocumentClass** documentClass, IDocFileDescr** descriptor);

    unsigned int GetUntitledCount() const { return mUntitledCount; }

    static CAF::TableEntry rsp_table[];

private:
    IDocManager* Self() { return this; }
    // The root documents as they are now, each with a reference of the copy.
    utl::InterfaceArray<IDocument> RootDocuments() const;
    HRESULT ChooseClass(const _GUID* classGuid, IDocumentClass** out);
    // Documents of the class open or being created now.
    std::int64_t OpenOrPending(IDocumentClass* documentClass);
    void CreateChildDocuments(IDocumentClass* documentClass, IDocument* document, unsigned int argument);

    ICAFApplication* mApplication = nullptr;
    utl::InterfaceArray<IDocumentClass> mClasses;
    std::uint32_t mUntitledCount = 0;
    // The identities of the classes whose documents are being created, once per creation.
    std::vector<IUnknown*> mPending;
};

extern RegisterClassObject<CAFAggregatableClass<DocManager>> gDocManagerClass;

} // namespace CAFCore
