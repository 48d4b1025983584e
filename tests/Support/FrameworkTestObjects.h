#pragma once

// Observers and subjects for tests of the framework's notifications. They live
// on the stack or in the test: their counts are watched, they never delete
// themselves. A RecordingObserver enters the events it wants when asked
// (RegisterEvents) and records every notification; hooks let a test act from
// inside either call.

#include "CAF/Client/IEventMap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ks::test {

class CountedUnknown {
public:
    int Refs() const { return mRefs; }

protected:
    ULONG Up() { return static_cast<ULONG>(++mRefs); }
    ULONG Down() { return static_cast<ULONG>(--mRefs); }

private:
    int mRefs = 0;
};

// IUnknown for a test object on the stack made of the given bases: counted,
// never deleted, answering no query.
template <class... Bases>
class StackObject : public Bases..., public CountedUnknown {
public:
    HRESULT QueryInterface(const _GUID&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }
};

// IUnknown for a test object on the heap: deleted by its last Release.
template <class... Bases>
class HeapObject : public Bases... {
public:
    virtual ~HeapObject() = default;

    HRESULT QueryInterface(const _GUID&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override
    {
        const ULONG count = --mRefs;
        if (count == 0)
            delete this;
        return count;
    }

private:
    ULONG mRefs = 0;
};

struct Delivery {
    std::string observer;
    ISubject* subject;
    std::uint32_t event;
    std::uint32_t cookie;
    void* data;
};

class RecordingObserver : public IObserver, public CountedUnknown {
public:
    // Every observer of one test writes to the same log, so order shows across observers.
    RecordingObserver(std::string name, std::vector<Delivery>* log,
                      std::vector<std::pair<std::uint32_t, std::uint32_t>> wanted)
        : mName(std::move(name)), mLog(log), mWanted(std::move(wanted))
    {
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IObserver)
            return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IObserver*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    // Enters each wanted (event, cookie).
    HRESULT RegisterEvents(ISubject* subject) override
    {
        ++mRegisterEventsCalls;
        for (const auto& [event, cookie] : mWanted)
            subject->RegisterEvent(this, event, cookie);
        if (onRegisterEvents)
            onRegisterEvents(subject);
        return S_OK;
    }
    HRESULT Notify(ISubject* subject, std::uint32_t event, std::uint32_t cookie, void* data) override
    {
        mLog->push_back({mName, subject, event, cookie, data});
        if (onNotify)
            onNotify(subject, event);
        return S_OK;
    }

    int RegisterEventsCalls() const { return mRegisterEventsCalls; }

    std::function<void(ISubject*)> onRegisterEvents;
    std::function<void(ISubject*, std::uint32_t)> onNotify;

private:
    std::string mName;
    std::vector<Delivery>* mLog;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mWanted;
    int mRegisterEventsCalls = 0;
};

// A subject that forwards its ISubject operations to a given event map, as
// CAF::Subject does with the framework's.
template <class Map>
class MapSubject : public ISubject, public CountedUnknown {
public:
    explicit MapSubject(Map* map) : mMap(map) {}

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_ISubject)
            return E_NOINTERFACE;
        AddRef();
        *out = static_cast<ISubject*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    HRESULT NotifyObservers(std::uint32_t event, void* data) override
    {
        return mMap->Notify(this, event, data);
    }
    HRESULT AttachObserver(IObserver* observer) override { return mMap->RegisterObserver(this, observer); }
    HRESULT DetachObserver(IObserver* observer) override { return mMap->UnregisterObserver(this, observer); }
    HRESULT RegisterEvent(IObserver* observer, std::uint32_t event, std::uint32_t cookie) override
    {
        return mMap->RegisterEvent(this, observer, event, cookie);
    }

private:
    Map* mMap;
};

// The names of the observers in the log, in order.
inline std::vector<std::string> Names(const std::vector<Delivery>& log)
{
    std::vector<std::string> names;
    for (const Delivery& delivery : log)
        names.push_back(delivery.observer);
    return names;
}

} // namespace ks::test
