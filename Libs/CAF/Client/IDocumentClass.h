#pragma once

// Document classes of a framework application. The host implements each
// document class (ICustomDocClass, ICustomDocClass2) and aggregates into it the
// framework's document class base, which answers IDocumentClass. View classes
// that make document views answer IDocViewClass; file types a class reads and
// writes are described by IDocFileDescr.

#include "Base/ComBase.h"
#include "CAF/Client/IObjectFactory.h"
#include "CAF/Client/IViewClass.h"

#include <cstdint>

struct IDocManager;
struct IDocument;
struct IDocumentClass;
struct IDocumentSite;
struct IDocView;

inline constexpr _GUID IID_IDocumentClass = {
    0x0b6f4f5e, 0x3a1c, 0x4d0b, {0x8f, 0x12, 0x5e, 0x7c, 0x11, 0x90, 0xa2, 0x31}};
inline constexpr _GUID IID_ICustomDocClass = {
    0x7d3e2a10, 0x55b4, 0x4c1e, {0x9a, 0x63, 0x0e, 0x2f, 0x41, 0x7b, 0xc8, 0x02}};
inline constexpr _GUID IID_ICustomDocClass2 = {
    0x1f9c6b24, 0x8e07, 0x4a55, {0xb1, 0x3d, 0x62, 0x90, 0xe4, 0x0a, 0x77, 0x5c}};
inline constexpr _GUID IID_IDocViewClass = {
    0x64a1d0c8, 0x2b9e, 0x4f73, {0x86, 0x0d, 0x3c, 0x5b, 0x9e, 0x21, 0x47, 0xaa}};
inline constexpr _GUID IID_IViewClassAction = {
    0xc2e85b17, 0x6d40, 0x4e2a, {0xa9, 0x71, 0x18, 0xf3, 0x0b, 0x6e, 0x5d, 0x94}};
inline constexpr _GUID IID_IEnumViewClasses = {
    0x9a07f3e1, 0x4c58, 0x4b6d, {0x83, 0x2e, 0x71, 0x0d, 0xa6, 0x3f, 0xe9, 0x18}};
inline constexpr _GUID IID_IEnumDocumentClasses = {
    0x3e5d9c72, 0x0f1a, 0x4830, {0x95, 0x4b, 0xd2, 0x6c, 0x08, 0x1e, 0x3a, 0x67}};
inline constexpr _GUID IID_IDocFileDescr = {
    0x58b2e6a4, 0x7d13, 0x49f0, {0xbc, 0x25, 0x4f, 0x91, 0x6a, 0x0e, 0xd3, 0x8b}};
inline constexpr _GUID IID_IEnumDocFileDescr = {
    0xe41c7a09, 0x9b62, 0x4d8e, {0x87, 0x3f, 0x25, 0xa0, 0xc4, 0x5d, 0x1b, 0x76}};
inline constexpr _GUID IID_IPostRegNotify = {
    0x2d8f4b61, 0xa3e7, 0x4c09, {0x9e, 0x54, 0x6b, 0x12, 0xf0, 0x8c, 0x3d, 0xa5}};
inline constexpr _GUID IID_IViewClassBaseServer = {
    0x7b49e0d3, 0x1c86, 0x4f2b, {0xa0, 0x6e, 0x93, 0x5d, 0x27, 0xb1, 0x4f, 0x0c}};
inline constexpr _GUID IID_IDocClassBaseClass = {
    0xa6c03f58, 0x5e2d, 0x47b1, {0x8d, 0x97, 0x0a, 0x4e, 0x63, 0xc9, 0x12, 0xf7}};
inline constexpr _GUID IID_IFileDocument = {
    0x4f7a2c95, 0xd8b1, 0x4e36, {0xb2, 0x0f, 0x7e, 0x59, 0xa1, 0x3c, 0x60, 0xd4}};
inline constexpr _GUID IID_IClientWindowSiteClass = {
    0x8e13b7d0, 0x62fa, 0x4a9c, {0x91, 0x48, 0x2d, 0xc7, 0x0e, 0x95, 0xb3, 0x61}};
inline constexpr _GUID IID_IClientWindowSite = {
    0x15d6e9a3, 0x3b70, 0x4c8f, {0xa4, 0x1c, 0x58, 0x0f, 0xd2, 0x6e, 0x9b, 0x27}};

// What a view class tells the View menu about itself.
struct ViewMenuInfo {
    std::uint32_t mReserved = 0;
    // A packed key (Key::Pack), 0 for none.
    std::uint32_t mKey = 0;
    // Resource string ids, 0 for none.
    std::uint32_t mHelpHintId = 0;
    std::uint32_t mToolTipId = 0;
};

// A host view class whose views belong to documents.
struct IDocViewClass : IViewClass {
    static const IID& GetIID() { return IID_IDocViewClass; }

    virtual HRESULT CreateDocView(IDocument* document, IDocView** out) = 0;

protected:
    ~IDocViewClass() = default;
};

// Called for each view class of a walk; 1 stops the walk.
struct IViewClassAction : IUnknown {
    static const IID& GetIID() { return IID_IViewClassAction; }

    virtual HRESULT Execute(IViewClass* viewClass) = 0;

protected:
    ~IViewClassAction() = default;
};

struct IEnumViewClasses : IUnknown {
    static const IID& GetIID() { return IID_IEnumViewClasses; }

    virtual HRESULT Next(ULONG count, IDocViewClass** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumViewClasses** out) = 0;

protected:
    ~IEnumViewClasses() = default;
};

struct IEnumDocumentClasses : IUnknown {
    static const IID& GetIID() { return IID_IEnumDocumentClasses; }

    virtual HRESULT Next(ULONG count, IDocumentClass** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumDocumentClasses** out) = 0;

protected:
    ~IEnumDocumentClasses() = default;
};

// One file type of a document class.
struct IDocFileDescr : IUnknown {
    static const IID& GetIID() { return IID_IDocFileDescr; }

    virtual HRESULT GetText(ICAFString** text) = 0;
    virtual HRESULT GetExtension(ICAFString** extension) = 0;
    virtual HRESULT GetFlags(unsigned int* flags) = 0;

protected:
    ~IDocFileDescr() = default;
};

struct IEnumDocFileDescr : IUnknown {
    static const IID& GetIID() { return IID_IEnumDocFileDescr; }

    virtual HRESULT Next(ULONG count, IDocFileDescr** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumDocFileDescr** out) = 0;

protected:
    ~IEnumDocFileDescr() = default;
};

// The framework's side of a document class: its view classes, child classes and file types.
struct IDocumentClass : IUnknown {
    static const IID& GetIID() { return IID_IDocumentClass; }

    virtual HRESULT GetApplication(ICAFApplication** out) = 0;
    // S_FALSE and null when no view class is flagged primary.
    virtual HRESULT GetPrimaryViewClass(IDocViewClass** out) = 0;
    // E_FAIL, out untouched, when no view class has the id.
    virtual HRESULT GetViewClass(unsigned int id, IDocViewClass** out) = 0;
    // Own view classes first, then the child classes'; 1 when the action stopped the walk.
    virtual HRESULT ForEachViewClass(IViewClassAction* action) = 0;
    virtual HRESULT EnumViewClasses(IEnumViewClasses** out) = 0;
    virtual HRESULT RegisterChildDocuments(const _GUID* category) = 0;
    virtual HRESULT RegisterChildDocClass(IDocumentClass* child) = 0;
    virtual HRESULT EnumChildDocClasses(IEnumDocumentClasses** out) = 0;
    // The file types whose flags hold every bit of the mask.
    virtual HRESULT EnumFileTypes(unsigned long mask, IEnumDocFileDescr** out) = 0;
    virtual HRESULT AddFileDescriptor(IDocFileDescr* descriptor) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT OnActivateDoc(IDocument* document) = 0;
    virtual HRESULT RegisterOleDocumentClass(short doRegister) = 0;

protected:
    ~IDocumentClass() = default;
};

// The host's document class.
struct ICustomDocClass : IUnknown {
    static const IID& GetIID() { return IID_ICustomDocClass; }

    static constexpr unsigned int kNoFileDescriptions = 0x1;
    static constexpr unsigned int kDefaultClass = 0x2;

    virtual HRESULT GetClassName(ICAFString** name) = 0;
    virtual HRESULT GetFlags(unsigned int* flags) = 0;
    // The new document (its host object) with a reference, or null.
    virtual HRESULT CreateDocument(IDocManager* manager, IDocumentSite* site, unsigned int argument,
                                   IUnknown** document) = 0;
    // Null parent for a root class.
    virtual HRESULT OnRegister(IDocumentClass* parent) = 0;
    virtual HRESULT OnClose() = 0;
    // The most root documents of the class open at once.
    virtual HRESULT GetMaxDocuments(std::int64_t* count) = 0;
    virtual HRESULT OnAppStartup() = 0;

protected:
    ~ICustomDocClass() = default;
};

struct ICustomDocClass2 : ICustomDocClass {
    static const IID& GetIID() { return IID_ICustomDocClass2; }

    virtual HRESULT GetClassGuid(const _GUID** guid) = 0;

protected:
    ~ICustomDocClass2() = default;
};

// A root document class builds its View menu once every view class is registered.
struct IPostRegNotify : IUnknown {
    static const IID& GetIID() { return IID_IPostRegNotify; }

    virtual HRESULT NotifyPostRegistration() = 0;

protected:
    ~IPostRegNotify() = default;
};

// Makes the view class base that a host view class of the document class aggregates.
struct IViewClassBaseServer : IUnknown {
    static const IID& GetIID() { return IID_IViewClassBaseServer; }

    virtual HRESULT CreateViewClassBase(IDocViewClass* viewClass, IUnknown** out) = 0;

protected:
    ~IViewClassBaseServer() = default;
};

// The class object that makes document class bases (0x80000012).
struct IDocClassBaseClass : ICAFClassObject {
    static const IID& GetIID() { return IID_IDocClassBaseClass; }

    virtual HRESULT CreateDocClassAggBase(IUnknown** out, ICustomDocClass* outer, bool root) = 0;

protected:
    ~IDocClassBaseClass() = default;
};

// A document that lives in a file; New names a new one from its number.
struct IFileDocument : IUnknown {
    static const IID& GetIID() { return IID_IFileDocument; }

    virtual HRESULT GetDocumentPath(ICAFString** path) = 0;
    virtual HRESULT New(unsigned int number) = 0;

protected:
    ~IFileDocument() = default;
};

// One place a view's window is shown in.
struct IClientWindowSite : IUnknown {
    static const IID& GetIID() { return IID_IClientWindowSite; }

    virtual HRESULT GetWindow(IUnknown** out) = 0;
    // The object shown in the site, with a reference, or null.
    virtual HRESULT GetSiteObject(IUnknown** out) = 0;

protected:
    ~IClientWindowSite() = default;
};

// The class object of the window sites (0x80000010), supplied by the host.
struct IClientWindowSiteClass : IUnknown {
    static const IID& GetIID() { return IID_IClientWindowSiteClass; }
    static constexpr std::uint32_t kClassId = 0x80000010u;

    virtual HRESULT CreateSite(bool placed, IUnknown* window, IClientWindowSite** out) = 0;
    virtual HRESULT Reserved2() = 0;
    virtual HRESULT Reserved3() = 0;
    virtual HRESULT Reserved4() = 0;
    // The active site with a reference, or null.
    virtual HRESULT GetActiveSite(IClientWindowSite** out) = 0;

protected:
    ~IClientWindowSiteClass() = default;
};
