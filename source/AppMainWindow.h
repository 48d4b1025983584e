#pragma once

// AppMainWindow: the program's single top-level window. It owns the fixture
// library and its network manager, the workspace tree, the editor panel, the
// three docks, the menus and the message log, keeps the signed-in user and
// connects the library to the cloud fixture servers after every sign-in.
// Everything runs on the GUI thread; the sign-in service's callbacks reach it
// through the queued ProfileLogin signal.

#include "KSFixtureLib/CloudDBInterface.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "source/Views/FixtureEditorWidget.h"
#include "source/WorkSpaceActions.h"

#include <QDockWidget>
#include <QItemSelection>
#include <QMainWindow>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CloudActivity;
class ConnectionIndicator;
class EditorPanelHost;
class FixtureLibraryDialog;
class FixtureNode;
class MainWindowCloudCommands;
class OutputWindow;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStandardItem;
class SoftwareUpdateDialog;
class UpdateChecker;
class ViewAbleWorkspaceNode;
class WindowPlacement;
class WorkspaceRecolouring;
class WorkspaceSaving;
class WorkspaceTree;
class Ui_AppMainWindow;

namespace account {
class AccountService;
}

namespace lxe {
class FixtureClass;
}

// What the window takes from its surroundings; the defaults are the program's.
struct ShellOptions {
    // Whom the fixture servers and the cache downloads are trusted by.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The sign-in service's own settings file; empty for its default.
    QString accountFile;
    // A cache download that takes longer is given up; the sync fills the cache instead.
    int downloadTimeoutMs = 10 * 60 * 1000;
    // Where the update check looks; empty for the maker's notification document.
    QUrl updateUrl;
    int updateTimeoutMs = 30000;
};

// The fixture servers' connection options that the shell's settings give.
lxe::CloudConnectionOptions ConnectionOptions(ShellOptions const& options);

class AppMainWindow : public QMainWindow, public lxe::MessageLog {
    Q_OBJECT

public:
    explicit AppMainWindow(QWidget* parent = nullptr, ShellOptions const& options = ShellOptions());
    ~AppMainWindow() override;

    void AddString(std::string const& message, bool isError, bool toStatusBar) override;
    void ReportError(std::string const& message, bool toStatusBar);

    void ConnectCloud();
    void downloadFixtureLibraryCache(lxe::KSFixtureLib* library, QString const& host);

    // Shows an information box with Cancel until the sender emits the awaited
    // signal; the starter runs once the signal is watched. True when the signal
    // ended the wait, also when it came before the box could open; false on
    // Cancel. The signal is no longer watched once the call returns.
    template <typename Sender, typename Signal, typename Starter, typename StartFunction, typename... Args>
    bool waitForEvent(QString const& title, QString const& text, Sender const* sender, Signal signal,
                      Starter* starter, StartFunction start, Args const&... args);

    void loginFromBrowser();
    void visualiseLoginStatus();

    // True once a sign-in has failed: the run ends with exit code 1 and writes nothing.
    bool SignInFailed() const { return mSignInFailed; }
    // True once closing the window saved the workspace, or the user chose to quit without it.
    bool WorkspaceSettled() const { return mWorkspaceSettled; }
    // True once the user chose to quit without saving.
    bool ChangesDiscarded() const { return mChangesDiscarded; }
    // The desktop ends the program: the window closes without asking, and the
    // run saves the workspace after its event loop.
    void CloseLeavingSaveToRun();
    // A save of the workspace is under way, or follows the one under way.
    bool IsSavingWorkspace() const;

    QStandardItem* GetSelectedTreeItem() const;
    FixtureNode* FindFixtureNode(bool quiet);
    void setCentralWidget(FixtureEditorWidget* panel);
    static QString GetResourcesPath();
    WindowPlacement& Placement() const { return *mPlacement; }

    WorkspaceTree* GetWorkspaceTree() const { return mWorkspaceTree; }
    FixtureEditorWidget* GetEditorPanel() const;
    // The node whose panel is shown, null for the empty placeholder.
    ViewAbleWorkspaceNode* GetPanelNode() const;
    OutputWindow* GetOutputWindow() const { return mOutputWindow; }
    FixtureLibraryDialog* GetFixtureLibraryPanel() const { return mFixtureLibraryDialog; }
    ConnectionIndicator* GetConnectionIndicator() const { return mConnectionIndicator; }
    lxe::KSFixtureLib& GetFixtureLibrary() { return mFixtureLib; }
    account::AccountService& GetAccountService() const { return *mAccount; }
    QString const& GetEmail() const { return mEmail; }

signals:
    void ProfileLogin(QString const& userName);
    // The sign-in failed and its box was closed: the run must end with exit code 1.
    void SignInRefused();
    // The user closed the sign-in dialog; an empty ProfileLogin follows.
    void SignInCancelled();
    // A save of the workspace, and any that followed it, has ended.
    void WorkspaceSaved(bool saved);

public slots:
    void OnSelectionChanged(QItemSelection const& selected, QItemSelection const& deselected);
    void OnChildViewSelected(ChildViewType type, int index);
    void OnGoToParent(int level);
    void OnCmNewFixture();
    void OnCmOpenFixture();
    void OnCmSaveAs();
    void OnCmExit();
    void OnCmCloudSettings();
    void OnLogOutAction();
    void OnRightClickTreeNode(QPoint const& point);
    // Saves the workspace while the window goes on answering; WorkspaceSaved
    // tells how it went, and a failure is reported. False when it could not
    // start. Once the window is closed: SaveWorkspaceAtEnding, reported.
    bool OnSaveWorkspace();
    // An ending's save: the workspace and nothing else, the read and a write
    // under way joined rather than waited for in an event loop, then what
    // changed since written. While the widgets stand, the value being typed
    // commits first. False when the file could not be written.
    bool SaveWorkspaceAtEnding(bool widgetsStand);
    // Commits the value being typed in the shown panel; every command that
    // reads the document calls it first.
    void CommitOpenEditor();
    void OnClickedFixtureLibraryFixture(lxe::FixtureClass* fixtureClass);
    void OnProfileLogin(QString const& name);
    void UserManual();
    void AboutVelmora();
    void CheckCurrentFixtureIntegrity();
    void CheckMenuItemAvailability();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class MainWindowCloudCommands;

    void ConnectCommands();
    // The cloud commands and the integrity scan (AppMainWindowCloudCommands.cpp).
    void ConnectCloudCommands();
    bool IsCloudCommandWaiting() const;
    bool IsCloudReconnecting() const;
    CloudActivity& CloudCommandActivity();
    void SetUpUpdateCheck(ShellOptions const& options);
    void ShowPanelForSelection();
    QWidget* PanelFieldInFocus() const;
    void CommitPanelEdit();
    // Checks and colours the fixture the node belongs to.
    static void CheckFixtureIntegrity(ViewAbleWorkspaceNode* node);
    void DropPanel();
    void DropPanelOfRows(QModelIndex const& parent, int first, int last);
    // What the tree or a panel would not do, in the log and the status bar.
    void ReportRefusal(QString const& reason);
    void AlignCurrentWithSelection();
    void SetCommandsEnabled(bool enabled);
    void ConnectServers();
    bool PrepareFixtureLibraryCache(QString const& host);
    void BuildFixtureLibraryPanel();
    // Once the workspace file is read whole: what it lost, and the library panel's workspace.
    void OnWorkspaceRead();
    void ReportCacheRecovery();
    bool SaveBeforeClosing();
    // The program ends: no save may wait in an event loop.
    bool IsEnding() const;
    // Commits the open editor and waits for the rest of the workspace's read;
    // false, reported, when the user gave the wait up.
    bool ReadyToSave();
    // Saves and waits for the save in a box; false when it failed, or was
    // given up (mSaveStopped).
    bool SaveWithBox();
    // SaveWorkspaceAtEnding, reported as any save is.
    bool SaveAndReport();
    void OnWorkspaceSaved(bool saved);
    enum class SaveAnswer { kSaved, kWithoutSaving, kCancelled };
    // Saves; while that fails, a box names the reason and offers Retry, going
    // on without saving (the button's text, the loss it means) and Cancel.
    // Cancelled also when the desktop ends the program meanwhile.
    SaveAnswer SaveOrAsk(QString const& goOnText, QString const& lossText);
    // The sign-in label and the connection dot stand in the library panel's
    // status bar while its dock shows, else in the window's own.
    void PlaceStatusWidgets();
    bool IsLibraryPanelInSight() const;
    void ShowStatusMessage(QString const& text);
    // Takes the text off both bars where it still shows.
    void ClearStatusMessage(QString const& text);
    // Into the Status Output, or held until it exists.
    void AppendToOutput(std::string const& message);
    void PlaceDockedStatusOutput();
    void SizeStatusOutputOnce();
    bool IsAdministrator() const;
    void OpenLink(QUrl const& url);
    void ShowAbout(QString const& text);

    // State shared by the shell's commands, in the order they are built.
    Ui_AppMainWindow* mUi;
    OutputWindow* mOutputWindow = nullptr;
    WorkspaceTree* mWorkspaceTree = nullptr;
    QNetworkAccessManager mNetworkManager;
    ShellOptions mOptions;
    lxe::CloudDB* mCurrentCloud = nullptr;
    lxe::KSFixtureLib mFixtureLib;
    // Goes before the library, whose write it waits for.
    std::unique_ptr<WorkspaceSaving> mSaving;
    // The tree's rows coloured anew after each cloud connection.
    WorkspaceRecolouring* mRecolouring = nullptr;
    std::set<QString> mAdminList;
    FixtureLibraryDialog* mFixtureLibraryDialog = nullptr;
    QString mEmail;
    int mServerIndex = 1;
    int mNewFixtureCounter = 0;
    ConnectionIndicator* mConnectionIndicator;
    QLabel* mLoginLabel;
    QProgressBar* mProgressBar = nullptr;
    QPushButton* mStopButton = nullptr;
    bool mCancel = false;
    WorkSpaceActions mWorkSpaceActions;
    QDockWidget mWorkspaceDock;
    QDockWidget mFixtureLibraryDock;
    QDockWidget mStatusOutputDock;
    EditorPanelHost* mEditorPanelHost = nullptr;
    QGridLayout* mCentralLayout = nullptr;
    std::unique_ptr<account::AccountService> mAccount;
    std::map<QString, QString> mManufacturerRenames;
    SoftwareUpdateDialog* mUpdateDialog = nullptr;
    std::unique_ptr<UpdateChecker> mUpdateChecker;

    // The node whose panel is shown; told when it loses the panel.
    QPointer<ViewAbleWorkspaceNode> mPanelNode;
    // Messages that came before the Status Output view existed.
    std::vector<std::string> mEarlyMessages;
    bool mSignInFailed = false;
    bool mSignInCancelled = false;
    bool mWorkspaceSettled = false;
    bool mChangesDiscarded = false;
    bool mLeaveSaveToRun = false;
    // The latest save was given up by the user while the workspace was still being read.
    bool mSaveStopped = false;
    bool mStatusOutputSized = false;
    bool mLibraryDockCovered = false;
    WindowPlacement* mPlacement = nullptr;
    // The last failed workspace save as the bar showed it; a save that succeeds takes it off.
    QString mShownSaveFailure;
    // The latest error that reached the log only, for a status-bar failure that names no reason.
    std::string mUnshownReason;
    std::unique_ptr<MainWindowCloudCommands> mCloudCommands;
};

template <typename Sender, typename Signal, typename Starter, typename StartFunction, typename... Args>
bool AppMainWindow::waitForEvent(QString const& title, QString const& text, Sender const* sender,
                                 Signal signal, Starter* starter, StartFunction start, Args const&... args)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Cancel);
    bool arrived = false;
    const QMetaObject::Connection watch = QObject::connect(
        sender,
        signal,
        sender,
        [&box, &arrived] {
            arrived = true;
            box.done(0);
        },
        Qt::DirectConnection);
    (starter->*start)(args...);
    // A signal that came while the starter ran has ended the wait already.
    const bool ended = arrived || box.exec() == 0;
    QObject::disconnect(watch);
    return ended;
}
