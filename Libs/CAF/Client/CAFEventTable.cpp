/*
 * Matches table entries to triggers, walks tables by kind, and runs the thunks that pass their
 * input on to the entry's second-level thunk.
 */
#include "CAF/Client/CAFEventTable.h"

namespace CAF {

bool CommandTrigger::IsEntry(const TableEntry& entry) const
{
    switch (entry.mSubKind) {
    case kSingleId: return entry.mFirstId.mId == mId;
    // Half-open range: first 10 and second 13 match ids 10, 11 and 12, but not 13.
    case kIdRange: return entry.mFirstId.mId <= mId && mId < entry.mSecondId.mId;
    default: return false;
    }
}

bool MsgEventTrigger::IsEntry(const TableEntry& entry) const
{
    // The mask's low half is the entry's mSubKind: 0xFFFF compares the whole id, while 0 compares
    // only the high half, so trigger 0x00050007 matches entry 0x00050003.
    const std::uint32_t mask = 0xFFFF0000u | entry.mSubKind;
    return (mId & mask) == (static_cast<std::uint32_t>(entry.mFirstId.mId) & mask);
}

void RegisterAction::Execute(TableEntry& entry)
{
    if (entry.mKind == kEventEntry)
        mSubject->RegisterEvent(mObserver, static_cast<std::uint32_t>(entry.mFirstId.mId), 0);
}

const TableEntry* EventItererator::FindNext(std::uint8_t kind)
{
    // Relies on the table closing with an end entry (kind 0) to stop the walk.
    while (mEntry->mKind != kind && mEntry->mKind != kEndEntry)
        ++mEntry;
    return mEntry;
}

void EventThunkFns::Call2ndThunk(ISubject*, void* data, Generic* target, const TableEntry& entry)
{
    ThunkAs<EventParamThunkFn>(entry.mParamThunk)(data, target, entry.mMember);
}

int MsgThunkFns::UnpackedBinMessageThunk(const IMessage* message, Generic* target, const TableEntry& entry)
{
    const void* block = nullptr;
    std::uint32_t size = 0;
    // Block and size keep null and 0 unless the message fills them.
    message->GetMsgParams(&block);
    message->GetMsgParamsSize(&size);
    return ThunkAs<MsgParamThunkFn>(entry.mParamThunk)(block, size, target, entry.mMember);
}

} // namespace CAF
