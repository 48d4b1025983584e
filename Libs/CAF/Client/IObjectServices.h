/*
 * Declares interfaces only. Each pairs a static GetIID with its IID constant and has a protected
 * non-virtual destructor, so outside code cannot delete an object through one of these pointers,
 * and lifetime goes through IUnknown reference counting instead. By their signatures,
 * OnObjectCreate writes a 32-bit id for an ICAFObject and LookupObject maps such an id back to an
 * ICAFObject. EnummerateObjects hands objects out as IObjInfo for diagnosis.
 */
#pragma once

// The framework's bookkeeping services: diagnosable objects (IObjInfo), the
// object services with the debug event subject and the object id table, and
// the registry of running components.

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"

#include <cstdint>

// A forward declaration is enough, since GetDebugEventSubject only passes an ISubject pointer out.
struct ISubject;

inline constexpr _GUID IID_IObjInfo = {
    0xe694acac, 0x072f, 0x455e, {0xa0, 0x16, 0xa2, 0x09, 0x62, 0x13, 0xe0, 0xf1}};
inline constexpr _GUID IID_ICAFObject = {
    0x6c81d35e, 0xc3bc, 0x4a13, {0x96, 0x2f, 0xed, 0x94, 0x7a, 0x70, 0xa4, 0x4b}};
inline constexpr _GUID IID_IEnumObjects = {
    0x8e55844d, 0xa761, 0x428e, {0xa1, 0x3d, 0x59, 0xd5, 0x91, 0x43, 0x8d, 0x72}};
inline constexpr _GUID IID_IObjectServices = {
    0x6d9f55bf, 0xa963, 0x46c5, {0x9f, 0xc4, 0xa4, 0xc7, 0xb2, 0xec, 0x50, 0x7f}};
inline constexpr _GUID IID_IRunningComponentRegistry = {
    0x1467f1bc, 0xa498, 0x492d, {0xa6, 0x8e, 0x82, 0x72, 0xc2, 0xbc, 0x7c, 0x50}};

struct IObjInfo : IUnknown {
    static const IID& GetIID() { return IID_IObjInfo; }

    virtual HRESULT GetDiagObjectName(ICAFString** name) = 0;

protected:
    ~IObjInfo() = default;
};

// A framework object that can be given an id in an object table.
struct ICAFObject : IUnknown {
    static const IID& GetIID() { return IID_ICAFObject; }

protected:
    ~ICAFObject() = default;
};

struct IEnumObjects : IUnknown {
    static const IID& GetIID() { return IID_IEnumObjects; }

    virtual HRESULT Next(ULONG count, IObjInfo** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumObjects** out) = 0;

protected:
    ~IEnumObjects() = default;
};

struct IObjectServices : IUnknown {
    static const IID& GetIID() { return IID_IObjectServices; }

    // Walks the objects as IObjInfo, so each can report its diagnostic name through
    // GetDiagObjectName.
    virtual HRESULT EnummerateObjects(IEnumObjects** out) = 0;
    virtual HRESULT GetDebugEventSubject(ISubject** out) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT DumpObjectDetails() = 0;
    // OnObjectCreate and OnObjectDestroy take the same ICAFObject pointer, and the id written on
    // create has the 32-bit type that LookupObject takes.
    virtual HRESULT OnObjectCreate(ICAFObject* object, std::uint32_t* id) = 0;
    virtual HRESULT OnObjectDestroy(ICAFObject* object) = 0;
    virtual HRESULT LookupObject(std::uint32_t id, ICAFObject** out) = 0;
    // The name comes as a plain char pointer here, unlike the ICAFString names of
    // IRunningComponentRegistry.
    virtual HRESULT PublishObject(ICAFObject* object, const char* name) = 0;
    virtual HRESULT UnPublishObject(ICAFObject* object) = 0;

protected:
    ~IObjectServices() = default;
};

struct IRunningComponentRegistry : IUnknown {
    static const IID& GetIID() { return IID_IRunningComponentRegistry; }

    // The GUID is kept by address: it must outlive the registration.
    virtual HRESULT RegisterRunningComponent(const _GUID& guid, IUnknown* component) = 0;
    virtual HRESULT GetRunningComponent(const _GUID& guid, IUnknown** out) = 0;
    virtual HRESULT RegisterObject(ICAFString* name, IUnknown* component) = 0;
    virtual HRESULT GetObject(ICAFString* name, IUnknown** out) = 0;
    virtual HRESULT Flush() = 0;

protected:
    ~IRunningComponentRegistry() = default;
};
