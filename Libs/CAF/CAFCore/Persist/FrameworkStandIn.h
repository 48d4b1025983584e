/*
 * Declares the framework core interfaces this library calls and their interface and class ids. The
 * class-object interfaces build on each other up to creating an object from a stream.
 * IObjectFactory creates streamed objects and gives class objects and extension names, and
 * IDynamicIdFactory maps GUIDs to DynIds and allocates ids. COMClassObjectAccessor keeps one
 * process-wide pointer per interface and class id, and CAFId::Allocate fetches a new id through
 * it.
 */
#pragma once

// TEMPORARY: the framework core's interfaces this library calls, until the
// framework core is merged. Only the operations used here are declared.

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"

struct IBinInStream;

inline constexpr _GUID CLSID_CAFFrameWork = {0x09be61a8, 0x7e2d, 0x4d0a, {0x98, 0x92, 0x1c, 0x08, 0xba, 0x84, 0x55, 0x77}};
inline constexpr _GUID IID_IObjectFactory = {0xe5ec4642, 0x8cf1, 0x460e, {0xa2, 0x6b, 0x8f, 0xe2, 0xe8, 0xdd, 0xe4, 0xf6}};
inline constexpr _GUID IID_IDynamicIdFactory = {0xecb56aae, 0x867a, 0x4009, {0xb6, 0xd3, 0x8b, 0xfb, 0xce, 0x23, 0xe3, 0x6b}};
inline constexpr _GUID IID_ICAFClassObject = {0xbe5bcd99, 0xbd14, 0x47cd, {0xb7, 0x9f, 0x5b, 0x63, 0x15, 0x80, 0x41, 0xd0}};
inline constexpr _GUID IID_IGenericClassObject = {0x85502bab, 0x2d8d, 0x4e90, {0xa7, 0xed, 0x7f, 0xf0, 0x85, 0xc3, 0xdb, 0xae}};
inline constexpr _GUID IID_IPersistClassObject = {0x3ef27be9, 0x97f4, 0x4f0b, {0x8a, 0x92, 0xdd, 0xab, 0x86, 0x27, 0x26, 0xd2}};

struct ICAFClassObject : IUnknown {
    virtual HRESULT GetTypeId(unsigned int* id) const = 0;
};
struct IGenericClassObject : ICAFClassObject {
    virtual HRESULT CreateObject(IUnknown* outer, _GUID const& iid, IUnknown** out) = 0;
};
struct IPersistClassObject : IGenericClassObject {
    virtual HRESULT CreateStreamedObject(unsigned int id, IBinInStream* stream, IUnknown** out) = 0;
};

struct IObjectFactory : IUnknown {
    // ReadRecord calls this with the class id it read, while that record is marked as being read,
    // so the new object reads its own data from stream.
    virtual HRESULT CreateStreamedObject(unsigned int id, IBinInStream* stream, IUnknown** out) = 0;
    virtual HRESULT GetClassObject(unsigned int id, _GUID const& iid, IUnknown** out) = 0;
    // AddEntry uses the handle and, through its callback, the name to pick the entry's extension.
    virtual HRESULT GetObjectExtensionHandle(unsigned int id, unsigned int* handle) = 0;
    virtual HRESULT GetExtensionName(unsigned int handle, ICAFString** name) = 0;
};

struct IDynamicIdFactory : IUnknown {
    virtual HRESULT GetDynamicId(_GUID const& guid, unsigned short* id) = 0;
    virtual HRESULT GetGuid(unsigned short id, _GUID const** guid) = 0;
    virtual HRESULT AllocateCaf(unsigned int* id) = 0;
};

// The pointer is a function-local static, one per interface and class id, null until something
// assigns it through Instance; Get adds no reference.
template <class I, _GUID const* Clsid>
struct COMClassObjectAccessor {
    static I*& Instance()
    {
        static I* instance = nullptr;
        return instance;
    }
    static I* Get() { return Instance(); }
};

struct CAFId {
    static unsigned int Allocate()
    {
        // id starts at 0 and is returned as it stands if AllocateCaf leaves it unset.
        unsigned int id = 0;
        COMClassObjectAccessor<IDynamicIdFactory, &CLSID_CAFFrameWork>::Get()->AllocateCaf(&id);
        return id;
    }
};
