// Starting and stopping the framework, in a program of its own: the other
// framework test programs start it once for all their tests.

#include "CAF/CAFCore/CafCore.h"

#include "CAF/CAFCore/CafCoreCommand.h"
#include "CAF/CAFCore/undohistory.h"
#include "CAF/Client/CAFClassObject.h"
#include "CAF/Client/CAFClassObjectBase.h"
#include "CAF/Client/CAFCommand.h"
#include "CAF/Client/CAFObjectDiags.h"
#include "CAF/Client/CAFSubject.h"
#include "CAF/Client/cafdiagnostics.h"
#include "CAF/Client/msghndlr.h"
#include "MacWin/my_windows.h"
#include "Support/FrameworkTestObjects.h"
#include "util/COMPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ks::test::CountedUnknown;

// Class objects built before main, as the document manager's is.
template <std::uint32_t id, const char* name>
class StaticClass : public CAFClassObjectBase<IGenericClassObject> {
public:
    // Registers under the template's id and name. CreateObject always fails, so these classes only
    // show which registration the factory keeps.
    StaticClass() : CAFClassObjectBase(id, CAF::String(name)) {}
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return AnswerQuery(iid, out, {&IID_IGenericClassObject});
    }
    HRESULT CreateObject(IUnknown*, const _GUID&, IUnknown** out) override
    {
        *out = nullptr;
        return E_FAIL;
    }
};

// These are arrays rather than literals because a const char* template argument must name an
// object, not a string literal.
constexpr char kClaimedExecutor[] = "claimed executor";
constexpr char kBuiltFirst[] = "built first";
constexpr char kBuiltSecond[] = "built second";
// Two static registrations share this id; the test expects the factory to keep the one made
// second.
constexpr std::uint32_t kTwiceStaticId = 0x00660001u;

// These globals are built during static initialization in declaration order, before any test calls
// InitCAFCore, so gBuiltSecond registers after gBuiltFirst.
RegisterClassObject<StaticClass<0x8000001Eu, kClaimedExecutor>> gClaimedExecutor;
RegisterClassObject<StaticClass<kTwiceStaticId, kBuiltFirst>> gBuiltFirst;
RegisterClassObject<StaticClass<kTwiceStaticId, kBuiltSecond>> gBuiltSecond;

// Returns an empty string when no framework is running or the id has no class object; otherwise it
// returns the object's name, taken from the ICAFString that AdoptString adopts.
std::string NameOfClass(std::uint32_t classId)
{
    IObjectFactory* factory = COMClassObjectAccessor<IObjectFactory, &CLSID_CAFFrameWork>::Get();
    COMPtr<IUnknown> found;
    if (!factory || FAILED(factory->GetClassObject(classId, IID_ICAFClassObject, found.Receive())))
        return "";
    ICAFString* name = nullptr;
    static_cast<ICAFClassObject*>(static_cast<void*>(found.Get()))->GetObjectName(&name);
    return CAF::AdoptString(name).c_str();
}

// Asks COM for the framework's class object and releases any object returned at once, since only
// the result code matters.
bool FrameworkRegistered()
{
    void* out = nullptr;
    const HRESULT hr = CoGetClassObject(CLSID_CAFFrameWork, 2, nullptr, IID_IUnknown, &out);
    if (out)
        static_cast<IUnknown*>(out)->Release();
    return hr == S_OK;
}

// A subject on the stack that runs Init when built; its calls return E_FAIL whenever no framework
// is running.
class Knob : public ks::test::StackObject<CAF::Subject, CAFObjectDiags> {
public:
    Knob() { Init(); }
};

TEST(StartStopTest, BeforeTheStartThereIsNoFrameworkAndCleaningUpDoesNothing)
{
    EXPECT_EQ(CAFCore::GetFramework(), nullptr);
    EXPECT_FALSE(FrameworkRegistered());
    EXPECT_EQ(CAFEventMapAccessor::Get(), nullptr);
    CAFCore::CleanupCAFCore();
    EXPECT_EQ(CAFCore::GetFramework(), nullptr);
    Knob knob;
    EXPECT_EQ(knob.NotifyObservers(1, nullptr), E_FAIL);
}

TEST(StartStopTest, TheStartRegistersTheFrameworkAndItsClassesAndCleanUpUndoesIt)
{
    // COM is started here and stopped at the end because the framework registers itself through
    // it.
    EXPECT_EQ(CoInitialize(0), S_OK);
    CAFCore::InitCAFCore();
    ASSERT_NE(CAFCore::GetFramework(), nullptr);
    EXPECT_TRUE(FrameworkRegistered());
    EXPECT_EQ(CAFCore::gRegId, 0u);
    EXPECT_NE(CAFEventMapAccessor::Get(), nullptr);
    EXPECT_NE(DebugEventSourceAccessor::Get(), nullptr);

    struct Case {
        const char* name;
        std::uint32_t classId;
        std::string want;
    };
    // The cases show that a class registered before the start keeps its id, that the newer of two
    // static registrations wins, and that the framework's own classes are found by id.
    const Case kCases[] = {
        {"a class claimed before the start keeps its id", 0x8000001Eu, kClaimedExecutor},
        {"of two static claims the newest wins", kTwiceStaticId, kBuiltSecond},
        {"the document manager's static registrar", 0x80000024u, "N7CAFCore10DocManagerE"},
        {"the framework's own classes", 0x80000013u, "N7CAFCore12CommandClassE"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NameOfClass(c.classId), c.want);
    }
    EXPECT_NE(CAFCore::CommandImpl::smClassObject, nullptr);

    // Clean-up unregisters the framework and drops the event map; a second clean-up must do
    // nothing.
    CAFCore::CleanupCAFCore();
    EXPECT_FALSE(FrameworkRegistered());
    EXPECT_EQ(CAFCore::GetFramework(), nullptr);
    EXPECT_EQ(CAFEventMapAccessor::Get(), nullptr);
    // Class objects held only by the factory went with it.
    EXPECT_EQ(CAFCore::CommandImpl::smClassObject, nullptr);
    CAFCore::CleanupCAFCore();
    CoUninitialize();
}

// Objects that outlive the framework end quietly instead of reaching a destroyed one.
TEST(StartStopTest, CallsAfterTheCleanUpDoNothing)
{
    std::vector<ks::test::Delivery> log;
    // The observer and the log live outside the block so they can be checked after the knob is
    // destroyed.
    ks::test::RecordingObserver observer("observer", &log, {{1, 0}});
    {
        CAFCore::InitCAFCore();
        Knob knob;
        knob.AttachObserver(&observer);
        knob.NotifyObservers(1, nullptr);
        EXPECT_EQ(log.size(), 1u);
        CAFCore::CleanupCAFCore();
        // Clean-up released every reference the framework held on the observer.
        EXPECT_EQ(observer.Refs(), 0);
        EXPECT_EQ(knob.NotifyObservers(1, nullptr), E_FAIL);
        EXPECT_EQ(knob.AttachObserver(&observer), E_FAIL);
        EXPECT_EQ(knob.Init(), E_FAIL);
        CAFDiags::Trace("after", "clean-up");
    }
    // The knob delivered nothing after the clean-up, not even when it was destroyed.
    EXPECT_EQ(log.size(), 1u);
}

TEST(StartStopTest, TheFrameworkStartsAgainAfterACleanUp)
{
    // Three runs show that each start brings back the static registrations and restarts dynamic
    // ids.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        CAFCore::InitCAFCore();
        EXPECT_EQ(NameOfClass(0x80000024u), "N7CAFCore10DocManagerE");
        EXPECT_EQ(NameOfClass(kTwiceStaticId), kBuiltSecond);
        std::uint16_t dynId = 0;
        COMClassObjectAccessor<IDynamicIdFactory, &CLSID_CAFFrameWork>::Get()->GetDynamicId(IID_IAction,
                                                                                            &dynId);
        // Dynamic ids start again at 1 in every run.
        EXPECT_EQ(dynId, 1);
        // The command and group classes are asked for anew in each run.
        EXPECT_EQ(static_cast<void*>(CAF::Command::GetCommandClass()),
                  static_cast<void*>(static_cast<ICAFCommandClass*>(CAFCore::CommandImpl::smClassObject)));
        EXPECT_NE(CAF::CommandGroup::GetCommandGroupClass(), nullptr);
        CAFCore::CleanupCAFCore();
        EXPECT_EQ(CAF::Command::GetCommandClass(), nullptr);
        EXPECT_EQ(CAF::CommandGroup::GetCommandGroupClass(), nullptr);
        // Without the framework a command is not made, and nothing is sent.
        CAF::Command command(1, CAF::String("A|&1"));
        EXPECT_EQ(command.Get(), nullptr);
        CAF::MessageSender sender;
        // No framework is running, so no message factory exists and SendMsg reports
        // kNoMessageFactory.
        EXPECT_EQ(sender.SendMsg(nullptr, CAFId(1), 0), CAF::kNoMessageFactory);
    }
}

// A boot-log service registered in the process receives the executor's lines.
class BootLog : public ICAFBootLog, public CountedUnknown {
public:
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        // Answers only IUnknown and ICAFBootLog, and adds a reference for each pointer it hands
        // out.
        if (iid != IID_IUnknown && iid != IID_ICAFBootLog)
            return E_NOINTERFACE;
        AddRef();
        *out = static_cast<ICAFBootLog*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }
    HRESULT Trace(ICAFString* text) override
    {
        lines.push_back(CAF::String(text).c_str());
        return S_OK;
    }

    std::vector<std::string> lines;
};

// Its description is what the executor writes to the boot log; Do and Undo each set changed to -1.
class Action : public ks::test::StackObject<IAction> {
public:
    HRESULT Do(short* changed) override
    {
        *changed = -1;
        return S_OK;
    }
    HRESULT Undo(short* changed) override
    {
        *changed = -1;
        return S_OK;
    }
    HRESULT GetDescription(ICAFString** text) override
    {
        CAF::String("Rename Fixture").GetADIStringI(text);
        return S_OK;
    }
    HRESULT GetMemoryUsed(unsigned int* bytes) override
    {
        *bytes = 0;
        return S_OK;
    }
    HRESULT GetDebugDescription(ICAFString** text) override { return GetDescription(text); }
};

TEST(StartStopTest, ABootLogServiceReceivesTheExecutorsLines)
{
    BootLog bootLog;
    unsigned int cookie = 0;
    // The boot log is registered with COM before InitCAFCore.
    CoRegisterClassObject(CLSID_CAFBootLog, &bootLog, 2, 0, &cookie);
    CAFCore::InitCAFCore();
    {
        Action action;
        COMPtr<IUnknown> history;
        IObjectFactory* factory = COMClassObjectAccessor<IObjectFactory, &CLSID_CAFFrameWork>::Get();
        // The claimed executor class makes nothing; a history of the framework's own kind stands in.
        EXPECT_EQ(factory->CreateObject(nullptr, 0x8000001Eu, IID_IUndoHistory, history.Receive()), E_FAIL);
        COMPtr<IUndoHistory> executor(new CAFCore::CAFExecutor());
        // Executing the action writes "Executing " followed by the action's description.
        executor->Execute(&action);
    }
    CAFCore::CleanupCAFCore();
    CoRevokeClassObject(cookie);
    EXPECT_EQ(bootLog.lines, std::vector<std::string>{"Executing Rename Fixture"});
    // No reference to the boot log is left once the framework is cleaned up and the registration
    // revoked.
    EXPECT_EQ(bootLog.Refs(), 0);
}

} // namespace
