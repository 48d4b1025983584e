/*
 * Runs framework code from several threads at once through RunOnThreads, always with kThreads
 * workers here. One test has each thread build its own subject and observers, notify, detach and
 * destroy them. Another has each thread map the same GUIDs to dynamic ids in a different order,
 * then compares the results. The last creates undo histories and records, looks up and unregisters
 * them with the object services. Workers count problems in atomics or write only their own row,
 * and the main thread checks after RunOnThreads returns.
 */
#include "CAF/CAFCore/CafCore.h"

#include "CAF/Client/CAFObjectDiags.h"
#include "CAF/Client/CAFSubject.h"
#include "CAF/Client/CafIds.h"
#include "CAF/Client/IUndoHistory.h"
#include "Support/FrameworkTestObjects.h"
#include "Support/RunOnThreads.h"
#include "util/COMPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 300;
// Event code that ThreadSubject's notifications and ThreadObserver's registration both use.
constexpr std::uint32_t kChanged = 0x8fff0000u;

// A subject as the fixture model builds them: diagnosable, counted by one thread at a time.
class ThreadSubject final : public ks::test::HeapObject<CAF::Subject, CAFObjectDiags> {
public:
    ThreadSubject() { Init(); }
};

class ThreadObserver final : public ks::test::HeapObject<IObserver> {
public:
    // Registers for kChanged with cookie 5, which Notify checks so it counts only this
    // registration.
    HRESULT RegisterEvents(ISubject* subject) override { return subject->RegisterEvent(this, kChanged, 5); }
    HRESULT Notify(ISubject*, std::uint32_t, std::uint32_t cookie, void*) override
    {
        if (cookie == 5)
            ++heard;
        return S_OK;
    }

    // Written only by the thread that owns this observer, so a plain int is enough.
    int heard = 0;
};

template <class Work>
void RunOnThreads(Work work)
{
    ks::test::RunOnThreads(kThreads, work);
}

// Fixture classes are decoded on the sync threads: each thread builds subjects
// and observers, notifies, detaches and destroys them while the others do the same.
TEST(FrameworkThreadTest, SubjectsAndObserversLiveAndDieOnSeveralThreads)
{
    std::atomic<int> wrong{0};
    RunOnThreads([&](int) {
        for (int round = 0; round < kRounds; ++round) {
            COMPtr<ThreadSubject> subject(new ThreadSubject());
            COMPtr<ThreadObserver> leaving(new ThreadObserver());
            COMPtr<ThreadObserver> staying(new ThreadObserver());
            subject->AttachObserver(leaving);
            subject->AttachObserver(staying);
            subject->NotifyObservers(kChanged, nullptr);
            subject->DetachObserver(leaving);
            subject->NotifyObservers(kChanged, nullptr);
            // One notification before the detach and one after: leaving must hear exactly 1,
            // staying exactly 2.
            if (leaving->heard != 1 || staying->heard != 2)
                ++wrong;
            // The subject goes first: it takes its registrations with it.
            subject.Release();
        }
    });
    EXPECT_EQ(wrong.load(), 0);
}

TEST(FrameworkThreadTest, EveryThreadGetsTheSameDynIdForAGuid)
{
    constexpr int kGuids = 40;
    std::vector<std::vector<DynId>> seen(kThreads, std::vector<DynId>(kGuids));
    RunOnThreads([&](int t) {
        for (int i = 0; i < kGuids; ++i) {
            // Each thread walks the GUIDs in its own order.
            const int g = (i * 7 + t * 13) % kGuids;
            // Each thread writes only its own row of seen, so the rows need no lock; the GUIDs
            // differ only in their first field, which g sets.
            seen[t][g] = CAF::GetDynamicIdOf(_GUID{0xC0FFEE00u + static_cast<std::uint32_t>(g), 1, 2, {3}});
        }
    });
    // Row 0 is the reference: every other thread must have got the same ids for every GUID.
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[t], seen[0]);
}

TEST(FrameworkThreadTest, ObjectsAreCreatedAndRecordedOnSeveralThreads)
{
    IObjectFactory* factory = COMClassObjectAccessor<IObjectFactory, &CLSID_CAFFrameWork>::Get();
    IObjectServices* services = COMClassObjectAccessor<IObjectServices, &CLSID_CAFFrameWork>::Get();
    ASSERT_NE(factory, nullptr);
    ASSERT_NE(services, nullptr);
    std::atomic<int> failures{0};
    RunOnThreads([&](int) {
        for (int round = 0; round < kRounds; ++round) {
            COMPtr<IUnknown> history;
            if (FAILED(factory->CreateObject(nullptr, 0x8000001Eu, IID_IUndoHistory, history.Receive())))
                ++failures;
            auto* object = reinterpret_cast<ICAFObject*>(history.Get());
            std::uint32_t id = 0;
            // The services hand out an id for the new object, and LookupObject must resolve that
            // id back to the same pointer.
            services->OnObjectCreate(object, &id);
            ICAFObject* found = nullptr;
            if (FAILED(services->LookupObject(id, &found)) || found != object)
                ++failures;
            else
                found->Release();
            // Unregisters the object before its COMPtr drops it at the end of the round.
            services->OnObjectDestroy(object);
        }
    });
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
