// The user's notice on the waiting records: how many are told now, the first
// few names of each reason, and what lets each reason's records through.

#include "KSFixtureLib/SyncScheduler.h"

#include <algorithm>
#include <vector>

namespace lxe {

namespace {

// Names a message lists of each reason.
constexpr std::size_t kNamesTold = 3;

// Joins the count and the matching word: Counted(1, "record", "records") gives "1 record", and a
// count of 0 takes the plural, "0 records".
std::string Counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Duration(std::int64_t ms)
{
    // Whole minutes from 60000 ms up, else whole seconds, both rounded down: 90000 gives "1
    // minute" and 59999 gives "59 seconds".
    return ms >= 60000 ? Counted(static_cast<std::size_t>(ms / 60000), "minute", "minutes")
                       : Counted(static_cast<std::size_t>(ms / 1000), "second", "seconds");
}

bool NamesManufacturer(HoldReason reason)
{
    // Only these two reasons wait on a manufacturer, so only their listed names get the
    // manufacturer number.
    return reason == HoldReason::kNotListed || reason == HoldReason::kLookupFailing;
}

// One reason's share of a notice: every told record is counted, but names holds at most kNamesTold
// of them.
struct ReasonTold {
    std::size_t count = 0;
    std::vector<std::string> names;
};

// What the records of a reason wait for, for one record and for several.
struct Wording {
    HoldReason reason;
    std::string one;
    std::string many;
};

// The order of this list sets the order of reasons in the message, and a reason missing from it,
// such as kNone, is never worded.
std::vector<Wording> Wordings(std::int64_t longestPauseMs, std::int64_t replyCap)
{
    const std::string again = "a pause that grows to " + Duration(longestPauseMs);
    // Ends in "above " so that each kTooLarge wording finishes the sentence with "its size" or
    // "their size".
    const std::string cap = "larger than a reply may be (ServerReplyMaxBytes, now " + std::to_string(replyCap)
        + " bytes): raising ServerReplyMaxBytes above ";
    return {
        {HoldReason::kNotListed,
         "waits for a manufacturer the server does not list, and arrives once the server lists it",
         "wait for manufacturers the server does not list, each arriving once the server lists its "
         "manufacturer"},
        {HoldReason::kLookupFailing,
         "waits for a manufacturer whose lookup fails on the server, and arrives once a lookup asked for "
         "again after "
             + again + " finds it",
         "wait for manufacturers whose lookups fail on the server, each arriving once a lookup asked for "
         "again after "
             + again + " finds its manufacturer"},
        {HoldReason::kRefusedByCache,
         "is refused by the cache file, and is asked for again after " + again,
         "are refused by the cache file, each asked for again after " + again},
        {HoldReason::kServerFault,
         "fails on the server whenever it is asked for, and is asked for again after " + again,
         "fail on the server whenever they are asked for, each asked for again after " + again},
        {HoldReason::kTooLarge,
         "is " + cap + "its size and starting the program again lets it through",
         "are " + cap + "their size and starting the program again lets them through"},
    };
}

} // namespace

// A record waiting for its cause is told once it has been on the list
// longer than the first pause; one failing, once it has failed that long.
std::pair<HoldReason, SyncScheduler::Time> SyncScheduler::ToldReason(const Record& record) const
{
    if (!record.waitingFor) {
        // kNotListed and kTooLarge count from when the record was listed, and the other held
        // reasons from when its failures began.
        const bool failing = record.held != HoldReason::kNotListed && record.held != HoldReason::kTooLarge;
        return {record.held, failing ? record.failingSince : record.listedSince};
    }
    const auto lookup = mLookups.find(*record.waitingFor);
    // A manufacturer never looked up is treated the same as one the server does not list.
    if (lookup == mLookups.end() || lookup->second.notListed)
        return {HoldReason::kNotListed, record.listedSince};
    if (lookup->second.failures > 0)
        return {HoldReason::kLookupFailing, std::max(record.listedSince, lookup->second.failingSince)};
    // Not asked for yet: what it waits for is not known.
    return {HoldReason::kNone, 0};
}

// At most one message a minute for the cache: what became worth telling
// meanwhile waits for the next one.
std::string SyncScheduler::TakeNotice(Time now, SyncNotices& notices, std::int64_t replyCap)
{
    // Filled while the lock is held and worded after it is released.
    std::map<HoldReason, ReasonTold> told;
    std::size_t total = 0;
    {
        const std::lock_guard<std::mutex> lock(notices.mutex);
        // Within the interval nothing is taken, so mUntold keeps every record for a later call.
        if (notices.waitingToldAt && now - *notices.waitingToldAt < kWaitingNoticeIntervalMs)
            return std::string();
        // A record leaves mUntold when it is gone from mRecords, when it has been told, or when
        // its reason is kNone; only records still inside the first pause stay.
        for (auto at = mUntold.begin(); at != mUntold.end();) {
            const auto found = mRecords.find(*at);
            if (found == mRecords.end()) {
                at = mUntold.erase(at);
                continue;
            }
            const Record& record = found->second;
            const auto [reason, since] = ToldReason(record);
            if (reason != HoldReason::kNone && now - since < mOptions.firstPauseMs) {
                ++at;
                continue;
            }
            at = mUntold.erase(at);
            if (reason == HoldReason::kNone)
                continue;
            // Keyed by record and modVersion, so the same reason for the same version is told
            // once, while a new version or a changed reason is told again.
            HoldReason& before = notices.records[{found->first, static_cast<std::uint32_t>(record.row.modVersion)}];
            if (before == reason)
                continue;
            before = reason;
            ReasonTold& kind = told[reason];
            ++kind.count;
            ++total;
            // Records without a name are still counted but take no name slot.
            if (record.row.name.empty() || kind.names.size() >= kNamesTold)
                continue;
            std::string name = '"' + record.row.name + '"';
            if (NamesManufacturer(reason) && record.row.cause > 0)
                name += " of manufacturer " + std::to_string(record.row.cause);
            kind.names.push_back(std::move(name));
        }
        // Only a notice that tells something starts the interval, so an empty call does not hold
        // back the next notice.
        if (total > 0)
            notices.waitingToldAt = now;
    }
    if (total == 0)
        return std::string();
    std::string kinds;
    for (const Wording& wording : Wordings(mOptions.longestPauseMs, replyCap)) {
        const auto found = told.find(wording.reason);
        if (found == told.end())
            continue;
        const ReasonTold& kind = found->second;
        std::string subject;
        // With names A, B and C and a count of 5, this gives "A", "B", "C" and 2 more, followed by
        // the plural wording.
        for (const std::string& name : kind.names)
            subject += (subject.empty() ? "" : ", ") + name;
        // A reason whose records all lack names is told by count alone, for example "2 records".
        if (subject.empty())
            subject = Counted(kind.count, "record", "records");
        else if (kind.count > kind.names.size())
            subject += " and " + std::to_string(kind.count - kind.names.size()) + " more";
        kinds += (kinds.empty() ? "" : "; ") + subject + ' ' + (kind.count == 1 ? wording.one : wording.many);
    }
    // For example, "6 fixture records put off: ..." ends with the reason phrases joined by "; "
    // and a final full stop.
    return Counted(total, "fixture record", "fixture records") + " put off: " + kinds + '.';
}

} // namespace lxe
