#include "source/WorkspaceSaving.h"

#include "KSFixtureLib/KSFixtureLib.h"
#include "source/FixtureSaveRegister.h"
#include "source/WaitBox.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceTree.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// A shorter wait shows no box.
constexpr int kQuietSaveWaitMs = 200;
constexpr int kPollMs = 50;
// A realistic fixture's copy takes about 100 us, its hand-over about one: a
// slice takes hundreds, and the events waiting run before the next.
constexpr std::chrono::milliseconds kCopySlice(15);
constexpr std::chrono::milliseconds kHandOverSlice(10);
constexpr int kNextSliceMs = 1;
constexpr int kHeldSliceRetryMs = 5;
// The copies go on once half of the classes still to make are made.
constexpr int kMadeAheadResume = WorkspaceSaving::kMostMadeAhead / 2;

WorkspaceSaving::SliceWatch* gSliceWatch = nullptr;

// The worker's word to the saving.
QEvent::Type WorkerEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

std::chrono::steady_clock::time_point SliceEnd(std::chrono::milliseconds standard)
{
    return std::chrono::steady_clock::now()
        + (gSliceWatch != nullptr ? gSliceWatch->SliceLength(standard) : standard);
}

} // namespace

// What the worker tells of the classes it makes ahead of a write: how many
// it has still to make, and, once few are left, an event to the saving while
// it stands and no ending waits.
struct WorkspaceSaving::Ahead {
    std::mutex lock;
    int making = 0;
    WorkspaceSaving* saving = nullptr;
};

WorkspaceSaving::WorkspaceSaving(TreeWorkSpaceModel& model, lxe::KSFixtureLib& library)
    : mModel(model), mLibrary(library), mAhead(std::make_shared<Ahead>())
{
    // Registered here, on the window's thread, before the worker posts one.
    WorkerEvent();
    mAhead->saving = this;
    mSlices.setSingleShot(true);
    // A precise timer: the timers due by then, the window's own among them,
    // come before the slice, never one slice right after another.
    mSlices.setTimerType(Qt::PreciseTimer);
    connect(&mSlices, &QTimer::timeout, this, &WorkspaceSaving::Slice);
    mTelling.setSingleShot(true);
    mTelling.setTimerType(Qt::PreciseTimer);
    connect(&mTelling, &QTimer::timeout, this, &WorkspaceSaving::TellSlice);
}

WorkspaceSaving::~WorkspaceSaving()
{
    StopHearingAhead();
    if (mStage == Stage::kCopying)
        mModel.GetSaveRegister().DropCopies();
    if (!mLibrary.IsWriting())
        return;
    mLibrary.WaitForWrite();
    mLibrary.FinishWrite();
}

void WorkspaceSaving::SetSliceWatch(SliceWatch* watch)
{
    gSliceWatch = watch;
}

void WorkspaceSaving::Start()
{
    Start(false);
}

void WorkspaceSaving::Start(bool onlyWhenChanged)
{
    // The list is made after this call: it holds what is asked for.
    if (mStage == Stage::kCopying)
        return;
    if (mStage != Stage::kIdle) {
        // What the save under way took may be older than what is asked for now.
        mAgain = true;
        return;
    }
    StartCopying(onlyWhenChanged);
}

bool WorkspaceSaving::IsUnderWay() const
{
    return mStage != Stage::kIdle || mAgain;
}

void WorkspaceSaving::StartCopying(bool onlyWhenChanged)
{
    mStage = Stage::kCopying;
    mOnlyWhenChanged = onlyWhenChanged;
    mCopied = 0;
    mModel.GetSaveRegister().QueueMarked();
    CopySlice();
}

void WorkspaceSaving::Slice()
{
    if (mStage == Stage::kCopying)
        CopySlice();
    else if (mStage == Stage::kHandingOver)
        HandOverSlice();
}

// The worker makes the class of each changed fixture as soon as its copy is
// whole, while the window takes the next copies; the copies wait while it
// has many to make.
void WorkspaceSaving::CopySlice()
{
    const auto until = SliceEnd(kCopySlice);
    FixtureSaveRegister& fixtures = mModel.GetSaveRegister();
    const auto holds = [this] { return gSliceWatch != nullptr && gSliceWatch->HoldsCopies(mCopied); };
    const auto caughtUp = [this] {
        const std::lock_guard<std::mutex> lock(mAhead->lock);
        return mAhead->making < kMostMadeAhead;
    };
    const int before = mCopied;
    bool held = holds();
    const bool copying = !held && fixtures.HasToCopy();
    while (!held && fixtures.HasToCopy() && caughtUp()) {
        if (FixtureNode* node = fixtures.CopyNext(until)) {
            ++mCopied;
            MakeAhead(*node);
        }
        held = holds();
        if (std::chrono::steady_clock::now() >= until)
            break;
    }
    if (gSliceWatch != nullptr && copying)
        gSliceWatch->CopySliceEnded(mCopied - before);
    // Once none is left the list is made at once, however long the slice took.
    if (!held && !fixtures.HasToCopy())
        BeginWrite();
    else if (held || caughtUp())
        mSlices.start(held ? kHeldSliceRetryMs : kNextSliceMs);
}

void WorkspaceSaving::MakeAhead(FixtureNode& node)
{
    std::shared_ptr<lxe::ClassMaker> const& maker = node.ChangedCopy();
    if (!maker)
        return;
    {
        const std::lock_guard<std::mutex> lock(mAhead->lock);
        ++mAhead->making;
    }
    mLibrary.MakeAhead(maker, [ahead = mAhead]() noexcept {
        const std::lock_guard<std::mutex> lock(ahead->lock);
        if (--ahead->making == kMadeAheadResume && ahead->saving != nullptr)
            QCoreApplication::postEvent(ahead->saving, new QEvent(WorkerEvent()));
    });
}

void WorkspaceSaving::StopHearingAhead()
{
    const std::lock_guard<std::mutex> lock(mAhead->lock);
    mAhead->saving = nullptr;
}

void WorkspaceSaving::BeginWrite()
{
    lxe::WorkspaceSaveList fixtures = mModel.MakeSaveList();
    mAgain = false;
    if (mOnlyWhenChanged && mLibrary.WorkspaceHoldsItsFile(fixtures)) {
        mStage = Stage::kIdle;
        emit Ended(true);
        return;
    }
    mStage = Stage::kWriting;
    // On the worker, under the library's lock: an ending that waits for the
    // write stops it first. A shortage here ends the program rather than
    // unwind through Qt.
    mLibrary.StartWrite(std::move(fixtures),
                        [this]() noexcept { QCoreApplication::postEvent(this, new QEvent(WorkerEvent())); });
}

// Only the worker posts to the saving: that it has caught up with the copies
// taken, or, once per write, its end (taken already where an ending waited
// for the write). The event is not read: it was made on the worker and
// ordered by Qt's own locks, which the thread checker does not see; what the
// saving stands at tells what it is about.
void WorkspaceSaving::customEvent(QEvent*)
{
    if (mStage == Stage::kCopying && !mSlices.isActive())
        CopySlice();
    if (mStage != Stage::kWriting || !mLibrary.HasWriteEnded())
        return;
    mSaved = mLibrary.TakeWriteEnd();
    mStage = Stage::kHandingOver;
    mHandOverSlices = 0;
    HandOverSlice();
}

void WorkspaceSaving::HandOverSlice()
{
    if (gSliceWatch != nullptr && gSliceWatch->HoldsHandOver(mHandOverSlices)) {
        mSlices.start(kHeldSliceRetryMs);
        return;
    }
    ++mHandOverSlices;
    if (!mLibrary.HandOverMade(SliceEnd(kHandOverSlice))) {
        mSlices.start(kNextSliceMs);
        return;
    }
    End(mSaved);
}

void WorkspaceSaving::End(bool saved)
{
    mStage = Stage::kIdle;
    TellTheRest();
    if (!mAgain) {
        emit Ended(saved);
        return;
    }
    mAgain = false;
    StartCopying(true);
}

WorkspaceSaving::Awaited WorkspaceSaving::SaveAndWait(QWidget* parent, bool const& ending)
{
    bool ended = false;
    bool saved = false;
    QEventLoop quiet;
    const QMetaObject::Connection watch = connect(this, &WorkspaceSaving::Ended, &quiet, [&](bool ok) {
        ended = true;
        saved = ok;
        quiet.quit();
    });
    // The window closes or the user changes: a file that holds the
    // workspace already is not written again.
    Start(true);
    if (!ended && !ending) {
        // The keys and clicks of a short wait wait too, rather than change what is saved.
        QTimer::singleShot(kQuietSaveWaitMs, &quiet, &QEventLoop::quit);
        quiet.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!ended && !ending)
        ShowWaitBox(parent, ended);
    disconnect(watch);
    if (!ended)
        return Awaited::kGivenUp;
    return saved ? Awaited::kSaved : Awaited::kFailed;
}

void WorkspaceSaving::ShowWaitBox(QWidget* parent, bool const& ended)
{
    const auto total = [this] { return std::max(1, int(mLibrary.GetWriteTotal())); };
    QProgressDialog box(
        tr("The workspace is being saved; this goes on once it is saved."), tr("Cancel"), 0, total(), parent);
    SetUpWaitBox(box, tr("Saving the Workspace"));
    box.setValue(int(mLibrary.GetWriteDone()));
    QTimer poll;
    connect(&poll, &QTimer::timeout, &box, [&] {
        if (ended) {
            box.accept();
            return;
        }
        box.setMaximum(total());
        box.setValue(std::min(int(mLibrary.GetWriteDone()), box.maximum()));
    });
    connect(this, &WorkspaceSaving::Ended, &box, &QDialog::accept);
    poll.start(kPollMs);
    box.exec();
}

bool WorkspaceSaving::SaveAtEnding()
{
    StopHearingAhead();
    // The copies taken stay with the fixtures: the list below takes them.
    mSlices.stop();
    mAgain = false;
    if (mLibrary.IsWriting()) {
        mLibrary.WaitForWrite();
        mLibrary.FinishWrite();
    }
    mStage = Stage::kIdle;
    lxe::WorkspaceSaveList fixtures = mModel.MakeSaveList();
    // Nothing changed since the file was read or last saved: it holds the work.
    if (mLibrary.WorkspaceHoldsItsFile(fixtures))
        return true;
    mLibrary.StartWrite(std::move(fixtures));
    mLibrary.WaitForWrite();
    return mLibrary.FinishWrite();
}

void WorkspaceSaving::TellTheRest()
{
    if (mLibrary.HasUntoldWorkspaceChanges() && !mTelling.isActive())
        mTelling.start(1);
}

void WorkspaceSaving::TellSlice()
{
    mLibrary.TellMoreWorkspaceChanges();
    emit MoreChangesTold();
    TellTheRest();
}
