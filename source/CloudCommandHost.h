#pragma once

// What the cloud commands and the integrity scan need of the main window:
// the library, the workspace, the signed-in user and the selected server, the
// message log and the status widgets, and the window's modal dialogs. The
// main window implements it; tests give a stand-in.

#include "KSFixtureLib/CloudDBInterface.h"

#include <QObject>
#include <QString>

#include <functional>

class FixtureNode;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class WorkspaceTree;

namespace lxe {
class FixtureDefn;
class KSFixtureLib;
} // namespace lxe

// Refusals the cloud commands and the integrity scan give alike.
inline constexpr char kAdministratorsOnly[] = "Only administrators may use this command";
inline constexpr char kProgressBarBusy[] = "A scan or upload is running, wait for it or stop it";

// Ends a modal wait: Done is emitted once the awaited thing happened, and
// Start runs what should make it happen once the wait box is up.
class CloudWait : public QObject {
    Q_OBJECT

public:
    explicit CloudWait(std::function<void()> start) : mStart(std::move(start)) {}
    void Start() { mStart(); }

signals:
    void Done();

private:
    std::function<void()> mStart;
};

// What runs on the window's behalf between event loops: a command waiting in
// a modal dialog (during which nothing may change the workspace, start another
// cloud command or reconnect), a reconnection (during which no job may send,
// for there may be no connection), and the one job that owns the progress bar.
class CloudActivity {
    // Counts one kind of activity for as long as it lives.
    class Marker {
    public:
        explicit Marker(int& count) : mCount(count) { ++mCount; }
        ~Marker() { --mCount; }
        Marker(Marker const&) = delete;
        Marker& operator=(Marker const&) = delete;

    private:
        int& mCount;
    };

public:
    bool IsWaiting() const { return mWaiting > 0; }
    bool IsReconnecting() const { return mReconnecting > 0; }
    bool IsProgressBarTaken() const { return mProgressTaken; }
    void TakeProgressBar(bool taken) { mProgressTaken = taken; }

    // Marks a modal wait for as long as it lives.
    class Wait : public Marker {
    public:
        explicit Wait(CloudActivity& activity) : Marker(activity.mWaiting) {}
    };
    // Marks a reconnection for as long as it lives.
    class Reconnection : public Marker {
    public:
        explicit Reconnection(CloudActivity& activity) : Marker(activity.mReconnecting) {}
    };

private:
    int mWaiting = 0;
    int mReconnecting = 0;
    bool mProgressTaken = false;
};

class CloudCommandHost {
public:
    virtual lxe::KSFixtureLib& Library() = 0;
    virtual WorkspaceTree& Workspace() = 0;
    // The fixture of the selection; null after "Please select fixture" was reported.
    virtual FixtureNode* FindFixtureNode() = 0;
    virtual QString SignedInEmail() const = 0;
    // The selected server's index in the server list.
    virtual int ServerIndex() const = 0;
    virtual QString ServerHost(int index) const = 0;
    // The selected server's connection; null before the first connection.
    virtual lxe::CloudDB* CurrentCloud() = 0;
    virtual lxe::MessageLog& Log() = 0;
    virtual void ClearOutput() = 0;
    virtual QProgressBar& ProgressBar() = 0;
    virtual QPushButton& StopButton() = 0;
    // Raised by the Stop button.
    virtual bool& CancelFlag() = 0;
    virtual CloudActivity& Activity() = 0;
    virtual void SetLibraryFilterRule(lxe::FixtureDefn const& defn) = 0;
    // The manufacturer-name dialog, starting from the name; true on OK with the chosen text.
    virtual bool ConfirmManufacturerName(QString& name) = 0;
    // A modal box with Cancel until the wait's Done; false when cancelled.
    virtual bool WaitForEvent(QString const& title, QString const& text, CloudWait& wait) = 0;
    virtual QNetworkAccessManager& NetworkManager() = 0;
    // Opens the host's cache once off the GUI thread, so that connecting to it
    // is quick; a host without a GUI thread to keep free does nothing.
    virtual void PrepareCache(QString const& /*host*/) {}
    virtual lxe::CloudConnectionOptions ConnectionOptions() const = 0;
    // Null when cancelled.
    virtual QString OpenFile(QString const& caption, QString const& filter) = 0;
    virtual QString OpenDir(QString const& caption) = 0;
    virtual bool SaveWorkspace() = 0;
    // The desktop session asked the program to end (SIGTERM, SIGINT, SIGHUP):
    // work stops at its next step, sends nothing and asks nothing more.
    virtual bool TerminationRequested() const { return false; }

protected:
    ~CloudCommandHost() = default;
};
