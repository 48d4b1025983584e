/*
 * Keeps the observer tables behind EventMap. mEvents maps (subject, event) to an ordered list of
 * listeners with cookies, mSubjectMap records registered (subject, observer) pairs, and mThreads
 * holds each thread's notification depth, pending requests and running passes. RegisterObserver,
 * and UnregisterObserver during a notification, only queue a request. ApplyPending applies the
 * queue at the start and end of Notify when this thread is not already notifying, and calls each
 * newly registered observer's RegisterEvents, which fills mEvents through RegisterEvent. Every
 * reference given up under the lock is collected in a Releases and released after the lock is
 * left.
 */
#include "CAF/CAFCore/CafCoreEventMap.h"

#include "Base/Assert.h"

#include <algorithm>
#include <functional>

namespace CAFCore {

namespace {

bool AddressLess(const void* a, const void* b)
{
    // std::less gives a total order over unrelated pointers, which the built-in < does not
    // promise.
    return std::less<const void*>()(a, b);
}

} // namespace

bool EventKey::operator<(const EventKey& other) const
{
    // Subject first, then event: all entries of one subject are adjacent from the key {subject,
    // 0}, which DetachSubject and UnRegister walk with lower_bound.
    if (subject != other.subject)
        return AddressLess(subject, other.subject);
    return event < other.event;
}

bool EventMap::PairLess::operator()(const Pair& a, const Pair& b) const
{
    if (a.first != b.first)
        return AddressLess(a.first, b.first);
    return AddressLess(a.second, b.second);
}

// Observers collected under the lock and released after it: a release may
// destroy an observer, whose destructor may come back to the map.
class EventMap::Releases {
public:
    Releases() = default;
    Releases(const Releases&) = delete;
    Releases& operator=(const Releases&) = delete;
    ~Releases()
    {
        // Observers are released last-added first.
        for (auto it = mObservers.rbegin(); it != mObservers.rend(); ++it)
            (*it)->Release();
    }
    void Add(IObserver* observer) { mObservers.push_back(observer); }

private:
    std::vector<IObserver*> mObservers;
};

EventMap::~EventMap()
{
    // Declared before the lock, so it is destroyed after the lock is unlocked and every Release
    // runs unlocked; the other methods use the same order.
    Releases releases;
    std::lock_guard<std::mutex> lock(mMutex);
    // Each listener and each pending entry holds one reference, and both are gathered here;
    // registered pairs hold none.
    for (auto& [key, entry] : mEvents) {
        for (const EventEntry::Listener& listener : entry.observers) {
            if (listener.observer)
                releases.Add(listener.observer);
        }
    }
    mEvents.clear();
    for (auto& [id, state] : mThreads) {
        for (const PendingEntry& pending : state.pending)
            releases.Add(pending.observer);
    }
    mThreads.clear();
}

// ---- per-thread state (callers hold the lock)

EventMap::ThreadState& EventMap::State()
{
    // Creates this thread's state on first use; DropStateIfIdle erases it once it holds nothing,
    // so threads that stop using the map leave no entry.
    return mThreads[std::this_thread::get_id()];
}

const EventMap::ThreadState* EventMap::FindState() const
{
    const auto it = mThreads.find(std::this_thread::get_id());
    return it == mThreads.end() ? nullptr : &it->second;
}

void EventMap::DropStateIfIdle()
{
    const auto it = mThreads.find(std::this_thread::get_id());
    if (it != mThreads.end() && it->second.notifyCount == 0 && it->second.pending.empty()
        && it->second.passes.empty())
        mThreads.erase(it);
}

// ---- the interface

HRESULT EventMap::RegisterObserver(ISubject* subject, IObserver* observer)
{
    if (!subject || !observer)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(mMutex);
    // Registration is always queued, even outside a notification; it takes effect at this thread's
    // next Notify.
    Request(State(), subject, observer, false);
    return S_OK;
}

HRESULT EventMap::UnregisterObserver(ISubject* subject, IObserver* observer)
{
    if (!subject || !observer)
        return E_POINTER;
    Releases releases;
    std::lock_guard<std::mutex> lock(mMutex);
    ThreadState& state = State();
    // While this thread is notifying, the removal is queued like a registration, so the tables are
    // not changed under a running delivery.
    if (state.notifyCount > 0) {
        Request(state, subject, observer, true);
        return S_OK;
    }
    // Outside a notification the pair leaves at once if registered, and any queued request for it
    // on any thread is dropped.
    if (mSubjectMap.count({subject, observer}) != 0)
        UnRegister(subject, observer, releases);
    DropPending(subject, observer, releases);
    DropStateIfIdle();
    return S_OK;
}

HRESULT EventMap::Notify(ISubject* subject, std::uint32_t event, void* data)
{
    // Applying before delivery lets earlier registrations take part in it; both calls do nothing
    // inside a nested Notify, so requests made by observers wait for the outermost one to end.
    ApplyPending();
    // notifyCount is raised even when no entry exists, and EndDelivery lowers it for a null entry
    // too.
    EventEntry* entry = BeginDelivery(subject, event);
    if (entry)
        Deliver(*entry, data);
    EndDelivery(entry);
    ApplyPending();
    return S_OK;
}

HRESULT EventMap::AttachEventHook(IObserver*)
{
    return E_NOTIMPL;
}

HRESULT EventMap::DetachEventHook(IObserver*)
{
    return E_NOTIMPL;
}

HRESULT EventMap::RegisterEvent(ISubject* subject, IObserver* observer, std::uint32_t event,
                                std::uint32_t cookie)
{
    // The subject is not checked: a null subject gets its own key.
    if (!observer)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(mMutex);
    const auto [it, created] = mEvents.try_emplace(EventKey{subject, event});
    EventEntry& entry = it->second;
    if (created) {
        entry.subject = subject;
        entry.event = event;
    }
    // An entry dropped while still being delivered is revived here, so EndDelivery keeps it.
    entry.detached = false;
    for (const EventEntry::Listener& listener : entry.observers) {
        // An observer already listed keeps its first cookie and its single reference.
        if (listener.observer == observer)
            return S_OK;
    }
    observer->AddRef();
    entry.observers.push_back({observer, cookie});
    return S_OK;
}

HRESULT EventMap::DetachSubject(ISubject* subject)
{
    Releases releases;
    std::lock_guard<std::mutex> lock(mMutex);
    DropPending(subject, nullptr, releases);
    auto it = mEvents.lower_bound(EventKey{subject, 0});
    while (it != mEvents.end() && it->first.subject == subject) {
        // The next iterator is taken first because DropEntry may erase the current one.
        auto next = std::next(it);
        DropEntry(it, releases);
        it = next;
    }
    auto pair = mSubjectMap.lower_bound({subject, nullptr});
    // Registered pairs hold no references, so they are just erased.
    while (pair != mSubjectMap.end() && pair->first == subject)
        pair = mSubjectMap.erase(pair);
    return S_OK;
}

HRESULT EventMap::DetachObserver(IObserver* observer)
{
    Releases releases;
    std::lock_guard<std::mutex> lock(mMutex);
    DropPending(nullptr, observer, releases);
    for (auto& [key, entry] : mEvents)
        RemoveListener(entry, observer, releases);
    for (auto pair = mSubjectMap.begin(); pair != mSubjectMap.end();) {
        if (pair->second == observer)
            pair = mSubjectMap.erase(pair);
        else
            ++pair;
    }
    return S_OK;
}

void EventMap::Flush()
{
    Releases releases;
    std::lock_guard<std::mutex> lock(mMutex);
    // Pairs stay in mSubjectMap, so a later RegisterObserver for one of them does not call
    // RegisterEvents again.
    for (auto it = mEvents.begin(); it != mEvents.end();) {
        auto next = std::next(it);
        DropEntry(it, releases);
        it = next;
    }
}

bool EventMap::IsRegistered(ISubject* subject, IObserver* observer) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSubjectMap.count({subject, observer}) != 0;
}

std::uint32_t EventMap::FindPendingEntry(ISubject* subject, IObserver* observer) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const ThreadState* state = FindState();
    // A thread with no state has nothing pending.
    if (!state)
        return kNoPendingEntry;
    for (std::size_t i = 0; i < state->pending.size(); ++i) {
        if (state->pending[i].subject == subject && state->pending[i].observer == observer)
            return static_cast<std::uint32_t>(i);
    }
    return kNoPendingEntry;
}

// ---- deferred registration

// At most one pending entry per pair: a later request changes the earlier one.
void EventMap::Request(ThreadState& state, ISubject* subject, IObserver* observer, bool remove)
{
    // Example: RegisterObserver and then UnregisterObserver for one pair during a notification
    // leave one entry with remove set, holding the single reference taken the first time.
    for (PendingEntry& pending : state.pending) {
        if (pending.subject == subject && pending.observer == observer) {
            pending.remove = remove;
            return;
        }
    }
    observer->AddRef();
    state.pending.push_back({observer, subject, remove});
}

// Applies this thread's pending list when no notification of it runs; requests
// made while a pass runs (from RegisterEvents) get a further pass.
void EventMap::ApplyPending()
{
    for (;;) {
        // The list is moved into a local pass so that requests made by RegisterEvents go to a
        // fresh state.pending and get the next round; listing the pass in state.passes lets
        // DropPending reach its entries.
        PendingList pass;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            ThreadState& state = State();
            // Nothing is applied while this thread notifies; only calls from the outermost Notify
            // get past this.
            if (state.notifyCount != 0 || state.pending.empty()) {
                DropStateIfIdle();
                return;
            }
            pass.swap(state.pending);
            state.passes.push_back(&pass);
        }
        ApplyPass(pass);
    }
}

void EventMap::ApplyPass(PendingList& pass)
{
    for (const PendingEntry& pending : pass) {
        ISubject* subject = nullptr;
        IObserver* observer = nullptr;
        {
            Releases releases;
            std::lock_guard<std::mutex> lock(mMutex);
            // A null subject marks an entry whose subject or observer left while the pass ran.
            if (!pending.subject)
                continue;
            // A request that matches the current state does nothing: removing an unregistered
            // pair, or registering one already registered.
            const bool registered = mSubjectMap.count({pending.subject, pending.observer}) != 0;
            if (registered && pending.remove) {
                UnRegister(pending.subject, pending.observer, releases);
            } else if (!registered && !pending.remove) {
                Register(pending.subject, pending.observer);
                subject = pending.subject;
                observer = pending.observer;
            }
        }
        // RegisterEvents runs with the lock left, since it calls RegisterEvent, which takes the
        // lock.
        if (observer)
            observer->RegisterEvents(subject);
    }
    Releases releases;
    std::lock_guard<std::mutex> lock(mMutex);
    // The pass is taken off passes before its references go, and every entry's reference is
    // released, skipped entries included.
    State().passes.pop_back();
    for (const PendingEntry& pending : pass)
        releases.Add(pending.observer);
}

// The caller calls the observer's RegisterEvents once the lock is left.
void EventMap::Register(ISubject* subject, IObserver* observer)
{
    KS_ASSERT_TEXT(State().notifyCount == 0, "!mNotifyCount");
    const auto itr = mSubjectMap.find({subject, observer});
    KS_ASSERT_TEXT(itr == mSubjectMap.end(), "itr == mSubjectMap->end()");
    // mSubjectMap takes no reference of its own.
    mSubjectMap.insert({subject, observer});
}

void EventMap::UnRegister(ISubject* subject, IObserver* observer, Releases& releases)
{
    KS_ASSERT_TEXT(State().notifyCount == 0, "!mNotifyCount");
    const auto item = mSubjectMap.find({subject, observer});
    KS_ASSERT_TEXT(item != mSubjectMap.end(), "item != mSubjectMap->end()");
    mSubjectMap.erase(item);
    // Only the subject's entries are searched, by the same lower_bound walk as DetachSubject.
    for (auto it = mEvents.lower_bound(EventKey{subject, 0});
         it != mEvents.end() && it->first.subject == subject;
         ++it)
        RemoveListener(it->second, observer, releases);
}

// ---- delivery

EventEntry* EventMap::BeginDelivery(ISubject* subject, std::uint32_t event)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The entry's delivery count keeps its list from shrinking and the entry from being erased, so
    // the returned pointer stays usable until EndDelivery.
    ++State().notifyCount;
    const auto it = mEvents.find(EventKey{subject, event});
    if (it == mEvents.end())
        return nullptr;
    ++it->second.deliveries;
    return &it->second;
}

// The list's end is read anew before each call: observers entered meanwhile are called too.
void EventMap::Deliver(EventEntry& entry, void* data)
{
    EventEntry::Listener listener{};
    // Indexes stay valid because a list under delivery only grows; removed listeners are nulled
    // and skipped.
    for (std::size_t i = 0; NextListener(entry, i, listener); ++i) {
        if (!listener.observer)
            continue;
        listener.observer->Notify(entry.subject, entry.event, listener.cookie, data);
        // Balances the reference NextListener took, which keeps the observer alive for the call
        // even if it is removed meanwhile.
        listener.observer->Release();
    }
}

// The listener at index, with a reference for the call; false past the end.
bool EventMap::NextListener(const EventEntry& entry, std::size_t index, EventEntry::Listener& listener)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (index >= entry.observers.size())
        return false;
    listener = entry.observers[index];
    if (listener.observer)
        listener.observer->AddRef();
    return true;
}

void EventMap::EndDelivery(EventEntry* entry)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Only the last of nested deliveries compacts: with two Notify calls for one pair running, the
    // inner end takes deliveries from 2 to 1 and leaves the nulls.
    if (entry && --entry->deliveries == 0) {
        Compact(*entry);
        if (entry->detached)
            mEvents.erase(EventKey{entry->subject, entry->event});
    }
    --State().notifyCount;
}

// ---- removal (callers hold the lock)

void EventMap::RemoveListener(EventEntry& entry, IObserver* observer, Releases& releases)
{
    const auto it =
        std::find_if(entry.observers.begin(),
                     entry.observers.end(),
                     [observer](const EventEntry::Listener& l) { return l.observer == observer; });
    if (it == entry.observers.end())
        return;
    releases.Add(observer);
    // During a delivery the slot is nulled to keep indexes, and Compact removes it later.
    if (entry.deliveries > 0)
        it->observer = nullptr;
    else
        entry.observers.erase(it);
}

void EventMap::DropEntry(std::map<EventKey, EventEntry>::iterator it, Releases& releases)
{
    EventEntry& entry = it->second;
    for (EventEntry::Listener& listener : entry.observers) {
        if (listener.observer)
            releases.Add(listener.observer);
        listener.observer = nullptr;
    }
    // An entry being delivered is kept, marked detached, for EndDelivery to erase.
    if (entry.deliveries > 0)
        entry.detached = true;
    else
        mEvents.erase(it);
}

// Pending requests of the subject, of the observer, or of the pair when both are given.
void EventMap::DropPending(ISubject* subject, IObserver* observer, Releases& releases)
{
    const auto matches = [subject, observer](const PendingEntry& pending) {
        // A null argument matches anything: DetachSubject passes (subject, null) and
        // DetachObserver passes (null, observer).
        return (!subject || pending.subject == subject) && (!observer || pending.observer == observer);
    };
    // Every thread's lists are searched, not only the caller's.
    for (auto& [id, state] : mThreads) {
        for (const PendingEntry& pending : state.pending) {
            if (matches(pending))
                releases.Add(pending.observer);
        }
        // References were collected in the loop above, so the entries can simply be erased.
        state.pending.erase(std::remove_if(state.pending.begin(), state.pending.end(), matches),
                            state.pending.end());
        // A pass holds its references until it ends; the entry is only skipped.
        for (PendingList* pass : state.passes) {
            for (PendingEntry& pending : *pass) {
                if (matches(pending))
                    pending.subject = nullptr;
            }
        }
    }
}

void EventMap::Compact(EventEntry& entry)
{
    entry.observers.erase(std::remove_if(entry.observers.begin(),
                                         entry.observers.end(),
                                         [](const EventEntry::Listener& l) { return !l.observer; }),
                          entry.observers.end());
}

} // namespace CAFCore
