#pragma once

// CAFCore::EventMap: the framework's one table of who observes what. Attaching
// an observer is deferred until a notification starts (or the outermost one
// ends); a notification of (subject, event) reaches the observers entered for
// that pair in the order they were entered.
//
// Subjects and observers are built and destroyed on the sync threads as well
// as the GUI thread, so the tables are locked. The lock is never held while an
// observer is called or released. Deferral is per thread: each thread has its
// own notification depth and pending list, so one thread's notification never
// runs another thread's observers. A list being delivered is never shrunk:
// removals null their slot, and the list is compacted when its last delivery ends.

#include "CAF/Client/IEventMap.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "MacWin/atl/ComMap.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace CAFCore {

struct EventKey {
    ISubject* subject;
    std::uint32_t event;

    bool operator<(const EventKey& other) const;
};

struct EventEntry {
    struct Listener {
        IObserver* observer; // one reference; null once removed during a delivery
        std::uint32_t cookie;
    };

    ISubject* subject;
    std::uint32_t event;
    std::vector<Listener> observers;
    std::uint32_t deliveries = 0;
    // The subject left while this entry was delivered: erase it when the delivery ends.
    bool detached = false;
};

class EventMap : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>, public ICAFEventMap {
public:
    static constexpr std::uint32_t kNoPendingEntry = 0xFFFFFFFFu;

    EventMap() = default;
    EventMap(const EventMap&) = delete;
    EventMap& operator=(const EventMap&) = delete;
    virtual ~EventMap();

    BEGIN_COM_MAP(EventMap)
    COM_INTERFACE_ENTRY(ICAFEventMap)
    END_COM_MAP()

    HRESULT RegisterObserver(ISubject* subject, IObserver* observer) override;
    HRESULT UnregisterObserver(ISubject* subject, IObserver* observer) override;
    HRESULT Notify(ISubject* subject, std::uint32_t event, void* data) override;
    HRESULT AttachEventHook(IObserver* observer) override;
    HRESULT DetachEventHook(IObserver* observer) override;
    HRESULT RegisterEvent(ISubject* subject, IObserver* observer, std::uint32_t event,
                          std::uint32_t cookie) override;
    HRESULT DetachSubject(ISubject* subject) override;
    HRESULT DetachObserver(IObserver* observer) override;

    // Empties the event table; registered pairs and pending requests stay.
    void Flush();
    bool IsRegistered(ISubject* subject, IObserver* observer) const;
    // The index of the pair's entry in this thread's pending list, or kNoPendingEntry.
    std::uint32_t FindPendingEntry(ISubject* subject, IObserver* observer) const;

private:
    struct PendingEntry {
        IObserver* observer; // one reference
        ISubject* subject; // null once the subject or observer left during a pass
        bool remove;
    };
    using PendingList = std::vector<PendingEntry>;
    struct ThreadState {
        std::uint32_t notifyCount = 0;
        PendingList pending;
        std::vector<PendingList*> passes; // lists being applied, innermost last
    };
    using Pair = std::pair<ISubject*, IObserver*>;
    struct PairLess {
        bool operator()(const Pair& a, const Pair& b) const;
    };
    class Releases;

    ThreadState& State();
    const ThreadState* FindState() const;
    void DropStateIfIdle();

    void Request(ThreadState& state, ISubject* subject, IObserver* observer, bool remove);
    void ApplyPending();
    void ApplyPass(PendingList& pass);
    void Register(ISubject* subject, IObserver* observer);
    void UnRegister(ISubject* subject, IObserver* observer, Releases& releases);

    EventEntry* BeginDelivery(ISubject* subject, std::uint32_t event);
    void Deliver(EventEntry& entry, void* data);
    bool NextListener(const EventEntry& entry, std::size_t index, EventEntry::Listener& listener);
    void EndDelivery(EventEntry* entry);

    void RemoveListener(EventEntry& entry, IObserver* observer, Releases& releases);
    void DropEntry(std::map<EventKey, EventEntry>::iterator it, Releases& releases);
    void DropPending(ISubject* subject, IObserver* observer, Releases& releases);
    static void Compact(EventEntry& entry);

    mutable std::mutex mMutex;
    std::map<EventKey, EventEntry> mEvents;
    std::set<Pair, PairLess> mSubjectMap;
    std::map<std::thread::id, ThreadState> mThreads;
};

} // namespace CAFCore
