/*
 * Tests the command table and its class object. Each new command takes a table slot, and its
 * native id counts up from 1000. The class object answers per-id queries, dispatches to handlers,
 * builds menus and enumerations filtered by context, and announces destroyed commands to
 * observers. Commands join groups that give them a handler, a context and a dynamic id, and they
 * lose these again on leaving. SetUp and TearDown count live slots, so every test must leave no
 * command alive, including commands handed to groups.
 */
#include "CAF/CAFCore/CafCoreCommand.h"

#include "CAF/Client/CAFCommand.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "Support/FrameworkTestObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using CAFCore::CommandImpl;
using ks::test::RecordingObserver;

// Fixed group GUID; the group test reads back the dynamic id the framework assigns to it.
constexpr _GUID kGroupGuid = {0x2b3300cc, 0x75ee, 0x47a9, {0xb5, 0x71, 0xac, 0x02, 0xde, 0xb9, 0x42, 0x80}};

// Shorthand for the command class object, on which all table-wide queries are made.
ICAFCommandClass* Commands()
{
    return CAF::Command::GetCommandClass();
}

// Reads a command's native id, yielding 0 if the call leaves the out value unset.
std::uint32_t NativeId(const CAF::Command& command)
{
    std::uint32_t id = 0;
    command.Get()->GetWindowsCmdId(&id);
    return id;
}

// Probes every native id from kFirstNativeId across GetTableCount slots and counts those that name
// a live command; the fixture requires 0 before and after each test.
unsigned int LiveCommands()
{
    unsigned int live = 0;
    for (unsigned int slot = 0; slot < CommandImpl::GetTableCount(); ++slot)
        live += CommandImpl::IsCommand(CommandImpl::kFirstNativeId + slot) ? 1 : 0;
    return live;
}

// Records the ids it is asked to run and answers a fixed value.
class Handler : public ks::test::CountedUnknown, public ICAFCommandHandler {
public:
    // Both Command and CommandEnable return mAnswer, so a test can check whether that answer
    // reaches the caller.
    explicit Handler(HRESULT answer = S_OK) : mAnswer(answer) {}
    // Hands out the handler interface for IUnknown and ICAFCommandHandler and adds a reference as
    // COM requires; any other iid clears the out pointer and fails.
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_ICAFCommandHandler))
            return E_NOINTERFACE;
        *out = static_cast<ICAFCommandHandler*>(this);
        AddRef();
        return S_OK;
    }
    // Reference counting goes to the counted base, so tests can check that Refs() drops back to 0.
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }
    // The comma operator records the id first, then returns the fixed answer.
    HRESULT Command(unsigned int id) override { return mRan.push_back(id), mAnswer; }
    HRESULT CommandEnable(unsigned int id, ICAFCommandEnabler*) override
    {
        return mEnabled.push_back(id), mAnswer;
    }

    HRESULT mAnswer;
    std::vector<unsigned int> mRan;
    std::vector<unsigned int> mEnabled;
};

// A context description that takes one context (and null when asked to).
class Description : public ks::test::StackObject<ICAFContextDescription> {
public:
    explicit Description(IUnknown* context) : mContext(context) {}
    HRESULT GetName(ICAFString** name) override
    {
        CAF::String("test").GetADIStringI(name);
        return S_OK;
    }
    // Matches only the pointer given at construction; built with null, it answers S_OK for a null
    // context.
    HRESULT IsContext(IUnknown* context) override { return context == mContext ? S_OK : S_FALSE; }

    IUnknown* mContext;
};

class Menu : public ks::test::StackObject<ICAFMenu> {
public:
    // Stores the path as UTF-8 before running the hook, so inside the hook mPaths already includes
    // the item just added.
    HRESULT AddItem(const char16_t* path, ICAFCommand*) override
    {
        mPaths.push_back(CAF::String(path).utf8StdString());
        if (onAdd)
            onAdd();
        return S_OK;
    }
    std::vector<std::string> mPaths;
    // Optional hook run after each add; the menu-walk test uses it to change the table in the
    // middle of a walk.
    std::function<void()> onAdd;
};

class CommandTest : public ::testing::Test {
protected:
    // ASSERT stops the test if an earlier test left commands alive; TearDown only reports commands
    // this test left behind.
    void SetUp() override { ASSERT_EQ(LiveCommands(), 0u); }
    void TearDown() override { EXPECT_EQ(LiveCommands(), 0u); }
};

TEST_F(CommandTest, NativeIdsFollowTheTableAndFreedSlotsAreReused)
{
    // Held in a unique_ptr so it can be destroyed partway through the test to free its slot.
    auto first = std::make_unique<CAF::Command>(1, CAF::String("File|&Open"));
    CAF::Command second(2, CAF::String("File|&Close"));
    // Slots are handed out in creation order, starting from the first native id, 1000.
    EXPECT_EQ(NativeId(*first), 1000u);
    EXPECT_EQ(NativeId(second), 1001u);
    // Destroying the command frees slot 1000, and neither the table nor the class object recognise
    // that id any more.
    first.reset();
    EXPECT_FALSE(CommandImpl::IsCommand(1000));
    EXPECT_EQ(Commands()->CanHandleCommand(1000), S_FALSE);
    // The next command takes the freed slot 1000 rather than 1002.
    CAF::Command third(3, CAF::String("File|&Save"));
    EXPECT_EQ(NativeId(third), 1000u);

    // One past the last slot, because the valid range is half-open: [1000, end).
    const std::uint32_t end = 1000 + CommandImpl::GetTableCount();
    struct Case {
        const char* name;
        std::uint32_t nativeId;
        HRESULT want;
    };
    // 999 lies below the table, 1001 is the still-live second command, and end and 0xFFFFFFFF lie
    // past the table.
    const Case kCases[] = {
        {"below the range", 999, S_FALSE},
        {"a live command", 1001, S_OK},
        {"the end of the table", end, S_FALSE},
        {"far beyond", 0xFFFFFFFFu, S_FALSE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Commands()->CanHandleCommand(c.nativeId), c.want);
    }
}

TEST_F(CommandTest, PerIdQuestionsAndTheirConversions)
{
    // Both hint and status text are expected to come from the last string argument, not from the
    // tooltip string before it.
    CAF::Command command(0x80000001u,
                         CAF::String("Edit|&Find"),
                         ControlKey('F'),
                         nullptr,
                         CAF::String("a"),
                         CAF::String("b"),
                         CAF::String("Find text"),
                         CAF::String("Finds text in the fixture"));
    const std::uint32_t native = NativeId(command);
    ICAFString* hint = nullptr;
    ICAFString* status = nullptr;
    EXPECT_EQ(Commands()->GetHintText(native, &hint), S_OK);
    EXPECT_EQ(Commands()->GetStatusText(native, &status), S_OK);
    // AdoptString takes over the reference each getter returned, so the strings are released here.
    EXPECT_EQ(CAF::AdoptString(hint).utf8StdString(), "Finds text in the fixture");
    EXPECT_EQ(CAF::AdoptString(status).utf8StdString(), "Finds text in the fixture");
    std::uint32_t id = 0;
    EXPECT_EQ(Commands()->GetCAFCommandID(native, &id), S_OK);
    EXPECT_EQ(id, 0x80000001u);
    std::uint32_t packed = 0;
    // The accelerator comes back as one packed 32-bit value, and the test fixes its exact bits.
    command.Get()->GetKeyCode(&packed);
    EXPECT_EQ(packed, 0x00460001u);

    std::uint32_t first = 0;
    std::uint32_t last = 0;
    // The reported range runs from 1000 to 4000, and the two conversions must be inverses of each
    // other for 1004 and 251.
    Commands()->GetNativeCommandRange(&first, &last);
    EXPECT_EQ(first, 1000u);
    EXPECT_EQ(last, 4000u);
    EXPECT_EQ(Commands()->NativeCommandIdToCAFCommandId(1004), 251u);
    EXPECT_EQ(Commands()->CAFCommandIdToNativeCommadId(251), 1004u);

    // Ids that name no live command give error codes, never a stale command.
    ICAFCommand* none = reinterpret_cast<ICAFCommand*>(1);
    // The out pointer starts as a non-null sentinel, so the test sees GetCommand clear it on
    // failure.
    EXPECT_EQ(Commands()->GetCommand(999, &none), E_FAIL);
    EXPECT_EQ(none, nullptr);
    // native + 1 looks like a valid id but names no live command, because this test made only one.
    EXPECT_EQ(Commands()->GetHintText(native + 1, &hint), E_FAIL);
    EXPECT_EQ(Commands()->GetCAFCommandID(native + 1, &id), E_FAIL);
    EXPECT_EQ(Commands()->HandleCommand(native + 1), E_FAIL);
}

TEST_F(CommandTest, TheHandlerRunsTheCommandAndItsAnswerIsNotPassedOn)
{
    // The handler answers S_FALSE, yet HandleCommand and HandleCommandEnable must both report
    // S_OK.
    Handler handler(S_FALSE);
    CAF::Command command(7,
                         CAF::String("Edit|&Seven"),
                         Key(),
                         nullptr,
                         CAF::String(),
                         CAF::String(),
                         CAF::String(),
                         CAF::String(),
                         &handler);
    EXPECT_EQ(Commands()->HandleCommand(NativeId(command)), S_OK);
    EXPECT_EQ(Commands()->HandleCommandEnable(NativeId(command), nullptr), S_OK);
    // Both calls reached the handler with the command's own id 7, because the command belongs to
    // no group.
    EXPECT_EQ(handler.mRan, std::vector<unsigned int>{7});
    EXPECT_EQ(handler.mEnabled, std::vector<unsigned int>{7});

    // With no handler, DoCommand fails while HandleCommand still reports S_OK to its caller.
    CAF::Command orphan(8, CAF::String("Edit|&Eight"));
    EXPECT_EQ(CommandImpl::DoCommand(NativeId(orphan)), E_FAIL);
    EXPECT_EQ(Commands()->HandleCommand(NativeId(orphan)), S_OK);
}

TEST_F(CommandTest, AGroupGivesItsHandlerContextAndDynId)
{
    Handler handler;
    Handler context;
    // The group supplies a GUID, a handler and a context object; commands are passed to Add as raw
    // new pointers, and the TearDown leak check requires the group to free them.
    CAF::CommandGroup group(&kGroupGuid, &handler, &context);
    auto* low = new CAF::Command(5, CAF::String("Tools|&Five"));
    auto* high = new CAF::Command(0x80000001u, CAF::String("Tools|&High"));
    EXPECT_EQ(group.Add(low), S_OK);
    EXPECT_EQ(group.Add(high), S_OK);

    // The framework maps the group GUID to a nonzero dynamic id.
    const std::uint32_t dynId = CAF::GetDynamicIdOf(kGroupGuid);
    ASSERT_NE(dynId, 0u);
    std::uint32_t id = 0;
    Commands()->GetCAFCommandID(NativeId(*low), &id);
    // Low ids are combined with the dynamic id: with a dynId of 3, id 5 would read back as
    // 0x30005.
    EXPECT_EQ(id, dynId << 16 | 5);
    Commands()->GetCAFCommandID(NativeId(*high), &id);
    // An id with the high bit set is reported unchanged, without the group's dynamic id.
    EXPECT_EQ(id, 0x80000001u);
    Commands()->HandleCommand(NativeId(*low));
    // The group's handler receives the combined id, not the bare 5.
    EXPECT_EQ(handler.mRan, std::vector<unsigned int>{dynId << 16 | 5});
    // The command reports the group's context object as its own.
    EXPECT_EQ(static_cast<CommandImpl*>(low->Get())->GetContext(), static_cast<IUnknown*>(&context));
}

TEST_F(CommandTest, ACommandLeavingItsGroupLosesWhatTheGroupGaveIt)
{
    Handler handler;
    COMPtr<ICAFCommand> kept;
    {
        // One handler serves as both handler and context, so its Refs() shows whether the group
        // returns every reference it took.
        CAF::CommandGroup group(nullptr, &handler, &handler);
        auto* removed = new CAF::Command(1, CAF::String("A|&One"));
        auto* staying = new CAF::Command(2, CAF::String("A|&Two"));
        group.Add(removed);
        group.Add(staying);
        // Holds a COM reference to the staying command so that it outlives the group's scope.
        kept = staying->Get();
        EXPECT_EQ(group.Get()->DelCommand(removed->Get()), S_OK);
        // The removed command no longer reaches the handler, while the staying one still does.
        EXPECT_EQ(CommandImpl::DoCommand(NativeId(*removed)), E_FAIL);
        EXPECT_EQ(CommandImpl::DoCommand(NativeId(*staying)), S_OK);
    }
    // The group is gone; the command still held must not reach its handler.
    auto* impl = static_cast<CommandImpl*>(kept.Get());
    // Executing the leftover command fails and it has no context, so the handler saw only the one
    // call, for id 2.
    EXPECT_EQ(impl->Execute(), E_FAIL);
    EXPECT_EQ(impl->GetContext(), nullptr);
    EXPECT_EQ(handler.mRan, std::vector<unsigned int>{2});
    kept.Release();
    // Releasing the last command must leave no references on the handler.
    EXPECT_EQ(handler.Refs(), 0);
}

// An ICAFCommand not made by the framework; every setter and getter is a no-op that succeeds.
class ForeignCommand : public ks::test::StackObject<ICAFCommand> {
public:
    HRESULT SetMenuPath(const char16_t*) override { return S_OK; }
    HRESULT SetAccelerator(std::uint32_t) override { return S_OK; }
    HRESULT SetBitmap(void*) override { return S_OK; }
    HRESULT SetToolBarInfo(const char16_t*, const char16_t*) override { return S_OK; }
    HRESULT SetToolTip(const char16_t*) override { return S_OK; }
    HRESULT SetHelpHint(const char16_t*) override { return S_OK; }
    HRESULT GetToolBarInfo(void**, ICAFString**, ICAFString**) override { return S_OK; }
    HRESULT GetKeyCode(std::uint32_t*) override { return S_OK; }
    HRESULT GetWindowsCmdId(std::uint32_t*) override { return S_OK; }
};

TEST_F(CommandTest, AForeignCommandIsRefusedByAGroup)
{
    CAF::CommandGroup group(nullptr, nullptr, nullptr);
    ForeignCommand foreign;
    // The group rejects the foreign command and takes no reference to it.
    EXPECT_EQ(group.Get()->AddCommand(&foreign), E_FAIL);
    EXPECT_EQ(foreign.Refs(), 0);
}

TEST_F(CommandTest, MenusAndEnumerationsFollowTheContext)
{
    Handler inside;
    Handler outside;
    CAF::CommandGroup insideGroup(nullptr, &inside, &inside);
    CAF::CommandGroup outsideGroup(nullptr, &outside, &outside);
    // Each group gets one command; a third command has no group, and the fourth has an empty path.
    insideGroup.Add(new CAF::Command(1, CAF::String("A|&In")));
    outsideGroup.Add(new CAF::Command(2, CAF::String("A|&Out")));
    CAF::Command free(3, CAF::String("A|&Free"));
    CAF::Command noPath(4, CAF::String());

    Menu all;
    // With no description, every command with a menu path is added in table order, and the empty
    // path is skipped.
    EXPECT_EQ(Commands()->AddToMenu(nullptr, &all), S_OK);
    EXPECT_EQ(all.mPaths, (std::vector<std::string>{"A|&In", "A|&Out", "A|&Free"}));

    Description description(&inside);
    Menu some;
    // Filtered by the inside context: the ungrouped command stays, and the outside group's command
    // goes.
    Commands()->AddToMenu(&description, &some);
    EXPECT_EQ(some.mPaths, (std::vector<std::string>{"A|&In", "A|&Free"}));

    COMPtr<ICAFEnumCommand> commands;
    // Enumeration refuses a null description with E_POINTER, although AddToMenu accepts one.
    EXPECT_EQ(Commands()->EnumCommands(nullptr, commands.Receive()), E_POINTER);
    ASSERT_EQ(Commands()->EnumCommands(&description, commands.Receive()), S_OK);
    std::vector<std::uint32_t> natives;
    ICAFCommand* next = nullptr;
    while (commands->Next(1, &next, nullptr) == S_OK) {
        std::uint32_t native = 0;
        next->GetWindowsCmdId(&native);
        natives.push_back(native);
        next->Release();
    }
    // The enumeration keeps command 1003, whose empty path menus skip, and drops 1001 of the
    // outside group.
    EXPECT_EQ(natives, (std::vector<std::uint32_t>{1000, 1002, 1003}));
}

TEST_F(CommandTest, AMenuWalkSurvivesCommandsMadeAndDestroyedOnTheWay)
{
    auto first = std::make_unique<CAF::Command>(1, CAF::String("A|&1"));
    auto second = std::make_unique<CAF::Command>(2, CAF::String("A|&2"));
    std::unique_ptr<CAF::Command> made;
    Menu menu;
    // Once the first path is recorded, the hook destroys the second command and makes a third
    // before the walk goes further.
    menu.onAdd = [&] {
        if (menu.mPaths.size() == 1) {
            second.reset();
            made = std::make_unique<CAF::Command>(3, CAF::String("A|&3"));
        }
    };
    Commands()->AddToMenu(nullptr, &menu);
    // The walk skips the destroyed command and includes the one made during it.
    EXPECT_EQ(menu.mPaths, (std::vector<std::string>{"A|&1", "A|&3"}));
}

TEST_F(CommandTest, DestroyedCommandsAreAnnouncedOnceOutsideASuspension)
{
    std::vector<ks::test::Delivery> log;
    // Listens only for the commands-changed event and logs each delivery.
    RecordingObserver observer("menu", &log, {{CommandImpl::kCommandsChanged, 0}});
    // The command class must also expose ISubject so that observers can attach.
    COMQPtr<ISubject> subject(Commands());
    ASSERT_TRUE(subject.IsValid());
    subject->AttachObserver(&observer);

    auto one = std::make_unique<CAF::Command>(1, CAF::String("A|&1"));
    // Creating a command announces nothing; destroying one announces exactly once.
    EXPECT_TRUE(log.empty());
    one.reset();
    EXPECT_EQ(log.size(), 1u);

    // Suspensions nest: three commands destroyed while suspended give no delivery until the count
    // returns to zero, and then exactly one.
    Commands()->Suspend();
    Commands()->Suspend();
    for (std::uint32_t i = 0; i < 3; ++i) {
        CAF::Command made(i, CAF::String("A|&x"));
    }
    Commands()->Resume();
    EXPECT_EQ(log.size(), 1u);
    Commands()->Resume();
    EXPECT_EQ(log.size(), 2u);

    // A suspend and resume with nothing destroyed in between still ends with one delivery.
    Commands()->Suspend();
    Commands()->Resume();
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(log.back().event, 0x08008001u);
    // Detach before the observer and its log go out of scope.
    subject->DetachObserver(&observer);
}

TEST(FrameworkStartTest, TheFactoryHoldsTheLayersClassObjects)
{
    // Each of these class ids must have a class object registered with the factory.
    for (const std::uint32_t classId : {0x80000013u, 0x80000014u, 0x8000001Du, 0x8000001Eu}) {
        SCOPED_TRACE(classId);
        COMPtr<IUnknown> classObject;
        EXPECT_EQ(
            ObjectFactoryAccessor::Get()->GetClassObject(classId, IID_ICAFClassObject, classObject.Receive()),
            S_OK);
    }
}

using CommandDeathTest = CommandTest;

TEST_F(CommandDeathTest, ProgrammingErrorsStop)
{
    // A second CommandClass dies because a class object already exists.
    EXPECT_DEATH(CAFCore::CommandClass(), "CommandImpl::smClassObject == nullptr");
    // Resuming without a matching Suspend trips the suspend-count assertion.
    EXPECT_DEATH(Commands()->Resume(), "mEventSuspendCount > 0");
    // Adding the same command twice to one group trips an assertion; the parentheses, star and
    // plus in the expected message are escaped for the death-test regex.
    EXPECT_DEATH(
        {
            CAF::CommandGroup group(nullptr, nullptr, nullptr);
            CAF::Command command(1, CAF::String("A|&1"));
            group.Get()->AddCommand(command.Get());
            group.Get()->AddCommand(command.Get());
        },
        "pos == \\(2147483647 \\*2U \\+1U\\)");
}

} // namespace
