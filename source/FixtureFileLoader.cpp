#include "source/FixtureFileLoader.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "source/FixtureFileReason.h"
#include "sys/RegularFile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

#include <algorithm>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

namespace {

const QEvent::Type kReadEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The file's bytes, read in pieces, decoded as its first bytes say; null
// when it reads as no fixture or goesOn stopped it.
lxe::FixtureClass* ReadFile(QString const& path, sys::ReadGoesOn const& goesOn)
{
    const fixture_file::FileKind kind = fixture_file::KindOf(path);
    if (kind == fixture_file::FileKind::kNeither)
        return nullptr;
    std::string bytes;
    std::string reason;
    try {
        if (!sys::ReadWholeFile(QFile::encodeName(path).toStdString(), bytes, reason,
                                std::numeric_limits<unsigned int>::max(), goesOn))
            return nullptr;
        if (kind == fixture_file::FileKind::kJson)
            return new lxe::FixtureClass(CAF::String(bytes), 0u);
    } catch (...) {
        return nullptr;
    }
    return lxe::FixtureClass::ReadKSFIX(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size());
}

} // namespace

FixtureFileLoader::FixtureFileLoader(Receiver receiver, QObject* parent)
    : QObject(parent), mReceiver(std::move(receiver))
{
    setObjectName(QStringLiteral("fixtureFileLoader"));
}

FixtureFileLoader::~FixtureFileLoader()
{
    Stop();
}

void FixtureFileLoader::Stop()
{
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
        mToRead.clear();
        mCancel = true;
    }
    mWake.notify_one();
    if (mThread.joinable())
        mThread.join();
}

void FixtureFileLoader::ReadNow(Read& read)
{
    if (read.path.isEmpty()) {
        read.fixtureClass = COMPtr<lxe::FixtureClass>(lxe::FixtureClass::ReadKSFIX(
            reinterpret_cast<unsigned char const*>(read.dragged.constData()),
            static_cast<std::size_t>(read.dragged.size())));
        read.dragged.clear();
        return;
    }
    read.fixtureClass = COMPtr<lxe::FixtureClass>(ReadFile(read.path, sys::ReadGoesOn()));
    if (!read.fixtureClass.IsValid())
        read.reason = fixture_file::UnreadableReason(read.path);
}

void FixtureFileLoader::ReadAside(Read& read)
{
    if (read.path.isEmpty()) {
        ReadNow(read);
        return;
    }
    read.fixtureClass = COMPtr<lxe::FixtureClass>(ReadFile(
        read.path, [this, &read](std::uint64_t done, std::uint64_t size) { return PieceRead(read.path, done, size); }));
    // A cancel while it was decoded comes too late for the pieces.
    if (mCancel) {
        read.cancelled = true;
        read.fixtureClass = COMPtr<lxe::FixtureClass>();
    } else if (!read.fixtureClass.IsValid()) {
        read.reason = fixture_file::UnreadableReason(read.path);
    }
}

bool FixtureFileLoader::PieceRead(QString const& path, std::uint64_t done, std::uint64_t size)
{
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mProgress.done = qint64(std::min<std::uint64_t>(done, std::numeric_limits<qint64>::max()));
        mProgress.size = qint64(std::min<std::uint64_t>(size, std::numeric_limits<qint64>::max()));
    }
    if (PieceHold* hold = smHold.load())
        hold->AfterPiece(path, mCancel);
    return !mCancel;
}

void FixtureFileLoader::LoadFile(QString const& path)
{
    Read read;
    read.path = path;
    Queue(std::move(read));
}

void FixtureFileLoader::LoadDragged(QByteArray const& record)
{
    Read read;
    read.dragged = record;
    Queue(std::move(read));
}

bool FixtureFileLoader::Busy() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return !mToRead.empty() || mReading || !mDone.empty() || mHanding;
}

FixtureFileLoader::Progress FixtureFileLoader::Current() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    Progress progress = mReading ? mProgress : Progress();
    progress.waiting = int(std::count_if(
        mToRead.begin(), mToRead.end(), [](Read const& read) { return !read.path.isEmpty(); }));
    return progress;
}

void FixtureFileLoader::Cancel(quint64 serial)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    if (mReading && mProgress.serial == serial) {
        mCancel = true;
        return;
    }
    for (Read& read : mDone)
        if (read.serial == serial && !read.path.isEmpty()) {
            read.cancelled = true;
            read.fixtureClass = COMPtr<lxe::FixtureClass>();
        }
}

void FixtureFileLoader::Queue(Read read)
{
    // An ending stopped the reads: nothing is read after it.
    if (mStop)
        return;
    read.serial = ++mLastSerial;
    if (!mThread.joinable()) {
        try {
            mThread = std::thread([this] { Run(); });
        } catch (std::system_error const&) {
            // No thread to be had (memory is short): read it at once.
            ReadNow(read);
            mReceiver(read);
            return;
        }
    }
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mToRead.push_back(std::move(read));
    }
    mWake.notify_one();
}

void FixtureFileLoader::Run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mStop || !mToRead.empty(); });
        if (mStop)
            return;
        Read read = std::move(mToRead.front());
        mToRead.pop_front();
        mReading = true;
        mCancel = false;
        mProgress = Progress();
        mProgress.serial = read.serial;
        mProgress.path = read.path;
        mProgress.started = std::chrono::steady_clock::now();
        lock.unlock();
        ReadAside(read);
        lock.lock();
        mReading = false;
        mDone.push_back(std::move(read));
        // The destructor stops the thread under the lock before the loader
        // goes, so it is there to take the event.
        if (!mStop)
            QCoreApplication::postEvent(this, new QEvent(kReadEvent));
    }
}

// One at a time and in order: a receiver that waits in a box of its own
// (for the rest of the workspace file) sees the next file after it returns.
void FixtureFileLoader::customEvent(QEvent*)
{
    if (mHanding)
        return;
    mHanding = true;
    for (;;) {
        Read read;
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            if (mDone.empty())
                break;
            read = std::move(mDone.front());
            mDone.pop_front();
        }
        mReceiver(read);
    }
    mHanding = false;
}
