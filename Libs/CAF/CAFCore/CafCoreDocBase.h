#pragma once

// CAFCore::CDocBase: the framework's document behind IDocument, root or child.
// It keeps the document's views, its child documents (as their site), its
// dirty flag and its own undo history, and handles the undo, redo and
// create-view messages. It lives aggregated inside a host document (class
// 0x80000011), or stands alone with its own reference count.

#include "CAF/CAFCore/CafCoreDocManager.h"
#include "CAF/CAFCore/docsite.h"
#include "CAF/CAFCore/undohistory.h"
#include "CAF/Client/CAFEventHandler.h"
#include "CAF/Client/CAFSubject.h"
#include "CAF/Client/IClientWindow.h"
#include "CAF/Client/IDocumentClass.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "util/COMArray.h"

#include <cstdint>

namespace CAFCore {

// The placeholder of a document's own message ids, replaced by its class's GUID.
inline constexpr _GUID GUID_MyDoc = {
    0x9DDB3B66, 0x27ED, 0x4B86, {0x83, 0x2B, 0xA2, 0x0E, 0x64, 0x23, 0x14, 0x85}};

inline constexpr std::uint32_t kUpdateViewsEvent = 0x80050002u;
inline constexpr std::uint32_t kCreateViewMessage = 0x80010000u;
inline constexpr std::uint32_t kNetDocClassId = 0x80000026u;
inline constexpr std::uint16_t kUndoMessage = 0xF000u;
inline constexpr std::uint16_t kRedoMessage = 0xF001u;

class CDocBase : public IDocument,
                 public DocumentSite,
                 public CAF::EventHandler,
                 public CAF::Subject,
                 public Executor {
public:
    using _ThreadModel = ATL::CComSingleThreadModel;

    CDocBase();
    CDocBase(IDocManager* manager, IDocumentClass* documentClass, IDocumentSite* site);
    ~CDocBase() override;

    virtual void Init(IDocManager* manager, IDocumentClass* documentClass, IDocumentSite* site);

    // A stand-alone document counts its own references; an aggregated one
    // passes them to its outer object (CComContainedObject).
    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // The document's own interface map.
    virtual HRESULT _InternalQueryInterface(const _GUID& iid, void** out);

    ULONG OuterAddRef() { return m_pOuterUnknown->AddRef(); }
    ULONG OuterRelease() { return m_pOuterUnknown->Release(); }
    HRESULT OuterQueryInterface(const _GUID& iid, void** out)
    {
        return m_pOuterUnknown->QueryInterface(iid, out);
    }

    // ---- IDocument
    HRESULT GetDocumentClass(IDocumentClass** out) override;
    HRESULT GetDocumentManager(IDocManager** out) override;
    HRESULT GetApplication(ICAFApplication** out) override;
    HRESULT GetParentDocument(IDocument** out) override;
    HRESULT GetRootDocument(IDocument** out) override;
    HRESULT IsDirty(short* dirty) override;
    HRESULT SetDirty(short dirty) override;
    HRESULT CreateView(unsigned int viewClassId, IDocView** out) override;
    // 1 when no view class of the tree has the id; E_FAIL once the document is closing.
    HRESULT CreateView(unsigned int viewClassId, IClientWindowSiteClass* siteClass, IDocView** out) override;
    HRESULT CreatePrimaryView() override;
    HRESULT GetFirstViewOfType(unsigned int viewClassId, IDocView** out) override;
    // Once: views, children, the host, then the site. Later calls return 0.
    HRESULT Close() override;
    HRESULT GetViewCount(unsigned int* count) override;
    HRESULT ForEach(IDocumentAction* action) override;
    HRESULT ActivateDocument() override;
    HRESULT Commit(IStorage* storage) const override;
    HRESULT Restore(IStorage* storage) override;
    HRESULT RestoreViews() override;
    HRESULT IsMyView(IDocView* view) override;
    HRESULT IsAChildDocView(IDocView* view) override;
    HRESULT SetExplorerNode(IExplorerNode* node) override;
    HRESULT GetExplorerNode(IExplorerNode** out) override;
    HRESULT AddServer(ICAFString* name, IBinaryConnectionClass* connections) override;
    HRESULT RegisterUDPService(ICAFString* name, bool broadcast) override;

    virtual HRESULT GetObjectName(const char** name);

    // ---- the undo history: each call holds the document; E_FAIL once it is closing.
    HRESULT Execute(IAction* action) override;
    HRESULT Undo() override;
    HRESULT ReDo() override;

    const CAF::TableEntry* FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target) override;
    void ExecuteEventHandlerAction(CAF::TableEntryAction& action) override;

    // Creates a view of the class id through the document's own object; true when one was made.
    bool CreateView(CAFId viewClassId);

    // Update notifications are sent only while this is 0 or less.
    std::int32_t& UpdateSuspendCount() { return mUpdateSuspendCount; }
    bool IsClosing() const { return mClosing; }
    std::uint32_t GetUndoMessageId() const { return mUndoMessageId; }
    std::uint32_t GetRedoMessageId() const { return mRedoMessageId; }
    IDocView* GetView(unsigned int i) const { return mViews[i]; }

    static CAF::TableEntry rsp_table[];

    IUnknown* m_pOuterUnknown = nullptr;
    std::int32_t m_dwRef = 0;

protected:
    void UpDateViews() override;
    void OnFirstAction() override {}
    void DoSetDirty(bool dirty) override { mDirty = mDirty || dirty; }

    // The object that answers for the document: the outer object when aggregated.
    IUnknown* Identity() { return static_cast<IDocument*>(this); }
    IDocumentClass* GetClass() const { return mClass; }

private:
    HRESULT MakeView(IDocViewClass* viewClass, IClientWindowSiteClass* siteClass, IDocView** out);
    void BringToFront(IDocView* view);
    // Takes a view out of the list and detaches it as handler and observer.
    void RemoveView(IDocView* view);
    void NumberViews();
    utl::InterfaceArray<IDocument> Children() const;
    const CAF::TableEntry* FindMessage(CAF::MsgEventTrigger* trigger, CAF::Generic** target);

    int HmUndo();
    int HmRedo();
    int HmMsgCreateView(CAFId viewClassId);

    IDocument* mParent = nullptr;
    IDocManager* mManager = nullptr;
    IDocumentClass* mClass = nullptr;
    IDocumentSite* mSite = nullptr;
    ICAFApplication* mApplication = nullptr;
    IExplorerNode* mExplorerNode = nullptr;
    utl::InterfaceArray<IDocView> mViews;
    bool mDirty = false;
    bool mClosing = false;
    IUnknown* mNetDocument = nullptr;
    std::int32_t mUpdateSuspendCount = 0;
    std::uint32_t mUndoMessageId;
    std::uint32_t mRedoMessageId;
};

// Counts the views of a document tree when walked with ForEach.
class DocViewCounter final : public IDocumentAction {
public:
    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    ULONG AddRef() override { return static_cast<ULONG>(++mRefCount); }
    ULONG Release() override;

    HRESULT Execute(IDocument* document) override;

    std::uint32_t GetTotal() const { return mTotal; }

private:
    std::int32_t mRefCount = 0;
    std::uint32_t mTotal = 0;
};

} // namespace CAFCore
