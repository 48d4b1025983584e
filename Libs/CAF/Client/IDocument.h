/*
 * Declares interfaces only; each answers its constant below through GetIID. Documents form a tree:
 * each can hand out its parent, root, class, manager and application. Each can walk the tree
 * through IDocumentAction, and each can make, count and check views. The host document supplies a
 * name, menu, flags and undo history. Further interfaces add macros for root documents, a file
 * path, an explorer node and a network document.
 */
#pragma once

// Documents of a framework application: IDocument (the framework's document
// base), ICustomDocument (the host's document), and IDocumentSite, the list
// of documents below one owner.

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"

// Only pointers to these types are used below, so declarations are enough and no headers need to
// be pulled in.
struct IBinaryConnectionClass;
struct IClientWindowSiteClass;
struct IDocManager;
struct IIndex;
struct IMacro;
struct IMacroPlayer;
struct IDocView;
struct IDocumentAction;
struct IDocumentClass;
struct ICAFApplication;
struct ICAFMenu;
struct IExplorerNode;
struct IStorage;
struct IUndoHistory;

// Inline constexpr gives these ids one definition across every file that includes this header.
inline constexpr _GUID IID_IDocument = {
    0x6aac63b3, 0x961f, 0x47c5, {0xbe, 0x17, 0x60, 0x41, 0x6b, 0x82, 0xce, 0x27}};
inline constexpr _GUID IID_ICustomDocument = {
    0xed8594b5, 0xc2e1, 0x463a, {0xa3, 0xaf, 0x99, 0x65, 0xac, 0x38, 0x1f, 0x36}};
inline constexpr _GUID IID_IDocumentSite = {
    0xfa023cff, 0x7a56, 0x44de, {0x9b, 0x9c, 0x98, 0x48, 0x16, 0x1c, 0x4d, 0x57}};
inline constexpr _GUID IID_IDocumentAction = {
    0xa34ba893, 0xdb8e, 0x4c84, {0x9c, 0x3c, 0x20, 0x2f, 0xea, 0x72, 0x58, 0x5e}};
inline constexpr _GUID IID_IRootDocument = {
    0xaf21fa00, 0x5c66, 0x4ca9, {0x8b, 0xb3, 0x01, 0xf8, 0x88, 0x30, 0xd9, 0x8e}};
inline constexpr _GUID IID_IFileDocument = {
    0x62239a05, 0x29d4, 0x4e55, {0xbe, 0x61, 0xf8, 0xbf, 0x0b, 0xfb, 0x32, 0xb8}};
inline constexpr _GUID IID_IExplorerNode = {
    0x9906d800, 0x9c34, 0x457d, {0xad, 0x4c, 0x55, 0x2e, 0x8a, 0x59, 0x88, 0x83}};
inline constexpr _GUID IID_ICAFNetDocClass = {
    0x602dfc85, 0x6aa4, 0x4657, {0xa6, 0x1c, 0x8c, 0x4f, 0x53, 0xf3, 0x01, 0xf1}};
inline constexpr _GUID IID_IEnumDocuments = {
    0xf644c759, 0x3604, 0x4b07, {0xb3, 0xc3, 0x30, 0xa5, 0x75, 0xbd, 0x29, 0x8f}};

struct IDocument : IUnknown {
    static const IID& GetIID() { return IID_IDocument; }

    virtual HRESULT GetDocumentClass(IDocumentClass** out) = 0;
    virtual HRESULT GetDocumentManager(IDocManager** out) = 0;
    virtual HRESULT GetApplication(ICAFApplication** out) = 0;
    // Null for a root document.
    virtual HRESULT GetParentDocument(IDocument** out) = 0;
    virtual HRESULT GetRootDocument(IDocument** out) = 0;
    // -1 when dirty, 0 when not.
    virtual HRESULT IsDirty(short* dirty) = 0;
    // Takes the same -1 or 0 value that IsDirty reports.
    virtual HRESULT SetDirty(short dirty) = 0;
    virtual HRESULT CreateView(unsigned int viewClassId, IDocView** out) = 0;
    // Like the overload above, but it also names the site class whose sites hold the view's
    // window.
    virtual HRESULT CreateView(unsigned int viewClassId, IClientWindowSiteClass* siteClass,
                               IDocView** out) = 0;
    virtual HRESULT CreatePrimaryView() = 0;
    virtual HRESULT GetFirstViewOfType(unsigned int viewClassId, IDocView** out) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT GetViewCount(unsigned int* count) = 0;
    virtual HRESULT ForEach(IDocumentAction* action) = 0;
    virtual HRESULT ActivateDocument() = 0;
    // Const: writing to the storage leaves the document unchanged, whereas Restore is not const
    // and may change it.
    virtual HRESULT Commit(IStorage* storage) const = 0;
    virtual HRESULT Restore(IStorage* storage) = 0;
    virtual HRESULT RestoreViews() = 0;
    virtual HRESULT IsMyView(IDocView* view) = 0;
    virtual HRESULT IsAChildDocView(IDocView* view) = 0;
    virtual HRESULT SetExplorerNode(IExplorerNode* node) = 0;
    virtual HRESULT GetExplorerNode(IExplorerNode** out) = 0;
    virtual HRESULT AddServer(ICAFString* name, IBinaryConnectionClass* connections) = 0;
    virtual HRESULT RegisterUDPService(ICAFString* name, bool broadcast) = 0;

protected:
    // Protected and non-virtual, so no caller can delete a document through this interface; its
    // lifetime goes through Release.
    ~IDocument() = default;
};

// The host's outer object: IDocumentBaseClass::CreateDocAggBase takes it as the outer of the
// document base it builds.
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

struct IEnumDocuments : IUnknown {
    static const IID& GetIID() { return IID_IEnumDocuments; }

    // Usual COM enumerator shape: Next writes up to count documents into out, and the number
    // written into fetched.
    virtual HRESULT Next(ULONG count, IDocument** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumDocuments** out) = 0;

protected:
    ~IEnumDocuments() = default;
};

struct IDocumentSite : IUnknown {
    static const IID& GetIID() { return IID_IDocumentSite; }

    virtual HRESULT AddDocument(IDocument* document) = 0;
    virtual HRESULT RemoveDocument(IDocument* document) = 0;
    virtual HRESULT EnumDocuments(IEnumDocuments** out) = 0;
    virtual HRESULT OnSiteDocActivate(IDocument* document) = 0;

protected:
    ~IDocumentSite() = default;
};

// One step of a walk over a document tree (IDocument::ForEach).
struct IDocumentAction : IUnknown {
    static const IID& GetIID() { return IID_IDocumentAction; }

    // Runs once for each document the walk reaches, with that document as the argument.
    virtual HRESULT Execute(IDocument* document) = 0;

protected:
    ~IDocumentAction() = default;
};

// A root document: its macros and their playing.
struct IRootDocument : IUnknown {
    static const IID& GetIID() { return IID_IRootDocument; }

    virtual HRESULT GetMacros(IIndex** out) = 0;
    // E_FAIL without a macro player class.
    virtual HRESULT GetDocMacroPlayer(IMacroPlayer** out) = 0;
    virtual HRESULT PlayMacro(IMacro* macro) = 0;

protected:
    ~IRootDocument() = default;
};

// A document that lives in a file.
struct IFileDocument : IUnknown {
    static const IID& GetIID() { return IID_IFileDocument; }

    virtual HRESULT GetDocumentPath(ICAFString** path) = 0;
    // Names a new document "Untitled <number>".
    virtual HRESULT New(unsigned int number) = 0;

protected:
    ~IFileDocument() = default;
};

// A node of the host's explorer tree; the framework only keeps it.
struct IExplorerNode : IUnknown {
    // The node has no methods of its own, so it is known only by identity; IDocument hands it back
    // through GetExplorerNode.
    static const IID& GetIID() { return IID_IExplorerNode; }

protected:
    ~IExplorerNode() = default;
};

// The host's network document class (class 0x80000026).
struct ICAFNetDocClass : IUnknown {
    static const IID& GetIID() { return IID_ICAFNetDocClass; }

    // Takes an existing document and hands back the network document as a plain IUnknown.
    virtual HRESULT CreateNetDoc(IDocument* document, IUnknown** out) = 0;

protected:
    ~ICAFNetDocClass() = default;
};
