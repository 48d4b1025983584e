#pragma once

// CAF::Document: the base of a host's document classes. The host object is the
// document's ICustomDocument and message handler; everything else a document
// needs comes from the document base that the class object 0x80000011 builds
// inside it by aggregation. It also holds the revert suspension with which
// composite actions send one revert notification for many inner actions.
// CAF::FileDocument is a document that lives in a file.
// The host class supplies QueryInterface, AddRef and Release; interfaces it
// does not answer itself it passes to GetInnerInterface.

#include "CAF/Client/CAFEventHandler.h"
#include "CAF/Client/CAFObject.h"
#include "CAF/Client/IDocument.h"
#include "CAF/Client/IDocumentClass.h"
#include "CAF/Client/IEventMap.h"
#include "CAF/Client/IUndoHistory.h"
#include "CAF/String/CAFString.h"

#include <cstdint>

namespace CAF {

class Document : public ICustomDocument, public EventHandler, public ObjectDomain {
public:
    static constexpr std::uint32_t kDocumentNamedEvent = 0x80050000u;
    static constexpr std::uint32_t kRevertEvent = 0x80050005u;
    static constexpr std::uint32_t kDocumentBaseClassId = 0x80000011u;
    static constexpr std::uint32_t kNoUniqueId = 0xFFFFFFFFu;

    // The document base class object must be registered. The manager is not
    // used: the class object carries it.
    Document(IDocManager* manager, IDocumentSite* site, ICustomDocClass* documentClass, bool root);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    // Releases the document base: the host keeps its own count up meanwhile,
    // since the base's calls reach it.
    ~Document() override;

    // ---- ICustomDocument defaults
    HRESULT GetDocumentName(ICAFString** name) override;
    HRESULT CanClose(short* canClose) override;
    HRESULT Close() override;
    HRESULT GetMenu(ICAFMenu** menu) override;
    HRESULT GetFlags(unsigned int* flags) override;
    // Null for a child document, whose base keeps no history.
    HRESULT GetUndoHistory(IUndoHistory** history) override;
    HRESULT InitDocument() override;
    HRESULT OnExecuteAction() override;

    // Own table and children first, then the document base.
    HRESULT DispatchADIMessage(const IMessage* message) override;
    HRESULT RegisterEvents(ISubject* subject) override;
    HRESULT Notify(ISubject* subject, std::uint32_t event, std::uint32_t cookie, void* data) override;
    // Through the root document's undo history; E_FAIL for a child document.
    virtual HRESULT Execute(IAction* action);
    const TableEntry* FindEntry(EventTrigger* trigger, Generic** target) override;
    void ExecuteEventHandlerAction(TableEntryAction& action) override;

    // The base's interface without a reference: the base lives as long as this document.
    HRESULT GetInnerInterface(const _GUID& iid, void** out);
    void SetDirty(bool dirty);
    bool IsDirty();
    void NotifyObservers(std::uint32_t event, void* data);
    void SuspendRevert();
    // The call that brings the count from 1 to 0 sends the revert notification;
    // an unmatched call does nothing.
    void ResumeRevert();
    // Sends the revert notification unless suspended.
    void NotifyRevert();
    // Without a reference for the caller.
    ICAFApplication* GetApplication();
    IDocument* GetRootDocument();

    IDocument* GetDocument();
    ISubject* GetSubject();
    const String& GetName() const { return mName; }
    std::uint32_t GetUniqueId() const { return mUniqueId; }
    std::int32_t GetRevertSuspendCount() const { return mRevertSuspendCount; }

    static TableEntry rsp_table[];

protected:
    void SetName(const String& name) { mName = name; }
    IUnknown* Self() { return static_cast<ICustomDocument*>(this); }

private:
    template <class I>
    I* Inner(I*& cache);

    String mName;
    IUnknown* mDocAggBase = nullptr;
    IMessageHandler* mMessageHandler = nullptr;
    IObserver* mObserver = nullptr;
    ISubject* mSubject = nullptr;
    IDocument* mDocument = nullptr;
    IUndoHistory* mUndoHistory = nullptr;
    ICAFApplication* mApplication = nullptr;
    ICustomDocClass* mCustomDocClass = nullptr;
    IDocumentClass* mDocumentClass = nullptr;
    std::uint32_t mUniqueId = kNoUniqueId;
    std::int32_t mRevertSuspendCount = 0;
};

class FileDocument : public Document, public IFileDocument {
public:
    using Document::Document;

    HRESULT GetDocumentPath(ICAFString** path) override;
    HRESULT New(unsigned int number) override;

private:
    String mPath;
};

} // namespace CAF
