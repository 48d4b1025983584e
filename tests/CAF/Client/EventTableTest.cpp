/*
 * Tests table-driven event dispatch. A handler class keeps a static array of entries between
 * FirstTableEntry and LastTableEntry, and each entry pairs an id getter with a member function.
 * The base class looks commands, command enables, observer events and messages up in that table.
 * Ids are read through their getters once per table, message entries match a DynId plus a masked
 * low half, and parameter messages unpack a typed block and refuse a block of the wrong shape.
 * Derived tables are searched before their base, a proxy forwards to its attached handler, and
 * stored messages from a settings registrar are fed through the same table.
 */
#include "CAF/Client/CAFEventHandler.h"

#include "HandlerTestObjects.h"
#include "Support/FrameworkTestObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ks::test::RecordingEnabler;
using ks::test::TestMessage;

// Counts calls to CountedCommandId, so a test can see whether table ids are read once or on every
// lookup.
int gFixupCalls = 0;

// Serves both the 0x100 command entry and the 0x100 command-enable entry.
std::uint32_t CountedCommandId()
{
    ++gFixupCalls;
    return 0x100;
}

// A handler whose table covers each kind of entry; members log what reached them.
class TableHandler : public CAF::EventHandler, public ks::test::CountedUnknown {
public:
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return ks::test::AnswerHandlerQuery(this, iid, out);
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    // Only this class's table is searched; the found entry and its target come back through
    // FindInClassTable.
    const CAF::TableEntry* FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target) override
    {
        return CAF::FindInClassTable(this, rsp_table, trigger, target);
    }
    void ExecuteEventHandlerAction(CAF::TableEntryAction& action) override
    {
        ExecuteActionOnTable(rsp_table, action);
    }

    // A single table is shared by every TableHandler, so ids resolved for one object hold for the
    // next.
    static CAF::TableEntry rsp_table[];
    std::vector<std::string> mLog;

    void CmSingle() { mLog.push_back("single"); }
    void CmFirstOfTwo() { mLog.push_back("first of two"); }
    void CmSecondOfTwo() { mLog.push_back("second of two"); }
    // A range entry passes the command id it matched, shown in decimal in the log.
    void CmRange(unsigned int id) { mLog.push_back("range " + std::to_string(id)); }
    void CeSingle(CAF::CommandEnabler& enabler)
    {
        enabler.Enable(true);
        enabler.SetText(CAF::String("Single"));
    }
    void OnEventData(ISubject*, void* data)
    {
        mLog.push_back("event " + std::to_string(*static_cast<int*>(data)));
    }
    // The first 32-bit word of the event data arrives as word and the following words as rest, so
    // the data {3, 4} logs "word 3 4".
    void OnEventWord(ISubject*, std::uint32_t word, void* rest)
    {
        mLog.push_back("word " + std::to_string(word) + " "
                       + std::to_string(*static_cast<std::uint32_t*>(rest)));
    }
    void OnEventOnlyData(void* data) { mLog.push_back("data " + std::to_string(*static_cast<int*>(data))); }
    // Message members return 0 to take the message, which makes dispatch answer 1. One that
    // returns 1 declines, so dispatch answers S_OK even though the member ran.
    int OnWholeDynId() { return Log("whole dynid"); }
    int OnExact() { return Log("exact"); }
    int OnMasked() { return Log("masked"); }
    // The comma operator logs first and then returns 1, so this member declines the message.
    int OnNotTaken() { return Log("not taken"), 1; }
    int OnParams(CAFId id, unsigned int n)
    {
        return Log("params " + std::to_string(id) + " " + std::to_string(n));
    }
    int OnText(const CAF::String& text) { return Log("text " + text.utf8StdString()); }
    int OnRect(const tagRECT& r)
    {
        return Log("rect " + std::to_string(r.left) + " " + std::to_string(r.bottom));
    }
    int OnMessageItself(IMessage*) { return Log("queried message"); }
    int OnObserverOfMessage(IObserver*) { return Log("queried observer"); }
    int OnBlock(const void* block)
    {
        return Log("block " + std::to_string(*static_cast<const std::uint32_t*>(block)));
    }

private:
    // Log returns 0, so a member can log and take the message in one return statement.
    int Log(const std::string& text)
    {
        mLog.push_back(text);
        return 0;
    }
};

// Order matters: the first matching entry wins, so of the two 0x300 commands only CmFirstOfTwo
// runs.
CAF::TableEntry TableHandler::rsp_table[] = {
    CAF::FirstTableEntry(),
    CAF::OnCommand<TableHandler>(&CountedCommandId, &TableHandler::CmSingle),
    CAF::OnCommandRange<TableHandler>(&StaticCmdIdClass<0x200>::GetId, &StaticCmdIdClass<0x210>::GetId,
                                      &TableHandler::CmRange),
    CAF::OnCommand<TableHandler>(&StaticCmdIdClass<0x300>::GetId, &TableHandler::CmFirstOfTwo),
    CAF::OnCommand<TableHandler>(&StaticCmdIdClass<0x300>::GetId, &TableHandler::CmSecondOfTwo),
    CAF::OnCommandEnable<TableHandler>(&CountedCommandId, &TableHandler::CeSingle),
    CAF::OnEvent<TableHandler>(&StaticTypeIdClass<0x41>::GetId, &TableHandler::OnEventData),
    CAF::OnEvent<TableHandler>(&StaticTypeIdClass<0x42>::GetId, &TableHandler::OnEventWord),
    CAF::OnEvent<TableHandler>(&StaticTypeIdClass<0x43>::GetId, &TableHandler::OnEventOnlyData),
    CAF::OnMessage<TableHandler>(&StaticMsgIdClass<0x00120000>::GetId, &TableHandler::OnWholeDynId, 0),
    CAF::OnMessage<TableHandler>(&StaticMsgIdClass<0x00130005>::GetId, &TableHandler::OnExact),
    CAF::OnMessage<TableHandler>(&StaticMsgIdClass<0x00140100>::GetId, &TableHandler::OnMasked, 0xFF00),
    CAF::OnMessage<TableHandler>(&StaticMsgIdClass<0x00150001>::GetId, &TableHandler::OnNotTaken),
    CAF::OnParamMessage<TableHandler>(&StaticMsgIdClass<0x00160001>::GetId, &TableHandler::OnParams),
    CAF::OnParamMessage<TableHandler>(&StaticMsgIdClass<0x00160002>::GetId, &TableHandler::OnText),
    CAF::OnParamMessage<TableHandler>(&StaticMsgIdClass<0x00160003>::GetId, &TableHandler::OnRect),
    CAF::OnMessageQI<TableHandler>(&StaticMsgIdClass<0x00170001>::GetId, &TableHandler::OnMessageItself),
    CAF::OnMessageQI<TableHandler>(&StaticMsgIdClass<0x00170002>::GetId, &TableHandler::OnObserverOfMessage),
    CAF::OnBinMessage<TableHandler>(&StaticMsgIdClass<0x00180001>::GetId, &TableHandler::OnBlock),
    CAF::LastTableEntry(),
};

// Dispatches one message with the given parameter block.
HRESULT Dispatch(TableHandler& handler, std::uint32_t id, std::vector<std::uint8_t> params = {},
                 MsgFlags flags = 0)
{
    // Each call builds a fresh message, so no state carries over between dispatches.
    COMPtr<IMessage> message(new TestMessage(id, flags, std::move(params)));
    return handler.DispatchADIMessage(message.Get());
}

TEST(EventTableTest, CommandsFindTheirEntryByIdRangeAndTableOrder)
{
    struct Case {
        const char* name;
        unsigned int id;
        HRESULT want;
        std::vector<std::string> log;
    };
    // A range takes its first id up to but not including its second, so 0x20F is taken and 0x210
    // is not.
    const Case kCases[] = {
        {"a single id", 0x100, S_OK, {"single"}},
        {"the first id of a range", 0x200, S_OK, {"range 512"}},
        {"the last id of a range", 0x20F, S_OK, {"range 527"}},
        {"the end of a range is outside it", 0x210, S_FALSE, {}},
        {"of two entries the earlier wins", 0x300, S_OK, {"first of two"}},
        {"an id without an entry", 0x301, S_FALSE, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TableHandler handler;
        EXPECT_EQ(handler.Command(c.id), c.want);
        EXPECT_EQ(handler.mLog, c.log);
    }
}

TEST(EventTableTest, IdsAreResolvedOnceForEveryObjectOfTheClass)
{
    TableHandler first;
    // The first lookup resolves the ids of the whole shared table.
    first.Command(0x100);
    const int afterFirst = gFixupCalls;
    TableHandler second;
    second.Command(0x100);
    RecordingEnabler enabler;
    second.CommandEnable(0x100, &enabler);
    EXPECT_EQ(gFixupCalls, afterFirst);
    // At most two getter calls are allowed, since two entries share CountedCommandId and neither
    // may be called again for the second handler.
    EXPECT_LE(afterFirst, 2);
    // The header entry's kNeedsFixup flag is cleared once the table has been resolved.
    EXPECT_EQ(TableHandler::rsp_table[0].mFlags & CAF::kNeedsFixup, 0);
}

TEST(EventTableTest, CommandEnableHandsTheEnablerToTheMember)
{
    TableHandler handler;
    RecordingEnabler enabler;
    EXPECT_EQ(handler.CommandEnable(0x100, &enabler), S_OK);
    EXPECT_EQ(enabler.mEnabled, 1);
    EXPECT_EQ(enabler.mText, "Single");

    RecordingEnabler untouched;
    // No enable entry covers 0x200, so the answer is S_FALSE and the enabler keeps its initial -1.
    EXPECT_EQ(handler.CommandEnable(0x200, &untouched), S_FALSE);
    EXPECT_EQ(untouched.mEnabled, -1);
}

TEST(EventTableTest, MessagesMatchTheDynIdAndTheMaskedLowHalf)
{
    struct Case {
        const char* name;
        std::uint32_t id;
        HRESULT want;
        std::vector<std::string> log;
    };
    const Case kCases[] = {
        {"mask 0 takes any message of the DynId", 0x00125555, 1, {"whole dynid"}},
        {"another DynId never matches", 0x00115555, S_OK, {}},
        {"the whole mask takes the exact id", 0x00130005, 1, {"exact"}},
        {"the whole mask refuses a neighbour", 0x00130006, S_OK, {}},
        {"a partial mask ignores the other bits", 0x001401FF, 1, {"masked"}},
        {"a partial mask compares its bits", 0x00140200, S_OK, {}},
        {"a member answering 1 does not take it", 0x00150001, S_OK, {"not taken"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TableHandler handler;
        EXPECT_EQ(Dispatch(handler, c.id), c.want);
        EXPECT_EQ(handler.mLog, c.log);
    }
}

TEST(EventTableTest, ParameterBlocksReachTheMemberOnlyInTheirOwnShape)
{
    using Pair = CAF::MsgParams2<CAFId, unsigned int>;
    using Text = CAF::MsgParams1<const CAF::String&>;
    using Rect = CAF::MsgParams1<const tagRECT&>;
    // Dropping the last byte makes the block one byte shorter than an id and a count need.
    std::vector<std::uint8_t> truncated = Pair::Pack(CAFId(7), 9);
    truncated.pop_back();
    std::vector<std::uint8_t> lyingCount = Text::Pack(CAF::String("ab"));
    // Byte 4 is set to 0xFF, which this case treats as a string count running past the block's
    // end.
    lyingCount[4] = 0xFF;

    struct Case {
        const char* name;
        std::uint32_t id;
        std::vector<std::uint8_t> block;
        HRESULT want;
        std::vector<std::string> log;
    };
    // A block packed for another signature, a missing block, a truncated block and a string count
    // past the end all make dispatch answer S_OK with nothing logged.
    const Case kCases[] = {
        {"an id and a count", 0x00160001, Pair::Pack(CAFId(7), 9), 1, {"params 7 9"}},
        {"a string",
         0x00160002,
         Text::Pack(CAF::String(std::string("Gobo \xC3\xA9"))),
         1,
         {"text Gobo \xC3\xA9"}},
        {"a rectangle", 0x00160003, Rect::Pack(tagRECT{-1, 2, 3, 40}), 1, {"rect -1 40"}},
        {"another signature", 0x00160001, Text::Pack(CAF::String("x")), S_OK, {}},
        {"no block", 0x00160001, {}, S_OK, {}},
        {"a block shorter than its values", 0x00160001, truncated, S_OK, {}},
        {"a string count beyond the block", 0x00160002, lyingCount, S_OK, {}},
    };
    EXPECT_EQ(Pair::GetTypeInfo(), 0x14u);
    // Adding a rectangle as the third value turns the two-value code 0x14 into 0x814.
    EXPECT_EQ((CAF::MsgParams3<CAFId, unsigned int, const tagRECT&>::GetTypeInfo()), 0x814u);
    EXPECT_EQ(Text::GetTypeInfo(), 7u);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TableHandler handler;
        EXPECT_EQ(Dispatch(handler, c.id, c.block), c.want);
        EXPECT_EQ(handler.mLog, c.log);
    }
}

TEST(EventTableTest, QueryAndBlockThunks)
{
    TableHandler handler;
    // The message is queried for IMessage, which it answers, so the member runs and the message is
    // taken.
    EXPECT_EQ(Dispatch(handler, 0x00170001), 1);
    // The message is no observer: the entry does not take it and nothing is called.
    EXPECT_EQ(Dispatch(handler, 0x00170002), S_OK);
    // The four bytes are read as one 32-bit value, 42, while the same entry with no block does not
    // take the message.
    EXPECT_EQ(Dispatch(handler, 0x00180001, {0x2A, 0, 0, 0}), 1);
    EXPECT_EQ(Dispatch(handler, 0x00180001), S_OK);
    EXPECT_EQ(handler.mLog, (std::vector<std::string>{"queried message", "block 42"}));
}

TEST(EventTableTest, AMessageForOtherTargetsIsRefusedBeforeTheTable)
{
    TableHandler handler;
    // With kMsgToTargets set and an empty target list, the handler refuses the message before
    // looking in its table.
    COMPtr<TestMessage> message(new TestMessage(0x00130005, kMsgToTargets));
    EXPECT_EQ(handler.DispatchADIMessage(message.Get()), S_OK);
    message->mTargets.push_back(&handler);
    // Once the handler is listed as a target, the same message is taken.
    EXPECT_EQ(handler.DispatchADIMessage(message.Get()), 1);
    message->mFlags = 0;
    message->mTargets.clear();
    // With the flag cleared the target list no longer matters.
    EXPECT_EQ(handler.DispatchADIMessage(message.Get()), 1);
    EXPECT_EQ(handler.mLog, (std::vector<std::string>{"exact", "exact"}));
}

// Records what RegisterEvents enters.
class RegisteringSubject : public ks::test::StackObject<ISubject> {
public:
    HRESULT NotifyObservers(std::uint32_t, void*) override { return S_OK; }
    HRESULT AttachObserver(IObserver*) override { return S_OK; }
    HRESULT DetachObserver(IObserver*) override { return S_OK; }
    // Only registration is recorded; the other subject calls do nothing.
    HRESULT RegisterEvent(IObserver* observer, std::uint32_t event, std::uint32_t cookie) override
    {
        mEntered.push_back({observer, event, cookie});
        return S_OK;
    }

    struct Entered {
        IObserver* observer;
        std::uint32_t event;
        std::uint32_t cookie;
        bool operator==(const Entered& o) const
        {
            return observer == o.observer && event == o.event && cookie == o.cookie;
        }
    };
    std::vector<Entered> mEntered;
};

TEST(EventTableTest, ObserverEventsAreRegisteredInTableOrderAndDelivered)
{
    TableHandler handler;
    RegisteringSubject subject;
    EXPECT_EQ(handler.RegisterEvents(&subject), S_OK);
    IObserver* observer = &handler;
    // Only the event entries are registered, in table order and with cookie 0; command and message
    // entries are left out.
    EXPECT_EQ(subject.mEntered,
              (std::vector<RegisteringSubject::Entered>{
                  {observer, 0x41, 0}, {observer, 0x42, 0}, {observer, 0x43, 0}}));

    int value = 5;
    std::uint32_t words[] = {3, 4};
    // Notify answers S_OK whether a member ran or not. The 0x44 event has no entry, and the word
    // event with null data calls nothing.
    EXPECT_EQ(handler.Notify(&subject, 0x41, 99, &value), S_OK);
    EXPECT_EQ(handler.Notify(&subject, 0x42, 0, words), S_OK);
    EXPECT_EQ(handler.Notify(&subject, 0x42, 0, nullptr), S_OK);
    EXPECT_EQ(handler.Notify(&subject, 0x43, 0, &value), S_OK);
    EXPECT_EQ(handler.Notify(&subject, 0x44, 0, &value), S_OK);
    EXPECT_EQ(handler.mLog, (std::vector<std::string>{"event 5", "word 3 4", "data 5"}));
}

// ---- derived tables and DynId substitution

class BaseHandler : public CAF::EventHandlerBase {
public:
    const CAF::TableEntry* FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target) override
    {
        return CAF::FindInClassTable(this, rsp_table, trigger, target);
    }
    static CAF::TableEntry rsp_table[];
    std::vector<std::string> mLog;
    void CmShared() { mLog.push_back("base shared"); }
    void CmBaseOnly() { mLog.push_back("base only"); }
};

CAF::TableEntry BaseHandler::rsp_table[] = {
    CAF::FirstTableEntry(),
    CAF::OnCommand<BaseHandler>(&StaticCmdIdClass<1>::GetId, &BaseHandler::CmShared),
    CAF::OnCommand<BaseHandler>(&StaticCmdIdClass<2>::GetId, &BaseHandler::CmBaseOnly),
    CAF::LastTableEntry(),
};

class DerivedHandler : public ks::test::CountedUnknown, public BaseHandler {
public:
    const CAF::TableEntry* FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target) override
    {
        // The class's own table is searched first and the base table only on a miss, so a command
        // in both tables runs the derived member.
        if (const CAF::TableEntry* own = CAF::FindInClassTable(this, rsp_table, trigger, target))
            return own;
        return BaseHandler::FindEntry(trigger, target);
    }
    static CAF::TableEntry rsp_table[];
    void CmShared() { mLog.push_back("derived shared"); }
};

CAF::TableEntry DerivedHandler::rsp_table[] = {
    CAF::FirstTableEntry(),
    CAF::OnCommand<DerivedHandler>(&StaticCmdIdClass<1>::GetId, &DerivedHandler::CmShared),
    CAF::LastTableEntry(),
};

TEST(EventTableTest, ADerivedTableComesBeforeItsBase)
{
    DerivedHandler handler;
    EXPECT_EQ(handler.Command(1), S_OK);
    EXPECT_EQ(handler.Command(2), S_OK);
    EXPECT_EQ(handler.Command(3), S_FALSE);
    // Command 1 runs the derived override, while command 2 is found only in the base table.
    EXPECT_EQ(handler.mLog, (std::vector<std::string>{"derived shared", "base only"}));
}

TEST(EventTableTest, ATableWithOnlyHeaderAndEndMatchesNothing)
{
    // A table holding only its header and end marker matches neither a command nor a message
    // trigger, and a handler with no table answers S_FALSE.
    CAF::TableEntry table[] = {CAF::FirstTableEntry(), CAF::LastTableEntry()};
    CAF::CommandTrigger command(0, CAF::kCommandEntry);
    CAF::MsgEventTrigger message(0, 0);
    EXPECT_EQ(CAF::EventHandlerBase::FindInTable(table, &command), nullptr);
    EXPECT_EQ(CAF::EventHandlerBase::FindInTable(table, &message), nullptr);
    CAF::EventHandlerBase plain;
    EXPECT_EQ(plain.Command(0), S_FALSE);
}

// Tables only looked at, never called.
class NoTarget {
public:
    int Member() { return 0; }
    void Command(unsigned int) {}
};

TEST(EventTableTest, SubstitutingADynIdChangesOnlyFirstIdsOfThatDynId)
{
    CAF::TableEntry table[] = {
        CAF::FirstTableEntry(),
        CAF::OnMessage<NoTarget>(&StaticMsgIdClass<0x00120001>::GetId, &NoTarget::Member),
        CAF::OnMessage<NoTarget>(&StaticMsgIdClass<0x00130002>::GetId, &NoTarget::Member),
        CAF::OnCommandRange<NoTarget>(
            &StaticCmdIdClass<0x00120003>::GetId, &StaticCmdIdClass<0x00120010>::GetId, &NoTarget::Command),
        CAF::LastTableEntry(),
    };
    // Only first ids whose high half is 0x12 get 0x77 there. The 0x0013 entry and the range's
    // second id keep their values.
    CAF::EventHandlerBase::SubstituteDynId(table, 0x12, 0x77);
    EXPECT_EQ(table[1].mFirstId.mId, 0x00770001u);
    EXPECT_EQ(table[2].mFirstId.mId, 0x00130002u);
    EXPECT_EQ(table[3].mFirstId.mId, 0x00770003u);
    EXPECT_EQ(table[3].mSecondId.mId, 0x00120010u);
}

// ---- the proxy

class PlainHandler : public CAF::CppEventHandler {
public:
    const CAF::TableEntry* FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target) override
    {
        return CAF::FindInClassTable(this, rsp_table, trigger, target);
    }
    static CAF::TableEntry rsp_table[];
    std::vector<std::string> mLog;
    // Lets a test act from inside a command while it is being dispatched.
    std::function<void()> onCommand;
    void CmRun()
    {
        mLog.push_back("run");
        if (onCommand)
            onCommand();
    }
};

CAF::TableEntry PlainHandler::rsp_table[] = {
    CAF::FirstTableEntry(),
    CAF::OnCommand<PlainHandler>(&StaticCmdIdClass<5>::GetId, &PlainHandler::CmRun),
    CAF::LastTableEntry(),
};

TEST(ProxyEventHandlerTest, AProxyWithoutAHandlerHandlesNothing)
{
    // A proxy with no handler answers S_FALSE to commands and leaves the enabler at -1.
    COMPtr<CAF::ProxyEventHandler> proxy(new CAF::ProxyEventHandler());
    EXPECT_EQ(proxy->Command(5), S_FALSE);
    RecordingEnabler enabler;
    EXPECT_EQ(proxy->CommandEnable(5, &enabler), S_FALSE);
    EXPECT_EQ(enabler.mEnabled, -1);
    // out is preset to a non-null value to show that a refused query writes null.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(proxy->QueryInterface(IID_ISubject, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

TEST(ProxyEventHandlerTest, TheProxyRunsTheAttachedHandlersTable)
{
    PlainHandler handler;
    auto* proxy = new CAF::ProxyEventHandler();
    handler.AttachProxy(*proxy);
    // Attaching the same proxy twice still leaves a single link in each direction.
    handler.AttachProxy(*proxy);
    EXPECT_EQ(handler.GetProxy(), proxy);
    EXPECT_EQ(proxy->GetEventHandler(), &handler);

    // The command interface is reached by querying through the proxy's IObserver side.
    COMQPtr<ICAFCommandHandler> commands(static_cast<IObserver*>(proxy));
    ASSERT_TRUE(commands.IsValid());
    EXPECT_EQ(commands->Command(5), S_OK);
    EXPECT_EQ(commands->Command(6), S_FALSE);
    EXPECT_EQ(handler.mLog, std::vector<std::string>{"run"});
    // The sender sends to the proxy's default handler: the proxy itself.
    EXPECT_EQ(handler.GetSender().GetDestination(), static_cast<IMessageHandler*>(proxy));
}

TEST(ProxyEventHandlerTest, DetachingDuringACallAndDestroyingTheHandlerAreSafe)
{
    auto* handler = new PlainHandler();
    auto* proxy = new CAF::ProxyEventHandler();
    handler->AttachProxy(*proxy);
    // held keeps the proxy alive after the handler is deleted below.
    COMPtr<IObserver> held(proxy);
    // Detaching from inside the running command still lets that command finish with S_OK, and it
    // clears both links.
    handler->onCommand = [&] { proxy->DetachEventHandler(); };
    EXPECT_EQ(proxy->Command(5), S_OK);
    EXPECT_EQ(proxy->GetEventHandler(), nullptr);
    EXPECT_EQ(handler->GetProxy(), nullptr);

    handler->AttachProxy(*proxy);
    // Deleting an attached handler clears the proxy's link, so later commands find nothing and
    // answer S_FALSE.
    delete handler;
    EXPECT_EQ(proxy->GetEventHandler(), nullptr);
    EXPECT_EQ(proxy->Command(5), S_FALSE);
}

TEST(ProxyEventHandlerTest, AProxyMadeWithAParentJoinsItsChildren)
{
    std::vector<std::string> log;
    COMPtr<ks::test::Node> parent(new ks::test::Node("parent", &log));
    // A proxy built with a parent adds itself as that parent's only child and reports the parent's
    // handler as its parent.
    auto* proxy = new CAF::ProxyEventHandler(static_cast<IMessageHandler*>(parent.Get()));
    ASSERT_EQ(parent->GetChildCount(), 1u);
    EXPECT_EQ(parent->GetChild(0), static_cast<IMessageHandler*>(proxy));
    EXPECT_EQ(proxy->GetParent(), parent->Handler());
    // CleanUp is called on the parent node before it is released.
    parent->CleanUp();
}

} // namespace

// ---- stored settings

// Settings by key and a group enumerator over the same items.
class Settings : public ks::test::StackObject<ISettingsRegistrar, IEnumSettings> {
public:
    // key.mValue indexes the items. An out-of-range key or a null slot yields null with S_OK, and
    // a found item gets a reference for the caller.
    HRESULT Lookup(const SRKey& key, IUnknown** item) override
    {
        *item = key.mValue < mItems.size() ? mItems[key.mValue] : nullptr;
        if (*item)
            (*item)->AddRef();
        return S_OK;
    }
    HRESULT EnumGroup(std::uint16_t group, IEnumSettings** out) override
    {
        // The group is recorded and the position rewound, and the registrar hands out itself as
        // the enumerator, so enumeration walks the same items.
        mGroup = group;
        mNext = 0;
        *out = static_cast<IEnumSettings*>(this);
        return S_OK;
    }
    // Each call yields one item whatever count is asked for, and S_FALSE once the items run out.
    HRESULT Next(ULONG, IUnknown** out, ULONG*) override
    {
        if (mNext >= mItems.size())
            return S_FALSE;
        *out = mItems[mNext++];
        if (*out)
            (*out)->AddRef();
        return S_OK;
    }

    std::vector<IUnknown*> mItems;
    std::uint16_t mGroup = 0;
    std::size_t mNext = 0;
};

TEST(EventTableTest, StoredMessagesAreDeliveredToTheTableAlone)
{
    COMPtr<TestMessage> message(new TestMessage(0x00130005, 0));
    RecordingEnabler notAMessage;
    Settings settings;
    settings.mItems = {message.Get(), &notAMessage, nullptr};

    TableHandler handler;
    // Only key 0 holds a message, which is delivered and makes InitializeHandler return false. A
    // non-message, a null slot and an out-of-range key each return true and deliver nothing.
    EXPECT_FALSE(handler.InitializeHandler(&settings, SRKey{0}));
    EXPECT_TRUE(handler.InitializeHandler(&settings, SRKey{1}));
    EXPECT_TRUE(handler.InitializeHandler(&settings, SRKey{2}));
    EXPECT_TRUE(handler.InitializeHandler(&settings, SRKey{7}));
    EXPECT_EQ(handler.mLog, std::vector<std::string>{"exact"});

    constexpr _GUID kGroup = {0x9f25d868, 0x9a26, 0x40db, {0x81, 0x70, 0xdd, 0xc7, 0xbd, 0x9b, 0x3d, 0xaf}};
    handler.Initialize(&settings, kGroup);
    // The group passed to EnumGroup is the GUID's DynId.
    EXPECT_EQ(settings.mGroup, CAF::GetDynamicIdOf(kGroup));
    // Enumerating the group delivers the stored message again, and nothing else.
    EXPECT_EQ(handler.mLog, (std::vector<std::string>{"exact", "exact"}));
    // The references added while handing out the non-message item have all been given back.
    EXPECT_EQ(notAMessage.mRefs, 0);
}
