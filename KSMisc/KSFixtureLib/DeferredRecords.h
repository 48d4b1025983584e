#pragma once

// lxe::DeferredRecords: the sync logic's copy of the cache's list of deferred
// fixture records, with what the file does not keep: which records are due to
// be fetched again, and which the user has been told of in this run. A record
// waiting for a manufacturer is due once that manufacturer is stored, one over
// the reply cap at a slow interval; either whenever its cause is not known.

#include "KSFixtureLib/DeferredFixture.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace lxe {

class DeferredRecords {
public:
    struct Entry {
        quint32 modVersion = 0;
        DeferralReason reason = DeferralReason::kManufacturer;
        qint64 cause = 0;
        QString name;
        bool due = false;
    };

    // The cache's list replaces this one. An entry known before at the same
    // version keeps its due flag; any other is due when dueWhenNew says so.
    void Load(const std::vector<DeferredFixture>& rows, const std::function<bool(const Entry&)>& dueWhenNew);
    // Deferred now, so not due.
    void Put(quint32 id, Entry entry);
    Entry* Find(quint32 id);
    void Erase(quint32 id);
    bool Empty() const { return mEntries.empty(); }
    // The highest version loaded or put since the last load.
    quint32 HighestModVersion() const { return mHighest; }

    // Makes due the entries waiting for the manufacturer, and those whose
    // manufacturer is not known.
    void ManufacturerStored(quint32 manufacturer);
    // Makes due every entry over the reply cap and every one of unknown cause.
    void SlowIntervalDue();
    // The manufacturers the entries wait for.
    std::set<quint32> WaitedManufacturers() const;
    // The due entry of the lowest id.
    std::optional<quint32> NextDue() const;

    // One message on the entries, if some have not been told of in this run;
    // empty otherwise. All count as told from then on.
    QString TakeNotice(qint64 replyCap);
    // The records told of, shared with the lists that come before and after
    // this one in the same run.
    using Told = std::set<quint32>;
    void ShareTold(std::shared_ptr<Told> told) { mTold = std::move(told); }

private:
    std::map<quint32, Entry> mEntries;
    std::shared_ptr<Told> mTold = std::make_shared<Told>();
    quint32 mHighest = 0;
};

} // namespace lxe
