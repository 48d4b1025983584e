#pragma once

// The host's windows of views: a view with a window answers IClientWindow; the
// client window site class (class 0x80000010) places such windows in sites.

#include "Base/ComBase.h"

#include <cstdint>

inline constexpr std::uint32_t kClientWindowSiteClassId = 0x80000010u;

inline constexpr _GUID IID_IClientWindow = {
    0x606853ef, 0x5c69, 0x4d40, {0x9a, 0xd2, 0x3f, 0xdd, 0xa1, 0x87, 0x0c, 0x74}};
inline constexpr _GUID IID_IClientWindowSite = {
    0x2f2719ca, 0xf29f, 0x494f, {0x87, 0x12, 0x19, 0xd1, 0x76, 0x68, 0x15, 0x7a}};
inline constexpr _GUID IID_IClientWindowSiteClass = {
    0xc87b122c, 0x4c87, 0x45ac, {0xae, 0xe5, 0x87, 0x11, 0x2c, 0xe5, 0x64, 0x5e}};

struct IClientWindow : IUnknown {
    static const IID& GetIID() { return IID_IClientWindow; }

    // Hands back an interface of the window's site with a reference.
    virtual HRESULT BringToFront(IUnknown** out) = 0;

protected:
    ~IClientWindow() = default;
};

struct IClientWindowSite : IUnknown {
    static const IID& GetIID() { return IID_IClientWindowSite; }

    // The object shown in the site, with a reference.
    virtual HRESULT GetSiteObject(IUnknown** out) = 0;

protected:
    ~IClientWindowSite() = default;
};

struct IClientWindowSiteClass : IUnknown {
    static const IID& GetIID() { return IID_IClientWindowSiteClass; }

    // Places the window in a new site, handed back with a reference.
    virtual HRESULT CreateSite(bool flag, IClientWindow* window, IUnknown** site) = 0;
    // The active site with a reference, or null.
    virtual HRESULT GetActiveSite(IClientWindowSite** out) = 0;

protected:
    ~IClientWindowSiteClass() = default;
};
