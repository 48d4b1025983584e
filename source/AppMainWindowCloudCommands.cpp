/*
 * Wires the window's cloud menu actions to the cloud commands and the integrity scan, and gives
 * those commands what they use of the window. ConnectCloudCommands builds the
 * MainWindowCloudCommands host, whose methods mostly forward to the window's private members
 * through friendship. CloudCommandActivity dereferences the host unchecked, so it is valid only
 * after ConnectCloudCommands; the two Is queries answer false before then.
 */
#include "source/AppMainWindowCloudCommands.h"

#include "source/AppMainWindow.h"
#include "source/AppRun.h"
#include "source/ManufacturerNameOptions.h"
#include "source/OpenFile.h"
#include "source/OutputWindow.h"
#include "source/WorkspaceTree.h"
#include "source/fixturelibrarydialog.h"
#include "ui_AppMainWindow.h"
#include "utils/Cloud.h"

void AppMainWindow::ConnectCloudCommands()
{
    // Assigning replaces any earlier host, and with it that host's commands, scan and activity.
    mCloudCommands = std::make_unique<MainWindowCloudCommands>(*this);
    CloudCommands* commands = &mCloudCommands->mCommands;
    // Connected first, so that these read the value being typed too.
    for (QAction* reading : {mUi->mTransferToCloud,
                             mUi->mTransferAllToCloud,
                             mUi->mCheckFixture,
                             mUi->mCheckAllFixtures,
                             mUi->mActionSearchSimilar})
        connect(reading, &QAction::triggered, this, &AppMainWindow::CommitOpenEditor);
    connect(mUi->mTransferToCloud, &QAction::triggered, commands, &CloudCommands::OnCmTransferToCloud);
    connect(mUi->mActionRemoveFromCloud, &QAction::triggered, commands, &CloudCommands::OnCmRemoveFromCloud);
    connect(mUi->mTransferAllToCloud, &QAction::triggered, commands, &CloudCommands::OnCmTransferAllToCloud);
    connect(mUi->mActionUploadCef, &QAction::triggered, commands, &CloudCommands::OnCmUploadCef);
    connect(mUi->mActionUploadCefDir, &QAction::triggered, commands, &CloudCommands::OnCmUploadCefDir);
    connect(mUi->mCheckFixture, &QAction::triggered, commands, &CloudCommands::OnCmFixtureIntegrityCheck);
    connect(
        mUi->mCheckAllFixtures, &QAction::triggered, commands, &CloudCommands::OnCmFixtureIntegrityCheckAll);
    connect(mUi->mActionSearchSimilar, &QAction::triggered, commands, &CloudCommands::SearchFixtureLibrary);
    connect(mUi->mActionIntegrityTestCloud,
            &QAction::triggered,
            &mCloudCommands->mScan,
            &CloudIntegrityScan::Run);
    connect(mUi->mAddNewFixturesFromPublic,
            &QAction::triggered,
            commands,
            &CloudCommands::OnAddNewFixturesFromPublic);
}

bool AppMainWindow::IsCloudCommandWaiting() const
{
    return mCloudCommands != nullptr && mCloudCommands->Activity().IsWaiting();
}

bool AppMainWindow::IsCloudReconnecting() const
{
    return mCloudCommands != nullptr && mCloudCommands->Activity().IsReconnecting();
}

CloudActivity& AppMainWindow::CloudCommandActivity()
{
    return mCloudCommands->Activity();
}

lxe::KSFixtureLib& MainWindowCloudCommands::Library()
{
    return mWindow.mFixtureLib;
}

WorkspaceTree& MainWindowCloudCommands::Workspace()
{
    return *mWindow.mWorkspaceTree;
}

FixtureNode* MainWindowCloudCommands::FindFixtureNode()
{
    return mWindow.FindFixtureNode(false);
}

QString MainWindowCloudCommands::SignedInEmail() const
{
    return mWindow.mEmail;
}

int MainWindowCloudCommands::ServerIndex() const
{
    return mWindow.mServerIndex;
}

// The int is cast to CloudServerIndex as it stands, so callers pass one of that enum's values,
// such as the window's mServerIndex from ServerIndex.
QString MainWindowCloudCommands::ServerHost(int index) const
{
    return CloudServer::getServerURL(static_cast<CloudServer::CloudServerIndex>(index));
}

lxe::CloudDB* MainWindowCloudCommands::CurrentCloud()
{
    return mWindow.mCurrentCloud;
}

// The window is itself the lxe::MessageLog, so the commands' messages reach its AddString.
lxe::MessageLog& MainWindowCloudCommands::Log()
{
    return mWindow;
}

void MainWindowCloudCommands::ClearOutput()
{
    mWindow.mOutputWindow->Clear();
}

// These pointers start null in the window, so the progress bar and the stop button must exist
// before a command asks for them.
QProgressBar& MainWindowCloudCommands::ProgressBar()
{
    return *mWindow.mProgressBar;
}

QPushButton& MainWindowCloudCommands::StopButton()
{
    return *mWindow.mStopButton;
}

// This is the window's own mCancel, so the flag a command polls is the same bool the window sets.
bool& MainWindowCloudCommands::CancelFlag()
{
    return mWindow.mCancel;
}

// Before the library panel exists, the rule is dropped.
void MainWindowCloudCommands::SetLibraryFilterRule(lxe::FixtureDefn const& defn)
{
    if (mWindow.mFixtureLibraryDialog != nullptr)
        mWindow.mFixtureLibraryDialog->SetFilterRule(defn);
}

bool MainWindowCloudCommands::ConfirmManufacturerName(QString& name)
{
    ManufacturerNameOptions dialog(mWindow.mFixtureLib, &mWindow, nullptr);
    return dialog.confirmManufacturerName(name);
}

// The wait object is both sender and starter. waitForEvent watches Done before it calls Start, so
// a Done emitted inside Start already ends the wait; false means Cancel.
bool MainWindowCloudCommands::WaitForEvent(QString const& title, QString const& text, CloudWait& wait)
{
    return mWindow.waitForEvent(title, text, &wait, &CloudWait::Done, &wait, &CloudWait::Start);
}

QNetworkAccessManager& MainWindowCloudCommands::NetworkManager()
{
    return mWindow.mNetworkManager;
}

void MainWindowCloudCommands::PrepareCache(QString const& host)
{
    mWindow.PrepareFixtureLibraryCache(host);
}

// The scope operator reaches the free ConnectionOptions, which this member's name would hide.
lxe::CloudConnectionOptions MainWindowCloudCommands::ConnectionOptions() const
{
    return ::ConnectionOptions(mWindow.mOptions);
}

// Qualified because, inside this class, OpenFile names the member.
QString MainWindowCloudCommands::OpenFile(QString const& caption, QString const& filter)
{
    return ::OpenFile::Open(&mWindow, caption, filter);
}

QString MainWindowCloudCommands::OpenDir(QString const& caption)
{
    return ::OpenFile::OpenDir(&mWindow, caption);
}

// True means only that the save started; WorkspaceSaved tells how it ended.
bool MainWindowCloudCommands::SaveWorkspace()
{
    return mWindow.OnSaveWorkspace();
}

// Set by the termination signal handler and by the exit hand-over's wake.
bool MainWindowCloudCommands::TerminationRequested() const
{
    return velmora::TerminationRequested();
}
