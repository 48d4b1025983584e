#pragma once

// Static event tables: one entry per handled command id (or id range), command
// enable, observer event or message, each naming a thunk and a member of the
// class that owns the table. Ids are declared as functions and resolved at the
// first lookup, because ids made from GUIDs need the running framework.
//
//   CAF::TableEntry Foo::rsp_table[] = {
//       CAF::FirstTableEntry(),
//       CAF::OnCommand<Foo>(&StaticCmdIdClass<0x800E0000u>::GetId, &Foo::CmUndo),
//       CAF::LastTableEntry(),
//   };

#include "CAF/Client/ICAFCommand.h"
#include "CAF/Client/IEventMap.h"
#include "CAF/Client/IMessageHandler.h"
#include "CAF/Client/binstructs.h"

#include <cstdint>

namespace CAF {

// The object a table's members are called on, seen without its type.
class Generic {};
using GenericMember = void (Generic::*)();
using IdFn = std::uint32_t (*)();
using AnyThunk = void (*)();

enum EntryKind : std::uint8_t {
    kEndEntry = 0,
    kHeaderEntry = 1,
    kCommandEntry = 2,
    kCommandEnableEntry = 3,
    kEventEntry = 4,
    kMessageEntry = 5,
};

inline constexpr std::uint8_t kNeedsFixup = 0x02;
inline constexpr std::uint16_t kSingleId = 0;
inline constexpr std::uint16_t kIdRange = 1;
inline constexpr std::uint16_t kWholeMsgId = 0xFFFF;

// As declared: the function giving the id; after fix-up: the id.
union IdSlot {
    IdFn mFn;
    std::uint64_t mId;
};

template <class G>
struct EventTableEntry {
    std::uint8_t mKind;
    std::uint8_t mFlags;
    // Commands: kSingleId or kIdRange; messages: the mask of the id's low half.
    std::uint16_t mSubKind;
    IdSlot mFirstId;
    // The exclusive end of a command range.
    IdSlot mSecondId;
    // The interface a QI message entry asks the message for.
    const _GUID* mParameter;
    AnyThunk mThunk;
    AnyThunk mParamThunk;
    void (G::*mMember)();
};
using TableEntry = EventTableEntry<Generic>;

class CommandEnabler;

using CmdThunkFn = void (*)(std::uint32_t id, Generic* target, GenericMember member);
using EnableThunkFn = void (*)(std::uint32_t id, ICAFCommandEnabler* enabler, Generic* target,
                               GenericMember member);
using EventThunkFn = void (*)(ISubject* subject, void* data, Generic* target, const TableEntry& entry);
using EventParamThunkFn = void (*)(void* data, Generic* target, GenericMember member);
// Message thunks answer the member's result: 0 handled.
using MsgThunkFn = int (*)(const IMessage* message, Generic* target, const TableEntry& entry);
using MsgParamThunkFn = int (*)(const void* block, std::uint32_t size, Generic* target, GenericMember member);

// ---- triggers and table actions

class EventTrigger {
public:
    virtual ~EventTrigger() = default;
    virtual std::uint32_t GetEventType() const = 0;
    virtual bool IsEntry(const TableEntry& entry) const = 0;
};

class CommandTrigger : public EventTrigger {
public:
    CommandTrigger(std::uint32_t id, std::uint32_t type) : mId(id), mType(type) {}
    std::uint32_t GetEventType() const override { return mType; }
    bool IsEntry(const TableEntry& entry) const override;

private:
    std::uint64_t mId;
    std::uint32_t mType;
};

class ObserverEventTrigger : public EventTrigger {
public:
    explicit ObserverEventTrigger(std::uint32_t event) : mEvent(event) {}
    std::uint32_t GetEventType() const override { return kEventEntry; }
    bool IsEntry(const TableEntry& entry) const override { return entry.mFirstId.mId == mEvent; }

private:
    std::uint32_t mEvent;
};

class MsgEventTrigger : public EventTrigger {
public:
    MsgEventTrigger(std::uint32_t id, std::uint32_t flags) : mId(id), mFlags(flags) {}
    std::uint32_t GetEventType() const override { return kMessageEntry; }
    std::uint32_t GetId() const { return mId; }
    std::uint32_t GetFlags() const { return mFlags; }
    // The DynId half always counts; the mask picks the bits of the low half. Flags do not count.
    bool IsEntry(const TableEntry& entry) const override;

private:
    std::uint32_t mId;
    std::uint32_t mFlags;
};

class TableEntryAction {
public:
    virtual ~TableEntryAction() = default;
    virtual void Execute(TableEntry& entry) = 0;
};

// Registers the observer with the subject for every observer-event entry.
class RegisterAction : public TableEntryAction {
public:
    RegisterAction(ISubject* subject, IObserver* observer) : mSubject(subject), mObserver(observer) {}
    void Execute(TableEntry& entry) override;

private:
    ISubject* mSubject;
    IObserver* mObserver;
};

// Stays on the entry when it is of the wanted kind, else moves to the next of
// that kind or to the end entry.
class EventItererator {
public:
    explicit EventItererator(const TableEntry* entry) : mEntry(entry) {}
    const TableEntry* FindNext(std::uint8_t kind);
    const TableEntry* Get() const { return mEntry; }
    void Step() { ++mEntry; }

private:
    const TableEntry* mEntry;
};

// ---- casts

// Members and thunks are stored in one shape and cast back to their own before
// the call; a round trip through reinterpret_cast gives back the original.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"

template <class T>
T* TargetAs(Generic* target)
{
    return reinterpret_cast<T*>(target);
}

template <class M>
M MemberAs(GenericMember member)
{
    return reinterpret_cast<M>(member);
}

template <class M>
GenericMember AsMember(M member)
{
    return reinterpret_cast<GenericMember>(member);
}

template <class F>
AnyThunk AsThunk(F f)
{
    return reinterpret_cast<AnyThunk>(f);
}

template <class F>
F ThunkAs(AnyThunk thunk)
{
    return reinterpret_cast<F>(thunk);
}

#pragma GCC diagnostic pop

// ---- thunks

struct CmdThunks {
    template <class T>
    static void CmdThunk(std::uint32_t, Generic* target, GenericMember member)
    {
        (TargetAs<T>(target)->*MemberAs<void (T::*)()>(member))();
    }
    template <class T>
    static void CmdAndIdThunk(std::uint32_t id, Generic* target, GenericMember member)
    {
        (TargetAs<T>(target)->*MemberAs<void (T::*)(unsigned int)>(member))(id);
    }
};

struct CmdEnableThunks {
    template <class T>
    static void CommandEnableThunk(std::uint32_t id, ICAFCommandEnabler* enabler, Generic* target,
                                   GenericMember member);
};

struct EventThunkFns {
    template <class T>
    static void P_Thunk(ISubject* subject, void* data, Generic* target, const TableEntry& entry)
    {
        (TargetAs<T>(target)->*MemberAs<void (T::*)(ISubject*, void*)>(entry.mMember))(subject, data);
    }
    // Without data there is no first word to hand over: the member is not called.
    template <class T>
    static void U_P_Thunk(ISubject* subject, void* data, Generic* target, const TableEntry& entry)
    {
        if (!data)
            return;
        auto* words = static_cast<std::uint32_t*>(data);
        (TargetAs<T>(target)->*MemberAs<void (T::*)(ISubject*, std::uint32_t, void*)>(entry.mMember))(
            subject, words[0], words + 1);
    }
    static void Call2ndThunk(ISubject* subject, void* data, Generic* target, const TableEntry& entry);
    template <class T>
    static void DataThunk(void* data, Generic* target, GenericMember member)
    {
        (TargetAs<T>(target)->*MemberAs<void (T::*)(void*)>(member))(data);
    }
};

struct MsgThunkFns {
    template <class T>
    static int IMessageThunk(const IMessage* message, Generic* target, const TableEntry& entry)
    {
        return (TargetAs<T>(target)->*MemberAs<int (T::*)(const IMessage*)>(entry.mMember))(message);
    }
    // A message without the interface is not handled.
    template <class T, class I>
    static int QIThunk(const IMessage* message, Generic* target, const TableEntry& entry)
    {
        void* found = nullptr;
        if (FAILED(const_cast<IMessage*>(message)->QueryInterface(*entry.mParameter, &found)) || !found)
            return 1;
        I* itf = static_cast<I*>(found);
        const int result = (TargetAs<T>(target)->*MemberAs<int (T::*)(I*)>(entry.mMember))(itf);
        itf->Release();
        return result;
    }
    // A message without a parameter block is not handled.
    template <class T>
    static int BinMessageThunk(const IMessage* message, Generic* target, const TableEntry& entry)
    {
        const void* block = nullptr;
        message->GetMsgParams(&block);
        if (!block)
            return 1;
        return (TargetAs<T>(target)->*MemberAs<int (T::*)(const void*)>(entry.mMember))(block);
    }
    static int UnpackedBinMessageThunk(const IMessage* message, Generic* target, const TableEntry& entry);
    template <class T>
    static int NoParamThunk(const IMessage*, Generic* target, const TableEntry& entry)
    {
        return (TargetAs<T>(target)->*MemberAs<int (T::*)()>(entry.mMember))();
    }
};

// Second-level thunks of parameter messages: a block of another shape, or one
// too short for its values, is not handled (1) and the member is not called.
template <class T, class... P>
struct PThunkFns {
    static int ThunkFn(const void* block, std::uint32_t size, Generic* target, GenericMember member)
    {
        typename MsgParams<P...>::Values values;
        if (!MsgParams<P...>::Unpack(block, size, values))
            return 1;
        auto call = [&](auto&... v) {
            return (TargetAs<T>(target)->*MemberAs<int (T::*)(P...)>(member))(v...);
        };
        return std::apply(call, values);
    }
};

template <class T>
struct P0ThunkFns {
    static int ThunkFn(const void*, std::uint32_t, Generic* target, GenericMember member)
    {
        return (TargetAs<T>(target)->*MemberAs<int (T::*)()>(member))();
    }
};
template <class T, class A>
using P1ThunkFns = PThunkFns<T, A>;
template <class T, class A, class B>
using P2ThunkFns = PThunkFns<T, A, B>;
template <class T, class A, class B, class C>
using P3ThunkFns = PThunkFns<T, A, B, C>;

// ---- entries

inline TableEntry MakeEntry(std::uint8_t kind, std::uint16_t subKind, IdFn first, IdFn second, AnyThunk thunk,
                            GenericMember member, AnyThunk paramThunk = nullptr,
                            const _GUID* parameter = nullptr)
{
    TableEntry entry{};
    entry.mKind = kind;
    entry.mSubKind = subKind;
    entry.mFirstId.mFn = first;
    if (second)
        entry.mSecondId.mFn = second;
    else
        entry.mSecondId.mId = 0;
    entry.mParameter = parameter;
    entry.mThunk = thunk;
    entry.mParamThunk = paramThunk;
    entry.mMember = member;
    return entry;
}

inline TableEntry FirstTableEntry()
{
    TableEntry entry{};
    entry.mKind = kHeaderEntry;
    entry.mFlags = kNeedsFixup;
    entry.mFirstId.mId = 0;
    entry.mSecondId.mId = 0;
    return entry;
}

inline TableEntry LastTableEntry()
{
    TableEntry entry{};
    entry.mFirstId.mId = 0;
    entry.mSecondId.mId = 0;
    return entry;
}

template <class T>
TableEntry OnCommand(IdFn id, void (T::*member)())
{
    return MakeEntry(
        kCommandEntry, kSingleId, id, nullptr, AsThunk(&CmdThunks::CmdThunk<T>), AsMember(member));
}

template <class T>
TableEntry OnCommand(IdFn id, void (T::*member)(unsigned int))
{
    return MakeEntry(
        kCommandEntry, kSingleId, id, nullptr, AsThunk(&CmdThunks::CmdAndIdThunk<T>), AsMember(member));
}

// Ids in [first, end).
template <class T>
TableEntry OnCommandRange(IdFn first, IdFn end, void (T::*member)(unsigned int))
{
    return MakeEntry(
        kCommandEntry, kIdRange, first, end, AsThunk(&CmdThunks::CmdAndIdThunk<T>), AsMember(member));
}

template <class T>
TableEntry OnCommandEnable(IdFn id, void (T::*member)(CommandEnabler&))
{
    return MakeEntry(kCommandEnableEntry,
                     kSingleId,
                     id,
                     nullptr,
                     AsThunk(&CmdEnableThunks::CommandEnableThunk<T>),
                     AsMember(member));
}

template <class T>
TableEntry OnCommandEnableRange(IdFn first, IdFn end, void (T::*member)(CommandEnabler&))
{
    return MakeEntry(kCommandEnableEntry,
                     kIdRange,
                     first,
                     end,
                     AsThunk(&CmdEnableThunks::CommandEnableThunk<T>),
                     AsMember(member));
}

template <class T>
TableEntry OnEvent(IdFn id, void (T::*member)(ISubject*, void*))
{
    return MakeEntry(kEventEntry, 0, id, nullptr, AsThunk(&EventThunkFns::P_Thunk<T>), AsMember(member));
}

template <class T>
TableEntry OnEvent(IdFn id, void (T::*member)(ISubject*, std::uint32_t, void*))
{
    return MakeEntry(kEventEntry, 0, id, nullptr, AsThunk(&EventThunkFns::U_P_Thunk<T>), AsMember(member));
}

template <class T>
TableEntry OnEvent(IdFn id, void (T::*member)(void*))
{
    return MakeEntry(kEventEntry,
                     0,
                     id,
                     nullptr,
                     AsThunk(&EventThunkFns::Call2ndThunk),
                     AsMember(member),
                     AsThunk(&EventThunkFns::DataThunk<T>));
}

template <class T>
TableEntry OnMessage(IdFn id, int (T::*member)(const IMessage*), std::uint16_t mask = kWholeMsgId)
{
    return MakeEntry(
        kMessageEntry, mask, id, nullptr, AsThunk(&MsgThunkFns::IMessageThunk<T>), AsMember(member));
}

template <class T>
TableEntry OnMessage(IdFn id, int (T::*member)(), std::uint16_t mask = kWholeMsgId)
{
    return MakeEntry(
        kMessageEntry, mask, id, nullptr, AsThunk(&MsgThunkFns::NoParamThunk<T>), AsMember(member));
}

template <class T>
TableEntry OnBinMessage(IdFn id, int (T::*member)(const void*), std::uint16_t mask = kWholeMsgId)
{
    return MakeEntry(
        kMessageEntry, mask, id, nullptr, AsThunk(&MsgThunkFns::BinMessageThunk<T>), AsMember(member));
}

template <class T, class I>
TableEntry OnMessageQI(IdFn id, int (T::*member)(I*), std::uint16_t mask = kWholeMsgId)
{
    return MakeEntry(kMessageEntry,
                     mask,
                     id,
                     nullptr,
                     AsThunk(&MsgThunkFns::QIThunk<T, I>),
                     AsMember(member),
                     nullptr,
                     &I::GetIID());
}

// The member takes the values of the message's parameter block.
template <class T, class... P>
TableEntry OnParamMessage(IdFn id, int (T::*member)(P...), std::uint16_t mask = kWholeMsgId)
{
    return MakeEntry(kMessageEntry,
                     mask,
                     id,
                     nullptr,
                     AsThunk(&MsgThunkFns::UnpackedBinMessageThunk),
                     AsMember(member),
                     AsThunk(&PThunkFns<T, P...>::ThunkFn));
}

} // namespace CAF

// Command and message ids in tables are formed as class ids are.
template <const _GUID* guid, std::uint32_t n>
using CmdIdClass = TypeIdClass<guid, n>;
template <std::uint32_t id>
using StaticCmdIdClass = StaticTypeIdClass<id>;
template <const _GUID* guid, std::uint32_t n>
using MsgIdClass = TypeIdClass<guid, n>;
template <std::uint32_t id>
using StaticMsgIdClass = StaticTypeIdClass<id>;
