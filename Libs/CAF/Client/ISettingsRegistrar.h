#pragma once

// The settings registrar of a framework application: stored settings found by
// key or enumerated by group. A stored setting that is a message (IID_IMessage)
// is delivered to an event handler's table. This program supplies none.

#include "Base/ComBase.h"
#include "CAF/Client/IDynamicIdFactory.h"

#include <cstdint>

inline constexpr _GUID IID_ISettingsRegistrar = {
    0xb603c6ae, 0xa317, 0x4862, {0xae, 0x62, 0x14, 0x9b, 0xa4, 0xbc, 0xaa, 0x24}};
inline constexpr _GUID IID_IEnumSettings = {
    0xb809ec84, 0x5a50, 0x457e, {0xbf, 0x18, 0x12, 0xc0, 0x0f, 0xc9, 0xea, 0x3a}};

// The key of one stored setting; its value also travels with messages sent for it.
struct SRKey {
    std::uint32_t mValue = 0;
};

struct IEnumSettings : IUnknown {
    static const IID& GetIID() { return IID_IEnumSettings; }

    // 0 while items remain; each item comes with a reference.
    virtual HRESULT Next(ULONG count, IUnknown** out, ULONG* fetched) = 0;

protected:
    ~IEnumSettings() = default;
};

struct ISettingsRegistrar : IUnknown {
    static const IID& GetIID() { return IID_ISettingsRegistrar; }

    // The stored setting of the key with a reference, or null.
    virtual HRESULT Lookup(const SRKey& key, IUnknown** item) = 0;
    virtual HRESULT EnumGroup(std::uint16_t group, IEnumSettings** out) = 0;

protected:
    ~ISettingsRegistrar() = default;
};
