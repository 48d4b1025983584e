#pragma once

// The framework's id services: the per-process numbers of GUIDs (DynIds) with
// run-time ids, and the allocator of process-unique ids.

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"

#include <cstdint>

inline constexpr _GUID IID_IDynamicIdFactory = {
    0xb35c5cc8, 0xf14c, 0x4c33, {0x9c, 0x72, 0xe5, 0xf9, 0xf9, 0x19, 0x97, 0x2a}};
inline constexpr _GUID IID_IUniqueIdAllocator = {
    0xa0e50e85, 0x2b26, 0x4498, {0x9a, 0x16, 0xae, 0xfa, 0x21, 0x14, 0x97, 0xdd}};

struct IDynamicIdFactory : IUnknown {
    static const IID& GetIID() { return IID_IDynamicIdFactory; }

    // A GUID seen for the first time gets the next number and keeps it.
    virtual HRESULT GetDynamicId(const _GUID& guid, std::uint16_t* dynId) = 0;
    virtual HRESULT GetGuid(std::uint16_t dynId, const _GUID** guid) = 0;
    virtual HRESULT ConvertCAFIDToString(std::uint32_t id, ICAFString** text) = 0;
    // A new run-time id, 0xFFF80000 up to 0xFFFBFFFF; never given back. E_FAIL
    // once all are given: the rest of the range names the ids a stream lists.
    virtual HRESULT AllocateCaf(std::uint32_t* id) = 0;
    // The DynId of a GUID already entered (S_OK); S_FALSE with DynId 0 for one
    // never entered, which stays so: GUIDs from files are looked up this way.
    virtual HRESULT FindDynamicId(const _GUID& guid, std::uint16_t* dynId) = 0;

protected:
    ~IDynamicIdFactory() = default;
};

struct IUniqueIdAllocator : IUnknown {
    static const IID& GetIID() { return IID_IUniqueIdAllocator; }

    virtual HRESULT AllocateId(std::uint32_t* id) = 0;
    virtual HRESULT AddRefId(std::uint32_t id) = 0;
    virtual HRESULT ReleaseId(std::uint32_t id) = 0;

protected:
    ~IUniqueIdAllocator() = default;
};
