#pragma once

// Properties of an engine object by id, as variants.

#include "Base/ComBase.h"

struct CAFVariantRep;

inline constexpr _GUID IID_IProperties = {
    0x63f2a8d9, 0x1b57, 0x4c0e, {0x8a, 0xd3, 0x5e, 0x71, 0x09, 0xbc, 0x24, 0xf6}};

// The engine's description of a property list; nothing here makes one.
struct IPropertiesDescription;

struct IProperties : IUnknown {
    static const IID& GetIID() { return IID_IProperties; }

    // 0 when an adjuster with the id was found, else 1.
    virtual HRESULT SetProperty(unsigned int id, CAFVariantRep const* value) = 0;
    virtual HRESULT GetProperty(unsigned int id, CAFVariantRep* out) const = 0;
    virtual HRESULT GetProperties(IPropertiesDescription** out) const = 0;

protected:
    ~IProperties() = default;
};
