/*
 * Implements the document base behind IDocument. It keeps its manager, class, site, parent, views
 * and explorer node as counted references, creates and numbers views through their view classes,
 * walks child documents taken from its DocumentSite part, and runs actions through its undo
 * history. Init must run before use: it fills the references, asks the site for an IDocument to
 * act as parent, turns the class GUID into the document's own undo and redo message ids, and
 * optionally creates a net document. Close sets mClosing first, after which view creation,
 * Execute, Undo and ReDo fail, and MakeView checks the flag again after each call out to the host.
 * Messages reach the handlers through rsp_table, and FindMessage translates per-class ids onto the
 * shared placeholder ids.
 */
#include "CAF/CAFCore/CafCoreDocBase.h"

#include "Base/Assert.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "CAF/Client/QueryAnswer.h"
#include "CAF/Client/binstructs.h"
#include "util/COMPtr.h"

#include <typeinfo>

namespace CAFCore {

namespace {

using PlaceholderUndo = MsgIdClass<&GUID_MyDoc, kUndoMessage>;
using PlaceholderRedo = MsgIdClass<&GUID_MyDoc, kRedoMessage>;
using SiteClassAccessor =
    ObjectFactoryClassObjectAccessor<IClientWindowSiteClass, StaticTypeIdClass<kClientWindowSiteClassId>>;
using NetDocClassAccessor =
    ObjectFactoryClassObjectAccessor<ICAFNetDocClass, StaticTypeIdClass<kNetDocClassId>>;

// The dynamic id of GUID_MyDoc is the high 16 bits of the placeholder undo and redo ids used in
// rsp_table.
DynId PlaceholderDynId()
{
    return CachedDynamicId<&GUID_MyDoc>::GetDynId();
}

// p with a new reference (or null); 0.
template <class I>
HRESULT Give(I* p, I** out)
{
    if (!out)
        return E_POINTER;
    *out = p;
    if (p)
        p->AddRef();
    return S_OK;
}

// Keeps p in field: the new reference first, then the old one goes.
template <class I>
void Keep(I*& field, I* p)
{
    // Taking the new reference before releasing the old one keeps the object alive when p is the
    // object already in field.
    if (p)
        p->AddRef();
    I* old = field;
    field = p;
    if (old)
        old->Release();
}

template <class I>
void Drop(I*& field)
{
    // The field is cleared before Release, so a re-entrant call made during the release sees null
    // instead of the object being released.
    I* old = field;
    field = nullptr;
    if (old)
        old->Release();
}

ViewClassFlags FlagsOf(IViewClass* viewClass)
{
    ViewClassFlags flags = 0;
    // flags stays 0 if GetFlags writes nothing, so such a view class counts as neither single-view
    // nor primary.
    viewClass->GetFlags(&flags);
    return flags;
}

} // namespace

// The undo and redo entries match only placeholder ids and are reached through FindMessage's
// mapping; the create-view entry passes the message's CAFId parameter to HmMsgCreateView.
CAF::TableEntry CDocBase::rsp_table[] = {
    CAF::FirstTableEntry(),
    CAF::OnMessage<CDocBase>(&PlaceholderUndo::GetId, &CDocBase::HmUndo),
    CAF::OnMessage<CDocBase>(&PlaceholderRedo::GetId, &CDocBase::HmRedo),
    CAF::OnParamMessage<CDocBase, CAFId>(&StaticMsgIdClass<kCreateViewMessage>::GetId,
                                         &CDocBase::HmMsgCreateView),
    CAF::LastTableEntry(),
};

// The undo and redo ids start as the placeholder ids; Init replaces them when the document class
// reports a GUID.
CDocBase::CDocBase()
    : mViews(8, 0, 0, true, true), mUndoMessageId(PlaceholderUndo::GetId()),
      mRedoMessageId(PlaceholderRedo::GetId())
{
}

// Holds its own references to the three objects but does none of Init's parent lookup, id mapping
// or net document creation.
CDocBase::CDocBase(IDocManager* manager, IDocumentClass* documentClass, IDocumentSite* site) : CDocBase()
{
    Keep(mManager, manager);
    Keep(mClass, documentClass);
    Keep(mSite, site);
}

// The net document is dropped first, then the view list is detached, then the remaining references
// are released.
CDocBase::~CDocBase()
{
    Drop(mNetDocument);
    mViews.DetachRange(0, mViews.GetCount(), true);
    Drop(mExplorerNode);
    Drop(mSite);
    Drop(mClass);
    Drop(mManager);
    Drop(mParent);
}

// A null document class or one without a class GUID keeps the placeholder ids.
void CDocBase::Init(IDocManager* manager, IDocumentClass* documentClass, IDocumentSite* site)
{
    // Init may run more than once, because Keep and Drop replace whatever an earlier call stored.
    Keep(mManager, manager);
    mApplication = nullptr;
    if (mManager) {
        COMPtr<ICAFApplication> application;
        mManager->GetApplication(application.Receive());
        // mApplication takes no reference of its own and the destructor does not release it; the
        // COMPtr's reference ends with this block.
        mApplication = application.Get();
    }
    Keep(mClass, documentClass);
    Keep(mSite, site);
    // The parent is looked up again on each Init; a site that does not answer IDocument leaves it
    // null.
    Drop(mParent);
    if (mSite)
        mSite->QueryInterface(IID_IDocument, reinterpret_cast<void**>(&mParent));

    COMQPtr<ICustomDocClass2> custom(documentClass);
    const _GUID* classGuid = nullptr;
    if (custom.IsValid())
        custom->GetClassGuid(&classGuid);
    if (classGuid) {
        const DynId classDynId = CAF::GetDynamicIdOf(*classGuid);
        // Example: a class GUID whose dynamic id is 0x0012 gives undo id 0x0012F000 and redo id
        // 0x0012F001; FindMessage reads the dynamic id back from the high 16 bits.
        mUndoMessageId = std::uint32_t(classDynId) << 16 | kUndoMessage;
        mRedoMessageId = std::uint32_t(classDynId) << 16 | kRedoMessage;
    }

    // A net document is created only when a net document class is registered, and any previous one
    // is released before the new one is made.
    if (ICAFNetDocClass* netDocClass = NetDocClassAccessor::Get()) {
        Drop(mNetDocument);
        netDocClass->CreateNetDoc(static_cast<IDocument*>(this), &mNetDocument);
    }
}

// ---- IUnknown

HRESULT CDocBase::QueryInterface(const _GUID& iid, void** out)
{
    return _InternalQueryInterface(iid, out);
}

ULONG CDocBase::AddRef()
{
    return static_cast<ULONG>(++m_dwRef);
}

ULONG CDocBase::Release()
{
    // The count is copied before delete, so the return value does not read freed memory.
    const std::int32_t count = --m_dwRef;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT CDocBase::_InternalQueryInterface(const _GUID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    IUnknown* face = nullptr;
    // IUnknown and ISubject both return the ISubject cast, so every IUnknown query on this object
    // yields the same pointer.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ISubject))
        face = static_cast<ISubject*>(this);
    else if (IsEqualGUID(iid, IID_IDocument))
        face = static_cast<IDocument*>(this);
    else if (IsEqualGUID(iid, IID_IDocumentSite))
        face = static_cast<IDocumentSite*>(this);
    else if (IsEqualGUID(iid, IID_IMessageHandler))
        face = static_cast<IMessageHandler*>(this);
    else if (IsEqualGUID(iid, IID_IObserver))
        face = static_cast<IObserver*>(this);
    else if (IsEqualGUID(iid, IID_ICAFCommandHandler))
        face = static_cast<ICAFCommandHandler*>(this);
    else
        return E_NOINTERFACE;
    // Every answered interface carries one new reference for the caller.
    face->AddRef();
    *out = face;
    return S_OK;
}

// ---- IDocument

HRESULT CDocBase::GetDocumentClass(IDocumentClass** out)
{
    return Give(mClass, out);
}

HRESULT CDocBase::GetDocumentManager(IDocManager** out)
{
    return Give(mManager, out);
}

HRESULT CDocBase::GetApplication(ICAFApplication** out)
{
    return Give(mApplication, out);
}

HRESULT CDocBase::GetParentDocument(IDocument** out)
{
    return Give(mParent, out);
}

HRESULT CDocBase::GetRootDocument(IDocument** out)
{
    if (!out)
        return E_POINTER;
    // Climbs through GetParentDocument until a document reports no parent, holding each step so
    // the chain stays alive; a document without a parent returns itself with a new reference.
    COMPtr<IDocument> top(static_cast<IDocument*>(this));
    for (;;) {
        COMPtr<IDocument> parent;
        top->GetParentDocument(parent.Receive());
        if (!parent.IsValid())
            break;
        top = parent;
    }
    *out = top.Detach();
    return S_OK;
}

HRESULT CDocBase::IsDirty(short* dirty)
{
    if (!dirty)
        return E_POINTER;
    *dirty = mDirty ? -1 : 0;
    return S_OK;
}

HRESULT CDocBase::SetDirty(short dirty)
{
    // Any non-zero value marks the document dirty.
    mDirty = dirty != 0;
    return S_OK;
}

HRESULT CDocBase::CreateView(unsigned int viewClassId, IDocView** out)
{
    // The registered client window site class may be null; MakeView then makes no site.
    return CreateView(viewClassId, SiteClassAccessor::Get(), out);
}

HRESULT CDocBase::CreateView(unsigned int viewClassId, IClientWindowSiteClass* siteClass, IDocView** out)
{
    if (mClosing)
        return E_FAIL;
    // Holds the document so that a host releasing it during view creation cannot destroy it before
    // this returns.
    const COMPtr<IUnknown> keep(Identity());
    COMPtr<IDocViewClass> viewClass;
    // When this class has no view class with the id, each child tries in turn, recursing through
    // its own children; the first S_OK wins, otherwise the result is S_FALSE.
    if (!mClass || FAILED(mClass->GetViewClass(viewClassId, viewClass.Receive())) || !viewClass.IsValid()) {
        for (IDocument* child : Children()) {
            if (child->CreateView(viewClassId, siteClass, out) == S_OK)
                return S_OK;
        }
        return S_FALSE;
    }
    COMPtr<IDocView> existing;
    GetFirstViewOfType(viewClassId, existing.Receive());
    // For a single-view class that already has a view with this id, the existing view is brought
    // forward and out is not written.
    if ((FlagsOf(viewClass.Get()) & kSingleViewClass) && existing.IsValid()) {
        BringToFront(existing.Get());
        return S_OK;
    }
    const HRESULT made = MakeView(viewClass.Get(), siteClass, out);
    // Every success code from MakeView is folded into S_OK.
    return FAILED(made) ? made : S_OK;
}

// A view class that makes no view, or a document closed by the host meanwhile, fails.
HRESULT CDocBase::MakeView(IDocViewClass* viewClass, IClientWindowSiteClass* siteClass, IDocView** out)
{
    COMPtr<IDocView> view;
    viewClass->CreateDocView(static_cast<IDocument*>(this), view.Receive());
    // The host may close the document while the view is being created, so the flag is checked
    // again here before the view is listed.
    if (!view.IsValid() || mClosing)
        return E_FAIL;
    const ViewClassFlags flags = FlagsOf(viewClass);
    // The view is listed and numbered before its site is made, so the host already sees it among
    // this document's views during CreateSite.
    mViews.Add(view.Get());
    NumberViews();
    COMQPtr<IClientWindow> window(view.Get());
    if (window.IsValid() && siteClass && !mClosing) {
        COMPtr<IUnknown> site;
        // The returned site is held only until the end of this block.
        siteClass->CreateSite((flags & kViewSiteFlag) != 0, window.Get(), site.Receive());
    }
    // If the document closed while the site was made, the view is taken out of the list again and
    // no handler or observer link is added.
    if (mClosing) {
        RemoveView(view.Get());
        return E_FAIL;
    }
    COMQPtr<IMessageHandler> handler(view.Get());
    if (handler.IsValid())
        AddChildHandler(handler.Get());
    COMQPtr<IObserver> observer(view.Get());
    if (observer.IsValid())
        AttachObserver(observer.Get());
    // out is optional; without it the local reference is released and the list keeps the view.
    if (out)
        *out = view.Detach();
    return S_OK;
}

void CDocBase::BringToFront(IDocView* view)
{
    COMQPtr<IClientWindow> window(view);
    if (!window.IsValid())
        return;
    COMPtr<IUnknown> handedBack;
    // Whatever the window hands back is released when this block ends.
    window->BringToFront(handedBack.Receive());
}

// Every view learns its place again; the host may act meanwhile, so a copy is walked.
void CDocBase::NumberViews()
{
    const utl::InterfaceArray<IDocView> views(mViews);
    for (unsigned int i = 0; i < views.GetCount(); ++i)
        views[i]->SetIndex(i);
}

void CDocBase::RemoveView(IDocView* view)
{
    // A view that is not in this document's list is ignored, so a second removal does nothing.
    if (mViews.Find(view) == utl::VoidPtrArray::kNotFound)
        return;
    // Keeps the view alive while it is detached, since the list may hold its last reference.
    const COMPtr<IDocView> keep(view);
    COMQPtr<IMessageHandler> handler(view);
    if (handler.IsValid())
        DetachChildHandler(handler.Get());
    COMQPtr<IObserver> observer(view);
    if (observer.IsValid())
        DetachObserver(observer.Get());
    mViews.Detach(view);
}

HRESULT CDocBase::CreatePrimaryView()
{
    if (mClosing || !mClass)
        return E_FAIL;
    const COMPtr<IUnknown> keep(Identity());
    COMPtr<IEnumViewClasses> classes;
    mClass->EnumViewClasses(classes.Receive());
    COMPtr<IDocViewClass> view_class;
    IDocViewClass* next = nullptr;
    // Takes the first enumerated view class flagged as primary; Next hands out a reference, and
    // Attach adopts it so each rejected candidate is released on the next loop.
    while (classes.IsValid() && classes->Next(1, &next, nullptr) == S_OK) {
        COMPtr<IDocViewClass> candidate;
        candidate.Attach(next);
        if (candidate.IsValid() && (FlagsOf(candidate.Get()) & kPrimaryViewClass)) {
            view_class = candidate;
            break;
        }
    }
    // A document class must provide a primary view class for this call.
    KS_ASSERT(view_class.IsValid());
    COMPtr<IDocView> view;
    const HRESULT made = MakeView(view_class.Get(), SiteClassAccessor::Get(), view.Receive());
    return FAILED(made) ? made : S_OK;
}

HRESULT CDocBase::GetFirstViewOfType(unsigned int viewClassId, IDocView** out)
{
    // Returns the first view in list order whose IView reports this view class id, skipping views
    // without IView; S_FALSE leaves out unwritten.
    for (IDocView* view : mViews) {
        COMQPtr<IView> asView(view);
        ViewId id;
        if (asView.IsValid())
            asView->GetViewId(&id);
        if (asView.IsValid() && id.mViewClass == viewClassId)
            return Give(view, out);
    }
    return S_FALSE;
}

// The document holds itself until the end: the host's Close and leaving the
// site may drop every other reference. Each view leaves the list as it closes.
HRESULT CDocBase::Close()
{
    if (mClosing)
        return S_OK;
    // The flag is set before anything else, so re-entrant calls from views or the host return at
    // once and view creation is refused.
    mClosing = true;
    const COMPtr<IUnknown> keep(Identity());
    ClearUndoHistory();
    // The loop always takes entry 0: RemoveView shortens the list, and if a view's Close already
    // removed it, RemoveView does nothing.
    while (mViews.GetCount() > 0) {
        const COMPtr<IDocView> view(mViews[0]);
        view->Close();
        RemoveView(view.Get());
    }
    DocumentSite::Close();
    Drop(mExplorerNode);
    COMQPtr<ICustomDocument> custom(Identity());
    // Identity answers ICustomDocument only when the host provides it, and the host hears of the
    // close only after all views are gone.
    if (custom.IsValid())
        custom->Close();
    Drop(mParent);
    // Leaving the site can drop the site's reference to the document, so keep holds the document
    // until this returns.
    if (mSite)
        mSite->RemoveDocument(static_cast<IDocument*>(this));
    return S_OK;
}

HRESULT CDocBase::GetViewCount(unsigned int* count)
{
    if (!count)
        return E_POINTER;
    *count = mViews.GetCount();
    return S_OK;
}

HRESULT CDocBase::ForEach(IDocumentAction* action)
{
    if (!action)
        return E_POINTER;
    const COMPtr<IUnknown> keep(Identity());
    // Visits in pre-order: the action sees this document before its children, and each child's
    // whole subtree before the next child.
    action->Execute(static_cast<IDocument*>(this));
    for (IDocument* child : Children())
        child->ForEach(action);
    return S_OK;
}

HRESULT CDocBase::ActivateDocument()
{
    const COMPtr<IUnknown> keep(Identity());
    // This document's class is told first, then each child tells its own class in turn down the
    // tree.
    if (mClass)
        mClass->OnActivateDoc(static_cast<IDocument*>(this));
    for (IDocument* child : Children())
        child->ActivateDocument();
    return S_OK;
}

HRESULT CDocBase::Commit(IStorage*) const
{
    return E_NOTIMPL;
}

HRESULT CDocBase::Restore(IStorage*)
{
    return E_NOTIMPL;
}

HRESULT CDocBase::RestoreViews()
{
    return E_NOTIMPL;
}

HRESULT CDocBase::IsMyView(IDocView* view)
{
    // A null view is never counted as one of this document's views.
    return view && mViews.Find(view) != utl::VoidPtrArray::kNotFound ? S_OK : S_FALSE;
}

HRESULT CDocBase::IsAChildDocView(IDocView* view)
{
    for (IDocument* child : Children()) {
        // Searches the whole subtree below this document but not this document's own views.
        if (child->IsMyView(view) == S_OK || child->IsAChildDocView(view) == S_OK)
            return S_OK;
    }
    return S_FALSE;
}

HRESULT CDocBase::SetExplorerNode(IExplorerNode* node)
{
    Keep(mExplorerNode, node);
    return S_OK;
}

HRESULT CDocBase::GetExplorerNode(IExplorerNode** out)
{
    return Give(mExplorerNode, out);
}

HRESULT CDocBase::AddServer(ICAFString*, IBinaryConnectionClass*)
{
    return S_OK;
}

HRESULT CDocBase::RegisterUDPService(ICAFString*, bool)
{
    return S_OK;
}

HRESULT CDocBase::GetObjectName(const char** name)
{
    *name = typeid(CDocBase*).name();
    return S_OK;
}

utl::InterfaceArray<IDocument> CDocBase::Children() const
{
    // Builds a separate list of the site's children, so the loops of callers are not affected if
    // children are added or removed while they run.
    utl::InterfaceArray<IDocument> children(8, 0, 0, true, true);
    for (unsigned int i = 0; i < GetDocumentCount(); ++i)
        children.Add(GetDocument(i));
    return children;
}

// ---- the undo history

HRESULT CDocBase::Execute(IAction* action)
{
    if (!action)
        return E_POINTER;
    // Once closing, no new action enters the history of a document that is being taken down.
    if (mClosing)
        return E_FAIL;
    const COMPtr<IUnknown> keep(Identity());
    COMQPtr<ICustomDocument> custom(Identity());
    // The host hears OnExecuteAction only after the history has run the action.
    Executor::Execute(action);
    if (custom.IsValid())
        custom->OnExecuteAction();
    return S_OK;
}

HRESULT CDocBase::Undo()
{
    if (mClosing)
        return E_FAIL;
    const COMPtr<IUnknown> keep(Identity());
    return Executor::Undo();
}

HRESULT CDocBase::ReDo()
{
    if (mClosing)
        return E_FAIL;
    const COMPtr<IUnknown> keep(Identity());
    return Executor::ReDo();
}

void CDocBase::UpDateViews()
{
    // Views are notified only while the suspension count is zero or below; the count is signed, so
    // extra resumes cannot block updates.
    if (mUpdateSuspendCount <= 0)
        NotifyObservers(kUpdateViewsEvent, nullptr);
}

// ---- the event table

const CAF::TableEntry* CDocBase::FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target)
{
    // Message triggers go through the id mapping; any other trigger is looked up in the table
    // directly.
    if (auto* message = dynamic_cast<CAF::MsgEventTrigger*>(trigger))
        return FindMessage(message, target);
    return CAF::FindInClassTable(this, rsp_table, trigger, target);
}

// The table is shared by every document class: each document maps its own
// class's undo and redo ids onto the table's placeholder ids, and answers no
// placeholder id of another class.
const CAF::TableEntry* CDocBase::FindMessage(CAF::MsgEventTrigger* trigger, CAF::Generic** target)
{
    const std::uint32_t id = trigger->GetId();
    const DynId placeholder = PlaceholderDynId();
    const DynId own = static_cast<DynId>(mUndoMessageId >> 16);
    // A placeholder id is answered only by a document that kept the placeholder ids itself, which
    // happens when its class has no GUID.
    if (own != placeholder && (id >> 16) == placeholder)
        return nullptr;
    // Ids from other groups, such as the create-view message, are matched against the table
    // unchanged.
    if ((id >> 16) != own)
        return CAF::FindInClassTable(this, rsp_table, trigger, target);
    // Example: with own dynamic id 0x0012 and placeholder 0x0007, message 0x0012F000 becomes
    // 0x0007F000 and matches the undo entry.
    CAF::MsgEventTrigger mapped((std::uint32_t(placeholder) << 16) | (id & 0xFFFFu), trigger->GetFlags());
    return CAF::FindInClassTable(this, rsp_table, &mapped, target);
}

void CDocBase::ExecuteEventHandlerAction(CAF::TableEntryAction& action)
{
    ExecuteActionOnTable(rsp_table, action);
}

int CDocBase::HmUndo()
{
    // Both handlers report the message as handled whatever the history returns.
    Undo();
    return 1;
}

int CDocBase::HmRedo()
{
    ReDo();
    return 1;
}

int CDocBase::HmMsgCreateView(CAFId viewClassId)
{
    return CreateView(viewClassId) ? 0 : 1;
}

bool CDocBase::CreateView(CAFId viewClassId)
{
    // Querying from the object's own face lets an aggregated document answer with whichever
    // IDocument its QueryInterface hands out.
    COMQPtr<IDocument> idoc_intf(static_cast<IDocumentSite*>(this));
    KS_ASSERT(idoc_intf.IsValid());
    COMPtr<IDocView> view;
    idoc_intf->CreateView(viewClassId, view.Receive());
    return view.IsValid();
}

// ---- DocViewCounter

HRESULT DocViewCounter::QueryInterface(const _GUID& iid, void** out)
{
    return CAF::AnswerQuery<IDocumentAction>(this, iid, out, {&IID_IDocumentAction});
}

ULONG DocViewCounter::Release()
{
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT DocViewCounter::Execute(IDocument* document)
{
    unsigned int count = 0;
    // Adds this document's views to the running total; ForEach calls this once for each document
    // in the tree.
    document->GetViewCount(&count);
    mTotal += count;
    return S_OK;
}

} // namespace CAFCore
