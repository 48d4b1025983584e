#include "source/LibraryClassLoader.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/KSFixtureLib.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <system_error>
#include <utility>

namespace {

const QEvent::Type kDecodedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

LibraryClassLoader::LibraryClassLoader(lxe::KSFixtureLib* library, Receiver receiver, QObject* parent)
    : QObject(parent), mLibrary(library), mReceiver(std::move(receiver))
{
    setObjectName(QStringLiteral("classLoader"));
}

LibraryClassLoader::~LibraryClassLoader()
{
    WatchInput(false);
    if (!mThread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
        mNext.reset();
    }
    mWake.notify_one();
    mThread.join();
}

void LibraryClassLoader::Load(lxe::FixtureId id)
{
    const std::uint64_t request = ++mLatest;
    mWaiting = false;
    WatchInput(false);
    if (mLibrary == nullptr)
        return;
    std::optional<lxe::StoredClass> stored = mLibrary->GetStoredClass(id);
    if (!stored) {
        Deliver(mLibrary->GetClass(id));
        return;
    }
    if (stored->data.size() < kDecodeAsideBytes) {
        Deliver(stored->Decode());
        return;
    }
    Decode(Work{request, std::move(*stored)});
}

void LibraryClassLoader::Drop()
{
    ++mLatest;
    mWaiting = false;
    WatchInput(false);
}

void LibraryClassLoader::WatchInput(bool watch)
{
    if (watch == mWatching)
        return;
    mWatching = watch;
    if (watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// A key or a click of the user's own (a spontaneous event) in a window of the
// program; not in a dialog or menu, whose closing the class waits for instead.
bool LibraryClassLoader::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress) && event->spontaneous()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const Qt::WindowType kind = widget != nullptr ? widget->window()->windowType() : Qt::Dialog;
        if (kind != Qt::Dialog && kind != Qt::Popup && kind != Qt::Sheet && kind != Qt::ToolTip)
            Drop();
    }
    return QObject::eventFilter(watched, event);
}

bool LibraryClassLoader::Decoding() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mNext || mBusy || mDecoded;
}

void LibraryClassLoader::Decode(Work work)
{
    if (!mThread.joinable()) {
        try {
            mThread = std::thread([this] { RunDecoder(); });
        } catch (std::system_error const&) {
            // No thread to be had (memory is short): the click decodes it, as
            // it does a small one.
            Deliver(work.stored.Decode());
            return;
        }
    }
    {
        // A record still waiting for the thread is one no click wants now.
        const std::lock_guard<std::mutex> lock(mMutex);
        mNext = std::move(work);
    }
    mWake.notify_one();
    WatchInput(true);
}

void LibraryClassLoader::RunDecoder()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mStop || mNext; });
        if (mStop)
            return;
        Work work = std::move(*mNext);
        mNext.reset();
        mBusy = true;
        lock.unlock();
        COMPtr<IFixtureClass> found = work.stored.Decode();
        work.stored.data.clear();
        lock.lock();
        mBusy = false;
        // A class the window has not taken yet is older than this one.
        std::optional<Decoded> superseded = std::exchange(mDecoded, Decoded{work.request, std::move(found)});
        // The destructor stops the thread under the lock before the loader
        // goes, so it is there to take the event.
        if (!mStop)
            QCoreApplication::postEvent(this, new QEvent(kDecodedEvent));
        lock.unlock();
        superseded.reset();
        lock.lock();
    }
}

// Only the decoding thread posts to the loader. The event is not read: it was
// made on that thread and ordered by Qt's own locks, which the thread checker
// does not see.
void LibraryClassLoader::customEvent(QEvent*)
{
    std::optional<Decoded> decoded;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        decoded.swap(mDecoded);
    }
    if (decoded)
        Arrive(decoded->request, decoded->found);
}

void LibraryClassLoader::Arrive(std::uint64_t request, COMPtr<IFixtureClass> const& found)
{
    if (request != mLatest)
        return;
    // A click could not have reached the panel through an open dialog or
    // menu: the class waits until it closes.
    if (QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr) {
        mWaiting = true;
        QTimer::singleShot(kWaitForDialogMs, this, [this, request, found] { Arrive(request, found); });
        return;
    }
    mWaiting = false;
    WatchInput(false);
    Deliver(found);
}

void LibraryClassLoader::Deliver(COMPtr<IFixtureClass> const& found)
{
    // The class may have left its store since the list was built.
    if (auto* fixtureClass = dynamic_cast<lxe::FixtureClass*>(found.Get()))
        mReceiver(fixtureClass);
}
