/*
 * Builds a document around an aggregated document base. The constructor finds the base's class
 * object through the object factory and has it create the base with this document as the outer
 * object. Inner then queries the base once per interface and caches the pointer without a
 * reference. The ICustomDocument methods return fixed defaults, dispatch combines this document's
 * table with the base, and a counter batches revert notifications.
 */
#include "CAF/Client/CAFDocument.h"

#include "Base/Assert.h"
#include "CAF/Client/COMClassObjectAccessor.h"
#include "CAF/Client/ICAFFrameWork.h"
#include "CAF/Client/IDynamicIdFactory.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "util/COMPtr.h"

#include <string>

namespace CAF {

namespace {

using UniqueIdAllocatorAccessor = COMClassObjectAccessor<IUniqueIdAllocator, &CLSID_CAFFrameWork>;

// The result is empty when there is no factory or the lookup fails; the reference the factory
// hands out moves into the result without another AddRef.
COMPtr<IDocumentBaseClass> DocumentBaseClass()
{
    COMPtr<IDocumentBaseClass> found;
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    if (!factory)
        return found;
    COMPtr<IUnknown> object;
    if (SUCCEEDED(factory->GetClassObject(
            Document::kDocumentBaseClassId, IID_IDocumentBaseClass, object.Receive())))
        found.Attach(static_cast<IDocumentBaseClass*>(static_cast<void*>(object.Detach())));
    return found;
}

} // namespace

// The document's own table has no handler entries between its first and last markers.
TableEntry Document::rsp_table[] = {
    FirstTableEntry(),
    LastTableEntry(),
};

Document::Document(IDocManager*, IDocumentSite* site, ICustomDocClass* documentClass, bool root)
{
    if (documentClass) {
        documentClass->AddRef();
        mCustomDocClass = documentClass;
        // mCustomDocClass holds one reference; a successful query puts a second one, for the
        // IDocumentClass face, in mDocumentClass, and the destructor releases both.
        documentClass->QueryInterface(IID_IDocumentClass, reinterpret_cast<void**>(&mDocumentClass));
    }
    // Without an allocator the id stays kNoUniqueId, which the destructor does not release.
    if (IUniqueIdAllocator* allocator = UniqueIdAllocatorAccessor::Get())
        allocator->AllocateId(&mUniqueId);
    const COMPtr<IDocumentBaseClass> baseClass = DocumentBaseClass();
    if (baseClass.IsValid())
        baseClass->CreateDocAggBase(documentClass, site, this, root, &mDocAggBase);
    // Without a base, every Inner lookup returns null, so the delegating calls below do nothing or
    // return E_FAIL.
    KS_ASSERT_TEXT(mDocAggBase != nullptr, "mDocAggBase.IsValid()");
}

Document::~Document()
{
    IUniqueIdAllocator* allocator = UniqueIdAllocatorAccessor::Get();
    if (allocator && mUniqueId != kNoUniqueId)
        allocator->ReleaseId(mUniqueId);
    if (mDocumentClass)
        mDocumentClass->Release();
    if (mCustomDocClass)
        mCustomDocClass->Release();
    if (mDocAggBase)
        mDocAggBase->Release();
}

// The reference the query hands out is given back at once: the base keeps
// the interface alive as long as this document.
template <class I>
I* Document::Inner(I*& cache)
{
    // A failed query leaves the cache null, so the next call asks again.
    if (!cache && mDocAggBase) {
        COMPtr<I> found;
        mDocAggBase->QueryInterface(I::GetIID(), found.ReceiveVoid());
        cache = found.Get();
    }
    return cache;
}

IDocument* Document::GetDocument()
{
    return Inner(mDocument);
}

ISubject* Document::GetSubject()
{
    return Inner(mSubject);
}

// ---- ICustomDocument

HRESULT Document::GetDocumentName(ICAFString** name)
{
    if (!name)
        return E_POINTER;
    mName.GetADIStringI(name);
    return S_OK;
}

HRESULT Document::CanClose(short* canClose)
{
    if (!canClose)
        return E_POINTER;
    *canClose = 1;
    return S_OK;
}

HRESULT Document::Close()
{
    return E_NOTIMPL;
}

HRESULT Document::GetMenu(ICAFMenu** menu)
{
    if (menu)
        *menu = nullptr;
    return E_NOTIMPL;
}

HRESULT Document::GetFlags(unsigned int* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = 0;
    return S_OK;
}

HRESULT Document::GetUndoHistory(IUndoHistory** history)
{
    if (!history)
        return E_POINTER;
    *history = Inner(mUndoHistory);
    if (*history)
        (*history)->AddRef();
    return S_OK;
}

HRESULT Document::InitDocument()
{
    return S_OK;
}

HRESULT Document::OnExecuteAction()
{
    return S_OK;
}

// ---- messages, events and actions

HRESULT Document::DispatchADIMessage(const IMessage* message)
{
    // keep holds a reference across the dispatch, since a handler may release the last one on this
    // document.
    const COMPtr<IUnknown> keep(Self());
    // A result of 1 means this document's table took the message, so the base never sees it.
    if (EventHandler::DispatchADIMessage(message) == 1)
        return 1;
    IMessageHandler* base = Inner(mMessageHandler);
    return base ? base->DispatchADIMessage(message) : S_OK;
}

HRESULT Document::RegisterEvents(ISubject* subject)
{
    // The base registers its events before this document's table does.
    if (IObserver* base = Inner(mObserver))
        base->RegisterEvents(subject);
    EventHandlerBase::RegisterEvents(this, subject);
    return S_OK;
}

HRESULT Document::Notify(ISubject* subject, std::uint32_t event, std::uint32_t cookie, void* data)
{
    const COMPtr<IUnknown> keep(Self());
    if (IObserver* base = Inner(mObserver))
        base->Notify(subject, event, cookie, data);
    EventHandlerBase::Notify(subject, event, cookie, data);
    return S_OK;
}

HRESULT Document::Execute(IAction* action)
{
    IUndoHistory* history = Inner(mUndoHistory);
    if (!history)
        return E_FAIL;
    const COMPtr<IUnknown> keep(Self());
    return history->Execute(action);
}

const TableEntry* Document::FindEntry(EventTrigger* trigger, Generic** target)
{
    return FindInClassTable(this, rsp_table, trigger, target);
}

void Document::ExecuteEventHandlerAction(TableEntryAction& action)
{
    ExecuteActionOnTable(rsp_table, action);
}

// ---- helpers

HRESULT Document::GetInnerInterface(const _GUID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!mDocAggBase)
        return E_NOINTERFACE;
    const HRESULT hr = mDocAggBase->QueryInterface(iid, out);
    // A failed query, or one that gives no pointer, returns the query's own result.
    if (FAILED(hr) || !*out)
        return hr;
    return static_cast<HRESULT>(static_cast<IUnknown*>(*out)->Release());
}

void Document::SetDirty(bool dirty)
{
    if (IDocument* document = Inner(mDocument))
        document->SetDirty(dirty ? -1 : 0);
}

bool Document::IsDirty()
{
    // With no base document, the document reads as clean.
    short dirty = 0;
    if (IDocument* document = Inner(mDocument))
        document->IsDirty(&dirty);
    return dirty != 0;
}

void Document::NotifyObservers(std::uint32_t event, void* data)
{
    if (ISubject* subject = Inner(mSubject))
        subject->NotifyObservers(event, data);
}

void Document::SuspendRevert()
{
    // Nesting only raises the count. For two nested composite actions it goes 0, 1, 2; the inner
    // resume brings it to 1 silently, and the outer resume brings it to 0 and sends one revert.
    ++mRevertSuspendCount;
}

// An unmatched resume is ignored: a count below zero would swallow the
// revert of the next suspension.
void Document::ResumeRevert()
{
    if (mRevertSuspendCount <= 0)
        return;
    if (--mRevertSuspendCount == 0)
        NotifyRevert();
}

void Document::NotifyRevert()
{
    if (mRevertSuspendCount == 0)
        NotifyObservers(kRevertEvent, nullptr);
}

ICAFApplication* Document::GetApplication()
{
    if (!mApplication) {
        if (IDocument* document = Inner(mDocument)) {
            COMPtr<ICAFApplication> application;
            document->GetApplication(application.Receive());
            // The cached pointer holds no reference once application goes out of scope; a failed
            // lookup leaves it null, and the next call retries.
            mApplication = application.Get();
        }
    }
    return mApplication;
}

IDocument* Document::GetRootDocument()
{
    IDocument* document = Inner(mDocument);
    if (!document)
        return nullptr;
    COMPtr<IDocument> root;
    document->GetRootDocument(root.Receive());
    // The root is returned without a reference: root releases the one it received when the method
    // returns.
    return root.Get();
}

// ---- FileDocument

HRESULT FileDocument::GetDocumentPath(ICAFString** path)
{
    if (!path)
        return E_POINTER;
    mPath.GetADIStringI(path);
    return S_OK;
}

HRESULT FileDocument::New(unsigned int number)
{
    // Number 3 names the document Untitled 3, and observers then hear kDocumentNamedEvent.
    SetName(String("Untitled " + std::to_string(number)));
    NotifyObservers(kDocumentNamedEvent, nullptr);
    return S_OK;
}

} // namespace CAF
