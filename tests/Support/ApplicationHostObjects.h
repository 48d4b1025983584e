/*
 * Puts a host document in front of a framework document base. Aggregate gets the base's class
 * object from the object factory and has it make an aggregated base, with this object as the outer
 * one, kept in mInner. MakerFor wraps this so that a TestDocClass hands out such documents.
 * QueryInterface answers its own two interfaces and passes the rest inward, and AggregatingHost
 * keeps the count. Public counters record calls from the framework for tests to check.
 */
#pragma once

// A host document built on the framework's document base: it answers the
// host's own interfaces (ICustomDocument, IFileDocument) and passes every other
// query to the document base that the class object 0x80000011 made inside it.
// With it, a TestDocClass makes real framework documents.

#include "CAF/Client/IDocument.h"
#include "CAF/Client/IDocumentClass.h"
#include "CAF/Client/IUndoHistory.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "Support/DocManagerHostObjects.h"

#include <string>

namespace ks::test {

class HostDocument : public ICustomDocument, public IFileDocument, public AggregatingHost<HostDocument> {
public:
    // A root document when its site is the document manager.
    HRESULT Aggregate(ICustomDocClass* documentClass, IDocumentSite* site)
    {
        COMPtr<IUnknown> found;
        ObjectFactoryAccessor::Get()->GetClassObject(0x80000011u, IID_IDocumentBaseClass, found.Receive());
        // The result is not queried but cast. An unregistered class object leaves it null, and
        // then E_FAIL is returned.
        auto* baseClass = static_cast<IDocumentBaseClass*>(static_cast<void*>(found.Get()));
        if (!baseClass)
            return E_FAIL;
        // Only a site that answers IDocManager makes a root base; a site inside another document
        // gives a child base.
        const bool root = COMQPtr<IDocManager>(site).IsValid();
        return baseClass->CreateDocAggBase(documentClass, site, this, root, &mInner);
    }

    // A maker for TestDocClass::mMaker.
    static TestDocClass::Maker MakerFor(TestDocClass* documentClass)
    {
        return [documentClass](IDocManager*, IDocumentSite* site) -> IUnknown* {
            // The pointer holds the only reference, so a failed Aggregate deletes the document
            // through HostRelease.
            COMPtr<HostDocument> document(new HostDocument());
            if (FAILED(document->Aggregate(documentClass, site)))
                return nullptr;
            // Detach passes that one reference to the caller, as Maker requires.
            return static_cast<ICustomDocument*>(document.Detach());
        };
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        if (CAF::IsAnyOf(iid, {&IID_IUnknown, &IID_ICustomDocument}))
            return CAF::HandOut<ICustomDocument>(this, true, out);
        if (IsEqualGUID(iid, IID_IFileDocument))
            return CAF::HandOut<IFileDocument>(this, true, out);
        return InnerQuery(iid, out);
    }
    ULONG AddRef() override { return HostAddRef(); }
    ULONG Release() override { return HostRelease(); }

    // ---- ICustomDocument
    HRESULT GetDocumentName(ICAFString** name) override
    {
        mName.GetADIStringI(name);
        return S_OK;
    }
    HRESULT CanClose(short* canClose) override
    {
        *canClose = 1;
        return S_OK;
    }
    HRESULT Close() override
    {
        ++mCloses;
        return S_OK;
    }
    HRESULT GetMenu(ICAFMenu** menu) override
    {
        *menu = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetFlags(unsigned int* flags) override
    {
        *flags = 0;
        return S_OK;
    }
    HRESULT GetUndoHistory(IUndoHistory** history) override
    {
        *history = nullptr;
        if (mInner)
            mInner->QueryInterface(IID_IUndoHistory, reinterpret_cast<void**>(history));
        return S_OK;
    }
    HRESULT InitDocument() override
    {
        ++mInits;
        return S_OK;
    }
    HRESULT OnExecuteAction() override
    {
        ++mActions;
        return S_OK;
    }

    // ---- IFileDocument
    HRESULT GetDocumentPath(ICAFString** path) override
    {
        // The path is always empty.
        CAF::String().GetADIStringI(path);
        return S_OK;
    }
    HRESULT New(unsigned int number) override
    {
        // For example, New(3) names the document "Untitled 3".
        mName = CAF::String("Untitled " + std::to_string(number));
        return S_OK;
    }

    std::string Name() const { return mName.utf8StdString(); }

    int mCloses = 0;
    int mInits = 0;
    int mActions = 0;

private:
    CAF::String mName;
};

} // namespace ks::test
