/*
 * Checks the event map's bookkeeping of subjects, observers and their event entries by running
 * short scripts against it. Attaching through a subject only records a pending entry. The
 * observer's RegisterEvents runs later, when a notification starts outside any other or when the
 * outermost one ends, and only then do its event entries receive deliveries. Observers append
 * every call they get to a shared log, and RunScripts compares the logged names with what each
 * case wants. Many scripts send event 0x99, which no observer enters, only to apply pending
 * entries before the callbacks under test are set. The reference counts checked show one reference
 * per pending entry and one per event entry.
 */
#include "CAF/CAFCore/CafCoreEventMap.h"

#include "MacWin/atl/CComObject.h"
#include "Support/FrameworkTestObjects.h"
#include "util/COMPtr.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using CAFCore::EventMap;
using ks::test::Delivery;
using ks::test::Names;
using ks::test::RecordingObserver;
using Subject = ks::test::MapSubject<EventMap>;
using Strings = std::vector<std::string>;

constexpr std::uint32_t kE1 = 0x10;
constexpr std::uint32_t kE2 = 0x20;

// A standalone event map with observers and subjects that outlive it.
struct World {
    // The map is held through COMPtr. It is declared last, so it is destroyed before the subjects,
    // observers and log, and those therefore outlive it.
    World() : map(new ATL::CComObject<EventMap>()) {}

    // wanted lists the event and cookie pairs the observer enters when asked to register. By
    // default that is only kE1 with cookie 0.
    RecordingObserver& Observer(const std::string& name,
                                std::vector<std::pair<std::uint32_t, std::uint32_t>> wanted = {{kE1, 0}})
    {
        // A deque keeps earlier observers at their addresses while more are added, so the
        // references handed out stay valid.
        return observers.emplace_back(name, &log, std::move(wanted));
    }
    Subject& NewSubject() { return subjects.emplace_back(map.Get()); }

    std::vector<Delivery> log;
    std::deque<RecordingObserver> observers;
    std::deque<Subject> subjects;
    COMPtr<ATL::CComObject<EventMap>> map;
};

struct ScriptCase {
    const char* name;
    std::function<void(World&)> script;
    // The observer names in the order they were called.
    Strings want;
};

// Each script runs in a world of its own; the observers' calls are compared by name.
template <std::size_t N>
void RunScripts(const ScriptCase (&cases)[N])
{
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh World per case keeps one case's log and registrations out of the next.
        World w;
        c.script(w);
        EXPECT_EQ(Names(w.log), c.want);
    }
}

// Deferred registration: attaching is applied when a notification starts or
// the outermost one ends, never in the middle of one.
TEST(EventMapTest, DeferredRegistrationScripts)
{
    const ScriptCase kCases[] = {
        {"attached outside a notification hears the next one of its subject",
         [](World& w) {
             Subject& s = w.NewSubject();
             s.AttachObserver(&w.Observer("A"));
             // Nothing is in progress when A is attached, so starting this notification registers
             // A before delivering to it.
             s.NotifyObservers(kE1, nullptr);
         },
         {"A"}},
        {"a notification of another subject registers it first",
         [](World& w) {
             Subject& s = w.NewSubject();
             Subject& other = w.NewSubject();
             RecordingObserver& a = w.Observer("A");
             s.AttachObserver(&a);
             other.NotifyObservers(kE1, nullptr);
             // other has no observers, yet starting its notification applies s's pending entry.
             EXPECT_EQ(a.RegisterEventsCalls(), 1);
             s.NotifyObservers(kE1, nullptr);
         },
         {"A"}},
        {"an observer does not hear events it did not enter",
         [](World& w) {
             Subject& s = w.NewSubject();
             s.AttachObserver(&w.Observer("A", {{kE2, 0}}));
             // A entered only kE2, so kE1 reaches nobody and the log stays empty.
             s.NotifyObservers(kE1, nullptr);
         },
         {}},
        {"attached during a notification misses it and hears the next",
         [](World& w) {
             Subject& s = w.NewSubject();
             RecordingObserver& a = w.Observer("A");
             RecordingObserver& b = w.Observer("B");
             s.AttachObserver(&a);
             a.onNotify = [&](ISubject*, std::uint32_t) {
                 s.AttachObserver(&b);
                 // B stays pending while the notification is running.
                 EXPECT_EQ(b.RegisterEventsCalls(), 0);
             };
             s.NotifyObservers(kE1, nullptr);
             a.onNotify = nullptr;
             // B was registered when the first notification ended, so the second reaches A and
             // then B.
             s.NotifyObservers(kE1, nullptr);
         },
         {"A", "A", "B"}},
        {"attach then detach during a notification leaves it unregistered",
         [](World& w) {
             Subject& s = w.NewSubject();
             RecordingObserver& a = w.Observer("A");
             RecordingObserver& b = w.Observer("B");
             s.AttachObserver(&a);
             a.onNotify = [&](ISubject*, std::uint32_t) {
                 s.AttachObserver(&b);
                 // The detach cancels the pending attach, so B is never registered.
                 s.DetachObserver(&b);
             };
             s.NotifyObservers(kE1, nullptr);
             a.onNotify = nullptr;
             s.NotifyObservers(kE1, nullptr);
             EXPECT_FALSE(w.map->IsRegistered(&s, &b));
         },
         {"A", "A"}},
        {"detach then attach during a notification leaves it registered",
         [](World& w) {
             Subject& s = w.NewSubject();
             RecordingObserver& a = w.Observer("A");
             RecordingObserver& b = w.Observer("B");
             s.AttachObserver(&a);
             s.AttachObserver(&b);
             a.onNotify = [&](ISubject*, std::uint32_t) {
                 s.DetachObserver(&b);
                 // B is already registered. The attach cancels the deferred detach, so B hears
                 // both notifications and RegisterEvents is not called on it a second time.
                 s.AttachObserver(&b);
             };
             s.NotifyObservers(kE1, nullptr);
             a.onNotify = nullptr;
             s.NotifyObservers(kE1, nullptr);
             EXPECT_TRUE(w.map->IsRegistered(&s, &b));
             EXPECT_EQ(b.RegisterEventsCalls(), 1);
         },
         {"A", "B", "A", "B"}},
        {"a detach during a notification takes effect when it ends",
         [](World& w) {
             Subject& s = w.NewSubject();
             RecordingObserver& a = w.Observer("A");
             RecordingObserver& b = w.Observer("B");
             s.AttachObserver(&a);
             s.AttachObserver(&b);
             a.onNotify = [&](ISubject*, std::uint32_t) { s.DetachObserver(&b); };
             // B still hears this notification and is removed only when it ends.
             s.NotifyObservers(kE1, nullptr);
             a.onNotify = nullptr;
             s.NotifyObservers(kE1, nullptr);
         },
         {"A", "B", "A"}},
        {"an event nobody entered still applies what was asked meanwhile",
         [](World& w) {
             Subject& s = w.NewSubject();
             RecordingObserver& a = w.Observer("A");
             RecordingObserver& b = w.Observer("B");
             s.AttachObserver(&a);
             a.onNotify = [&](ISubject*, std::uint32_t event) {
                 if (event == kE1) {
                     s.AttachObserver(&b);
                     // A nested start applies no pending entries, so B is still unregistered here.
                     // It gets applied when the outer kE1 ends, and A is the only one logged
                     // because A did not enter kE2.
                     s.NotifyObservers(kE2, nullptr);
                     EXPECT_EQ(b.RegisterEventsCalls(), 0);
                 }
             };
             s.NotifyObservers(kE1, nullptr);
             EXPECT_EQ(b.RegisterEventsCalls(), 1);
         },
         {"A"}},
        {"a registration asked for while registering gets its own pass",
         [](World& w) {
             Subject& s = w.NewSubject();
             RecordingObserver& a = w.Observer("A");
             RecordingObserver& b = w.Observer("B");
             // A attaches B from inside its own RegisterEvents. B then gets a registration pass of
             // its own before delivery, so both are called.
             a.onRegisterEvents = [&](ISubject*) { s.AttachObserver(&b); };
             s.AttachObserver(&a);
             s.NotifyObservers(kE1, nullptr);
         },
         {"A", "B"}},
    };
    RunScripts(kCases);
}

// Nested notifications are delivered at once; what they ask for waits for the outermost.
TEST(EventMapTest, NestedNotificationScripts)
{
    const ScriptCase kCases[] = {
        {"a nested notification of another subject is delivered inside the outer one",
         [](World& w) {
             Subject& s = w.NewSubject();
             Subject& t = w.NewSubject();
             RecordingObserver& a = w.Observer("A");
             RecordingObserver& b = w.Observer("B");
             RecordingObserver& c = w.Observer("C");
             s.AttachObserver(&a);
             s.AttachObserver(&c);
             t.AttachObserver(&b);
             // Nobody entered 0x99. It only registers the pending entries before the callbacks are
             // set.
             w.map->Notify(&t, 0x99, nullptr);
             a.onNotify = [&](ISubject*, std::uint32_t) { t.NotifyObservers(kE1, nullptr); };
             // A's callback notifies t, so B is logged between A and C.
             s.NotifyObservers(kE1, nullptr);
         },
         {"A", "B", "C"}},
        {"the same subject notified from inside its own notification",
         [](World& w) {
             Subject& s = w.NewSubject();
             RecordingObserver& a = w.Observer("A", {{kE1, 0}, {kE2, 0}});
             RecordingObserver& b = w.Observer("B", {{kE2, 0}});
             s.AttachObserver(&a);
             s.AttachObserver(&b);
             w.map->Notify(&s, 0x99, nullptr);
             // Reacting only to kE1 keeps the nested kE2 from notifying again.
             a.onNotify = [&](ISubject*, std::uint32_t event) {
                 if (event == kE1)
                     s.NotifyObservers(kE2, nullptr);
             };
             // A hears kE1, then the nested kE2 reaches A and B. B did not enter kE1, so the outer
             // delivery adds nothing after that.
             s.NotifyObservers(kE1, nullptr);
         },
         {"A", "A", "B"}},
        {"a registration asked for two levels down waits for the outermost end",
         [](World& w) {
             Subject& s = w.NewSubject();
             Subject& t = w.NewSubject();
             RecordingObserver& a = w.Observer("A");
             RecordingObserver& b = w.Observer("B");
             RecordingObserver& late = w.Observer("late");
             s.AttachObserver(&a);
             t.AttachObserver(&b);
             w.map->Notify(&t, 0x99, nullptr);
             a.onNotify = [&](ISubject*, std::uint32_t) { t.NotifyObservers(kE1, nullptr); };
             // late's attach is asked for two notifications deep.
             b.onNotify = [&](ISubject*, std::uint32_t) { s.AttachObserver(&late); };
             s.NotifyObservers(kE1, nullptr);
             // It was registered once the outermost notification ended.
             EXPECT_EQ(late.RegisterEventsCalls(), 1);
             a.onNotify = nullptr;
             // With no nested notification of t any more, this reaches A and the now registered
             // late.
             s.NotifyObservers(kE1, nullptr);
         },
         {"A", "B", "A", "late"}},
    };
    RunScripts(kCases);
}

// What an observer may do to the list being delivered to it.
TEST(EventMapTest, ChangesDuringDeliveryScripts)
{
    const ScriptCase kCases[] = {
        {"an observer that removes itself: the ones after it are still called",
         [](World& w) {
             Subject& s = w.NewSubject();
             RecordingObserver& a = w.Observer("A");
             RecordingObserver& b = w.Observer("B");
             RecordingObserver& c = w.Observer("C");
             for (RecordingObserver* o : {&a, &b, &c})
                 s.AttachObserver(o);
             w.map->Notify(&s, 0x99, nullptr);
             // A detaches itself through the map, not through the subject.
             a.onNotify = [&](ISubject*, std::uint32_t) { w.map->DetachObserver(&a); };
             s.NotifyObservers(kE1, nullptr);
             // A is also missing from the next notification.
             s.NotifyObservers(kE1, nullptr);
         },
         {"A", "B", "C", "B", "C"}},
        {"an observer that removes the next one: it is skipped",
         [](World& w) {
             Subject& s = w.NewSubject();
             RecordingObserver& a = w.Observer("A");
             RecordingObserver& b = w.Observer("B");
             RecordingObserver& c = w.Observer("C");
             for (RecordingObserver* o : {&a, &b, &c})
                 s.AttachObserver(o);
             w.map->Notify(&s, 0x99, nullptr);
             // Detaching through the map during delivery takes effect at once: B is removed before
             // its turn. A detach through the subject, by contrast, still lets the observer hear
             // the current notification.
             a.onNotify = [&](ISubject*, std::uint32_t) { w.map->DetachObserver(&b); };
             s.NotifyObservers(kE1, nullptr);
         },
         {"A", "C"}},
        {"an observer that detaches its subject: nobody after it is called",
         [](World& w) {
             Subject& s = w.NewSubject();
             RecordingObserver& a = w.Observer("A");
             RecordingObserver& b = w.Observer("B");
             s.AttachObserver(&a);
             s.AttachObserver(&b);
             w.map->Notify(&s, 0x99, nullptr);
             // Detaching the whole subject ends the delivery after A and releases both observers'
             // entries.
             a.onNotify = [&](ISubject* subject, std::uint32_t) { w.map->DetachSubject(subject); };
             s.NotifyObservers(kE1, nullptr);
             s.NotifyObservers(kE1, nullptr);
             EXPECT_FALSE(w.map->IsRegistered(&s, &a));
             EXPECT_EQ(a.Refs(), 0);
             EXPECT_EQ(b.Refs(), 0);
         },
         {"A"}},
        {"an observer that enters another one for the event: it is called in the same delivery",
         [](World& w) {
             Subject& s = w.NewSubject();
             RecordingObserver& a = w.Observer("A");
             RecordingObserver& b = w.Observer("B", {});
             s.AttachObserver(&a);
             w.map->Notify(&s, 0x99, nullptr);
             bool done = false;
             // done is copied into the lambda, and mutable lets that copy change, so B is entered
             // only once.
             a.onNotify = [&, done](ISubject*, std::uint32_t) mutable {
                 if (!done)
                     s.RegisterEvent(&b, kE1, 0);
                 done = true;
             };
             // B is entered during the delivery and is reached in that same delivery, after A.
             s.NotifyObservers(kE1, nullptr);
         },
         {"A", "B"}},
        {"an observer that re-enters itself after removing itself is called again",
         [](World& w) {
             Subject& s = w.NewSubject();
             RecordingObserver& a = w.Observer("A");
             s.AttachObserver(&a);
             w.map->Notify(&s, 0x99, nullptr);
             bool done = false;
             a.onNotify = [&, done](ISubject*, std::uint32_t) mutable {
                 if (done)
                     return;
                 done = true;
                 // A removes itself and enters kE1 again. It is reached once more in this delivery
                 // and once in the next, giving three calls.
                 w.map->DetachObserver(&a);
                 s.RegisterEvent(&a, kE1, 0);
             };
             s.NotifyObservers(kE1, nullptr);
             s.NotifyObservers(kE1, nullptr);
         },
         {"A", "A", "A"}},
    };
    RunScripts(kCases);
}

TEST(EventMapTest, ObserversAreCalledInEntryOrderWithTheirFirstCookie)
{
    World w;
    Subject& s = w.NewSubject();
    RecordingObserver& a = w.Observer("A", {{kE1, 7}, {kE1, 8}});
    RecordingObserver& b = w.Observer("B", {{kE1, 9}});
    // B is attached before A, so B is called first even though A was created first.
    s.AttachObserver(&b);
    s.AttachObserver(&a);
    int payload = 0;
    s.NotifyObservers(kE1, &payload);
    ASSERT_EQ(Names(w.log), (Strings{"B", "A"}));
    // A entered kE1 twice but is called once, with the cookie of its first entry, 7.
    EXPECT_EQ(w.log[0].cookie, 9u);
    EXPECT_EQ(w.log[1].cookie, 7u);
    EXPECT_EQ(w.log[1].subject, &s);
    EXPECT_EQ(w.log[1].event, kE1);
    EXPECT_EQ(w.log[1].data, &payload);
    // One reference for the registration's event entry, none for the pair.
    EXPECT_EQ(a.Refs(), 1);
}

TEST(EventMapTest, PendingRequestsHoldOneReferenceAndAreFoundByPair)
{
    World w;
    Subject& s = w.NewSubject();
    RecordingObserver& a = w.Observer("A");
    s.AttachObserver(&a);
    s.AttachObserver(&a);
    // The second attach of the same pair adds nothing: there is one pending entry, at index 0, and
    // one reference.
    EXPECT_EQ(w.map->FindPendingEntry(&s, &a), 0u);
    EXPECT_EQ(a.Refs(), 1);
    // A pair that was never attached is not found.
    EXPECT_EQ(w.map->FindPendingEntry(&s, &w.Observer("B")), EventMap::kNoPendingEntry);
    s.DetachObserver(&a);
    EXPECT_EQ(w.map->FindPendingEntry(&s, &a), EventMap::kNoPendingEntry);
    // Outside a notification, the detach drops the pending entry and its reference at once.
    EXPECT_EQ(a.Refs(), 0);
}

TEST(EventMapTest, DetachSubjectDropsItsPendingEntriesAndRegistrations)
{
    World w;
    Subject& s = w.NewSubject();
    Subject& other = w.NewSubject();
    RecordingObserver& a = w.Observer("A");
    RecordingObserver& b = w.Observer("B");
    RecordingObserver& c = w.Observer("C");
    s.AttachObserver(&a);
    // A is registered. B and C are still pending for s, and C is also pending for other.
    w.map->Notify(&s, 0x99, nullptr);
    s.AttachObserver(&b);
    s.AttachObserver(&c);
    other.AttachObserver(&c);
    w.map->DetachSubject(&s);
    EXPECT_EQ(w.map->FindPendingEntry(&s, &b), EventMap::kNoPendingEntry);
    EXPECT_EQ(w.map->FindPendingEntry(&s, &c), EventMap::kNoPendingEntry);
    // other's pending entry for C survives and keeps C's one reference.
    EXPECT_NE(w.map->FindPendingEntry(&other, &c), EventMap::kNoPendingEntry);
    EXPECT_FALSE(w.map->IsRegistered(&s, &a));
    EXPECT_EQ(a.Refs(), 0);
    EXPECT_EQ(b.Refs(), 0);
    EXPECT_EQ(c.Refs(), 1);
    // s has no entries left, so nobody hears it.
    s.NotifyObservers(kE1, nullptr);
    EXPECT_EQ(Names(w.log), Strings{});
}

TEST(EventMapTest, DetachObserverLeavesEveryListAtOnce)
{
    World w;
    Subject& s = w.NewSubject();
    Subject& t = w.NewSubject();
    RecordingObserver& a = w.Observer("A", {{kE1, 0}, {kE2, 0}});
    RecordingObserver& b = w.Observer("B");
    s.AttachObserver(&a);
    t.AttachObserver(&a);
    t.AttachObserver(&b);
    w.map->Notify(&s, 0x99, nullptr);
    // A entered kE1 and kE2 on both subjects: four event entries, one reference each.
    EXPECT_EQ(a.Refs(), 4);
    w.map->DetachObserver(&a);
    EXPECT_EQ(a.Refs(), 0);
    EXPECT_FALSE(w.map->IsRegistered(&s, &a));
    EXPECT_FALSE(w.map->IsRegistered(&t, &a));
    s.NotifyObservers(kE1, nullptr);
    t.NotifyObservers(kE1, nullptr);
    // Only B, through t, is still reached.
    EXPECT_EQ(Names(w.log), Strings{"B"});
}

TEST(EventMapTest, AfterFlushNobodyHearsAndPairsStayRegistered)
{
    World w;
    Subject& s = w.NewSubject();
    RecordingObserver& a = w.Observer("A");
    s.AttachObserver(&a);
    w.map->Notify(&s, 0x99, nullptr);
    // Flush releases every event entry but leaves the pairs registered, so nothing is delivered
    // afterwards.
    w.map->Flush();
    EXPECT_EQ(a.Refs(), 0);
    s.NotifyObservers(kE1, nullptr);
    EXPECT_TRUE(w.map->IsRegistered(&s, &a));
    // The pair still counts as registered, so this attach leads to no new RegisterEvents call.
    s.AttachObserver(&a);
    s.NotifyObservers(kE1, nullptr);
    EXPECT_EQ(a.RegisterEventsCalls(), 1);
    EXPECT_EQ(Names(w.log), Strings{});
}

TEST(EventMapTest, UnregisteringOutsideANotificationActsAtOnce)
{
    World w;
    Subject& s = w.NewSubject();
    RecordingObserver& a = w.Observer("A");
    s.AttachObserver(&a);
    w.map->Notify(&s, 0x99, nullptr);
    // With no notification running, the detach is applied before it returns.
    s.DetachObserver(&a);
    EXPECT_FALSE(w.map->IsRegistered(&s, &a));
    EXPECT_EQ(a.Refs(), 0);
}

TEST(EventMapTest, HooksAreNotProvided)
{
    World w;
    RecordingObserver& a = w.Observer("A");
    EXPECT_EQ(w.map->AttachEventHook(&a), E_NOTIMPL);
    EXPECT_EQ(w.map->DetachEventHook(&a), E_NOTIMPL);
}

TEST(EventMapTest, DestroyingTheMapReleasesEveryObserverItHolds)
{
    std::vector<Delivery> log;
    // Declared outside the block so that they outlive the map and its subject.
    RecordingObserver registered("A", &log, {{kE1, 0}});
    RecordingObserver pending("B", &log, {{kE1, 0}});
    {
        COMPtr<ATL::CComObject<EventMap>> map(new ATL::CComObject<EventMap>());
        Subject s(map.Get());
        s.AttachObserver(&registered);
        map->Notify(&s, 0x99, nullptr);
        // No notification follows this attach, so B stays pending until the map is destroyed.
        s.AttachObserver(&pending);
        EXPECT_EQ(registered.Refs(), 1);
        EXPECT_EQ(pending.Refs(), 1);
    }
    // Destroying the map releases the registered observer's event entry and the pending observer's
    // entry alike.
    EXPECT_EQ(registered.Refs(), 0);
    EXPECT_EQ(pending.Refs(), 0);
}

} // namespace
