#pragma once

// The workspace's saves, as the window runs them:
//  1. the window takes copies of the fixtures that may have changed
//     (FixtureSaveRegister), a piece at a time, in slices between events;
//     the library's worker makes the class of each changed one as soon as
//     its copy is whole, and the copies wait while it has many to make;
//  2. the window makes the list of what to write at one instant and hands
//     it to the worker, which makes the classes still to make, writes the
//     file, and tells the window (an event) when it has ended;
//  3. the fixtures take the classes made for them, in slices again, and the
//     worker lets go of what the save replaced.
// The fixtures a save changed are then told to the library's index a slice
// at a time. One save at a time: a save asked for while the copies are taken
// is the one the list is made for; one asked for later follows it, and
// writes only when the workspace changed since. A close or Change User waits
// for its save in a box that can be given up (SaveAndWait); an ending makes
// the list at once and waits for the worker, with no event loop
// (SaveAtEnding).

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class FixtureNode;
class QWidget;
class TreeWorkSpaceModel;

namespace lxe {
class KSFixtureLib;
}

class WorkspaceSaving : public QObject {
    Q_OBJECT

public:
    // The classes the worker may have still to make from copies taken: the
    // copies wait while it has that many, so no more wait in memory.
    static constexpr int kMostMadeAhead = 256;

    WorkspaceSaving(TreeWorkSpaceModel& model, lxe::KSFixtureLib& library);
    // Drops the copies taken and waits for the write under way.
    ~WorkspaceSaving() override;

    // Saves the workspace as it is when its list is made; Ended tells how it went.
    void Start();
    // Copies taken, a write under way, the hand-over of its classes, or a save to follow.
    bool IsUnderWay() const;

    enum class Awaited { kSaved, kFailed, kGivenUp };
    // Start, writing nothing where the file holds the workspace already,
    // then waits for Ended while the window paints, without taking input,
    // and after a moment in a box over the parent with Cancel. Given up by
    // Cancel, and when `ending` says the program ends meanwhile.
    Awaited SaveAndWait(QWidget* parent, bool const& ending);
    // For an ending: waits for the write under way, then saves what changed
    // since, if anything did, and waits for that too, with no event loop.
    // True when the file holds the workspace.
    bool SaveAtEnding();

    // For tests: sees the window's slices of a save, and holds them between
    // two slices for as long as a test needs.
    class SliceWatch {
    public:
        virtual ~SliceWatch() = default;
        // Asked before each fixture's copy goes on, with the copies whole so
        // far: while true, the copies wait, also before the list is made.
        virtual bool HoldsCopies(int /*whole*/) { return false; }
        // A slice of the copies ended, having made `whole` of them whole.
        virtual void CopySliceEnded(int /*whole*/) {}
        // Asked before each slice of the hand-over, with the slices done so
        // far: while true, the fixtures wait to take the classes made for them.
        virtual bool HoldsHandOver(int /*slices*/) { return false; }
        // How long a slice of the copies or of the hand-over lasts.
        virtual std::chrono::milliseconds SliceLength(std::chrono::milliseconds standard) { return standard; }
    };
    static void SetSliceWatch(SliceWatch* watch);

signals:
    // The save asked for, with any that followed it, has ended.
    void Ended(bool saved);
    // One more slice of the fixtures saves changed was told to the library's index.
    void MoreChangesTold();

protected:
    // The worker's word: the write has ended, or it caught up with the copies.
    void customEvent(QEvent* event) override;

private:
    enum class Stage { kIdle, kCopying, kWriting, kHandingOver };

    void Start(bool onlyWhenChanged);
    struct Ahead;

    void StartCopying(bool onlyWhenChanged);
    void Slice();
    void CopySlice();
    // The worker makes the class of the fixture's copy, where it changed.
    void MakeAhead(FixtureNode& node);
    // No more word of the classes made ahead: the saving ends, or an ending waits.
    void StopHearingAhead();
    void BeginWrite();
    void HandOverSlice();
    void End(bool saved);
    void ShowWaitBox(QWidget* parent, bool const& ended);
    void TellTheRest();
    void TellSlice();

    TreeWorkSpaceModel& mModel;
    lxe::KSFixtureLib& mLibrary;
    Stage mStage = Stage::kIdle;
    bool mAgain = false;
    bool mOnlyWhenChanged = false;
    bool mSaved = false;
    int mCopied = 0;
    int mHandOverSlices = 0;
    std::shared_ptr<Ahead> mAhead;
    QTimer mSlices;
    QTimer mTelling;
};
