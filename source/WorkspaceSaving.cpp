#include "source/WorkspaceSaving.h"

#include "KSFixtureLib/KSFixtureLib.h"
#include "source/FixtureSaveRegister.h"
#include "source/WaitBox.h"
#include "source/WorkspaceTree.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// A shorter wait shows no box.
constexpr int kQuietSaveWaitMs = 200;
constexpr int kPollMs = 50;
// How often the window looks whether the write has ended: the writing thread
// calls nobody, so that nothing of Qt's is touched from it even at an ending.
constexpr int kWriteWatchMs = 20;
// The copies of a realistic fixture take about 50 us: a slice takes a few
// hundred, and the events waiting run before the next.
constexpr std::chrono::milliseconds kPrepareSlice(15);
constexpr std::chrono::milliseconds kKeepSlice(10);
constexpr int kPrepareAfterMs = 1;
constexpr int kPrepareHoldRetryMs = 5;
constexpr int kReleaseWatchMs = 10;

WorkspaceSaving::PreparationWatch* gPreparationWatch = nullptr;

} // namespace

WorkspaceSaving::WorkspaceSaving(TreeWorkSpaceModel& model, lxe::KSFixtureLib& library)
    : mModel(model), mLibrary(library)
{
    connect(&mWriteWatch, &QTimer::timeout, this, &WorkspaceSaving::OnWriteEnded);
    mSlices.setSingleShot(true);
    // A precise timer: the timers due by then, the window's own among them,
    // come before the slice, never one slice right after another.
    mSlices.setTimerType(Qt::PreciseTimer);
    connect(&mSlices, &QTimer::timeout, this, &WorkspaceSaving::PrepareSlice);
    mKeeping.setSingleShot(true);
    mKeeping.setTimerType(Qt::PreciseTimer);
    connect(&mKeeping, &QTimer::timeout, this, &WorkspaceSaving::KeepSlice);
    mTelling.setSingleShot(true);
    mTelling.setTimerType(Qt::PreciseTimer);
    connect(&mTelling, &QTimer::timeout, this, &WorkspaceSaving::TellSlice);
}

WorkspaceSaving::~WorkspaceSaving()
{
    if (mPreparing)
        mModel.GetSaveRegister().DropPrepared();
    if (!mLibrary.IsWriting())
        return;
    mLibrary.WaitForWrite();
    mLibrary.FinishWrite();
}

void WorkspaceSaving::SetPreparationWatch(PreparationWatch* watch)
{
    gPreparationWatch = watch;
}

void WorkspaceSaving::Start()
{
    // The list a preparation makes is made after this call: it holds what is asked for.
    if (mPreparing)
        return;
    if (mLibrary.IsWriting()) {
        // What it took may be older than what is asked for now.
        mAgain = true;
        return;
    }
    BeginPreparing(false);
}

bool WorkspaceSaving::IsUnderWay() const
{
    return mPreparing || mLibrary.IsWriting() || mAgain;
}

void WorkspaceSaving::BeginPreparing(bool onlyWhenChanged)
{
    mPreparing = true;
    mOnlyWhenChanged = onlyWhenChanged;
    mPrepared = 0;
    mModel.GetSaveRegister().BeginPreparing();
    PrepareSlice();
}

void WorkspaceSaving::PrepareSlice()
{
    const auto until = std::chrono::steady_clock::now() + kPrepareSlice;
    // The last save's release frees millions of blocks into the heaps the
    // copies come from, and the window waits for the copies; the write
    // would wait for that release anyway.
    if (mLibrary.IsReleasingWrite()) {
        mSlices.start(kReleaseWatchMs);
        return;
    }
    FixtureSaveRegister& fixtures = mModel.GetSaveRegister();
    int inSlice = 0;
    bool done = false;
    // Once none is left the list is made at once, however long the slice took.
    while (true) {
        if (gPreparationWatch != nullptr && gPreparationWatch->Holds(mPrepared)) {
            mSlices.start(kPrepareHoldRetryMs);
            break;
        }
        if (!fixtures.HasToPrepare()) {
            done = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= until)
            break;
        const int prepared = fixtures.PrepareNext(until);
        inSlice += prepared;
        mPrepared += prepared;
    }
    if (gPreparationWatch != nullptr && inSlice > 0)
        gPreparationWatch->SliceEnded(inSlice);
    if (done) {
        mPreparing = false;
        mAgain = false;
        Report(Write(mOnlyWhenChanged));
    } else if (!mSlices.isActive()) {
        mSlices.start(kPrepareAfterMs);
    }
}

WorkspaceSaving::Begun WorkspaceSaving::Write(bool onlyWhenChanged)
{
    lxe::WorkspaceSaveList fixtures = mModel.PrepareSave();
    if (onlyWhenChanged && mLibrary.WorkspaceHoldsItsFile(fixtures))
        return Begun::kNothingChanged;
    if (!mLibrary.StartWrite(std::move(fixtures)))
        return Begun::kRefused;
    mWriteWatch.start(kWriteWatchMs);
    return Begun::kWriting;
}

void WorkspaceSaving::Report(Begun begun)
{
    switch (begun) {
    case Begun::kWriting: return;
    case Begun::kNothingChanged: emit Ended(true); return;
    case Begun::kRefused:
        // The workspace took the fixtures all the same.
        TellTheRest();
        emit Ended(false);
        return;
    }
}

void WorkspaceSaving::OnWriteEnded()
{
    if (!mLibrary.HasWriteEnded()) {
        // Taken already by a wait at an ending.
        if (!mLibrary.IsWriting())
            mWriteWatch.stop();
        return;
    }
    mWriteWatch.stop();
    mSaved = mLibrary.TakeWriteEnd();
    KeepSlice();
}

void WorkspaceSaving::KeepSlice()
{
    if (gPreparationWatch != nullptr && gPreparationWatch->HoldsKeeping()) {
        mKeeping.start(kPrepareHoldRetryMs);
        return;
    }
    if (!mLibrary.KeepMade(std::chrono::steady_clock::now() + kKeepSlice)) {
        mKeeping.start(kPrepareAfterMs);
        return;
    }
    TellTheRest();
    if (!mAgain) {
        emit Ended(mSaved);
        return;
    }
    mAgain = false;
    BeginPreparing(true);
}

WorkspaceSaving::Awaited WorkspaceSaving::SaveWithBox(QWidget* parent, bool const& ending)
{
    bool ended = false;
    bool saved = false;
    QEventLoop quiet;
    const QMetaObject::Connection watch = connect(this, &WorkspaceSaving::Ended, &quiet, [&](bool ok) {
        ended = true;
        saved = ok;
        quiet.quit();
    });
    Start();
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

bool WorkspaceSaving::SaveByJoining()
{
    // What was prepared stays with the fixtures: the list below takes it.
    if (mPreparing) {
        mSlices.stop();
        mPreparing = false;
        mAgain = false;
    }
    bool followed = false;
    if (mLibrary.IsWriting()) {
        mLibrary.WaitForWrite();
        mLibrary.FinishWrite();
        mWriteWatch.stop();
        mKeeping.stop();
        mAgain = false;
        followed = true;
    }
    lxe::WorkspaceSaveList fixtures = mModel.PrepareSave();
    if (followed && mLibrary.WorkspaceHoldsItsFile(fixtures))
        return true;
    if (!mLibrary.StartWrite(std::move(fixtures)))
        return false;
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
