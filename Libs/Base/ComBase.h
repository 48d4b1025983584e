#pragma once

// The COM base types of the in-house libraries: GUIDs, 32-bit result codes and
// IUnknown. The Win32/COM emulation (MacWin) adds the registry on top.

#include <cstdint>
#include <cstring>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

struct _GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using GUID = _GUID;
using IID = _GUID;
using CLSID = _GUID;
using REFIID = const _GUID&;
using REFCLSID = const _GUID&;

// GUIDs compare as whole 16-byte values.
inline bool IsEqualGUID(const _GUID& a, const _GUID& b)
{
    return std::memcmp(&a, &b, sizeof(_GUID)) == 0;
}
inline bool operator==(const _GUID& a, const _GUID& b)
{
    return IsEqualGUID(a, b);
}
inline bool operator!=(const _GUID& a, const _GUID& b)
{
    return !IsEqualGUID(a, b);
}

// A result fails exactly when bit 31 is set; 1 is success with a negative answer.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

constexpr bool FAILED(HRESULT hr)
{
    return (static_cast<std::uint32_t>(hr) & 0x80000000u) != 0;
}
constexpr bool SUCCEEDED(HRESULT hr)
{
    return !FAILED(hr);
}

inline constexpr _GUID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Objects start with a count of 0 and delete themselves when Release reaches 0.
struct IUnknown {
    virtual HRESULT QueryInterface(const _GUID& iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
