#include "source/LibraryClassLoader.h"

#include "Base/TsanHandOver.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "sys/StopWhen.h"

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <utility>

namespace {

const QEvent::Type kDecodedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

LibraryClassLoader::LibraryClassLoader(lxe::KSFixtureLib* library, Receiver receiver, QObject* parent)
    : QObject(parent), mLibrary(library), mReceiver(std::move(receiver)), mHome(thread())
{
    setObjectName(QStringLiteral("classLoader"));
}

LibraryClassLoader::~LibraryClassLoader()
{
    WatchInput(false);
    mJobs.Stop();
}

void LibraryClassLoader::Load(lxe::FixtureId id)
{
    const std::uint64_t request = ++mLatest;
    mWanted = request;
    mAwaited = 0;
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
    Decode(request, std::move(*stored));
}

void LibraryClassLoader::Drop()
{
    mWanted = ++mLatest;
    mAwaited = 0;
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
    // One a loader's thread posted was made there.
    KS_TSAN_ACQUIRE(event);
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress) && event->spontaneous()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const Qt::WindowType kind = widget != nullptr ? widget->window()->windowType() : Qt::Dialog;
        if (kind != Qt::Dialog && kind != Qt::Popup && kind != Qt::Sheet && kind != Qt::ToolTip)
            Drop();
    }
    return QObject::eventFilter(watched, event);
}

bool LibraryClassLoader::Wanted(std::uint64_t request) const
{
    return !mJobs.Stopping() && mWanted.load() == request;
}

void LibraryClassLoader::Decode(std::uint64_t request, lxe::StoredClass stored)
{
    mAwaited = request;
    WatchInput(true);
    // A job is copied into its queue: the record travels in a shared box.
    auto box = std::make_shared<lxe::StoredClass>(std::move(stored));
    mJobs.Give([this, request, box] {
        if (!Wanted(request))
            return;
        COMPtr<IFixtureClass> found;
        {
            const sys::StopWhen stop([this, request] { return !Wanted(request); });
            found = box->Decode();
        }
        box->data.clear();
        // One no click wants now is let go here, off the window's thread. The
        // loader is there to take the event: Stop joins the thread before it
        // goes. Where no thread could start, the click decoded it itself.
        if (!Wanted(request))
            return;
        if (QThread::currentThread() == mHome) {
            TakeDecoded(request, found);
            return;
        }
        // The class waits under a lock of our own: Qt's, which order the
        // event, are out of the thread checker's sight.
        {
            const std::lock_guard<std::mutex> lock(mDecodedLock);
            mDecoded.emplace_back(request, std::move(found));
        }
        // Made on this thread: an application's event filter reads it.
        auto* event = new QEvent(kDecodedEvent);
        KS_TSAN_RELEASE(event);
        QCoreApplication::postEvent(this, event);
    });
}

// Classes have come from the thread.
void LibraryClassLoader::customEvent(QEvent*)
{
    std::vector<std::pair<std::uint64_t, COMPtr<IFixtureClass>>> decoded;
    {
        const std::lock_guard<std::mutex> lock(mDecodedLock);
        decoded.swap(mDecoded);
    }
    for (auto const& [request, found] : decoded)
        TakeDecoded(request, found);
}

void LibraryClassLoader::TakeDecoded(std::uint64_t request, COMPtr<IFixtureClass> const& found)
{
    if (request != mAwaited)
        return;
    mAwaited = 0;
    Arrive(request, found);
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
