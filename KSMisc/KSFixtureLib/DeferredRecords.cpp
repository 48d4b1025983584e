/*
 * Keeps the fixture records the sync put off, by id, with two ordered sets over them: mByVersion
 * by mod version, and mLine, the due records in the order they became due. Load rebuilds the
 * entries from stored rows and keeps the schedule of unchanged ones. ManufacturerStored and
 * SlowIntervalDue make matching records due. NextRun takes a run of versions led by the first
 * ready record in line, while Failed and Split push a record back or narrow its run. Failed
 * manufacturer lookups get their own backoff, and TakeNotice tells the user about each record
 * once.
 */
#include "KSFixtureLib/DeferredRecords.h"

#include <QStringList>

#include <algorithm>

namespace lxe {

namespace {

// Names a message lists of each kind of deferral.
constexpr int kNamesTold = 3;

QString Counted(std::size_t count, const char* one, const char* many)
{
    // One gives "1 record"; three gives "3 records".
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString Listed(const DeferredRecords::Entry& entry)
{
    QString text = QLatin1Char('"') + entry.name + QLatin1Char('"');
    if (entry.reason == DeferralReason::kManufacturer && entry.cause > 0)
        text += QStringLiteral(" of manufacturer %1").arg(entry.cause);
    return text;
}

} // namespace

void DeferredRecords::Load(const std::vector<DeferredFixture>& rows,
                           const std::function<bool(const Entry&)>& dueWhenNew)
{
    // The old entries are set aside so that a record whose version did not change keeps its place
    // in line and its backoff.
    std::map<quint32, Entry> known = std::move(mEntries);
    mEntries.clear();
    mLine.clear();
    mByVersion.clear();
    mHighest = 0;
    for (const DeferredFixture& row : rows) {
        // Negative ids or versions cannot become quint32 keys, so those rows are dropped.
        if (row.id < 0 || row.modVersion < 0)
            continue;
        const auto id = static_cast<quint32>(row.id);
        Entry entry{static_cast<quint32>(row.modVersion), row.reason, row.cause, row.name};
        const auto before = known.find(id);
        // A new mod version is a new record to fetch, so it starts with no failures and no turn.
        const bool kept = before != known.end() && before->second.modVersion == entry.modVersion;
        if (kept) {
            entry.due = before->second.due;
            entry.failures = before->second.failures;
            entry.notBefore = before->second.notBefore;
            entry.turn = before->second.turn;
            entry.span = before->second.span;
        }
        const auto placed = mEntries.emplace(id, std::move(entry));
        // For a repeated id the first row wins.
        if (!placed.second)
            continue;
        Entry& listed = placed.first->second;
        mHighest = std::max(mHighest, listed.modVersion);
        mByVersion.emplace(listed.modVersion, id);
        // A record that was due re-enters the line at its old turn, ahead of records made due
        // later.
        if (listed.due)
            mLine.emplace(listed.turn, id);
        else if (!kept && dueWhenNew(listed))
            MakeDue(id, listed);
    }
}

void DeferredRecords::Put(quint32 id, Entry entry)
{
    // Erasing first takes the old version out of both sets.
    Erase(id);
    entry.due = false;
    entry.failures = 0;
    entry.notBefore = 0;
    // The largest span puts no limit on a run this record leads, until Split narrows it.
    entry.span = std::numeric_limits<quint32>::max();
    mHighest = std::max(mHighest, entry.modVersion);
    mByVersion.emplace(entry.modVersion, id);
    mEntries.emplace(id, std::move(entry));
}

const DeferredRecords::Entry* DeferredRecords::Find(quint32 id) const
{
    const auto found = mEntries.find(id);
    return found == mEntries.end() ? nullptr : &found->second;
}

void DeferredRecords::Erase(quint32 id)
{
    const auto found = mEntries.find(id);
    if (found == mEntries.end())
        return;
    Unlist(id, found->second);
    mEntries.erase(found);
}

// Both sets are keyed by pairs, so the entry's version and turn must still be the ones stored.
void DeferredRecords::Unlist(quint32 id, const Entry& entry)
{
    mByVersion.erase({entry.modVersion, id});
    if (entry.due)
        mLine.erase({entry.turn, id});
}

void DeferredRecords::MakeDue(quint32 id, Entry& entry)
{
    // A record already due keeps its turn, so making it due again does not move it back.
    if (entry.due)
        return;
    entry.due = true;
    // Turns only grow, so mLine keeps the order in which records became due.
    entry.turn = ++mNextTurn;
    mLine.emplace(entry.turn, id);
}

// In version order, so that the records of a run come up together.
void DeferredRecords::ManufacturerStored(quint32 manufacturer)
{
    mFailedLookups.erase(manufacturer);
    for (const auto& [version, id] : mByVersion) {
        Entry& entry = mEntries.at(id);
        // A cause of 0 is an unknown manufacturer, so any manufacturer stored may be the one it
        // waits for.
        if (entry.reason == DeferralReason::kManufacturer
            && (entry.cause == 0 || entry.cause == static_cast<qint64>(manufacturer)))
            MakeDue(id, entry);
    }
}

void DeferredRecords::SlowIntervalDue()
{
    for (const auto& [version, id] : mByVersion) {
        Entry& entry = mEntries.at(id);
        if (entry.reason == DeferralReason::kTooLarge || entry.cause == 0)
            MakeDue(id, entry);
    }
}

std::set<quint32> DeferredRecords::WaitedManufacturers() const
{
    std::set<quint32> waited;
    for (const auto& [id, entry] : mEntries)
        if (entry.reason == DeferralReason::kManufacturer && entry.cause > 0)
            waited.insert(static_cast<quint32>(entry.cause));
    return waited;
}

std::vector<quint32> DeferredRecords::NextRun(qint64 now, quint32 span) const
{
    // The oldest due record whose pause has passed leads; records still pausing keep their turn.
    const auto first = std::find_if(mLine.begin(), mLine.end(), [this, now](const auto& turn) {
        return mEntries.at(turn.second).notBefore <= now;
    });
    if (first == mLine.end() || span == 0)
        return {};
    const Entry& lead = mEntries.at(first->second);
    // Worked: a lead at version 100 with span 50 and lead.span 20 gives versions 100 to 119. Only
    // the due, ready records among them join the run, and lower versions never do.
    span = std::min(span, lead.span);
    const quint32 from = lead.modVersion;
    std::vector<quint32> run;
    for (auto at = mByVersion.lower_bound({from, 0}); at != mByVersion.end() && at->first - from < span;
         ++at) {
        const Entry& entry = mEntries.at(at->second);
        if (entry.due && entry.notBefore <= now)
            run.push_back(at->second);
    }
    return run;
}

void DeferredRecords::Failed(quint32 id, qint64 now, qint64 firstPauseMs, qint64 longestPauseMs)
{
    const auto found = mEntries.find(id);
    if (found == mEntries.end())
        return;
    Entry& entry = found->second;
    // The record leaves the line and is made due again with a new turn, so after its pause it
    // waits behind the others.
    if (entry.due)
        mLine.erase({entry.turn, id});
    entry.due = false;
    // The failure count before this failure picks the pause, so the first failure waits
    // firstPauseMs.
    entry.notBefore = now + Pause(entry.failures++, firstPauseMs, longestPauseMs);
    MakeDue(id, entry);
}

void DeferredRecords::Split(quint32 id, quint32 span)
{
    const auto found = mEntries.find(id);
    // The span only narrows and never drops below 1: splitting to 30 a record already at 20 leaves
    // it at 20.
    if (found != mEntries.end())
        found->second.span = std::max<quint32>(1, std::min(span, found->second.span));
}

qint64 DeferredRecords::Pause(int failures, qint64 firstPauseMs, qint64 longestPauseMs)
{
    // The pause is at least 1 ms even when firstPauseMs is 0. Worked: with 1000 and 60000, three
    // failures give 8000; ten failures double it to 64000, which is cut to 60000.
    qint64 pause = std::max<qint64>(1, firstPauseMs);
    for (int doubled = 0; doubled < failures && pause < longestPauseMs; ++doubled)
        pause *= 2;
    return std::min(pause, longestPauseMs);
}

void DeferredRecords::LookupFailed(quint32 manufacturer, qint64 now, qint64 firstPauseMs,
                                   qint64 longestPauseMs)
{
    FailedLookup& lookup = mFailedLookups[manufacturer];
    lookup.notBefore = now + Pause(lookup.failures++, firstPauseMs, longestPauseMs);
}

bool DeferredRecords::LookupWaits(quint32 manufacturer, qint64 now) const
{
    const auto found = mFailedLookups.find(manufacturer);
    return found != mFailedLookups.end() && found->second.notBefore > now;
}

std::vector<quint32> DeferredRecords::LookupsDue(qint64 now) const
{
    const std::set<quint32> waited = WaitedManufacturers();
    std::vector<quint32> due;
    for (const auto& [manufacturer, lookup] : mFailedLookups)
        if (lookup.notBefore <= now && waited.count(manufacturer) != 0)
            due.push_back(manufacturer);
    return due;
}

// The count and a few names of those not told of before come first, as a
// status bar shows the start of a line; then what lets each kind through.
QString DeferredRecords::TakeNotice(qint64 replyCap)
{
    // Told records are kept as id and version pairs, so a new version of a record counts as news.
    const std::lock_guard<std::mutex> lock(mTold->mutex);
    std::set<std::pair<quint32, quint32>>& told = mTold->records;
    const bool news = std::any_of(mEntries.begin(), mEntries.end(), [&told](const auto& item) {
        return told.count({item.first, item.second.modVersion}) == 0;
    });
    // With nothing new there is no message, even though records are still put off.
    if (!news)
        return QString();
    // What each waits for, as told: a manufacturer whose lookup failed is not
    // one the server does not list.
    enum class Kind { kNotListed, kLookupFailed, kTooLarge };
    std::map<Kind, std::size_t> counts;
    std::map<Kind, QStringList> names;
    for (const auto& [id, entry] : mEntries) {
        Kind what = Kind::kTooLarge;
        if (entry.reason == DeferralReason::kManufacturer)
            what = entry.cause > 0 && mFailedLookups.count(static_cast<quint32>(entry.cause)) != 0
                ? Kind::kLookupFailed
                : Kind::kNotListed;
        // Counts cover every record, but names cover only records told for the first time, at most
        // three per kind.
        ++counts[what];
        QStringList& listed = names[what];
        // insert runs first, so every record is marked as told even when it has no name or comes
        // after the third name.
        if (told.insert({id, entry.modVersion}).second && !entry.name.isEmpty() && listed.size() < kNamesTold)
            listed.push_back(Listed(entry));
    }
    QStringList kinds;
    // Each kind as "<names> <what it waits for>", its verbs in the singular for one record.
    const auto kind = [&](Kind what, const QString& one, const QString& many) {
        const std::size_t count = counts[what];
        if (count == 0)
            return;
        const QStringList& listed = names[what];
        QString subject = listed.join(QStringLiteral(", "));
        // Worked: five records with two named give "A", "B" and 3 more; with no names the subject
        // reads "5 records".
        const std::size_t rest = count - static_cast<std::size_t>(listed.size());
        if (listed.isEmpty())
            subject = Counted(count, "record", "records");
        else if (rest > 0)
            subject += QStringLiteral(" and %1 more").arg(rest);
        kinds.push_back(subject + QLatin1Char(' ') + (count == 1 ? one : many));
    };
    kind(Kind::kNotListed,
         QStringLiteral(
             "waits for a manufacturer the server does not list, and arrives once the server lists it"),
         QStringLiteral(
             "wait for manufacturers the server does not list, each arriving once the server lists its "
             "manufacturer"));
    kind(Kind::kLookupFailed,
         QStringLiteral("waits for a manufacturer whose lookup failed, and arrives once a lookup asked for "
                        "again finds it"),
         QStringLiteral("wait for manufacturers whose lookups failed, each arriving once a lookup asked for "
                        "again finds its manufacturer"));
    kind(Kind::kTooLarge,
         QStringLiteral("is larger than a reply may be (ServerReplyMaxBytes, now %1 bytes): raising "
                        "ServerReplyMaxBytes above its size and starting the program again lets it through")
             .arg(replyCap),
         QStringLiteral(
             "are larger than a reply may be (ServerReplyMaxBytes, now %1 bytes): raising "
             "ServerReplyMaxBytes above their size and starting the program again lets them through")
             .arg(replyCap));
    return Counted(mEntries.size(), "fixture record", "fixture records") + QStringLiteral(" put off: ")
        + kinds.join(QStringLiteral("; ")) + QLatin1Char('.');
}

} // namespace lxe
