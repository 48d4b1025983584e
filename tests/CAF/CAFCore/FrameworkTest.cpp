/*
 * Checks how the framework's services and built-in class objects are reached through COM-style
 * calls. The first tests ask CoGetClassObject for the framework class with each service interface
 * and require one shared identity, while other interfaces are refused. The next tests ask the
 * object factory for class objects by numeric id and check each one's id, category and name.
 * Creation tests then cover which classes accept or require an outer object, using a stack Host
 * that forwards unknown queries to the aggregated inner object. The last test sets the
 * organization and application names and reads them back.
 */
#include "CAF/CAFCore/CafCore.h"

#include "CAF/CAFCore/CafCoreApplication.h"
#include "CAF/CAFCore/CafCoreCommand.h"
#include "CAF/CAFCore/CafCoreDocManager.h"
#include "CAF/Client/IUndoHistory.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "MacWin/my_windows.h"
#include "util/COMPtr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Shorthand for the object factory that the class-object and creation tests below call.
IObjectFactory* Factory()
{
    return ObjectFactoryAccessor::Get();
}

TEST(FrameworkTest, EveryServiceIsReachedThroughTheRegistryAndKnowsItsFramework)
{
    struct Case {
        const char* name;
        const _GUID* iid;
    };
    // Every service interface in this table must be served by the same framework object.
    const Case kCases[] = {
        {"IUnknown", &IID_IUnknown},
        {"ICAFFrameWork", &IID_ICAFFrameWork},
        {"ICAFEventMap", &IID_ICAFEventMap},
        {"IDynamicIdFactory", &IID_IDynamicIdFactory},
        {"IMessageProcessor", &IID_IMessageProcessor},
        {"IObjectFactory", &IID_IObjectFactory},
        {"ISubject", &IID_ISubject},
        {"IObjectServices", &IID_IObjectServices},
        {"IUniqueIdAllocator", &IID_IUniqueIdAllocator},
        {"IRunningComponentRegistry", &IID_IRunningComponentRegistry},
    };
    // The cast picks the IUnknown reached through the ICAFFrameWork base, which is the identity
    // every service's IUnknown query must return.
    IUnknown* const framework = static_cast<ICAFFrameWork*>(CAFCore::GetFramework());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        COMPtr<IUnknown> service;
        // Asking the framework class for an interface gives back a service object; ASSERT ends the
        // test before a null service could be dereferenced.
        ASSERT_EQ(CoGetClassObject(CLSID_CAFFrameWork, 2, nullptr, *c.iid, service.ReceiveVoid()), S_OK);
        ASSERT_TRUE(service.IsValid());
        COMPtr<IUnknown> identity;
        ASSERT_EQ(service->QueryInterface(IID_IUnknown, identity.ReceiveVoid()), S_OK);
        // The same IUnknown pointer means every interface here is a face of one object.
        EXPECT_EQ(identity.Get(), framework);
        // Each service reaches every other.
        COMPtr<IUnknown> map;
        EXPECT_EQ(service->QueryInterface(IID_ICAFEventMap, map.ReceiveVoid()), S_OK);
    }
}

TEST(FrameworkTest, OtherInterfacesAreRefused)
{
    for (const _GUID* iid : {&IID_IUndoHistory, &IID_IObserver, &IID_ICAFClassObject}) {
        // Seeded with a non-null value so the expectation below proves the refusal writes null
        // rather than leaving the slot untouched.
        void* out = &out;
        EXPECT_EQ(CoGetClassObject(CLSID_CAFFrameWork, 2, nullptr, *iid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
}

TEST(FrameworkTest, TheFrameworksOwnClassObjectsAreRegistered)
{
    struct Case {
        std::uint32_t classId;
        const _GUID* iid;
        const char* name;
    };
    // Each class id is paired with the interface used to look it up and the object name its class
    // object must report; the application, executor and document manager are all found through
    // IGenericClassObject.
    const Case kCases[] = {
        {0x80000014u, &IID_ICAFCommandGroupClass, "N7CAFCore17CommandGroupClassE"},
        {0x80000013u, &IID_ICAFCommandClass, "N7CAFCore12CommandClassE"},
        {0x80000023u, &IID_IGenericClassObject, "N7CAFCore11ApplicationE"},
        {0x8000001Du, &IID_IPersistClassObject, "N7CAFCore14COMMasterIndexE"},
        {0x8000001Eu, &IID_IGenericClassObject, "N7CAFCore11CAFExecutorE"},
        {0x80000024u, &IID_IGenericClassObject, "N7CAFCore10DocManagerE"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        COMPtr<IUnknown> found;
        ASSERT_EQ(Factory()->GetClassObject(c.classId, *c.iid, found.Receive()), S_OK);
        COMPtr<ICAFClassObject> classObject;
        // Whatever interface the lookup used, the object must also answer as ICAFClassObject,
        // which carries the id, category and name queried next.
        ASSERT_EQ(found->QueryInterface(IID_ICAFClassObject, classObject.ReceiveVoid()), S_OK);
        std::uint32_t id = 0;
        classObject->GetTypeId(&id);
        EXPECT_EQ(id, c.classId);
        // Starts non-null so the null check proves GetCategory cleared it: these classes report no
        // category.
        const _GUID* category = &IID_IUnknown;
        classObject->GetCategory(&category);
        EXPECT_EQ(category, nullptr);
        ICAFString* name = nullptr;
        classObject->GetObjectName(&name);
        // The name arrives as an ICAFString; AdoptString wraps it so its text can be compared with
        // the case.
        EXPECT_EQ(std::string(CAF::AdoptString(name).c_str()), c.name);
    }
}

TEST(FrameworkTest, TheCommandClassIsTheOneCommandClassAndASubject)
{
    ASSERT_NE(CAFCore::CommandImpl::smClassObject, nullptr);
    COMPtr<IUnknown> found;
    ASSERT_EQ(Factory()->GetClassObject(0x80000013u, IID_ISubject, found.Receive()), S_OK);
    // Both sides are cast to void* after moving to the ISubject base, so the check compares the
    // exact ISubject pointer the factory returned with the static class object's ISubject part.
    EXPECT_EQ(static_cast<void*>(found.Get()),
              static_cast<void*>(static_cast<ISubject*>(CAFCore::CommandImpl::smClassObject)));
}

TEST(FrameworkTest, TheExecutorClassMakesPlainUndoHistories)
{
    COMPtr<IUnknown> history;
    // With no outer object the executor class builds an undo history.
    ASSERT_EQ(Factory()->CreateObject(nullptr, 0x8000001Eu, IID_IUndoHistory, history.Receive()), S_OK);
    COMPtr<IUnknown> again;
    EXPECT_EQ(history->QueryInterface(IID_IUnknown, again.ReceiveVoid()), S_OK);
    // A history built this way answers IUnknown but not IExecutor, and the refused query must
    // leave again null even though the previous query had filled it.
    EXPECT_EQ(history->QueryInterface(IID_IExecutor, again.ReceiveVoid()), E_NOINTERFACE);
    EXPECT_EQ(again.Get(), nullptr);

    COMPtr<IUnknown> refused;
    ICAFFrameWork* outer = CAFCore::GetFramework();
    // The executor class refuses an outer object with E_FAIL and an interface it lacks with
    // E_NOINTERFACE; refused stays null after both.
    EXPECT_EQ(Factory()->CreateObject(outer, 0x8000001Eu, IID_IUndoHistory, refused.Receive()), E_FAIL);
    EXPECT_EQ(Factory()->CreateObject(nullptr, 0x8000001Eu, IID_IObserver, refused.Receive()), E_NOINTERFACE);
    EXPECT_EQ(refused.Get(), nullptr);
}

// An outer object for the aggregated framework objects.
class Host : public IUnknown {
public:
    // Answers IUnknown and IObserver itself and passes every other interface to the inner object,
    // or refuses when none is set; out is cleared first so a refusal here leaves it null.
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IObserver) {
            AddRef();
            *out = this;
            return S_OK;
        }
        return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Only counts: the host lives on the stack, so reaching zero frees nothing, and the test reads
    // refs to check that references balance.
    ULONG Release() override { return --refs; }

    // Receives the aggregated object's own IUnknown from CreateObject; the test releases it last.
    IUnknown* inner = nullptr;
    ULONG refs = 0;
};

TEST(FrameworkTest, ApplicationAndDocumentManagerLiveOnlyInsideAHost)
{
    struct Case {
        const char* name;
        std::uint32_t classId;
        const _GUID* iid;
    };
    for (const Case& c : {Case{"application", 0x80000023u, &IID_ICAFCoreApplication},
                          Case{"document manager", 0x80000024u, &IID_IDocManager}}) {
        SCOPED_TRACE(c.name);
        IUnknown* none = nullptr;
        // Without an outer object both classes refuse with E_FAIL and write null.
        EXPECT_EQ(Factory()->CreateObject(nullptr, c.classId, IID_IUnknown, &none), E_FAIL);
        EXPECT_EQ(none, nullptr);

        Host host;
        // The inner pointer goes straight into host.inner, so the host can forward queries as soon
        // as creation returns.
        ASSERT_EQ(Factory()->CreateObject(&host, c.classId, IID_IObserver, &host.inner), S_OK);
        void* face = nullptr;
        ASSERT_EQ(host.inner->QueryInterface(*c.iid, &face), S_OK);
        // The interface the inner object returned counts its reference on the host: refs goes from
        // 0 to 1.
        EXPECT_EQ(host.refs, 1u);
        // The inner object's other queries go to the host.
        void* observer = nullptr;
        EXPECT_EQ(static_cast<IUnknown*>(face)->QueryInterface(IID_IObserver, &observer), S_OK);
        // The host's own AddRef for this answer raises refs to 2.
        EXPECT_EQ(observer, &host);
        // The inner IUnknown itself refuses IObserver, which only the host answers.
        EXPECT_EQ(host.inner->QueryInterface(IID_IObserver, &observer), E_NOINTERFACE);
        // A null out pointer is refused with E_POINTER.
        EXPECT_EQ(host.inner->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
        // The face's Release also reaches the host (2 to 1), then the host drops its own answer (1
        // to 0), which the check below confirms.
        static_cast<IUnknown*>(face)->Release();
        host.Release();
        EXPECT_EQ(host.refs, 0u);
        // The inner reference from CreateObject is released last, after the host's count is back
        // to zero.
        host.inner->Release();
    }
}

TEST(FrameworkTest, TheContainerClassMakesContainersButNoAggregates)
{
    COMPtr<IUnknown> container;
    // The container class builds an object without an outer one but refuses with E_FAIL when given
    // one, here the container just made.
    EXPECT_EQ(Factory()->CreateObject(nullptr, 0x8000001Du, IID_IUnknown, container.Receive()), S_OK);
    EXPECT_TRUE(container.IsValid());
    COMPtr<IUnknown> none;
    EXPECT_EQ(Factory()->CreateObject(container, 0x8000001Du, IID_IUnknown, none.Receive()), E_FAIL);
}

TEST(FrameworkTest, OrganizationAndApplicationNamesAreShared)
{
    const CAF::String organization("TolmiraGroup");
    // The names are set through CAFCore and read back through it; the organization is compared by
    // its A member and the application by its text.
    CAFCore::SetOrganizationName(organization);
    CAFCore::SetApplicationName(CAF::String("Velmora"));
    EXPECT_EQ(CAFCore::GetOrganizationName().A, organization.A);
    EXPECT_EQ(std::string(CAFCore::GetApplicationName().c_str()), "Velmora");
}

} // namespace
