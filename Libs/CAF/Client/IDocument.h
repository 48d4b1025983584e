#pragma once

// Documents as the view classes reach them: the parent chain of IDocument and
// the undo history of ICustomDocument.

#include "Base/ComBase.h"

struct IDocManager;
struct IDocumentClass;
struct ICAFApplication;
struct ICAFMenu;
struct IUndoHistory;

inline constexpr _GUID IID_IDocument = {
    0x6aac63b3, 0x961f, 0x47c5, {0xbe, 0x17, 0x60, 0x41, 0x6b, 0x82, 0xce, 0x27}};
inline constexpr _GUID IID_ICustomDocument = {
    0xed8594b5, 0xc2e1, 0x463a, {0xa3, 0xaf, 0x99, 0x65, 0xac, 0x38, 0x1f, 0x36}};

struct IDocument : IUnknown {
    static const IID& GetIID() { return IID_IDocument; }

    virtual HRESULT GetDocumentClass(IDocumentClass** out) = 0;
    virtual HRESULT GetDocumentManager(IDocManager** out) = 0;
    virtual HRESULT GetApplication(ICAFApplication** out) = 0;
    // Null for a root document.
    virtual HRESULT GetParentDocument(IDocument** out) = 0;

protected:
    ~IDocument() = default;
};

struct ICustomDocument : IUnknown {
    static const IID& GetIID() { return IID_ICustomDocument; }

    virtual HRESULT GetDocumentName(ICAFString** name) = 0;
    virtual HRESULT CanClose(short* canClose) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT GetMenu(ICAFMenu** menu) = 0;
    virtual HRESULT GetFlags(unsigned int* flags) = 0;
    // Null for a document without a history of its own.
    virtual HRESULT GetUndoHistory(IUndoHistory** history) = 0;
    virtual HRESULT InitDocument() = 0;
    virtual HRESULT OnExecuteAction() = 0;

protected:
    ~ICustomDocument() = default;
};
