/*
 * Tests the per-process registry of class objects behind CoRegisterClassObject, CoGetClassObject
 * and CoRevokeClassObject. Registering stores the object in the lowest empty slot, returns that
 * slot's index as the cookie and holds one reference. A lookup finds the id's latest registration
 * and answers with the object's own QueryInterface; revoking releases the slot's object, and the
 * registry's destruction releases whatever is still held. The ClassObjects only count references,
 * so tests read the counts directly.
 */
#include "MacWin/ProcessCoClasses.h"

#include "MacWin/my_windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

const _GUID kClassA = {0xA0000000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
const _GUID kClassB = {0xB0000000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
const _GUID IID_ITestService = {0x5E5E0001, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
const _GUID IID_IOther = {0x5E5E0002, 0, 0, {}};

// A class object that counts its references and never deletes itself.
class ClassObject : public IUnknown {
public:
    // Answers IUnknown and IID_ITestService with itself, taking a reference; any other id nulls
    // out and fails.
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_ITestService) {
            *out = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++mRefs; }
    // Release never deletes, so these objects can be members or locals that outlive the registry's
    // releases.
    ULONG Release() override { return --mRefs; }
    ULONG Refs() const { return mRefs; }

private:
    std::atomic<ULONG> mRefs{0};
};

// A class object whose last release looks up a class, as a framework
// object's subjects detach from the event map when it goes.
class LookingObject : public ClassObject {
public:
    explicit LookingObject(std::function<void(HRESULT)> looked) : mLooked(std::move(looked)) {}
    // Once the count reaches 0 it runs mLookup for kClassA and hands the result to the callback,
    // which tests use to see what a lookup finds mid-teardown.
    ULONG Release() override
    {
        const ULONG left = ClassObject::Release();
        if (left == 0) {
            void* out = nullptr;
            mLooked(mLookup(kClassA, 0, nullptr, IID_ITestService, &out));
        }
        return left;
    }
    // Defaults to the global function, which reaches the process registry; a test can point it at
    // a local registry instead.
    std::function<HRESULT(const _GUID&, unsigned int, void*, const _GUID&, void**)> mLookup = CoGetClassObject;

private:
    std::function<void(HRESULT)> mLooked;
};

class ProcessCoClassesTest : public testing::Test {
protected:
    // What a lookup of clsid reaches: the object, or null when the lookup fails.
    IUnknown* Lookup(const _GUID& clsid)
    {
        void* out = nullptr;
        if (FAILED(mRegistry.CoGetClassObject(clsid, 0, nullptr, IID_ITestService, &out)))
            return nullptr;
        static_cast<IUnknown*>(out)->Release();
        return static_cast<IUnknown*>(out);
    }
    unsigned int Register(const _GUID& clsid, ClassObject& object)
    {
        // Preset so a cookie the call never writes does not pass for slot 0.
        unsigned int cookie = 0xDEAD;
        EXPECT_EQ(mRegistry.CoRegisterClassObject(clsid, &object, 2, 0, &cookie), S_OK);
        return cookie;
    }

    // Declared before the registry, which releases them when it goes.
    ClassObject mFirst;
    ClassObject mSecond;
    ClassObject mThird;
    // Members are destroyed in reverse order, so the registry's destructor runs while the three
    // objects still exist.
    ProcessCoClasses mRegistry;
};

// An empty registry has no free slot to report; cookies 0 and 1 go out in order, and revoking 0
// makes it the next slot used.
TEST_F(ProcessCoClassesTest, CookiesAreSlotsReusedLowestFirst)
{
    EXPECT_EQ(mRegistry.FindEmptyPos(), ProcessCoClasses::kNoEmptyPos);
    EXPECT_EQ(Register(kClassA, mFirst), 0u);
    EXPECT_EQ(Register(kClassB, mSecond), 1u);
    EXPECT_EQ(mRegistry.CoRevokeClassObject(0), S_OK);
    EXPECT_EQ(mRegistry.FindEmptyPos(), 0u);
    EXPECT_EQ(Register(kClassA, mThird), 0u);
    EXPECT_EQ(Lookup(kClassA), &mThird);
    EXPECT_EQ(Lookup(kClassB), &mSecond);
}

TEST_F(ProcessCoClassesTest, RegistrationHoldsOneReferenceUntilRevoked)
{
    const unsigned int cookie = Register(kClassA, mFirst);
    EXPECT_EQ(mFirst.Refs(), 1u);
    EXPECT_EQ(mRegistry.CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(mFirst.Refs(), 0u);
    EXPECT_EQ(Lookup(kClassA), nullptr);
}

TEST_F(ProcessCoClassesTest, LookupHandsOutTheQueryReference)
{
    Register(kClassA, mFirst);
    void* out = nullptr;
    EXPECT_EQ(mRegistry.CoGetClassObject(kClassA, 0, nullptr, IID_ITestService, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(&mFirst));
    // One reference is the registration's, the other the query's, which the caller releases.
    EXPECT_EQ(mFirst.Refs(), 2u);
    static_cast<IUnknown*>(out)->Release();
}

TEST_F(ProcessCoClassesTest, FailingQueryIsPassedThroughAndKeepsTheCount)
{
    Register(kClassA, mFirst);
    void* out = &mSecond;
    // The object's E_NOINTERFACE comes back, out is nulled and no reference is kept.
    EXPECT_EQ(mRegistry.CoGetClassObject(kClassA, 0, nullptr, IID_IOther, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(mFirst.Refs(), 1u);
}

TEST_F(ProcessCoClassesTest, UnregisteredClassFailsAndLeavesOutAlone)
{
    const unsigned int cookie = Register(kClassB, mFirst);
    void* out = &mSecond;
    // An id with no registration gives E_FAIL without touching out, as does one whose only slot
    // was revoked.
    EXPECT_EQ(mRegistry.CoGetClassObject(kClassA, 0, nullptr, IID_ITestService, &out), E_FAIL);
    EXPECT_EQ(out, &mSecond);
    mRegistry.CoRevokeClassObject(cookie);
    EXPECT_EQ(mRegistry.CoGetClassObject(kClassB, 0, nullptr, IID_ITestService, &out), E_FAIL);
    EXPECT_EQ(out, &mSecond);
}

TEST_F(ProcessCoClassesTest, SecondRegistrationTakesOverLookups)
{
    const unsigned int first = Register(kClassA, mFirst);
    const unsigned int second = Register(kClassA, mSecond);
    // The later registration answers the id while the earlier one still holds its reference.
    EXPECT_EQ(Lookup(kClassA), &mSecond);
    EXPECT_EQ(mFirst.Refs(), 1u);

    // The first slot's revocation leaves the id with the second slot.
    mRegistry.CoRevokeClassObject(first);
    EXPECT_EQ(mFirst.Refs(), 0u);
    EXPECT_EQ(Lookup(kClassA), &mSecond);

    mRegistry.CoRevokeClassObject(second);
    EXPECT_EQ(Lookup(kClassA), nullptr);
}

TEST_F(ProcessCoClassesTest, RevokingTheOverridingSlotUnregistersTheId)
{
    Register(kClassA, mFirst);
    const unsigned int second = Register(kClassA, mSecond);
    mRegistry.CoRevokeClassObject(second);
    // No fallback to the earlier slot: the id is gone although mFirst is still held at count 1.
    EXPECT_EQ(Lookup(kClassA), nullptr);
    EXPECT_EQ(mFirst.Refs(), 1u);
}

TEST_F(ProcessCoClassesTest, NullClassObjectIsRefused)
{
    unsigned int cookie = 7;
    // A null object is refused before any slot is taken: the cookie keeps 7, and kClassB then gets
    // slot 0.
    EXPECT_EQ(mRegistry.CoRegisterClassObject(kClassA, nullptr, 2, 0, &cookie), E_POINTER);
    EXPECT_EQ(cookie, 7u);
    EXPECT_EQ(Lookup(kClassA), nullptr);
    EXPECT_EQ(Register(kClassB, mFirst), 0u);
}

TEST_F(ProcessCoClassesTest, DestructionReleasesWhatIsStillHeld)
{
    ClassObject object;
    {
        ProcessCoClasses registry;
        unsigned int cookie = 0;
        registry.CoRegisterClassObject(kClassA, &object, 2, 0, &cookie);
        // The same object registered twice holds two references, both released by the destructor.
        registry.CoRegisterClassObject(kClassA, &object, 2, 0, &cookie);
        EXPECT_EQ(object.Refs(), 2u);
    }
    EXPECT_EQ(object.Refs(), 0u);
}

// Whatever the order of release, the registry is empty by the time the
// first object goes: no lookup reaches a slot already emptied.
TEST_F(ProcessCoClassesTest, AnObjectLookingUpAsTheRegistryGoesFindsNothing)
{
    std::vector<HRESULT> looked;
    ClassObject other;
    LookingObject looking([&looked](HRESULT result) { looked.push_back(result); });
    {
        ProcessCoClasses registry;
        looking.mLookup = [&registry](const _GUID& clsid, unsigned int context, void* info, const _GUID& iid,
                                      void** out) { return registry.CoGetClassObject(clsid, context, info, iid, out); };
        unsigned int cookie = 0;
        // The looking object is released as the registry goes; its lookup must get E_FAIL, and
        // only once, as the single entry in looked shows.
        registry.CoRegisterClassObject(kClassA, &looking, 2, 0, &cookie);
        registry.CoRegisterClassObject(kClassB, &other, 2, 0, &cookie);
    }
    EXPECT_EQ(looked, std::vector<HRESULT>{E_FAIL});
    EXPECT_EQ(other.Refs(), 0u);
}

TEST_F(ProcessCoClassesTest, GrowsPastItsFirst32Slots)
{
    std::vector<ClassObject> objects(40);
    for (unsigned int i = 0; i < objects.size(); ++i) {
        const _GUID clsid = {i, 0, 0, {}};
        // Cookies keep counting from 0 to 39, so slots past the first 32 are added as needed.
        EXPECT_EQ(Register(clsid, objects[i]), i);
    }
    for (unsigned int i = 0; i < objects.size(); ++i) {
        const _GUID clsid = {i, 0, 0, {}};
        EXPECT_EQ(Lookup(clsid), &objects[i]);
        mRegistry.CoRevokeClassObject(i);
    }
}

TEST_F(ProcessCoClassesTest, BadCookieStopsTheProgram)
{
    Register(kClassA, mFirst);
    // A cookie past the slots, or one of a revoked slot, fails an assertion that ends the process;
    // the patterns match its message.
    EXPECT_DEATH(mRegistry.CoRevokeClassObject(1),
                 "Assertion failed: dwRegister < mClassObjects.Count\\(\\)");
    mRegistry.CoRevokeClassObject(0);
    EXPECT_DEATH(mRegistry.CoRevokeClassObject(0), "Assertion failed: mClassObjects\\[dwRegister\\]");
}

TEST(ProcessCoClassesThreadTest, LookupsWhileTheMainThreadRegisters)
{
    ClassObject service;
    ClassObject transient;
    ProcessCoClasses registry;
    unsigned int cookie = 0;
    registry.CoRegisterClassObject(kClassA, &service, 2, 0, &cookie);
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            // Readers query kClassA, which stays registered, and kClassB, which the main thread
            // keeps registering and revoking, so only kClassA's result is checked.
            while (!done) {
                void* out = nullptr;
                EXPECT_EQ(registry.CoGetClassObject(kClassA, 0, nullptr, IID_ITestService, &out), S_OK);
                static_cast<IUnknown*>(out)->Release();
                registry.CoGetClassObject(kClassB, 0, nullptr, IID_ITestService, &out);
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        unsigned int transientCookie = 0;
        registry.CoRegisterClassObject(kClassB, &transient, 2, 0, &transientCookie);
        registry.CoRevokeClassObject(transientCookie);
    }
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    // Every reader's kClassA reference was released, leaving only the registration's.
    EXPECT_EQ(service.Refs(), 1u);
}

TEST(CoClassObjectFunctionsTest, ProcessRegistryServesTheGlobalFunctions)
{
    // GetCoClasses returns the same registry each time, and the global functions below go through
    // it.
    EXPECT_EQ(&GetCoClasses(), &GetCoClasses());
    ClassObject framework;
    unsigned int cookie = 0xFFFF;
    ASSERT_EQ(CoRegisterClassObject(kClassA, &framework, 2, 0, &cookie), S_OK);
    void* out = nullptr;
    EXPECT_EQ(CoGetClassObject(kClassA, 2, nullptr, IID_ITestService, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(&framework));
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(framework.Refs(), 0u);
    EXPECT_EQ(CoGetClassObject(kClassA, 2, nullptr, IID_ITestService, &out), E_FAIL);
}

// A program that ends without revoking its framework: the process registry
// releases it at exit, and the lookups made as it goes find no class.
TEST(CoClassObjectFunctionsTest, ARegistrationLeftAtExitIsReleasedWithoutAnAssertion)
{
    // The child registers a LookingObject it never revokes and exits. As the process registry
    // releases it at exit, the lookup must find no class; _Exit reports 7 for E_FAIL and 8
    // otherwise, skipping any further exit handlers.
    EXPECT_EXIT(
        {
            // Outlives the exit handlers, as a framework object held only by the registry does.
            auto* framework = new LookingObject([](HRESULT result) { std::_Exit(result == E_FAIL ? 7 : 8); });
            unsigned int cookie = 0;
            CoRegisterClassObject(kClassA, framework, 2, 0, &cookie);
            std::exit(0);
        },
        testing::ExitedWithCode(7), "");
}

} // namespace
