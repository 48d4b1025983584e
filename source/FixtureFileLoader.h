#pragma once

// FixtureFileLoader: fixture files (and dragged fixture records) that the
// workspace takes in, read on the loader's own thread, so that a large file
// does not hold the window, and handed to the receiver on the window's thread
// in the order they were given: what comes while an earlier one is read waits
// behind it. A file is read in pieces, so that its read can tell how far it
// is and be cancelled, or stopped by an ending, between two of them. The
// workspace model owns it.

#include "util/COMPtr.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lxe {
class FixtureClass;
}

class FixtureFileLoader : public QObject {
public:
    // One file or dragged record and what reading it gave.
    struct Read {
        QString path;       // empty for a dragged record
        QByteArray dragged; // the record; emptied once read
        COMPtr<lxe::FixtureClass> fixtureClass;
        // Why the file gave no class; null when it did.
        QString reason;
        // The user cancelled its read: it gives no class.
        bool cancelled = false;
        // Which read it is, for Cancel.
        quint64 serial = 0;
    };
    using Receiver = std::function<void(Read const&)>;

    // How far the file read now has come; serial 0 when none is read.
    struct Progress {
        quint64 serial = 0;
        QString path;
        qint64 done = 0;
        qint64 size = 0;
        // Files waiting behind it.
        int waiting = 0;
        std::chrono::steady_clock::time_point started;
    };

    // Holds a file's read after each piece for as long as a test needs the
    // state "a file being read"; a cancel or a stop lets it go on.
    class PieceHold {
    public:
        virtual ~PieceHold() = default;
        // On the loader's thread, after a piece of the file at `path`;
        // returns at the latest once `stop` is true.
        virtual void AfterPiece(QString const& path, std::atomic<bool> const& stop) = 0;
    };
    // The hold every piece read from now on meets; null for none.
    static void SetPieceHold(PieceHold* hold) { smHold = hold; }

    // Files from this size on are read here; a smaller one is read at once,
    // in a few milliseconds, unless others wait before it.
    static constexpr qint64 kReadAsideBytes = 512 * 1024;

    FixtureFileLoader(Receiver receiver, QObject* parent);
    // Stop.
    ~FixtureFileLoader() override;

    void LoadFile(QString const& path);
    void LoadDragged(QByteArray const& record);
    // Something is to be read or handed over: what comes now goes behind it.
    bool Busy() const;
    Progress Current() const;
    // The read of that serial, under way or read and not handed over yet,
    // gives no class; what waits behind it goes on.
    void Cancel(quint64 serial);
    // An ending's stop: the read under way ends at its next piece, what waits
    // is dropped, and the thread is joined. Nothing is read after it.
    void Stop();
    // Reads a file or dragged record on the calling thread.
    static void ReadNow(Read& read);

protected:
    // The thread has read something.
    void customEvent(QEvent*) override;

private:
    void Queue(Read read);
    void Run();
    // ReadNow, going on only while the read is neither cancelled nor stopped.
    void ReadAside(Read& read);
    // After each piece of the file read aside: false stops it.
    bool PieceRead(QString const& path, std::uint64_t done, std::uint64_t size);

    Receiver mReceiver;
    bool mHanding = false;

    // Shared with the thread, under the lock.
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<Read> mToRead;
    bool mReading = false;
    std::deque<Read> mDone;
    bool mStop = false;
    Progress mProgress;
    // Read on its own in the pieces' loop, set under the lock.
    std::atomic<bool> mCancel{false};
    quint64 mLastSerial = 0;
    std::thread mThread;
    static inline std::atomic<PieceHold*> smHold{nullptr};
};
