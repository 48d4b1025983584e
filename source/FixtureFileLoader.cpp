#include "source/FixtureFileLoader.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/CefFixtureReader.h"
#include "source/FeQtText.h"
#include "source/FixtureFileReason.h"

#include <QCoreApplication>
#include <QEvent>

#include <system_error>
#include <utility>

namespace {

const QEvent::Type kReadEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

lxe::FixtureClass* ReadFile(QString const& path)
{
    switch (fixture_file::KindOf(path)) {
    case fixture_file::FileKind::kJson: return lxe::JsonFixtureReader::LoadFixture(path);
    case fixture_file::FileKind::kBinary: return lxe::FixtureClass::ReadKSFIX(Fe::ToCafString(path));
    case fixture_file::FileKind::kNeither: break;
    }
    return nullptr;
}

} // namespace

FixtureFileLoader::FixtureFileLoader(Receiver receiver, QObject* parent)
    : QObject(parent), mReceiver(std::move(receiver))
{
    setObjectName(QStringLiteral("fixtureFileLoader"));
}

FixtureFileLoader::~FixtureFileLoader()
{
    if (!mThread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
        mToRead.clear();
    }
    mWake.notify_one();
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
    read.fixtureClass = COMPtr<lxe::FixtureClass>(ReadFile(read.path));
    if (!read.fixtureClass.IsValid())
        read.reason = fixture_file::UnreadableReason(read.path);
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

void FixtureFileLoader::Queue(Read read)
{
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
        lock.unlock();
        ReadNow(read);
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
