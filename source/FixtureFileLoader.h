#pragma once

// FixtureFileLoader: fixture files (and dragged fixture records) that the
// workspace takes in, read, decoded and made ready for their nodes (the
// editable copy and its check) on the loader's standing thread, so that a
// large file does not hold the window, and handed to the receiver on the
// window's thread in the order they were given, as many as a slice of time
// between events allows: what comes while an earlier one is read waits behind
// it. A file is read in pieces and decoded in steps, so that its read can
// tell how far it is and be cancelled, or stopped by an ending, between two
// of them. The workspace model owns it.

#include "source/EditableFixture.h"
#include "source/FixtureFileReason.h"
#include "sys/OrderedJobs.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

class QThread;

class FixtureFileLoader : public QObject {
public:
    // One file or dragged record and what reading it gave.
    struct Read {
        QString path;       // empty for a dragged record
        // What its head showed; a file not judged yet is judged first here.
        bool judged = false;
        fixture_file::FileKind kind = fixture_file::FileKind::kNeither;
        QByteArray dragged; // the record; emptied once read
        // The fixture read, ready for its node; no fixture when none.
        EditableFixture made;
        // Why the file gave no fixture; empty when it did.
        QString reason;
        // The user cancelled its read: it gives no fixture.
        bool cancelled = false;
        // Which read it is, for Cancel.
        quint64 serial = 0;
    };
    // May take the fixture made.
    using Receiver = std::function<void(Read&)>;

    // How far the file read now has come; serial 0 when none is read.
    struct Progress {
        quint64 serial = 0;
        QString path;
        qint64 done = 0;
        qint64 size = 0;
        // Read whole, and being decoded: how far is not known.
        bool decoding = false;
        // Files waiting behind it.
        int waiting = 0;
        std::chrono::steady_clock::time_point started;
    };

    // Holds a file's read at each of its steps for as long as a test needs
    // the state "a file being read" or "a file being decoded"; a cancel or a
    // stop lets it go on.
    class StepHold {
    public:
        enum Step { kPieceRead, kDecoding };
        virtual ~StepHold() = default;
        // On the loader's thread, after a piece of the file at `path` or
        // between two steps of its decoding; returns at the latest once
        // `stopped` says so.
        virtual void AtStep(QString const& path, Step step, std::function<bool()> const& stopped) = 0;
    };
    // The hold every read meets from now on; null for none.
    static void SetStepHold(StepHold* hold) { smHold = hold; }

    // Files from this size on are read here; a smaller one is read at once,
    // in a few milliseconds, unless others wait before it.
    static constexpr qint64 kReadAsideBytes = 512 * 1024;

    FixtureFileLoader(Receiver receiver, QObject* parent);
    // Stop.
    ~FixtureFileLoader() override;

    // A file of the kind its head showed (fixture_file::Judge).
    void LoadFile(QString const& path, fixture_file::FileKind kind);
    // A file not judged yet: its head is read here first, and refuses it as Judge does.
    void LoadFile(QString const& path);
    void LoadDragged(QByteArray const& record);
    // Something is to be read or handed over: what comes now goes behind it.
    bool Busy() const;
    // Reads given that the receiver has not been handed yet.
    bool Waiting() const { return !mGiven.empty(); }
    Progress Current() const;
    // The file read now, or to be read first; empty where that is a dragged record or none.
    QString FirstInLine() const { return mGiven.empty() ? QString() : mGiven.front().path; }
    // The read of that serial, under way or read and not handed over yet,
    // gives no fixture; what waits behind it goes on.
    void Cancel(quint64 serial);
    // The read under way ends at its next step, what waits is dropped, and
    // the thread is joined. Nothing is read after it.
    void Stop();
    // An ending's stop: Stop's asks, without waiting for the read under way
    // to end and let go of what it built, which goes with the process.
    void StopSoon();
    // A read stopped by StopSoon has not ended yet.
    bool StillEnding() { return mJobs.Busy(); }
    // Reads a file or dragged record on the calling thread, for it.
    static void ReadNow(Read& read);

private:
    void Queue(Read read);
    // On the thread; its reads stop when Stopped says so.
    void ReadAside(Read& read);
    bool Stopped(quint64 serial) const;
    // After each piece of the file read aside: false stops it.
    bool PieceRead(Read const& read, std::uint64_t done, std::uint64_t size);
    void StartProgress(Read const& read);
    // Reads have come from the thread.
    void customEvent(QEvent* event) override;
    void ScheduleHandOver();
    void HandOver();

    Receiver mReceiver;
    QThread* mHome;
    // The reads given, in order, until they are handed over.
    struct Given {
        quint64 serial;
        bool file;
        QString path;
    };
    std::deque<Given> mGiven;
    std::deque<Read> mArrived;
    std::vector<quint64> mCancelled;
    bool mHanding = false;
    bool mHandOverDue = false;
    bool mStopped = false;
    quint64 mLastSerial = 0;

    // The read under way, shared with the thread.
    mutable std::mutex mProgressLock;
    Progress mProgress;
    std::atomic<quint64> mCancelSerial{0};
    // Read on the thread, until the window's thread takes them.
    std::mutex mReadLock;
    std::deque<Read> mRead;
    sys::OrderedJobs mJobs;
    static inline std::atomic<StepHold*> smHold{nullptr};
};
