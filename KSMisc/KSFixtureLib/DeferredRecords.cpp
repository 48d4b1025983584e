#include "KSFixtureLib/DeferredRecords.h"

#include <QStringList>

#include <algorithm>

namespace lxe {

namespace {

// Names a message lists of each kind of deferral.
constexpr int kNamesTold = 3;

QString Counted(std::size_t count, const char* one, const char* many)
{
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
    std::map<quint32, Entry> loaded;
    mHighest = 0;
    for (const DeferredFixture& row : rows) {
        if (row.id < 0 || row.modVersion < 0)
            continue;
        const auto id = static_cast<quint32>(row.id);
        Entry entry{static_cast<quint32>(row.modVersion), row.reason, row.cause, row.name, false};
        const auto known = mEntries.find(id);
        entry.due = known != mEntries.end() && known->second.modVersion == entry.modVersion
            ? known->second.due
            : dueWhenNew(entry);
        mHighest = std::max(mHighest, entry.modVersion);
        loaded.emplace(id, std::move(entry));
    }
    mEntries = std::move(loaded);
}

void DeferredRecords::Put(quint32 id, Entry entry)
{
    entry.due = false;
    mHighest = std::max(mHighest, entry.modVersion);
    mEntries[id] = std::move(entry);
}

DeferredRecords::Entry* DeferredRecords::Find(quint32 id)
{
    const auto found = mEntries.find(id);
    return found == mEntries.end() ? nullptr : &found->second;
}

void DeferredRecords::Erase(quint32 id)
{
    mEntries.erase(id);
}

void DeferredRecords::ManufacturerStored(quint32 manufacturer)
{
    for (auto& [id, entry] : mEntries)
        if (entry.reason == DeferralReason::kManufacturer
            && (entry.cause == 0 || entry.cause == static_cast<qint64>(manufacturer)))
            entry.due = true;
}

void DeferredRecords::SlowIntervalDue()
{
    for (auto& [id, entry] : mEntries)
        if (entry.reason == DeferralReason::kTooLarge || entry.cause == 0)
            entry.due = true;
}

std::set<quint32> DeferredRecords::WaitedManufacturers() const
{
    std::set<quint32> waited;
    for (const auto& [id, entry] : mEntries)
        if (entry.reason == DeferralReason::kManufacturer && entry.cause > 0)
            waited.insert(static_cast<quint32>(entry.cause));
    return waited;
}

std::optional<quint32> DeferredRecords::NextDue() const
{
    for (const auto& [id, entry] : mEntries)
        if (entry.due)
            return id;
    return std::nullopt;
}

// The count and a few names of those not told of before come first, as a
// status bar shows the start of a line; then what lets each kind through.
QString DeferredRecords::TakeNotice(qint64 replyCap)
{
    const bool news = std::any_of(
        mEntries.begin(), mEntries.end(), [this](const auto& item) { return mTold->count(item.first) == 0; });
    if (!news)
        return QString();
    std::map<DeferralReason, std::size_t> counts;
    std::map<DeferralReason, QStringList> names;
    for (const auto& [id, entry] : mEntries) {
        ++counts[entry.reason];
        QStringList& listed = names[entry.reason];
        if (mTold->insert(id).second && !entry.name.isEmpty() && listed.size() < kNamesTold)
            listed.push_back(Listed(entry));
    }
    QStringList kinds;
    // Each kind as "<names> <what it waits for>", its verbs in the singular for one record.
    const auto kind = [&](DeferralReason reason, const QString& one, const QString& many) {
        const std::size_t count = counts[reason];
        if (count == 0)
            return;
        const QStringList& listed = names[reason];
        QString subject = listed.join(QStringLiteral(", "));
        const std::size_t rest = count - static_cast<std::size_t>(listed.size());
        if (listed.isEmpty())
            subject = Counted(count, "record", "records");
        else if (rest > 0)
            subject += QStringLiteral(" and %1 more").arg(rest);
        kinds.push_back(subject + QLatin1Char(' ') + (count == 1 ? one : many));
    };
    kind(DeferralReason::kManufacturer,
         QStringLiteral(
             "waits for a manufacturer the server does not list, and arrives once the server lists it"),
         QStringLiteral(
             "wait for manufacturers the server does not list, each arriving once the server lists its "
             "manufacturer"));
    kind(DeferralReason::kTooLarge,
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
