#pragma once

// Document classes: IDocumentClass (the framework's document class base),
// ICustomDocClass (the host's document class), the host's document view
// classes, IDocumentBaseClass, the class object that builds a document base
// inside a host document, and IDocClassBaseClass, the one that builds a
// document class base inside a host document class.

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"
#include "CAF/Client/IObjectFactory.h"
#include "CAF/Client/IViewClass.h"

#include <cstdint>

struct ICustomDocument;
struct IDocManager;
struct IDocument;
struct IDocumentSite;
struct IDocView;

inline constexpr _GUID IID_IDocumentClass = {
    0x5d19634e, 0x8ceb, 0x4bcd, {0x92, 0x8f, 0xf6, 0x59, 0x36, 0x56, 0xe2, 0x4f}};
inline constexpr _GUID IID_ICustomDocClass = {
    0x225abc57, 0xce77, 0x4d2b, {0x87, 0xbc, 0xea, 0x8d, 0x2f, 0xb1, 0xc2, 0x70}};
inline constexpr _GUID IID_ICustomDocClass2 = {
    0xd38d7d50, 0x16a2, 0x45dc, {0xb0, 0x16, 0xec, 0xee, 0xad, 0x6c, 0x1f, 0x65}};
inline constexpr _GUID IID_IDocViewClass = {
    0xa758d37b, 0x270c, 0x4f21, {0xb4, 0xe1, 0x3f, 0xeb, 0x28, 0xb9, 0x67, 0xf5}};
inline constexpr _GUID IID_IEnumViewClasses = {
    0x5ec2bac8, 0x2c98, 0x4fa9, {0x89, 0x61, 0x01, 0x74, 0x32, 0x82, 0x6b, 0x0c}};
inline constexpr _GUID IID_IEnumDocumentClasses = {
    0xced50f2b, 0x36bc, 0x49b9, {0xac, 0x29, 0xbc, 0xec, 0x52, 0x67, 0x87, 0xab}};
inline constexpr _GUID IID_IEnumDocFileDescr = {
    0x7689bdd0, 0xc3a3, 0x4e7b, {0xbe, 0xf4, 0x79, 0x91, 0x29, 0xb7, 0x87, 0x44}};
inline constexpr _GUID IID_IDocFileDescr = {
    0xabd8480f, 0x34d2, 0x4755, {0x9d, 0x2a, 0xf3, 0x29, 0x05, 0xff, 0x12, 0xfa}};
inline constexpr _GUID IID_IViewClassAction = {
    0x9f99e1c2, 0x93d7, 0x46f6, {0xb3, 0xf8, 0x5d, 0x4b, 0x48, 0x01, 0x9d, 0xea}};
inline constexpr _GUID IID_IDocumentBaseClass = {
    0xc94fa05d, 0x95e0, 0x4d59, {0xa3, 0xc0, 0xe2, 0xe1, 0x6c, 0x43, 0xbd, 0xa7}};
inline constexpr _GUID IID_IPostRegNotify = {
    0x2d8f4b61, 0xa3e7, 0x4c09, {0x9e, 0x54, 0x6b, 0x12, 0xf0, 0x8c, 0x3d, 0xa5}};
inline constexpr _GUID IID_IViewClassBaseServer = {
    0x7b49e0d3, 0x1c86, 0x4f2b, {0xa0, 0x6e, 0x93, 0x5d, 0x27, 0xb1, 0x4f, 0x0c}};
inline constexpr _GUID IID_IDocClassBaseClass = {
    0xa6c03f58, 0x5e2d, 0x47b1, {0x8d, 0x97, 0x0a, 0x4e, 0x63, 0xc9, 0x12, 0xf7}};

// View class flags read by documents.
inline constexpr ViewClassFlags kSingleViewClass = 0x1;
inline constexpr ViewClassFlags kPrimaryViewClass = 0x4;
inline constexpr ViewClassFlags kViewSiteFlag = 0x8;
// View class flag read by document classes: the class gets a View-menu command.
inline constexpr ViewClassFlags kViewMenuViewClass = 0x2;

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

struct IEnumViewClasses : IUnknown {
    static const IID& GetIID() { return IID_IEnumViewClasses; }

    virtual HRESULT Next(ULONG count, IDocViewClass** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumViewClasses** out) = 0;

protected:
    ~IEnumViewClasses() = default;
};

struct IDocumentClass;

struct IEnumDocumentClasses : IUnknown {
    static const IID& GetIID() { return IID_IEnumDocumentClasses; }

    virtual HRESULT Next(ULONG count, IDocumentClass** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumDocumentClasses** out) = 0;

protected:
    ~IEnumDocumentClasses() = default;
};

// A file type a document class reads and writes.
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

// One step of a walk over view classes; 1 stops the walk.
struct IViewClassAction : IUnknown {
    static const IID& GetIID() { return IID_IViewClassAction; }

    virtual HRESULT Execute(IDocViewClass* viewClass) = 0;

protected:
    ~IViewClassAction() = default;
};

struct IDocumentClass : IUnknown {
    static const IID& GetIID() { return IID_IDocumentClass; }

    virtual HRESULT GetApplication(ICAFApplication** out) = 0;
    // Null and 1 without a primary view class.
    virtual HRESULT GetPrimaryViewClass(IDocViewClass** out) = 0;
    // E_FAIL, out untouched, without a view class of that id.
    virtual HRESULT GetViewClass(unsigned int id, IDocViewClass** out) = 0;
    virtual HRESULT ForEachViewClass(IViewClassAction* action) = 0;
    virtual HRESULT EnumViewClasses(IEnumViewClasses** out) = 0;
    virtual HRESULT RegisterChildDocuments(const _GUID* category) = 0;
    virtual HRESULT RegisterChildDocClass(IDocumentClass* child) = 0;
    virtual HRESULT EnumChildDocClasses(IEnumDocumentClasses** out) = 0;
    virtual HRESULT EnumFileTypes(unsigned long mask, IEnumDocFileDescr** out) = 0;
    virtual HRESULT AddFileDescriptor(IDocFileDescr* descriptor) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT OnActivateDoc(IDocument* document) = 0;
    virtual HRESULT RegisterOleDocumentClass(short registering) = 0;

protected:
    ~IDocumentClass() = default;
};

// The host's document class.
struct ICustomDocClass : IUnknown {
    static const IID& GetIID() { return IID_ICustomDocClass; }

    static constexpr unsigned int kNoFileDescriptions = 0x1;
    static constexpr unsigned int kDefaultClass = 0x2;

    virtual HRESULT GetClassName(ICAFString** name) = 0;
    // 0x1 keeps the class out of the file descriptions, 0x2 marks the default class.
    virtual HRESULT GetFlags(unsigned int* flags) = 0;
    virtual HRESULT CreateDocument(IDocManager* manager, IDocumentSite* site, unsigned int argument,
                                   IUnknown** document) = 0;
    // Parent null for a root class.
    virtual HRESULT OnRegister(IDocumentClass* parent) = 0;
    virtual HRESULT OnClose() = 0;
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

// The class object (0x80000011) that builds the document base inside a host document.
struct IDocumentBaseClass : ICAFClassObject {
    static const IID& GetIID() { return IID_IDocumentBaseClass; }

    virtual HRESULT CreateDocAggBase(ICustomDocClass* documentClass, IDocumentSite* site,
                                     ICustomDocument* outer, bool root, IUnknown** out) = 0;

protected:
    ~IDocumentBaseClass() = default;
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

// The class object (0x80000012) that builds a document class base inside a host document class.
struct IDocClassBaseClass : ICAFClassObject {
    static const IID& GetIID() { return IID_IDocClassBaseClass; }

    virtual HRESULT CreateDocClassAggBase(IUnknown** out, ICustomDocClass* outer, bool root) = 0;

protected:
    ~IDocClassBaseClass() = default;
};
