/*
 * Tests four core services: object services (object ids, the debug event subject, the live-object
 * enumerator), the object-info container, the running-component registry, and the message
 * processor's hooks. Most test objects live on the stack and report their reference counts, so
 * each test can check that every reference a service takes is given back. Several tests return
 * preset HRESULTs to show which answers end a walk and which let it go on.
 */
#include "CAF/CAFCore/CafCoreMsgProcessor.h"
#include "CAF/CAFCore/CafCoreObjectServices.h"
#include "CAF/CAFCore/CafCoreRunningComponents.h"
#include "CAF/Client/CAFObjectDiags.h"

#include "MacWin/atl/CComObject.h"
#include "Support/FrameworkTestObjects.h"
#include "util/COMPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ks::test::Delivery;
using ks::test::RecordingObserver;

// A plain counted object standing for any framework object.
using Thing = ks::test::StackObject<ICAFObject>;

// The services stand alone here: their debug subject counts on the services object.
struct Services {
    // The services object is built inside a CComObject and owned by the COMPtr below.
    Services() : services(new ATL::CComObject<Standalone>()) {}

    // Passes itself to the ObjectServices base and deletes itself when its count falls to zero.
    class Standalone : public CAFCore::ObjectServices {
    public:
        Standalone() : ObjectServices(this) {}
        HRESULT QueryInterface(const _GUID& iid, void** out) override
        {
            return _InternalQueryInterface(iid, out);
        }
        ULONG AddRef() override { return static_cast<ULONG>(InternalAddRef()); }
        ULONG Release() override
        {
            const ULONG count = static_cast<ULONG>(InternalRelease());
            if (count == 0)
                delete this;
            return count;
        }
    };

    COMPtr<Standalone> services;
};

// Ids start at 1 and keep rising; destroying object 2 frees neither its id nor its number, so
// creating again gives 3. Destroying an object that was never registered still answers S_OK.
TEST(ObjectServicesTest, ObjectIdsCountFromOneAndGoWithTheirObject)
{
    Services s;
    Thing first;
    Thing second;
    Thing never;
    std::uint32_t id = 0;
    s.services->OnObjectCreate(&first, &id);
    EXPECT_EQ(id, 1u);
    s.services->OnObjectCreate(&second, &id);
    EXPECT_EQ(id, 2u);

    ICAFObject* found = nullptr;
    EXPECT_EQ(s.services->LookupObject(2, &found), S_OK);
    EXPECT_EQ(found, &second);
    // The lookup added a reference, which the test drops with the Release below.
    EXPECT_EQ(second.Refs(), 1);
    found->Release();

    EXPECT_EQ(s.services->OnObjectDestroy(&never), S_OK);
    EXPECT_EQ(s.services->OnObjectDestroy(&second), S_OK);
    EXPECT_EQ(s.services->LookupObject(2, &found), E_FAIL);
    EXPECT_EQ(s.services->LookupObject(1, &found), S_OK);
    found->Release();
    s.services->OnObjectCreate(&second, &id);
    EXPECT_EQ(id, 3u);
}

// Attaching the same observer twice is refused. Observers are notified in the order they were
// attached, with cookie 0xFFFFFFFF and the caller's data pointer. RegisterEvent does not call the
// observer's RegisterEvents. Detaching returns the observer's reference, and a second detach is
// refused.
TEST(ObjectServicesTest, TheDebugSubjectBroadcastsToEachObserverOnce)
{
    Services s;
    COMPtr<ISubject> subject;
    ASSERT_EQ(s.services->GetDebugEventSubject(subject.Receive()), S_OK);
    std::vector<Delivery> log;
    RecordingObserver a("A", &log, {});
    RecordingObserver b("B", &log, {});
    EXPECT_EQ(subject->AttachObserver(&a), S_OK);
    EXPECT_EQ(subject->AttachObserver(&a), E_FAIL);
    EXPECT_EQ(subject->AttachObserver(&b), S_OK);
    int data = 0;
    subject->NotifyObservers(0x80030000u, &data);
    ASSERT_EQ(ks::test::Names(log), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(log[0].cookie, 0xFFFFFFFFu);
    EXPECT_EQ(log[0].data, &data);
    EXPECT_EQ(log[0].event, 0x80030000u);
    EXPECT_EQ(a.RegisterEventsCalls(), 0);
    EXPECT_EQ(subject->RegisterEvent(&a, 1, 2), S_OK);
    EXPECT_EQ(subject->DetachObserver(&a), S_OK);
    EXPECT_EQ(subject->DetachObserver(&a), E_FAIL);
    EXPECT_EQ(a.Refs(), 0);
    EXPECT_EQ(subject->DetachObserver(&b), S_OK);
}

// The enumerator is empty from the start: Next fetches 0 items and Skip fails. Reset is not
// implemented, while Clone works. Publishing and unpublishing are not implemented either.
TEST(ObjectServicesTest, TheLiveObjectListIsEmptyAndItsEnumeratorHandsOutNothing)
{
    Services s;
    COMPtr<IEnumObjects> objects;
    ASSERT_EQ(s.services->EnummerateObjects(objects.Receive()), S_OK);
    IObjInfo* got = nullptr;
    ULONG fetched = 7;
    EXPECT_EQ(objects->Next(1, &got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(objects->Skip(1), S_FALSE);
    EXPECT_EQ(objects->Reset(), E_NOTIMPL);
    COMPtr<IEnumObjects> clone;
    EXPECT_EQ(objects->Clone(clone.Receive()), S_OK);
    EXPECT_EQ(s.services->Close(), S_OK);
    EXPECT_EQ(s.services->DumpObjectDetails(), S_OK);
    Thing thing;
    EXPECT_EQ(s.services->PublishObject(&thing, "name"), E_NOTIMPL);
    EXPECT_EQ(s.services->UnPublishObject(&thing), E_NOTIMPL);
}

TEST(ObjectInfoContainerTest, ListsWhatIsAddedAndEnumeratesASnapshot)
{
    // GetObjectInfo returns a shared container, so the test removes everything it added before it
    // ends.
    COMPtr<CAFCore::CObjInfoContainer> container(&CAFCore::CObjInfoContainer::GetObjectInfo());
    using Info = ks::test::StackObject<CAFObjectDiags>;
    Info first;
    Info second;
    container->AddObject(&first);
    container->AddObject(&second);
    // Find returns the position in the list: second was added after first, so it is at 1.
    EXPECT_EQ(container->Find(&second), 1u);
    COMPtr<IEnumObjects> objects;
    container->EnummerateObjects(objects.Receive());
    container->DelObject(&first);
    EXPECT_EQ(container->Find(&first), CAFCore::CObjInfoContainer::kNotFound);
    IObjInfo* got[2] = {};
    ULONG fetched = 0;
    // The enumerator was made before first was removed, yet it hands out only second.
    EXPECT_EQ(objects->Next(2, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[0], static_cast<IObjInfo*>(&second));
    got[0]->Release();
    container->DelObject(&second);
}

// Each GUID and each name takes one entry, and a second registration under either key is refused.
// A failed lookup nulls the out pointer, and a successful one adds a reference. Flush releases
// every stored reference.
TEST(RunningComponentRegistryTest, ComponentsByGuidAndByName)
{
    COMPtr<ATL::CComObject<CAFCore::RunningComponentRegistry>> registry(
        new ATL::CComObject<CAFCore::RunningComponentRegistry>());
    static const _GUID kEngine = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    static const _GUID kOther = {0x12345679, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    static const _GUID kZero = {};
    Thing engine;
    Thing named;
    const CAF::String name("Patch");

    EXPECT_EQ(registry->RegisterRunningComponent(kEngine, &engine), S_OK);
    EXPECT_EQ(registry->RegisterRunningComponent(kEngine, &named), E_FAIL);
    EXPECT_EQ(registry->RegisterObject(name.GetADIStringINoAddRef(), &named), S_OK);
    EXPECT_EQ(registry->RegisterObject(CAF::String("Patch").GetADIStringINoAddRef(), &engine), E_FAIL);

    // The out pointer is primed with a real object so the test shows a failed lookup writes null.
    IUnknown* found = &engine;
    EXPECT_EQ(registry->GetRunningComponent(kOther, &found), E_FAIL);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(registry->GetRunningComponent(kEngine, &found), S_OK);
    EXPECT_EQ(found, &engine);
    found->Release();
    EXPECT_EQ(registry->GetObject(name.GetADIStringINoAddRef(), &found), S_OK);
    EXPECT_EQ(found, &named);
    found->Release();
    // Named entries carry the all-zero GUID; GUID entries carry no name.
    EXPECT_EQ(registry->GetRunningComponent(kZero, &found), S_OK);
    EXPECT_EQ(found, &named);
    found->Release();
    EXPECT_EQ(registry->GetObject(CAF::String().GetADIStringINoAddRef(), &found), E_FAIL);

    EXPECT_EQ(engine.Refs(), 1);
    EXPECT_EQ(registry->Flush(), S_OK);
    EXPECT_EQ(engine.Refs(), 0);
    EXPECT_EQ(named.Refs(), 0);
    EXPECT_EQ(registry->GetRunningComponent(kEngine, &found), E_FAIL);
}

// Hook records its name each time it gets a message and answers with a preset HRESULT. Its other
// handler methods are not implemented.
class Hook : public ks::test::StackObject<IMessageHandler> {
public:
    Hook(std::string name, HRESULT answer, std::vector<std::string>* log)
        : mName(std::move(name)), mAnswer(answer), mLog(log)
    {
    }

    HRESULT DispatchADIMessage(const IMessage*) override
    {
        mLog->push_back(mName);
        return mAnswer;
    }
    HRESULT AddChildHandler(IMessageHandler*) override { return E_NOTIMPL; }
    HRESULT DetachChildHandler(IMessageHandler*) override { return E_NOTIMPL; }
    HRESULT SetParent(IMessageHandler*) override { return E_NOTIMPL; }
    HRESULT GetDefaultHandler(IMessageHandler**) override { return E_NOTIMPL; }

private:
    std::string mName;
    HRESULT mAnswer;
    std::vector<std::string>* mLog;
};

// Hooks are tried in install order before the target. In these cases only the answer 1 stops the
// walk and becomes the result; 2, E_FAIL and S_OK let it go on. When the target is reached or
// absent, the result is S_OK, even though the target itself answers 1.
TEST(MsgProcessorTest, HooksSeeMessagesFirstAndOneThatKeepsItEndsTheWalk)
{
    struct Case {
        const char* name;
        HRESULT firstHook;
        HRESULT secondHook;
        bool target;
        std::vector<std::string> want;
        HRESULT result;
    };
    const Case kCases[] = {
        {"no hook keeps it: the target gets it", 2, E_FAIL, true, {"h1", "h2", "target"}, S_OK},
        {"the first hook keeps it", 1, S_OK, true, {"h1"}, 1},
        {"the second hook keeps it", S_OK, 1, true, {"h1", "h2"}, 1},
        {"no target", S_OK, S_OK, false, {"h1", "h2"}, S_OK},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        Hook h1("h1", c.firstHook, &log);
        Hook h2("h2", c.secondHook, &log);
        Hook target("target", 1, &log);
        {
            COMPtr<ATL::CComObject<CAFCore::MsgProcessor>> processor(
                new ATL::CComObject<CAFCore::MsgProcessor>());
            processor->InstallMsgHook(&h1);
            processor->InstallMsgHook(&h2);
            EXPECT_EQ(processor->ProcessAndDispatch(nullptr, c.target ? &target : nullptr), c.result);
        }
        EXPECT_EQ(log, c.want);
        // With the processor gone, no reference to the hook remains.
        EXPECT_EQ(h1.Refs(), 0);
    }
}

// Installing a hook takes one reference, and a repeat install is refused without taking another.
// Uninstalling gives that reference back, and a repeat uninstall is refused.
TEST(MsgProcessorTest, AHookIsInstalledOnce)
{
    std::vector<std::string> log;
    Hook hook("h", S_OK, &log);
    COMPtr<ATL::CComObject<CAFCore::MsgProcessor>> processor(new ATL::CComObject<CAFCore::MsgProcessor>());
    EXPECT_EQ(processor->InstallMsgHook(&hook), S_OK);
    EXPECT_EQ(processor->InstallMsgHook(&hook), E_FAIL);
    EXPECT_EQ(hook.Refs(), 1);
    EXPECT_EQ(processor->UnInstallMsgHook(&hook), S_OK);
    EXPECT_EQ(processor->UnInstallMsgHook(&hook), E_FAIL);
    EXPECT_EQ(hook.Refs(), 0);
}

} // namespace
