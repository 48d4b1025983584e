#pragma once

// Change notification: a subject's observers are kept in the framework's one
// event map. Attaching an observer asks it (RegisterEvents) which events of the
// subject it wants; each wanted event is entered with a cookie of its choice.

#include "Base/ComBase.h"

#include <cstdint>

inline constexpr _GUID IID_ICAFEventMap = {
    0xafee27ec, 0x354c, 0x4b54, {0x9e, 0xb4, 0xc0, 0x84, 0x3c, 0x4e, 0xff, 0xdc}};
inline constexpr _GUID IID_ISubject = {
    0xc213cd4b, 0xf96b, 0x4ed9, {0xb7, 0x08, 0xcb, 0xce, 0x18, 0x5c, 0x5c, 0xdb}};
inline constexpr _GUID IID_IObserver = {
    0x523469dd, 0xd1bc, 0x4466, {0xb5, 0xb7, 0xf3, 0x37, 0x3e, 0xeb, 0x2c, 0x0e}};

struct IObserver;

struct ISubject : IUnknown {
    static const IID& GetIID() { return IID_ISubject; }

    virtual HRESULT NotifyObservers(std::uint32_t event, void* data) = 0;
    virtual HRESULT AttachObserver(IObserver* observer) = 0;
    virtual HRESULT DetachObserver(IObserver* observer) = 0;
    virtual HRESULT RegisterEvent(IObserver* observer, std::uint32_t event, std::uint32_t cookie) = 0;

protected:
    ~ISubject() = default;
};

struct IObserver : IUnknown {
    static const IID& GetIID() { return IID_IObserver; }

    // Called once per registration with the subject; enters the wanted events.
    virtual HRESULT RegisterEvents(ISubject* subject) = 0;
    virtual HRESULT Notify(ISubject* subject, std::uint32_t event, std::uint32_t cookie, void* data) = 0;

protected:
    ~IObserver() = default;
};

struct ICAFEventMap : IUnknown {
    static const IID& GetIID() { return IID_ICAFEventMap; }

    virtual HRESULT RegisterObserver(ISubject* subject, IObserver* observer) = 0;
    virtual HRESULT UnregisterObserver(ISubject* subject, IObserver* observer) = 0;
    virtual HRESULT Notify(ISubject* subject, std::uint32_t event, void* data) = 0;
    virtual HRESULT AttachEventHook(IObserver* observer) = 0;
    virtual HRESULT DetachEventHook(IObserver* observer) = 0;
    virtual HRESULT RegisterEvent(ISubject* subject, IObserver* observer, std::uint32_t event,
                                  std::uint32_t cookie) = 0;
    // Forgets the subject and everything registered for it; subjects call it before they go.
    virtual HRESULT DetachSubject(ISubject* subject) = 0;
    virtual HRESULT DetachObserver(IObserver* observer) = 0;

protected:
    ~ICAFEventMap() = default;
};
