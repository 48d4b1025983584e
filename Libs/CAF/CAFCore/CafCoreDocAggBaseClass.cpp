/*
 * Creates the framework document base as an aggregate inside a host document object and chooses
 * the document manager it will report. CreateDocAggBase checks the out pointer and the outer
 * object, then resolves the manager from the site. It then builds either a root or a child base
 * through MakeAggregate, which wraps the base in an aggregating object, initialises the contained
 * base and returns it holding one reference. The class object holds a reference to the application
 * and to the fallback manager from construction until destruction.
 */
#include "CAF/CAFCore/CafCoreDocAggBaseClass.h"

#include "CAF/CAFCore/CafCoreRootDocBase.h"
#include "MacWin/atl/CComAggObject.h"
#include "util/COMPtr.h"

#include <typeinfo>

namespace CAFCore {

namespace {

template <class Base>
IUnknown* MakeAggregate(IUnknown* outer, IDocManager* manager, IDocumentClass* documentClass,
                        IDocumentSite* site)
{
    // Init runs before the first AddRef, so the base already has its manager, class and site
    // before any caller can hold it.
    auto* aggregate = new ATL::CComAggObject<Base>(outer);
    aggregate->m_contained.Init(manager, documentClass, site);
    // An ATL aggregating object starts at a count of zero, so this AddRef is the single reference
    // handed to the caller.
    aggregate->AddRef();
    return aggregate;
}

// A document belongs to the manager of its site: the root document's site is
// the manager, a child's is its parent document. Only a site that names no
// manager leaves the one this class object was made with.
COMPtr<IDocManager> ManagerOf(IDocumentSite* site, IDocManager* fallback)
{
    COMQPtr<IDocManager> manager(site);
    if (manager.IsValid())
        return manager;
    COMQPtr<IDocument> parent(site);
    COMPtr<IDocManager> parentManager;
    if (parent.IsValid())
        parent->GetDocumentManager(parentManager.Receive());
    // A parent document that reports no manager also falls back to the class object's manager.
    return parentManager.IsValid() ? parentManager : COMPtr<IDocManager>(fallback);
}

} // namespace

DocumentAggBaseClass::DocumentAggBaseClass(ICAFApplication* application, IDocManager* manager)
    : CAFClassObjectBase(kTypeId, CAF::String(typeid(DocumentAggBaseClass).name())),
      mApplication(application), mManager(manager)
{
    // Both pointers are counted for the object's whole life and released in reverse order by the
    // destructor.
    if (mApplication)
        mApplication->AddRef();
    if (mManager)
        mManager->AddRef();
}

DocumentAggBaseClass::~DocumentAggBaseClass()
{
    if (mManager)
        mManager->Release();
    if (mApplication)
        mApplication->Release();
}

HRESULT DocumentAggBaseClass::QueryInterface(const _GUID& iid, void** out)
{
    return AnswerQuery(iid, out, {&IID_IDocumentBaseClass});
}

HRESULT DocumentAggBaseClass::CreateDocAggBase(ICustomDocClass* documentClass, IDocumentSite* site,
                                               ICustomDocument* outer, bool root, IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!outer)
        return E_FAIL;
    COMQPtr<IDocumentClass> asClass(documentClass);
    // The COMPtr keeps the resolved manager alive only until this call returns; the base takes its
    // own reference in Init through Keep.
    const COMPtr<IDocManager> manager = ManagerOf(site, mManager);
    *out = root ? MakeAggregate<CRootDocBase>(outer, manager.Get(), asClass.Get(), site)
                : MakeAggregate<CDocBase>(outer, manager.Get(), asClass.Get(), site);
    return S_OK;
}

} // namespace CAFCore
