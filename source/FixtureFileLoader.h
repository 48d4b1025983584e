#pragma once

// FixtureFileLoader: fixture files (and dragged fixture records) that the
// workspace takes in, read on the loader's own thread, so that a large file
// does not hold the window, and handed to the receiver on the window's thread
// in the order they were given: what comes while an earlier one is read waits
// behind it. The workspace model owns it.

#include "util/COMPtr.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <condition_variable>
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
    };
    using Receiver = std::function<void(Read const&)>;

    // Files from this size on are read here; a smaller one is read at once,
    // in a few milliseconds, unless others wait before it.
    static constexpr qint64 kReadAsideBytes = 512 * 1024;

    FixtureFileLoader(Receiver receiver, QObject* parent);
    // Waits for the read under way; what is still to be read is dropped.
    ~FixtureFileLoader() override;

    void LoadFile(QString const& path);
    void LoadDragged(QByteArray const& record);
    // Something is to be read or handed over: what comes now goes behind it.
    bool Busy() const;
    // Reads a file or dragged record on the calling thread.
    static void ReadNow(Read& read);

protected:
    // The thread has read something.
    void customEvent(QEvent*) override;

private:
    void Queue(Read read);
    void Run();

    Receiver mReceiver;
    bool mHanding = false;

    // Shared with the thread, under the lock.
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<Read> mToRead;
    bool mReading = false;
    std::deque<Read> mDone;
    bool mStop = false;
    std::thread mThread;
};
