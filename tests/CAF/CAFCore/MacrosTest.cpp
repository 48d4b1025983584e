/*
 * Tests the macros UI manager, which keeps a container of items and rebuilds one command per item
 * whenever that container changes. Each command id carries the manager's command group in the high
 * 16 bits and the item's position in the low bits. The fixture connects a Receiver to the manager
 * through a MessageSender, so running a macro command delivers a play-macro message whose name the
 * receiver records. The tests also cover lookup by name, closing, a stream round trip in which bad
 * streams change nothing, and the PlayOnce flag answer.
 */
#include "CAF/CAFCore/CafCoreMacros.h"

#include "CAF/CAFCore/CafCoreCommand.h"
#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "ContainerStreams.h"
#include "Support/ContainerItems.h"
#include "Support/FrameworkHostObjects.h"
#include "Support/FrameworkTestObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using CAFCore::CommandImpl;
using CAFCore::MacrosUIManager;

// Test macro that hands back a fixed name, menu text and accelerator. Counted tracks live
// instances, and TearDown uses that count to check that the manager released every macro it was
// given.
class Macro : public IMacro, public ks::test::Counted<Macro> {
public:
    Macro(const char* name, const char* menuText, std::uint32_t accelerator)
        : mName(name), mMenuText(menuText), mAccelerator(accelerator)
    {
    }
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return CAF::AnswerQuery<IMacro>(this, iid, out, {&IID_IMacro});
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    HRESULT GetName(ICAFString** name) override
    {
        mName.GetADIStringI(name);
        return S_OK;
    }
    HRESULT GetMenuText(ICAFString** text) override
    {
        mMenuText.GetADIStringI(text);
        return S_OK;
    }
    // Always reports no bitmap.
    HRESULT GetBitmap(void** bitmap) override
    {
        *bitmap = nullptr;
        return S_OK;
    }
    // The accelerator passes through unchanged; the first test reads 0x00460001 back from the
    // command's GetKeyCode.
    HRESULT GetAccelerator(std::uint32_t* packedKey) override
    {
        *packedKey = mAccelerator;
        return S_OK;
    }

private:
    CAF::String mName;
    CAF::String mMenuText;
    std::uint32_t mAccelerator;
};

// The document's side: takes the play-macro message and records the name.
class Receiver : public CAF::EventHandler, public ks::test::CountedUnknown {
public:
    // The receiver exposes no interface, so every query is refused and the out pointer is nulled.
    HRESULT QueryInterface(const _GUID&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }
    // Message dispatch goes through rsp_table, which routes the play-macro message to HmPlayMacro.
    const CAF::TableEntry* FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target) override
    {
        return CAF::FindInClassTable(this, rsp_table, trigger, target);
    }

    static CAF::TableEntry rsp_table[];
    // Names of the macros played, in the order their messages arrived.
    std::vector<std::string> mPlayed;

private:
    int HmPlayMacro(const CAF::String& name)
    {
        // Stores the name as UTF-8 so tests can compare it with plain std::string lists.
        mPlayed.push_back(name.utf8StdString());
        return 1;
    }
};

// The table is bracketed by First/LastTableEntry and handles only the play-macro message.
CAF::TableEntry Receiver::rsp_table[] = {
    CAF::FirstTableEntry(),
    CAF::OnParamMessage<Receiver>(&StaticMsgIdClass<CAFCore::kPlayMacroMessage>::GetId,
                                  &Receiver::HmPlayMacro),
    CAF::LastTableEntry(),
};

class MacrosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sender targets the fixture's own receiver. It is created before the manager because
        // the manager is given its raw pointer.
        mSender = std::make_unique<CAF::MessageSender>(&mReceiver, false);
        mManager = std::make_unique<MacrosUIManager>(nullptr, mSender.get());
    }
    void TearDown() override
    {
        // The manager goes before the sender it points at. Once both are gone, no Macro may still
        // be alive.
        mManager.reset();
        mSender.reset();
        EXPECT_EQ(Macro::Live(), 0);
    }

    void Add(IUnknown* item) { mManager->GetMacros()->AddItem(item); }

    // Expected command id: the group goes in the high 16 bits and the index in the low bits, so
    // group 5 and index 2 give 0x00050002.
    std::uint32_t Id(unsigned int i) const { return std::uint32_t(mManager->GetCommandGroup()) << 16 | i; }

    // Asks the command for the native command id that the shared command class's HandleCommand
    // takes. The result stays 0 if the command does not fill it in.
    std::uint32_t NativeId(unsigned int i) const
    {
        std::uint32_t native = 0;
        mManager->GetCommand(i)->GetWindowsCmdId(&native);
        return native;
    }

    Receiver mReceiver;
    std::unique_ptr<CAF::MessageSender> mSender;
    std::unique_ptr<MacrosUIManager> mManager;
};

// Three additions give three commands with ids Id(0)..Id(2). Deleting the first item leaves two
// commands, and the one at index 1 is now the former third item, "home".
TEST_F(MacrosTest, EveryChangeOfTheContainerRebuildsOneCommandPerMacro)
{
    Add(new Macro("fade", "Macros|&Fade", 0x00460001u));
    Add(new Macro("strobe", "Macros|&Strobe", 0));
    Add(new Macro("home", "Macros|&Home", 0));
    ASSERT_EQ(mManager->GetCommandCount(), 3u);
    for (unsigned int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* command = static_cast<CommandImpl*>(mManager->GetCommand(i));
        EXPECT_EQ(command->GetId(), Id(i));
    }
    auto* first = static_cast<CommandImpl*>(mManager->GetCommand(0));
    EXPECT_EQ(first->GetMenuPath().utf8StdString(), "Macros|&Fade");
    std::uint32_t packed = 0;
    first->GetKeyCode(&packed);
    EXPECT_EQ(packed, 0x00460001u);

    // Deleting from the container is enough to trigger the rebuild; nothing is called on the
    // manager itself.
    mManager->GetMacros()->DeleteItem(0);
    ASSERT_EQ(mManager->GetCommandCount(), 2u);
    EXPECT_EQ(static_cast<CommandImpl*>(mManager->GetCommand(1))->GetMenuPath().utf8StdString(),
              "Macros|&Home");
}

TEST_F(MacrosTest, AMacroCommandSendsThePlayMessageWithTheMacrosName)
{
    Add(new Macro("fade", "Macros|&Fade", 0));
    // An item that is not a macro still gets a command, and handling that command must play
    // nothing.
    Add(new ks::test::TestMessage(0, 0));
    ASSERT_EQ(mManager->GetCommandCount(), 2u);
    ICAFCommandClass* commands = CAF::Command::GetCommandClass();
    EXPECT_EQ(commands->HandleCommand(NativeId(0)), S_OK);
    EXPECT_EQ(commands->HandleCommand(NativeId(1)), S_OK);
    // Only the macro's command reached the receiver, even though both commands answered S_OK.
    EXPECT_EQ(mReceiver.mPlayed, std::vector<std::string>{"fade"});

    // RecordingEnabler stores the state the command reports; for the macro command that state is
    // -1.
    ks::test::RecordingEnabler enabler;
    commands->HandleCommandEnable(NativeId(0), &enabler);
    EXPECT_EQ(enabler.mEnabled, -1);
}

// Lookup compares the name exactly, so a lowercase "fade" does not find "Fade", and an unknown
// name gives null.
TEST_F(MacrosTest, MacrosAreFoundByTheirExactName)
{
    auto* fade = new Macro("Fade", "Macros|&Fade", 0);
    Add(fade);
    EXPECT_EQ(mManager->FindMacro(CAF::String("Fade")), static_cast<IMacro*>(fade));
    EXPECT_EQ(mManager->FindMacro(CAF::String("fade")), nullptr);
    EXPECT_EQ(mManager->FindMacro(CAF::String("Strobe")), nullptr);
}

// Close empties the container and releases the macros. A command still held outside the manager
// then fails with E_FAIL. Items added after closing produce no commands, and a second Close must
// be tolerated.
TEST_F(MacrosTest, ClosingEmptiesTheContainerAndLeavesNoLiveCommandBehind)
{
    Add(new Macro("fade", "Macros|&Fade", 0));
    COMPtr<ICAFCommand> held(mManager->GetCommand(0));
    mManager->Close();
    EXPECT_TRUE(mManager->IsClosed());
    EXPECT_EQ(mManager->GetCommandCount(), 0u);
    EXPECT_EQ(Macro::Live(), 0);
    // The held command no longer reaches the macros.
    EXPECT_EQ(static_cast<CommandImpl*>(held.Get())->Execute(), E_FAIL);
    Add(new Macro("late", "Macros|&Late", 0));
    EXPECT_EQ(mManager->GetCommandCount(), 0u);
    mManager->Close();
    // Flush drops whatever the container still holds, such as the late macro, before TearDown
    // counts live macros.
    mManager->GetMacros()->Flush();
}

// Captures, as a byte string, everything the manager writes through a CAF OutStream over the test
// binary stream.
std::string WriteMacros(MacrosUIManager& manager)
{
    return containertest::WriteStream([&](IBinOutStream& out) {
        CAF::OutStream stream(&out);
        manager.Write(stream);
    });
}

// Returns Read's verdict; the tests rely on false meaning the manager was left unchanged.
bool ReadMacros(MacrosUIManager& manager, const std::string& bytes)
{
    containertest::StreamReader in(bytes);
    CAF::InStream stream(in.Get());
    return manager.Read(stream);
}

// Lists the test value of each container item in container order, for comparing contents before
// and after a read.
std::vector<int> Values(MacrosUIManager& manager)
{
    std::vector<int> values;
    unsigned int count = 0;
    manager.GetMacros()->GetCount(&count);
    for (unsigned int i = 0; i < count; ++i) {
        COMPtr<IUnknown> item;
        manager.GetMacros()->GetItem(i, item.Receive());
        values.push_back(containertest::ValueOf(item.Get()));
    }
    return values;
}

TEST_F(MacrosTest, TheStreamFormRoundTripsAndABadStreamChangesNothing)
{
    // Registration lets the persist items be rebuilt when the stream is read.
    containertest::PersistItem::Register();
    Add(containertest::MakePersistItem(7).Get());
    Add(containertest::MakePersistItem(9).Get());
    const std::string good = WriteMacros(*mManager);
    // The word right after the test stream header is the format version, and the writer puts 1
    // there.
    EXPECT_EQ(good.substr(containertest::kHeaderSize, 4), containertest::U32(1));

    MacrosUIManager other(nullptr, mSender.get());
    other.GetMacros()->AddItem(containertest::MakePersistItem(1).Get());
    // Reading replaces the existing item 1 rather than appending to it, leaving exactly 7 and 9.
    EXPECT_TRUE(ReadMacros(other, good));
    EXPECT_EQ(Values(other), (std::vector<int>{7, 9}));
    // Items that are not macros make commands that play nothing.
    EXPECT_EQ(other.GetCommandCount(), 2u);
    // This is the id of the command at index 0, the group shifted into the high 16 bits. Handling
    // it plays nothing because the item is not a macro.
    other.HandleCommand(CAFId(std::uint32_t(other.GetCommandGroup()) << 16));
    EXPECT_TRUE(mReceiver.mPlayed.empty());

    // Returns a copy of the good stream with bytes overwritten at the given offset. replace with
    // the same length keeps the size, so only the content changes.
    auto patched = [&](std::size_t at, const std::string& bytes) {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    // The bad inputs are: two wrong versions, a changed word 12 bytes past the header, a stream
    // holding only the version, and an empty stream.
    const std::pair<const char*, std::string> kBad[] = {
        {"version 2", patched(containertest::kHeaderSize, containertest::U32(2))},
        {"version 0", patched(containertest::kHeaderSize, containertest::U32(0))},
        {"a damaged container record",
         patched(containertest::kHeaderSize + 12, containertest::U32(0xFFFFFFF0u))},
        {"the version alone", containertest::WriteStream([](IBinOutStream& out) { out.WriteWord32(1); })},
        {"nothing", containertest::WriteStream([](IBinOutStream&) {})},
    };
    for (const auto& [name, bytes] : kBad) {
        SCOPED_TRACE(name);
        // Each failed read must leave both the items and the commands exactly as the good read
        // left them.
        EXPECT_FALSE(ReadMacros(other, bytes));
        EXPECT_EQ(Values(other), (std::vector<int>{7, 9}));
        EXPECT_EQ(other.GetCommandCount(), 2u);
    }
    // Both managers are closed so that no TestItem stays alive.
    other.Close();
    mManager->Close();
    EXPECT_EQ(containertest::TestItem::Live(), 0);
}

TEST(PlayOnceTest, ContinueAnswersBitZeroOfTheFlags)
{
    // Continue answers with bit 0 of the flags: flags 2 gives 0 and flags 3 gives 1, so the other
    // bits are ignored.
    COMPtr<CAFCore::PlayOnce> condition(new CAFCore::PlayOnce());
    for (const std::uint32_t flags : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(flags);
        short go = -1;
        EXPECT_EQ(condition->Continue(flags, &go), S_OK);
        EXPECT_EQ(go, static_cast<short>(flags & 1u));
    }
}

} // namespace
