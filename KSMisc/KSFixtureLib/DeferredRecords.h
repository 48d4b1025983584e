#pragma once

// lxe::DeferredRecords: the sync logic's copy of the cache's list of deferred
// fixture records, with what the file does not keep: which records are due to
// be fetched again, in which order, and which the user has been told of. A
// record waiting for a manufacturer is due once that manufacturer is stored,
// one over the reply cap at a slow interval; either whenever its cause is not
// known. Due records take turns: one whose retry settled nothing goes to the
// back of the line and waits a pause of its own, which doubles with each such
// retry, so no record holds up the others. A failed lookup of a manufacturer
// the entries wait for waits such a pause too, and is told as failed.

#include "KSFixtureLib/DeferredFixture.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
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
        // Retries in a row that settled nothing, and the time (of the
        // caller's clock, in ms) before which it is not asked for again.
        int failures = 0;
        qint64 notBefore = 0;
        // Its place in the line of due records.
        quint64 turn = 0;
        // The versions a run it leads may span: fewer once such a run failed.
        quint32 span = std::numeric_limits<quint32>::max();
    };

    // The records the user has been told of, by id and version, shared by
    // every list of one cache, whichever thread's sync holds it.
    struct Told {
        std::mutex mutex;
        std::set<std::pair<quint32, quint32>> records;
    };

    // The cache's list replaces this one. An entry known before at the same
    // version keeps its state; any other is due when dueWhenNew says so.
    void Load(const std::vector<DeferredFixture>& rows, const std::function<bool(const Entry&)>& dueWhenNew);
    // Deferred now, so not due.
    void Put(quint32 id, Entry entry);
    const Entry* Find(quint32 id) const;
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

    // The ids of the next retry, in version order: the due entry first in
    // line whose pause is over, and the others so due whose versions follow
    // it within span versions (within its own, when that is fewer), which
    // one request of that many records from just below the first one's
    // version returns with it. Empty when no due entry's pause is over.
    std::vector<quint32> NextRun(qint64 now, quint32 span) const;
    // A retry that settled nothing: the entry goes to the back of the line
    // and waits firstPauseMs, doubled for each such retry in a row, at most
    // longestPauseMs.
    void Failed(quint32 id, qint64 now, qint64 firstPauseMs, qint64 longestPauseMs);
    // A run the entry led settled none of its records: the runs it leads
    // span at most span versions (at least its own).
    void Split(quint32 id, quint32 span);

    // A lookup of the manufacturer failed: it is due again after the pause
    // of a failed retry, counted like the entries'.
    void LookupFailed(quint32 manufacturer, qint64 now, qint64 firstPauseMs, qint64 longestPauseMs);
    // The server answered a lookup of it, listing it or not.
    void LookupAnswered(quint32 manufacturer) { mFailedLookups.erase(manufacturer); }
    // Whether a failed lookup of it still waits its pause.
    bool LookupWaits(quint32 manufacturer, qint64 now) const;
    // The manufacturers the entries wait for whose failed lookup is due again.
    std::vector<quint32> LookupsDue(qint64 now) const;

    // One message on the entries, if some have not been told of in this run;
    // empty otherwise. All count as told from then on.
    QString TakeNotice(qint64 replyCap);
    void ShareTold(std::shared_ptr<Told> told) { mTold = std::move(told); }

private:
    struct FailedLookup {
        int failures = 0;
        qint64 notBefore = 0;
    };

    void MakeDue(quint32 id, Entry& entry);
    void Unlist(quint32 id, const Entry& entry);
    // The pause after failures in a row: the first, doubled for each further
    // one, at most the longest.
    static qint64 Pause(int failures, qint64 firstPauseMs, qint64 longestPauseMs);

    std::map<quint32, Entry> mEntries;
    // The due entries by turn, and every entry by version.
    std::set<std::pair<quint64, quint32>> mLine;
    std::set<std::pair<quint32, quint32>> mByVersion;
    quint64 mNextTurn = 0;
    std::shared_ptr<Told> mTold = std::make_shared<Told>();
    quint32 mHighest = 0;
    std::map<quint32, FailedLookup> mFailedLookups;
};

} // namespace lxe
