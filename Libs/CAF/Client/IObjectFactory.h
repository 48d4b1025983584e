#pragma once

// Class objects and the object factory: framework objects are created by
// class id (a CAFId), through the class object registered for that id.

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"

#include <cstdint>

struct IBinInStream;

inline constexpr _GUID IID_ICAFClassObject = {
    0x06d3df8e, 0xf529, 0x44a3, {0x84, 0x18, 0xcd, 0xc2, 0xa3, 0xaa, 0xd5, 0x29}};
inline constexpr _GUID IID_IGenericClassObject = {
    0xa1e82bf7, 0x7f91, 0x4530, {0x82, 0x20, 0xda, 0xfc, 0xca, 0x29, 0x3f, 0x4f}};
inline constexpr _GUID IID_IPersistClassObject = {
    0x3660028f, 0x57ec, 0x4f46, {0x94, 0x67, 0xe1, 0xcd, 0x15, 0xa3, 0xad, 0xbc}};
inline constexpr _GUID IID_IEnumClassObjects = {
    0xfa962583, 0x4d3c, 0x40ad, {0x82, 0xc6, 0x59, 0x02, 0x38, 0x38, 0x08, 0xec}};
inline constexpr _GUID IID_IObjectFactory = {
    0xaf1a8f0d, 0x5c8d, 0x489f, {0xa6, 0xe6, 0x7f, 0x0d, 0x6c, 0x89, 0x53, 0x3d}};

struct ICAFClassObject : IUnknown {
    static const IID& GetIID() { return IID_ICAFClassObject; }

    virtual HRESULT GetTypeId(std::uint32_t* typeId) const = 0;
    // Null for a class without a category.
    virtual HRESULT GetCategory(const _GUID** category) const = 0;
    virtual HRESULT GetObjectName(ICAFString** name) const = 0;

protected:
    ~ICAFClassObject() = default;
};

struct IGenericClassObject : ICAFClassObject {
    static const IID& GetIID() { return IID_IGenericClassObject; }

    // outer is the owning object of an aggregate, or null.
    virtual HRESULT CreateObject(IUnknown* outer, const _GUID& iid, IUnknown** out) = 0;

protected:
    ~IGenericClassObject() = default;
};

struct IPersistClassObject : IGenericClassObject {
    static const IID& GetIID() { return IID_IPersistClassObject; }

    // Builds an object of the class from its record in the stream.
    virtual HRESULT CreateStreamedObject(std::uint32_t classId, IBinInStream* stream, IUnknown** out) = 0;

protected:
    ~IPersistClassObject() = default;
};

struct IEnumClassObjects : IUnknown {
    static const IID& GetIID() { return IID_IEnumClassObjects; }

    virtual HRESULT Next(ULONG count, ICAFClassObject** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumClassObjects** out) = 0;

protected:
    ~IEnumClassObjects() = default;
};

struct IObjectFactory : IUnknown {
    static const IID& GetIID() { return IID_IObjectFactory; }

    virtual HRESULT CreateObject(IUnknown* outer, std::uint32_t classId, const _GUID& iid,
                                 IUnknown** out) = 0;
    virtual HRESULT CreateStreamedObject(std::uint32_t classId, IBinInStream* stream, IUnknown** out) = 0;
    virtual HRESULT GetClassObject(std::uint32_t classId, const _GUID& iid, IUnknown** out) = 0;
    // The first registration of a class id wins: a later one gives E_FAIL.
    virtual HRESULT RegisterClassObject(ICAFClassObject* classObject) = 0;
    virtual HRESULT UnRegisterClassObject(ICAFClassObject* classObject) = 0;
    virtual HRESULT RegisterClassObjectEnum(IEnumClassObjects* classObjects) = 0;
    virtual HRESULT UnRegisterClassObjectEnum(IEnumClassObjects* classObjects) = 0;
    // The registered classes of a category (null: those without one), by class id.
    virtual HRESULT EnumCategory(const _GUID* category, IEnumClassObjects** out) = 0;
    virtual HRESULT FlushFactory() = 0;
    // Classes registered between these two carry the extension's index.
    virtual HRESULT BeginRegistration(ICAFString* extensionName) = 0;
    virtual HRESULT EndRegistration() = 0;
    virtual HRESULT GetObjectExtensionHandle(std::uint32_t classId, std::uint32_t* extension) = 0;
    virtual HRESULT GetExtensionName(std::uint32_t extension, ICAFString** name) = 0;
    virtual HRESULT GetCategoryCount(const _GUID* category, std::int64_t* count) = 0;

protected:
    ~IObjectFactory() = default;
};
