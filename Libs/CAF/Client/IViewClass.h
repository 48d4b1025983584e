#pragma once

// Views and view classes of a framework application. The host supplies the
// view classes, views and applications; the framework's view class base
// (IViewClassAggBase) lives aggregated inside each host view class.

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"
#include "CAF/Client/IMessageHandler.h"

#include <cstdint>

struct IDocument;
struct IDocumentClass;
struct ViewMenuInfo;

inline constexpr _GUID IID_IViewClass = {
    0x37c5f087, 0x72dc, 0x4f04, {0xba, 0x59, 0x24, 0x79, 0xc3, 0xc6, 0x5a, 0x24}};
inline constexpr _GUID IID_IView = {
    0x5a0ed707, 0x332d, 0x4a31, {0xa2, 0x7f, 0x92, 0x11, 0xb2, 0x65, 0x27, 0xa5}};
inline constexpr _GUID IID_IDocView = {
    0x3a22eb3d, 0x54d7, 0x4f10, {0x9d, 0x00, 0xed, 0x56, 0x69, 0x68, 0xb0, 0x95}};
inline constexpr _GUID IID_ICAFApplication = {
    0x8cd0c2b4, 0x9632, 0x4837, {0x87, 0x91, 0x24, 0x41, 0x7a, 0x41, 0x95, 0xc1}};
inline constexpr _GUID IID_IViewClassAggBase = {
    0x5d920bf4, 0x4239, 0x46ce, {0xbc, 0x71, 0xc1, 0x02, 0x69, 0x6a, 0x83, 0x4e}};

// The flag word of a view class; bits 0x10000 to 0x100000 pick its standard menu items.
using ViewClassFlags = std::uint32_t;

struct IViewClass : IUnknown {
    static const IID& GetIID() { return IID_IViewClass; }

    virtual HRESULT GetId(std::uint32_t* id) = 0;
    virtual HRESULT Reserved2() = 0;
    virtual HRESULT Reserved3() = 0;
    virtual HRESULT GetName(ICAFString** name) = 0;
    virtual HRESULT GetMenuInfo(void** resource, ViewMenuInfo* info) = 0;
    virtual HRESULT GetFlags(ViewClassFlags* flags) = 0;

protected:
    ~IViewClass() = default;
};

struct IView : IUnknown {
    static const IID& GetIID() { return IID_IView; }

    virtual HRESULT GetViewId(ViewId* id) = 0;

protected:
    ~IView() = default;
};

struct IDocView : IUnknown {
    static const IID& GetIID() { return IID_IDocView; }

    // Closes the view; its document takes it out of its list.
    virtual HRESULT Close() = 0;
    // The view's place in its document's list.
    virtual HRESULT SetIndex(unsigned int index) = 0;
    // The view's document with a reference.
    virtual HRESULT GetDocument(IDocument** document) = 0;

protected:
    ~IDocView() = default;
};

// The host's application object; the framework asks it for IMessageHandler.
struct ICAFApplication : IUnknown {
    static const IID& GetIID() { return IID_ICAFApplication; }

    // The object whose message handler is the parent of root document classes, or null.
    virtual HRESULT GetMessageParent(IUnknown** out) = 0;
    virtual HRESULT OnDocumentClassRegistered(IDocumentClass* documentClass) = 0;

protected:
    ~ICAFApplication() = default;
};

struct IViewClassAggBase : IUnknown {
    static const IID& GetIID() { return IID_IViewClassAggBase; }

    // Creates the view class's standard menu commands.
    virtual HRESULT OnRegister(IDocumentClass* documentClass) = 0;
    // The view becomes the active one, without a reference.
    virtual HRESULT OnViewActivate(IView* view) = 0;
    virtual HRESULT Close() = 0;

protected:
    ~IViewClassAggBase() = default;
};
