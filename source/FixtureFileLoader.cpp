#include "source/FixtureFileLoader.h"

#include "Base/TsanHandOver.h"
#include "source/FixtureFileDecode.h"
#include "source/NextSlice.h"
#include "sys/StopWhen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

namespace {

// What the receivers of one slice may take of the window's time, at least one
// read; the tree lays itself out for their rows after it.
constexpr qint64 kHandOverSliceNs = 10'000'000;
// A read has come from the thread.
const QEvent::Type kReadEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

void Decode(FixtureFileLoader::Read& read, sys::ReadGoesOn const& goesOn)
{
    if (!read.path.isEmpty() && !read.judged) {
        const fixture_file::Head head = fixture_file::Judge(read.path);
        read.judged = true;
        read.kind = head.kind;
        read.reason = head.reason;
        if (!read.reason.isEmpty())
            return;
    }
    fixture_file::Decoded decoded;
    if (read.path.isEmpty()) {
        decoded = fixture_file::DecodeDragged(read.dragged);
        read.dragged.clear();
    } else {
        decoded = fixture_file::ReadAndDecode(read.path, read.kind, goesOn);
    }
    read.reason = decoded.reason;
    read.made.fixtureClass = COMPtr<IFixtureClass>(decoded.fixtureClass.Get());
}

} // namespace

FixtureFileLoader::FixtureFileLoader(Receiver receiver, QObject* parent)
    : QObject(parent), mReceiver(std::move(receiver)), mHome(thread())
{
    setObjectName(QStringLiteral("fixtureFileLoader"));
}

FixtureFileLoader::~FixtureFileLoader()
{
    Stop();
}

void FixtureFileLoader::Stop()
{
    mStopped = true;
    mJobs.Stop();
    mGiven.clear();
}

void FixtureFileLoader::StopSoon()
{
    mStopped = true;
    mJobs.StopSoon();
    mGiven.clear();
}

void FixtureFileLoader::ReadNow(Read& read)
{
    Decode(read, sys::ReadGoesOn());
    if (read.made.fixtureClass.IsValid())
        read.made = EditableFixture::Of(read.made.fixtureClass.Get(), QThread::currentThread());
}

bool FixtureFileLoader::Stopped(quint64 serial) const
{
    return mJobs.Stopping() || mCancelSerial.load() == serial;
}

void FixtureFileLoader::ReadAside(Read& read)
{
    const sys::StopWhen stop([this, &read] {
        if (StepHold* hold = smHold.load())
            hold->AtStep(read.path, StepHold::kDecoding, [this, &read] { return Stopped(read.serial); });
        return Stopped(read.serial);
    });
    StartProgress(read);
    try {
        Decode(read, [this, &read](std::uint64_t done, std::uint64_t size) { return PieceRead(read, done, size); });
        if (read.made.fixtureClass.IsValid())
            read.made = EditableFixture::Of(read.made.fixtureClass.Get(), mHome);
    } catch (sys::ReadStopped const&) {
    } catch (std::bad_alloc const&) {
        read.reason = fixture_file::NoMemoryReason();
    }
    if (Stopped(read.serial)) {
        read.made = EditableFixture();
        read.reason.clear();
        read.cancelled = true;
    }
}

void FixtureFileLoader::StartProgress(Read const& read)
{
    const std::lock_guard<std::mutex> lock(mProgressLock);
    mProgress = Progress();
    mProgress.serial = read.serial;
    mProgress.path = read.path;
    mProgress.started = std::chrono::steady_clock::now();
}

bool FixtureFileLoader::PieceRead(Read const& read, std::uint64_t done, std::uint64_t size)
{
    {
        const std::lock_guard<std::mutex> lock(mProgressLock);
        mProgress.done = qint64(std::min<std::uint64_t>(done, std::numeric_limits<qint64>::max()));
        mProgress.size = qint64(std::min<std::uint64_t>(size, std::numeric_limits<qint64>::max()));
        mProgress.decoding = done >= size;
    }
    if (StepHold* hold = smHold.load())
        hold->AtStep(read.path, StepHold::kPieceRead, [this, &read] { return Stopped(read.serial); });
    return !Stopped(read.serial);
}

void FixtureFileLoader::LoadFile(QString const& path, fixture_file::FileKind kind)
{
    Read read;
    read.path = path;
    read.judged = true;
    read.kind = kind;
    Queue(std::move(read));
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
    return Waiting() || mHanding;
}

FixtureFileLoader::Progress FixtureFileLoader::Current() const
{
    Progress progress;
    {
        const std::lock_guard<std::mutex> lock(mProgressLock);
        progress = mProgress;
    }
    // Read and handed over, or not begun yet.
    const bool given = std::any_of(
        mGiven.begin(), mGiven.end(), [&](Given const& read) { return read.serial == progress.serial; });
    if (!given || std::any_of(mArrived.begin(), mArrived.end(), [&](Read const& read) {
            return read.serial == progress.serial;
        }))
        progress = Progress();
    progress.waiting = int(std::count_if(mGiven.begin(), mGiven.end(), [&](Given const& read) {
        return read.file && read.serial > progress.serial && progress.serial != 0;
    }));
    return progress;
}

void FixtureFileLoader::Cancel(quint64 serial)
{
    if (std::none_of(mGiven.begin(), mGiven.end(), [serial](Given const& read) { return read.serial == serial; }))
        return;
    mCancelled.push_back(serial);
    mCancelSerial = serial;
}

void FixtureFileLoader::Queue(Read read)
{
    // An ending stopped the reads: nothing is read after it.
    if (mStopped)
        return;
    read.serial = ++mLastSerial;
    mGiven.push_back({read.serial, !read.path.isEmpty(), read.path});
    // A job is copied into its queue: the read travels in a shared box.
    auto box = std::make_shared<Read>(std::move(read));
    mJobs.Give([this, box] {
        ReadAside(*box);
        // Joined by Stop before the loader goes, so it is there to take the
        // event. What the read made waits under a lock of our own: Qt's, which
        // order the event, are out of the thread checker's sight.
        if (mJobs.Stopping())
            return;
        {
            const std::lock_guard<std::mutex> lock(mReadLock);
            mRead.push_back(std::move(*box));
        }
        // Made on this thread: an application's event filter reads it.
        auto* event = new QEvent(kReadEvent);
        KS_TSAN_RELEASE(event);
        QCoreApplication::postEvent(this, event);
    });
}

// The reads wait for a slice of their own: Qt delivers every event posted
// meanwhile in one go, which would leave the window's timers no turn.
void FixtureFileLoader::customEvent(QEvent*)
{
    {
        const std::lock_guard<std::mutex> lock(mReadLock);
        std::move(mRead.begin(), mRead.end(), std::back_inserter(mArrived));
        mRead.clear();
    }
    ScheduleHandOver();
}

void FixtureFileLoader::ScheduleHandOver()
{
    if (mHandOverDue)
        return;
    mHandOverDue = true;
    ScheduleNextSlice(this, &FixtureFileLoader::HandOver);
}

// One at a time and in order: a receiver that waits in a box of its own (for
// the rest of the workspace file) sees the next file after it returns.
void FixtureFileLoader::HandOver()
{
    mHandOverDue = false;
    if (mHanding || mArrived.empty())
        return;
    mHanding = true;
    QElapsedTimer slice;
    slice.start();
    do {
        Read read = std::move(mArrived.front());
        mArrived.pop_front();
        const auto given = std::find_if(
            mGiven.begin(), mGiven.end(), [&](Given const& entry) { return entry.serial == read.serial; });
        if (given != mGiven.end())
            mGiven.erase(given);
        const auto cancelled = std::find(mCancelled.begin(), mCancelled.end(), read.serial);
        if (cancelled != mCancelled.end()) {
            mCancelled.erase(cancelled);
            read.cancelled = true;
            read.made = EditableFixture();
            read.reason.clear();
        }
        mReceiver(read);
    } while (!mArrived.empty() && slice.nsecsElapsed() < kHandOverSliceNs);
    mHanding = false;
    if (!mArrived.empty())
        ScheduleHandOver();
}
