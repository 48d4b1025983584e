/*
 * Keeps the list of documents below one owner and ties each document's message handler to the
 * owner's as it enters or leaves. AddDocument links before storing and RemoveDocument unlinks
 * before detaching, both through LinkHandlers. Close walks the list until it is empty.
 */
#include "CAF/CAFCore/docsite.h"

#include "CAF/Client/IMessageHandler.h"
#include "util/COMPtr.h"
#include "util/InterfaceContainerWithIEnum.h"

namespace CAFCore {

DocumentSite::DocumentSite() : mDocuments(32, 0, 0, true, true)
{
}

DocumentSite::~DocumentSite() = default;

HRESULT DocumentSite::AddDocument(IDocument* document)
{
    if (!document)
        return E_POINTER;
    // Duplicates are refused before any handler is linked, so a document is never linked twice.
    if (mDocuments.Find(document) != utl::VoidPtrArray::kNotFound)
        return E_FAIL;
    OnNewSiteDoc(document);
    mDocuments.Add(document);
    return S_OK;
}

HRESULT DocumentSite::RemoveDocument(IDocument* document)
{
    if (!document || mDocuments.Find(document) == utl::VoidPtrArray::kNotFound)
        return E_FAIL;
    // Holds the document across the unlink and the detach, so it stays alive until the method
    // returns.
    COMPtr<IDocument> keep(document);
    OnRemoveDoc(document);
    if (mActiveDocument == document)
        mActiveDocument = nullptr;
    mDocuments.Detach(document);
    return S_OK;
}

HRESULT DocumentSite::EnumDocuments(IEnumDocuments** out)
{
    if (!out)
        return E_POINTER;
    auto* copy = new utl::InterfaceContainerWithIEnum<IDocument, IEnumDocuments>();
    for (IDocument* document : mDocuments)
        copy->Add(document);
    *out = copy->GetEnum();
    return S_OK;
}

HRESULT DocumentSite::OnSiteDocActivate(IDocument* document)
{
    mActiveDocument = document;
    return S_OK;
}

void DocumentSite::OnNewSiteDoc(IDocument* document)
{
    LinkHandlers(document, true);
}

void DocumentSite::OnRemoveDoc(IDocument* document)
{
    LinkHandlers(document, false);
}

void DocumentSite::LinkHandlers(IDocument* document, bool link)
{
    COMQPtr<IMessageHandler> owner(static_cast<IDocumentSite*>(this));
    COMQPtr<IMessageHandler> child(document);
    // A site or document without a message handler is simply not linked.
    if (!owner.IsValid() || !child.IsValid())
        return;
    if (link)
        owner->AddChildHandler(child.Get());
    else
        owner->DetachChildHandler(child.Get());
}

void DocumentSite::Close()
{
    while (mDocuments.GetCount() > 0) {
        COMPtr<IDocument> first(mDocuments[0]);
        first->Close();
        // Still being first means its Close did not remove it; taking it out here lets the loop
        // move on.
        if (mDocuments.GetCount() > 0 && mDocuments[0] == first.Get())
            RemoveDocument(first.Get());
    }
}

} // namespace CAFCore
