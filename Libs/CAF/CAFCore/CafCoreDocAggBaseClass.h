#pragma once

// CAFCore::DocumentAggBaseClass (class 0x80000011): builds the document base
// inside a host document, a CRootDocBase for a root document and a CDocBase
// otherwise. The application object registers it; it keeps the application
// and the document manager that every document base it makes is given.

#include "CAF/CAFCore/CafCoreDocManager.h"
#include "CAF/Client/CAFClassObjectBase.h"
#include "CAF/Client/IDocument.h"
#include "CAF/Client/IDocumentClass.h"

#include <cstdint>

namespace CAFCore {

class DocumentAggBaseClass : public CAFClassObjectBase<IDocumentBaseClass> {
public:
    static constexpr std::uint32_t kTypeId = 0x80000011u;

    DocumentAggBaseClass(ICAFApplication* application, IDocManager* manager);
    ~DocumentAggBaseClass() override;

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    // The aggregate's own IUnknown with one reference; E_FAIL without an outer object.
    HRESULT CreateDocAggBase(ICustomDocClass* documentClass, IDocumentSite* site, ICustomDocument* outer,
                             bool root, IUnknown** out) override;

private:
    ICAFApplication* mApplication;
    IDocManager* mManager;
};

} // namespace CAFCore
