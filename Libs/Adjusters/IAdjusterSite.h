#pragma once

// The interfaces of an adjuster site: the owner of a group of adjusters, which
// finds them by id (also in its child sites), snapshots and restores their
// values, and keeps a list of listeners to whole-site reverts.

#include "Adjusters/IAdjuster.h"

inline constexpr _GUID IID_IAdjusterSite = {
    0x278B2F7F, 0x7896, 0x440F, {0x99, 0x9C, 0x4E, 0x97, 0x5F, 0x59, 0x06, 0xC0}};
inline constexpr _GUID IID_IAdjusterSiteState = {
    0xD8300E11, 0xC9D7, 0x4CBA, {0xA6, 0xBA, 0x34, 0x98, 0x0C, 0xDF, 0x74, 0x9F}};
inline constexpr _GUID IID_ISimpleObservers = {
    0xE3D61C28, 0x5310, 0x41A1, {0xA0, 0xF7, 0xBB, 0x0A, 0x9C, 0x7F, 0x40, 0xC8}};
inline constexpr _GUID IID_ISimpleObserver = {
    0xABCFCB12, 0xB27C, 0x4605, {0xAA, 0xF8, 0x23, 0x2F, 0xAA, 0x23, 0x11, 0xC3}};
inline constexpr _GUID IID_IEnumIAdjuster = {
    0xE31E0012, 0x6D4D, 0x435E, {0xB7, 0x81, 0x0A, 0x78, 0x2A, 0x31, 0x0B, 0xD6}};

struct IEnumIAdjuster : IUnknown {
    static const IID& GetIID() { return IID_IEnumIAdjuster; }

    virtual HRESULT Next(ULONG count, IAdjuster** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumIAdjuster** out) = 0;

protected:
    ~IEnumIAdjuster() = default;
};

// A snapshot of a site's values; opaque to its holders, who give it back to SetState.
struct IAdjusterSiteState : IUnknown {
    static const IID& GetIID() { return IID_IAdjusterSiteState; }

protected:
    ~IAdjusterSiteState() = default;
};

struct ISimpleObserver : IUnknown {
    static const IID& GetIID() { return IID_ISimpleObserver; }

    virtual HRESULT OnRevert() = 0;

protected:
    ~ISimpleObserver() = default;
};

struct ISimpleObservers : IUnknown {
    static const IID& GetIID() { return IID_ISimpleObservers; }

    virtual HRESULT AttachObserver(ISimpleObserver* observer) = 0;
    virtual HRESULT DetachObserver(ISimpleObserver* observer) = 0;
    virtual HRESULT NotifyRevert() = 0;

protected:
    ~ISimpleObservers() = default;
};

struct IAdjusterSite : IUnknown {
    static const IID& GetIID() { return IID_IAdjusterSite; }

    // 0 always; *out is the adjuster with one reference, or null.
    virtual HRESULT GetAdjuster(unsigned int id, IAdjuster** out) = 0;
    virtual HRESULT GetEnum(IEnumIAdjuster** out) = 0;
    // Without a reference.
    virtual ISimpleObservers* GetObservers() = 0;
    virtual HRESULT GetState(IAdjusterSiteState** out) = 0;
    virtual HRESULT SetState(IAdjusterSiteState* state) = 0;
    // 0 when the site itself holds an adjuster with the id, else 1.
    virtual HRESULT SetValue(unsigned int id, CAFVariantRep const* value) = 0;
    virtual HRESULT GetValue(unsigned int id, CAFVariantRep* out) = 0;

protected:
    ~IAdjusterSite() = default;
};
