#pragma once

// The workspace's saves: the copies of changed fixtures are taken in short
// slices between events, then the list to write is made in one step, and
// their classes are made and the file is written on a thread of the
// library's while the window goes on answering; once it has ended the
// fixtures take the classes made for them in short slices too. One save at
// a time: a save
// asked for while one is prepared is the one the list is made for; one asked
// for while a write is under way follows it, and writes only when the
// workspace changed since. A close or Change User waits for its save in a
// box that can be given up (SaveWithBox); an ending prepares at once and
// waits by joining the write, with no event loop (SaveByJoining). The
// fixtures a save changed are told to the library's index a slice at a time
// between events after it.

#include <QObject>
#include <QTimer>

class QWidget;
class TreeWorkSpaceModel;

namespace lxe {
class KSFixtureLib;
}

class WorkspaceSaving : public QObject {
    Q_OBJECT

public:
    WorkspaceSaving(TreeWorkSpaceModel& model, lxe::KSFixtureLib& library);
    // Drops a preparation and waits for the write under way.
    ~WorkspaceSaving() override;

    // Saves the workspace as it is when its list is made; Ended tells how it went.
    void Start();
    // A preparation or a write under way, or one to follow it.
    bool IsUnderWay() const;

    enum class Awaited { kSaved, kFailed, kGivenUp };
    // Start, then waits for Ended while the window paints, without taking
    // input, and after a moment in a box over the parent with Cancel. Given
    // up by Cancel, and when `ending` says the program ends meanwhile.
    Awaited SaveWithBox(QWidget* parent, bool const& ending);
    // For an ending: waits for the write under way by joining it, then saves
    // what changed since and joins that write too, with no event loop. True
    // when the file holds the workspace.
    bool SaveByJoining();

    // For tests: sees the preparation's slices; while Holds answers true for
    // the fixtures prepared so far, the preparation waits before the next
    // one, and before its last step.
    class PreparationWatch {
    public:
        virtual ~PreparationWatch() = default;
        virtual bool Holds(int prepared) = 0;
        // A slice ended, having prepared `inSlice` fixtures.
        virtual void SliceEnded(int inSlice) = 0;
        // While true, the fixtures wait before taking the classes a write made.
        virtual bool HoldsKeeping() { return false; }
    };
    static void SetPreparationWatch(PreparationWatch* watch);

signals:
    // The save asked for, with any that followed it, has ended.
    void Ended(bool saved);
    // One more slice of the fixtures saves changed was told to the library's index.
    void MoreChangesTold();

private:
    enum class Begun { kWriting, kNothingChanged, kRefused };
    void BeginPreparing(bool onlyWhenChanged);
    void PrepareSlice();
    Begun Write(bool onlyWhenChanged);
    void Report(Begun begun);
    void OnWriteEnded();
    void KeepSlice();
    void ShowWaitBox(QWidget* parent, bool const& ended);
    void TellTheRest();
    void TellSlice();

    TreeWorkSpaceModel& mModel;
    lxe::KSFixtureLib& mLibrary;
    bool mAgain = false;
    bool mPreparing = false;
    bool mOnlyWhenChanged = false;
    bool mSaved = false;
    int mPrepared = 0;
    QTimer mSlices;
    QTimer mWriteWatch;
    QTimer mKeeping;
    QTimer mTelling;
};
