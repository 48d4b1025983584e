/*
 * Runs the open callback once on a worker thread. The work goes through a State shared by the
 * object and the thread, so the thread can outlive the object. Start raises a process-wide
 * counter. Run stores the failure text and the done flag under the mutex, and emits Done only
 * while an owner is still attached. The destructor first detaches the owner, then joins a finished
 * thread or detaches a running one.
 */
#include "KSFixtureLib/CachePreparation.h"

#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/XLocalDB.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

namespace lxe {

namespace {

// Raised in Start before the thread exists and lowered as Run's last step, so Running never misses
// a thread.
std::atomic<int> gPreparing{0};

void OpenAndClose(QString const& path)
{
    // Opened and closed on this thread: its connection goes with it.
    const LocalFixtureDB cache(path);
}

} // namespace

// Shared with the thread, which outlives an abandoning owner.
struct CachePreparation::State {
    QString path;
    Open open;
    std::atomic<bool> done{false};
    std::mutex mutex; // guards owner and failure
    // Cleared by the destructor under the mutex, so Run never emits on a destroyed object.
    CachePreparation* owner = nullptr;
    QString failure;
};

CachePreparation::CachePreparation(QString path, QObject* parent)
    : CachePreparation(std::move(path), OpenAndClose, parent)
{
}

CachePreparation::CachePreparation(QString path, Open open, QObject* parent)
    : QObject(parent), mState(std::make_shared<State>())
{
    mState->path = std::move(path);
    mState->open = std::move(open);
    mState->owner = this;
}

CachePreparation::~CachePreparation()
{
    {
        const std::lock_guard<std::mutex> lock(mState->mutex);
        mState->owner = nullptr;
    }
    if (!mThread.joinable())
        return;
    // done is set just before Run's final steps, so this join waits only for the mutex release and
    // the counter decrement.
    if (mState->done)
        mThread.join();
    else
        mThread.detach();
}

void CachePreparation::Start()
{
    if (mThread.joinable())
        return;
    ++gPreparing;
    mThread = std::thread([state = mState]() mutable { Run(std::move(state)); });
}

bool CachePreparation::IsDone() const
{
    return mState->done;
}

QString CachePreparation::Failure() const
{
    const std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->failure;
}

int CachePreparation::Running()
{
    return gPreparing;
}

// Nothing may leave a thread's top: it would end the program.
void CachePreparation::Run(std::shared_ptr<State> state)
{
    QString failure;
    try {
        state->open(state->path);
    } catch (std::string const&) {
    } catch (XLocalDB const&) {
    } catch (std::exception const& error) {
        failure = QString::fromStdString(error.what());
    } catch (...) {
        failure = QStringLiteral("an unknown error");
    }
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->failure = failure;
        state->done = true;
        if (state->owner != nullptr)
            emit state->owner->Done();
    }
    // The thread's share is released before the counter drops, so an abandoned state is gone by
    // the time Running stops counting its thread.
    state.reset();
    --gPreparing;
}

} // namespace lxe
