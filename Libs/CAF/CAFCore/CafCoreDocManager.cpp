/*
 * Keeps the registered root document classes and, through its DocumentSite part, the root
 * documents, and answers lookups, creation, closing and message routing over both. Classes enter
 * through RegisterDocumentClass in registration order, and every search over mClasses returns the
 * first match in that order. NewDocument picks a class, checks its document limit, then
 * CreateDocument adds the new document to a site and recursively builds its child documents in the
 * document itself. The active view, document and root document are derived on demand from the
 * active client window site, never stored. Close tears down documents first, then child sites,
 * then each class.
 */
#include "CAF/CAFCore/CafCoreDocManager.h"

#include "CAF/Client/IClientWindow.h"
#include "CAF/Client/IDocument.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "util/COMPtr.h"
#include "util/InterfaceContainerWithIEnum.h"

#include <algorithm>

namespace CAFCore {

// A global object, so it is constructed during static initialization, before any code of this file
// runs.
RegisterClassObject<CAFAggregatableClass<DocManager>> gDocManagerClass;

namespace {

using ClientWindowSiteClassAccessor =
    ObjectFactoryClassObjectAccessor<IClientWindowSiteClass, StaticTypeIdClass<kClientWindowSiteClassId>>;

// The string from GetClassName is adopted, so the returned String owns that reference; a class
// without ICustomDocClass gives AdoptString a null pointer.
CAF::String ClassName(IDocumentClass* documentClass)
{
    COMQPtr<ICustomDocClass> custom(documentClass);
    ICAFString* name = nullptr;
    if (custom.IsValid())
        custom->GetClassName(&name);
    return CAF::AdoptString(name);
}

// A class without ICustomDocClass reports no flags, so it is never the default class and never
// excluded from file descriptions.
unsigned int ClassFlags(IDocumentClass* documentClass)
{
    COMQPtr<ICustomDocClass> custom(documentClass);
    unsigned int flags = 0;
    if (custom.IsValid())
        custom->GetFlags(&flags);
    return flags;
}

// The COM identity of an object, compared instead of one of its interface pointers.
IUnknown* IdentityOf(IUnknown* object)
{
    // The COMQPtr's reference is dropped on return; the bare pointer is only compared, never
    // called.
    COMQPtr<IUnknown> identity(object);
    return identity.Get();
}

// Finds the first view class of a name; lives on the caller's stack.
class FindViewClassAction : public IViewClassAction {
public:
    explicit FindViewClassAction(const CAF::String& name) : mName(name) {}
    FindViewClassAction(const FindViewClassAction&) = delete;
    FindViewClassAction& operator=(const FindViewClassAction&) = delete;
    virtual ~FindViewClassAction()
    {
        if (mFound)
            mFound->Release();
    }

    // Lives on the stack, so it refuses every interface and its reference counts are fixed at 1.
    HRESULT QueryInterface(const _GUID&, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    // A match returns S_FALSE and a non-match S_OK; a further match replaces the held class,
    // releasing the earlier one so no reference is kept twice.
    HRESULT Execute(IDocViewClass* viewClass) override
    {
        ICAFString* text = nullptr;
        viewClass->GetName(&text);
        if (!(CAF::AdoptString(text) == mName))
            return S_OK;
        // The new reference is taken before the old one is released, so the held pointer is never
        // left dangling.
        viewClass->AddRef();
        if (mFound)
            mFound->Release();
        mFound = viewClass;
        return S_FALSE;
    }

    // The view class found, with the action's reference.
    IViewClass* Detach()
    {
        IViewClass* found = mFound;
        mFound = nullptr;
        return found;
    }

private:
    CAF::String mName;
    IViewClass* mFound = nullptr;
};

} // namespace

// No entries between the bounds, so FindEntry finds nothing in this class's own table.
CAF::TableEntry DocManager::rsp_table[] = {
    CAF::FirstTableEntry(),
    CAF::LastTableEntry(),
};

DocManager::DocManager() : mClasses(32, 0, 32, true, true)
{
}

DocManager::DocManager(ICAFApplication* application) : DocManager()
{
    Init(application);
}

// Drops every registered class before emptying the array.
DocManager::~DocManager()
{
    mClasses.DeleteRange(0, mClasses.GetCount());
    mClasses.SetCount(0);
}

// A copy of the site's documents, so loops over it are not disturbed when the site changes under
// them.
utl::InterfaceArray<IDocument> DocManager::RootDocuments() const
{
    utl::InterfaceArray<IDocument> documents(32, 0, 32, true, true);
    for (unsigned int i = 0; i < GetDocumentCount(); ++i)
        documents.Add(GetDocument(i));
    return documents;
}

void DocManager::Init(ICAFApplication* application)
{
    mApplication = application;
}

// ---- registration

HRESULT DocManager::RegisterDocumentClass(IDocumentClass* documentClass)
{
    if (!documentClass)
        return E_POINTER;
    COMPtr<IDocumentClass> found;
    if (FindRootClass(ClassName(documentClass), found.Receive()) == S_OK)
        return E_FAIL;
    mClasses.Add(documentClass);
    if (mApplication)
        mApplication->OnDocumentClassRegistered(documentClass);
    return S_OK;
}

// Registration failures of single classes are ignored. OnRegister then goes to every registered
// class, including ones registered earlier; iterating a copy keeps a callback that registers
// further classes from disturbing the loop.
HRESULT DocManager::RegisterDocumentClasses(const _GUID* category)
{
    utl::InterfaceArray<IDocumentClass> found(32, 0, 32, true, true);
    ObjectFactory::GetClassObjects(category, found);
    for (IDocumentClass* documentClass : found)
        RegisterDocumentClass(documentClass);
    for (IDocumentClass* documentClass : utl::InterfaceArray<IDocumentClass>(mClasses)) {
        COMQPtr<ICustomDocClass> custom(documentClass);
        if (custom.IsValid())
            custom->OnRegister(nullptr);
    }
    return S_OK;
}

HRESULT DocManager::GetRegisteredDocClassCount(unsigned long* count)
{
    if (!count)
        return E_POINTER;
    *count = mClasses.GetCount();
    return S_OK;
}

// ---- lookups

HRESULT DocManager::FindRootClass(const CAF::String& name, IDocumentClass** out)
{
    *out = nullptr;
    // out must be non-null; it is cleared before the search, and the first class whose name
    // matches is returned with a reference.
    for (IDocumentClass* documentClass : utl::InterfaceArray<IDocumentClass>(mClasses)) {
        if (ClassName(documentClass) == name) {
            documentClass->AddRef();
            *out = documentClass;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT DocManager::FindRootClass(const _GUID& classGuid, IDocumentClass** out)
{
    *out = nullptr;
    // Classes without ICustomDocClass2, or that give no guid, are skipped; the match is queried
    // back to IDocumentClass so the caller gets its own reference.
    for (IDocumentClass* documentClass : utl::InterfaceArray<IDocumentClass>(mClasses)) {
        COMQPtr<ICustomDocClass2> custom(documentClass);
        const _GUID* guid = nullptr;
        if (custom.IsValid())
            custom->GetClassGuid(&guid);
        if (!guid || !IsEqualGUID(*guid, classGuid))
            continue;
        COMQPtr<IDocumentClass> found(custom.Get());
        *out = found.Detach();
        return *out ? S_OK : E_FAIL;
    }
    return E_FAIL;
}

HRESULT DocManager::GetDocumentClassByName(ICAFString* name, IDocumentClass** out)
{
    if (!out)
        return E_POINTER;
    // FindRootClass cleared *out, so the result is judged by *out alone.
    FindRootClass(CAF::String(name), out);
    return *out ? S_OK : E_FAIL;
}

HRESULT DocManager::GetDocumentClass(const _GUID* classGuid, IDocumentClass** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!classGuid)
        return E_FAIL;
    return FindRootClass(*classGuid, out);
}

unsigned int DocManager::GetRootDocCount(IDocumentClass* documentClass)
{
    // Identities are compared because GetDocumentClass may return a different interface pointer of
    // the same object. Only documents held directly in this site are counted.
    IUnknown* identity = IdentityOf(documentClass);
    unsigned int count = 0;
    for (IDocument* document : RootDocuments()) {
        COMPtr<IDocumentClass> itsClass;
        document->GetDocumentClass(itsClass.Receive());
        if (itsClass.IsValid() && IdentityOf(itsClass.Get()) == identity)
            ++count;
    }
    return count;
}

HRESULT DocManager::GetViewClassByName(ICAFString* name, IViewClass** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // One action serves every class; Detach empties it after each class, so a class without the
    // name cannot inherit an earlier match.
    FindViewClassAction action{CAF::String(name)};
    for (IDocumentClass* documentClass : utl::InterfaceArray<IDocumentClass>(mClasses)) {
        documentClass->ForEachViewClass(&action);
        if (IViewClass* found = action.Detach()) {
            *out = found;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT DocManager::GetDocumentByName(ICAFString* name, IDocument** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const CAF::String wanted(name);
    // Returns S_OK even when nothing matches; the caller must check *out for null.
    for (IDocument* document : RootDocuments()) {
        COMQPtr<ICustomDocument> custom(document);
        ICAFString* text = nullptr;
        if (custom.IsValid())
            custom->GetDocumentName(&text);
        if (CAF::AdoptString(text) == wanted) {
            document->AddRef();
            *out = document;
            break;
        }
    }
    return S_OK;
}

void DocManager::FindDocumentClassAndFileDesriptor(const char* text, unsigned long mask,
                                                   IDocumentClass** documentClass, IDocFileDescr** descriptor)
{
    *documentClass = nullptr;
    *descriptor = nullptr;
    // Matching is case-insensitive by upper-casing both texts. With no match both outputs stay
    // null; on a match each carries a reference for the caller.
    CAF::String wanted(text);
    wanted.to_upper();
    for (IDocumentClass* candidate : utl::InterfaceArray<IDocumentClass>(mClasses)) {
        COMPtr<IEnumDocFileDescr> types;
        candidate->EnumFileTypes(mask, types.Receive());
        IDocFileDescr* next = nullptr;
        while (types.IsValid() && types->Next(1, &next, nullptr) == S_OK) {
            COMPtr<IDocFileDescr> type;
            type.Attach(next);
            ICAFString* typeText = nullptr;
            type->GetText(&typeText);
            CAF::String upper = CAF::AdoptString(typeText);
            upper.to_upper();
            if (upper == wanted) {
                candidate->AddRef();
                *documentClass = candidate;
                *descriptor = type.Detach();
                return;
            }
        }
    }
}

// ---- enumerations

HRESULT DocManager::EnumDocumentClasses(IEnumDocumentClasses** out)
{
    if (!out)
        return E_POINTER;
    // Holds the classes as they are now; later registrations do not appear in the enumerator.
    auto* copy = new utl::InterfaceContainerWithIEnum<IDocumentClass, IEnumDocumentClasses>();
    for (IDocumentClass* documentClass : mClasses)
        copy->Add(documentClass);
    *out = copy->GetEnum();
    return S_OK;
}

HRESULT DocManager::EnumFileDescriptions(unsigned long mask, IEnumDocFileDescr** out)
{
    if (!out)
        return E_POINTER;
    auto* matching = new utl::InterfaceContainerWithIEnum<IDocFileDescr, IEnumDocFileDescr>();
    // Classes flagged kNoFileDescriptions contribute nothing.
    for (IDocumentClass* documentClass : utl::InterfaceArray<IDocumentClass>(mClasses)) {
        if (ClassFlags(documentClass) & ICustomDocClass::kNoFileDescriptions)
            continue;
        COMPtr<IEnumDocFileDescr> types;
        documentClass->EnumFileTypes(mask, types.Receive());
        IDocFileDescr* next = nullptr;
        while (types.IsValid() && types->Next(1, &next, nullptr) == S_OK) {
            COMPtr<IDocFileDescr> type;
            type.Attach(next);
            unsigned int flags = 0;
            if (type.IsValid())
                type->GetFlags(&flags);
            // A type must carry every bit of mask: with mask 0x3, flags 0x1 give 0x1 != 0x3 and
            // are skipped, flags 0x7 pass; mask 0 passes every type.
            if (type.IsValid() && (static_cast<unsigned long>(flags) & mask) == mask)
                matching->Add(type.Get());
        }
    }
    *out = matching->GetEnum();
    return S_OK;
}

HRESULT DocManager::EnumDocuments(IEnumDocuments** out)
{
    return DocumentSite::EnumDocuments(out);
}

// ---- active objects

HRESULT DocManager::GetApplication(ICAFApplication** out)
{
    // S_OK with a null result when no application was set.
    if (!out)
        return E_POINTER;
    *out = mApplication;
    if (mApplication)
        mApplication->AddRef();
    return S_OK;
}

HRESULT DocManager::GetActiveView(IDocView** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // S_FALSE when there is no site class, no active site, or the site's object is not a view.
    IClientWindowSiteClass* sites = ClientWindowSiteClassAccessor::Get();
    if (!sites)
        return S_FALSE;
    COMPtr<IClientWindowSite> site;
    sites->GetActiveSite(site.Receive());
    COMPtr<IUnknown> object;
    if (site.IsValid())
        site->GetSiteObject(object.Receive());
    if (object.IsValid())
        object->QueryInterface(IID_IDocView, reinterpret_cast<void**>(out));
    return *out ? S_OK : S_FALSE;
}

HRESULT DocManager::GetActiveDocument(IDocument** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    COMPtr<IDocView> view;
    if (GetActiveView(view.Receive()) != S_OK)
        return S_FALSE;
    view->GetDocument(out);
    return *out ? S_OK : S_FALSE;
}

HRESULT DocManager::GetActiveRootDocument(IDocument** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    COMPtr<IDocument> document;
    if (GetActiveDocument(document.Receive()) != S_OK)
        return S_FALSE;
    // Climbs parent links until a document has none; that topmost document is the root.
    for (;;) {
        COMPtr<IDocument> parent;
        document->GetParentDocument(parent.Receive());
        if (!parent.IsValid())
            break;
        document = parent;
    }
    *out = document.Detach();
    return S_OK;
}

// ---- new documents

HRESULT DocManager::ChooseClass(const _GUID* classGuid, IDocumentClass** out)
{
    *out = nullptr;
    // Given a guid, only that class is considered; otherwise the first class flagged kDefaultClass
    // in registration order.
    if (classGuid)
        return FindRootClass(*classGuid, out);
    for (IDocumentClass* documentClass : utl::InterfaceArray<IDocumentClass>(mClasses)) {
        if (ClassFlags(documentClass) & ICustomDocClass::kDefaultClass) {
            documentClass->AddRef();
            *out = documentClass;
            return S_OK;
        }
    }
    return E_FAIL;
}

std::int64_t DocManager::OpenOrPending(IDocumentClass* documentClass)
{
    IUnknown* identity = IdentityOf(documentClass);
    // Documents being created count too, so nested creation inside CreateDocument sees them.
    return GetRootDocCount(documentClass) + std::count(mPending.begin(), mPending.end(), identity);
}

HRESULT DocManager::NewDocument(const _GUID* classGuid, IDocument** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    COMPtr<IDocumentClass> documentClass;
    if (ChooseClass(classGuid, documentClass.Receive()) != S_OK)
        return E_FAIL;
    COMQPtr<ICustomDocClass> custom(documentClass.Get());
    std::int64_t maximum = 0;
    // A class without ICustomDocClass, or whose GetMaxDocuments fails, gets maximum 0, and the
    // count is at least 0, so such a class is refused. With maximum 2, one open and one pending
    // document give 2 >= 2, refused.
    if (!custom.IsValid() || FAILED(custom->GetMaxDocuments(&maximum)))
        maximum = 0;
    if (OpenOrPending(documentClass.Get()) >= maximum)
        return kTooManyDocuments;

    // A host that creates documents from inside CreateDocument counts this one as open.
    mPending.push_back(IdentityOf(documentClass.Get()));
    COMPtr<IDocument> document;
    CreateDocument(documentClass.Get(), this, 0, document.Receive());
    // Removes one pending entry for this class whether or not creation succeeded.
    mPending.erase(std::find(mPending.begin(), mPending.end(), IdentityOf(documentClass.Get())));
    if (!document.IsValid())
        return E_FAIL;

    COMQPtr<IFileDocument> fileDocument(document.Get());
    // The counter rises before use, so each new file document gets a number one higher than the
    // previous one.
    if (fileDocument.IsValid())
        fileDocument->New(++mUntitledCount);
    COMQPtr<ICustomDocument> customDocument(document.Get());
    if (customDocument.IsValid())
        customDocument->InitDocument();
    *out = document.Detach();
    return S_OK;
}

HRESULT DocManager::CreateDocument(IDocumentClass* documentClass, IDocumentSite* site, unsigned int argument,
                                   IDocument** out)
{
    *out = nullptr;
    COMQPtr<ICustomDocClass> custom(documentClass);
    if (!custom.IsValid() || !site)
        return E_FAIL;
    COMPtr<IUnknown> object;
    // The site receives the document before its children are made, so they are built in a document
    // that is already in place.
    custom->CreateDocument(Self(), site, argument, object.Receive());
    COMQPtr<IDocument> document(object.Get());
    if (!document.IsValid())
        return E_FAIL;
    if (FAILED(site->AddDocument(document.Get())))
        return E_FAIL;
    CreateChildDocuments(documentClass, document.Get(), argument);
    *out = document.Detach();
    return S_OK;
}

void DocManager::CreateChildDocuments(IDocumentClass* documentClass, IDocument* document,
                                      unsigned int argument)
{
    COMPtr<IEnumDocumentClasses> children;
    documentClass->EnumChildDocClasses(children.Receive());
    COMQPtr<IDocumentSite> childSite(document);
    IDocumentClass* next = nullptr;
    // Each child document uses the parent document as its site, and CreateDocument recurses into
    // grandchildren; a document that is not an IDocumentSite gets no children.
    while (children.IsValid() && childSite.IsValid() && children->Next(1, &next, nullptr) == S_OK) {
        COMPtr<IDocumentClass> child;
        child.Attach(next);
        COMPtr<IDocument> childDocument;
        if (child.IsValid())
            CreateDocument(child.Get(), childSite.Get(), argument, childDocument.Receive());
    }
}

HRESULT DocManager::OpenDocument(ICAFString*, unsigned int, unsigned int, IDocument** out)
{
    if (out)
        *out = nullptr;
    // Clears the output so callers never see a stale pointer.
    return E_NOTIMPL;
}

// ---- closing

bool DocManager::ConditionalCloseDocument(IDocument* document)
{
    if (!document)
        return false;
    COMQPtr<ICustomDocument> custom(document);
    short answer = 0;
    if (custom.IsValid())
        custom->CanClose(&answer);
    // Without ICustomDocument the answer stays 0, so such a document is never closed here.
    if (answer == 0)
        return false;
    document->Close();
    return true;
}

HRESULT DocManager::CloseCurrentDoc()
{
    COMPtr<IDocument> document;
    GetActiveRootDocument(document.Receive());
    return ConditionalCloseDocument(document.Get()) ? S_OK : S_FALSE;
}

HRESULT DocManager::CloseAllDocuments()
{
    // Stops at the first refusal with S_FALSE, leaving that document and the rest open.
    while (GetDocumentCount() > 0) {
        COMPtr<IDocument> first(GetDocument(0));
        if (!ConditionalCloseDocument(first.Get()))
            return S_FALSE;
        // A document that stays in the site after closing would be asked for ever.
        if (GetDocumentCount() > 0 && GetDocument(0) == first.Get())
            RemoveDocument(first.Get());
    }
    return S_OK;
}

HRESULT DocManager::Close()
{
    // Holds itself so that closing documents and classes cannot free it during this call.
    COMPtr<IDocManager> keep(Self());
    DocumentSite::Close();
    DetachAllChildren();
    while (mClasses.GetCount() > 0) {
        COMPtr<IDocumentClass> first(mClasses[0]);
        COMQPtr<ICustomDocClass> custom(first.Get());
        if (custom.IsValid())
            custom->OnClose();
        first->Close();
        // Looked up again after Close because the class's own close may already have changed the
        // array; removing it either way keeps the loop finite.
        const unsigned int pos = mClasses.Find(first.Get());
        if (pos != utl::VoidPtrArray::kNotFound)
            mClasses.Detach(pos);
    }
    return S_OK;
}

// ---- start-up and automation

HRESULT DocManager::NotifyAppStartup()
{
    for (IDocumentClass* documentClass : utl::InterfaceArray<IDocumentClass>(mClasses)) {
        COMQPtr<ICustomDocClass> custom(documentClass);
        if (custom.IsValid())
            custom->OnAppStartup();
    }
    return S_OK;
}

HRESULT DocManager::RegisterAutomationObjects()
{
    for (IDocumentClass* documentClass : utl::InterfaceArray<IDocumentClass>(mClasses))
        documentClass->RegisterOleDocumentClass(1);
    return S_OK;
}

HRESULT DocManager::UnRegisterAutomationObjects()
{
    for (IDocumentClass* documentClass : utl::InterfaceArray<IDocumentClass>(mClasses))
        documentClass->RegisterOleDocumentClass(0);
    return S_OK;
}

// ---- messages

HRESULT DocManager::DispatchADIMessage(const IMessage* message)
{
    MsgFlags flags = 0;
    message->GetMsgFlags(&flags);
    // Messages flagged for the document manager are handled here: one CanDispatch refuses is
    // swallowed with S_OK, a non-S_OK from the event table returns 1, else the message handler
    // answers. All others go to the active root document, or return S_OK when there is none.
    if (flags & kMsgToDocManager) {
        if (!CanDispatch(message))
            return S_OK;
        if (CAF::EventHandlerBase::DispatchADIMessage(message) != S_OK)
            return 1;
        return CAF::MessageHandler::DispatchADIMessage(message);
    }
    COMPtr<IDocument> root;
    GetActiveRootDocument(root.Receive());
    COMQPtr<IMessageHandler> handler(root.Get());
    return handler.IsValid() ? handler->DispatchADIMessage(message) : S_OK;
}

const CAF::TableEntry* DocManager::FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target)
{
    return CAF::FindInClassTable(this, rsp_table, trigger, target);
}

void DocManager::ExecuteEventHandlerAction(CAF::TableEntryAction& action)
{
    ExecuteActionOnTable(rsp_table, action);
}

} // namespace CAFCore
