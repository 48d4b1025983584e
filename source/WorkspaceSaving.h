#pragma once

// The workspace's saves: the classes of changed fixtures are made and the
// file is written on a thread of the library's while the window goes on
// answering, one write at a time. A save asked for while one is under way
// follows it, and writes only when the workspace changed since. A close or
// Change User waits for its save in a box that can be given up
// (SaveWithBox); an ending waits by joining the write, with no event loop
// (SaveByJoining).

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
    // Waits for the write under way.
    ~WorkspaceSaving() override;

    // Saves the workspace as it is now; Ended tells how it went.
    void Start();
    // A write under way, or one to follow it.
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

signals:
    // The save asked for, with any that followed it, has ended.
    void Ended(bool saved);

private:
    enum class Begun { kWriting, kNothingChanged, kRefused };
    Begun Begin(bool onlyWhenChanged);
    void OnWriteEnded();
    void ShowWaitBox(QWidget* parent, bool const& ended);

    TreeWorkSpaceModel& mModel;
    lxe::KSFixtureLib& mLibrary;
    bool mAgain = false;
    QTimer mWriteWatch;
};
