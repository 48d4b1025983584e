#pragma once

// CAFCore::DocumentSite: the documents below one owner (the document manager's
// root documents, a document's children), one reference each, in the order
// added. Every document it takes in becomes a child message handler of the
// owner. The owner supplies the IUnknown operations.

#include "CAF/Client/IDocument.h"
#include "util/COMArray.h"

namespace CAFCore {

class DocumentSite : public IDocumentSite {
public:
    DocumentSite();
    DocumentSite(const DocumentSite&) = delete;
    DocumentSite& operator=(const DocumentSite&) = delete;
    virtual ~DocumentSite();

    // E_FAIL for a document already in the list.
    HRESULT AddDocument(IDocument* document) override;
    // E_FAIL, changing nothing, for a document that is not in the list.
    HRESULT RemoveDocument(IDocument* document) override;
    // An enumerator over a copy of the list as it is now.
    HRESULT EnumDocuments(IEnumDocuments** out) override;
    HRESULT OnSiteDocActivate(IDocument* document) override;

    // Link and unlink the document's message handler below the owner's.
    virtual void OnNewSiteDoc(IDocument* document);
    virtual void OnRemoveDoc(IDocument* document);

    // Closes every document, first to last; a document that does not leave
    // the site when it closes is taken out, so the close always ends.
    void Close();

    unsigned int GetDocumentCount() const { return mDocuments.GetCount(); }
    IDocument* GetDocument(unsigned int i) const { return mDocuments[i]; }
    // Null once that document has left the site.
    IDocument* GetActiveDocument() const { return mActiveDocument; }

private:
    void LinkHandlers(IDocument* document, bool link);

    utl::InterfaceArray<IDocument> mDocuments;
    IDocument* mActiveDocument = nullptr;
};

} // namespace CAFCore
