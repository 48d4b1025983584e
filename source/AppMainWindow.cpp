#include "source/AppMainWindow.h"

#include "Base/Assert.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/CachePreparation.h"
#include "KSFixtureLib/CefColourMap.h"
#include "KSFixtureLib/FileDownloader.h"
#include "KSFixtureLib/LocalFixtureDBImpl.h"
#include "KSFixtureLib/QtText.h"
#include "source/Account/AccountService.h"
#include "source/AppMainWindowCloudCommands.h"
#include "source/CloudSettingsDialog.h"
#include "source/CloudWorkWait.h"
#include "source/ConnectionIndicator.h"
#include "source/FeFixture.h"
#include "source/FixtureFileReason.h"
#include "source/FixtureFileWrite.h"
#include "source/GlobalPrivilege.h"
#include "source/OpenFile.h"
#include "source/OutputWindow.h"
#include "source/Update/SoftwareUpdateDialog.h"
#include "source/Update/UpdateChecker.h"
#include "source/Version.h"
#include "source/Views/EditorPanelHost.h"
#include "source/Views/FixtureWidget.h"
#include "source/WindowPlacement.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceRecolouring.h"
#include "source/WorkspaceSaving.h"
#include "source/WorkspaceTree.h"
#include "source/fixturelibrarydialog.h"
#include "sys/Trace/Trace.h"
#include "util/COMPtr.h"
#include "utils/Cloud.h"
#include "utils/SettingWarnings.h"
#include "utils/Settings.h"

#include "ui_AppMainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <mutex>
#include <sstream>

namespace {

const char* const kPathKey = "fixtureFilePath";
const char* const kFixtureFilters = "Fixture Files (*.ksfix);;JSON Files (*.json)";
// A file saved without a suffix is still read, by its content.
const char* const kOpenFilters = "Fixture Files (*.ksfix);;JSON Files (*.json);;All Files (*)";
const char* const kTermsUrl = "https://www.kestravo.com/terms-and-conditions";
// Opening a cache shows a box only when it takes longer than this.
constexpr int kOpeningBoxDelayMs = 200;
// How long a status-bar message stays.
constexpr int kStatusMessageMs = 5000;
// A failure that names no reason; the line logged just before it does.
const char* const kReasonlessFailure = "Operation Failed";

// Ends the wait for a cache's preparation when the window closes.
class WindowCloseWatch : public QObject {
public:
    explicit WindowCloseWatch(QEventLoop& loop) : mLoop(loop) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            mLoop.quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& mLoop;
};

struct ServiceAccount {
    CAF::String user;
    CAF::String password;
};

// Production and Public share one account, Dev has its own; both are preferences.
ServiceAccount AccountOf(int serverIndex)
{
    const bool dev = serverIndex == CloudServer::Dev;
    const QString user = GlobalSettings::getValue<QString>(dev ? "DevServiceUser" : "CloudServiceUser");
    const QString password =
        GlobalSettings::getValue<QString>(dev ? "DevServicePassword" : "CloudServicePassword");
    return {lxe::FromQString(user), lxe::FromQString(password)};
}

void Trace(std::string const& message, bool isError)
{
    sys::trace::Group& module = sys::trace::groups::module;
    if (!module.IsEnabled())
        return;
    std::lock_guard<sys::trace::Group> lock(module);
    module.GetStream() << message << '\0';
    module.TraceMsg(isError ? sys::trace::Error : sys::trace::Info);
}

// Manufacturer and name with nothing that could lead the file out of the chosen folder.
QString GetFilenameForExport(FixtureNode& node)
{
    Fe::Fixture const& fixture = node.ReadEditFixture();
    QString name = QString::fromStdString(fixture.mManufacturer.utf8StdString()) + QLatin1Char('-')
        + QString::fromStdString(fixture.mName.utf8StdString());
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            c = QLatin1Char('_');
    return name;
}

// The name as typed, with the chosen format's suffix unless it already ends in a fixture suffix.
QString WithFixtureSuffix(QString const& path, QString const& filter)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("ksfix") || suffix == QLatin1String("json"))
        return path;
    if (filter.contains(QLatin1String(".ksfix")))
        return path + QStringLiteral(".ksfix");
    if (filter.contains(QLatin1String(".json")))
        return path + QStringLiteral(".json");
    return path;
}

} // namespace

lxe::CloudConnectionOptions ConnectionOptions(ShellOptions const& shell)
{
    lxe::CloudConnectionOptions options;
    options.sync.request.ssl = shell.tls;
    // The key table holds the ranges, checked as the values are read. A reply
    // cap below what the largest definition the cache takes needs would keep
    // such a fixture out of every cache.
    const int smallestReplyBytes = static_cast<int>(std::min<qint64>(
        lxe::ReplyBytesForDefinition(lxe::LocalFixtureDBImpl::MaxDefinitionBytes()), INT_MAX));
    options.sync.request.timeoutMs = GlobalSettings::getValue<int>("SyncRequestTimeoutMs");
    options.sync.request.maxReplyBytes =
        GlobalSettings::getIntAtLeast("ServerReplyMaxBytes", smallestReplyBytes, "CacheDefinitionMaxBytes");
    options.upload.ssl = shell.tls;
    options.upload.timeoutMs = GlobalSettings::getValue<int>("UploadRequestTimeoutMs");
    options.upload.maxReplyBytes = options.sync.request.maxReplyBytes;
    return options;
}

AppMainWindow::AppMainWindow(QWidget* parent, ShellOptions const& options)
    : QMainWindow(parent), mUi(new Ui_AppMainWindow), mOptions(options),
      mFixtureLib(mNetworkManager, ConnectionOptions(options)),
      mConnectionIndicator(new ConnectionIndicator(this)), mLoginLabel(new QLabel(this)),
      mWorkspaceDock(tr("Workspace")), mFixtureLibraryDock(tr("Fixture Library")),
      mStatusOutputDock(tr("Status Output"))
{
    // Both wait in the window until the first cloud connection places them.
    mConnectionIndicator->hide();
    mLoginLabel->hide();
    mLoginLabel->setObjectName(QStringLiteral("signInLabel"));
    mLoginLabel->setToolTip(
        tr("Signed in on this computer only; the fixture servers do not check who you are."));

    // Traced by the settings already: shown only.
    SettingWarnings::SetTarget([this](std::string const& warning) { AppendToOutput(warning); });
    setWindowIcon(QIcon(QStringLiteral(":/icon-velmora.ico")));
    lxe::CefColourMap::ReadColourMap(QCoreApplication::applicationDirPath()
                                     + QStringLiteral("/KSColourMap.bin"));
    mUi->setupUi(this);
    // Docked by dragging, the Status Output goes beside the library, never into a tab over it.
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);

    auto* central = new QWidget(this);
    mCentralLayout = new QGridLayout(central);
    mCentralLayout->setContentsMargins(0, 0, 0, 0);
    mEditorPanelHost = new EditorPanelHost(central);
    mCentralLayout->addWidget(mEditorPanelHost, 0, 0);
    mEditorPanelHost->SetPanel(new FixtureEditorWidget(this));
    const int panelMinimumHeight = FixtureWidget::sizeHintStatic().height();
    central->setMinimumHeight(panelMinimumHeight);
    QMainWindow::setCentralWidget(central);
    mPlacement = new WindowPlacement(*this, panelMinimumHeight);

    mWorkspaceDock.setObjectName(QStringLiteral("workspaceDock"));
    mWorkspaceDock.setFeatures(QDockWidget::NoDockWidgetFeatures);
    mWorkspaceDock.setAllowedAreas(Qt::LeftDockWidgetArea);
    mWorkspaceTree = new WorkspaceTree(this, mFixtureLib);
    mWorkspaceTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mWorkspaceTree, &QWidget::customContextMenuRequested, this, &AppMainWindow::OnRightClickTreeNode);
    connect(mWorkspaceTree, &WorkspaceTree::StructureChanging, this, &AppMainWindow::DropPanel);
    connect(mWorkspaceTree, &WorkspaceTree::StructureChanged, this, &AppMainWindow::ShowPanelForSelection);
    connect(mWorkspaceTree, &WorkspaceTree::Refused, this, &AppMainWindow::ReportRefusal);
    connect(mWorkspaceTree->mModel,
            &QAbstractItemModel::rowsAboutToBeRemoved,
            this,
            &AppMainWindow::DropPanelOfRows);
    connect(
        mWorkspaceTree->mModel, &TreeWorkSpaceModel::PreviewLeaving, this, &AppMainWindow::CommitOpenEditor);
    connect(mWorkspaceTree->mModel, &QAbstractItemModel::rowsRemoved, this, [this] {
        AlignCurrentWithSelection();
    });
    connect(mWorkspaceTree->mModel,
            &TreeWorkSpaceModel::DropReport,
            this,
            [this](QString const& text, bool isError) { AddString(text.toStdString(), isError, true); });
    connect(mWorkspaceTree->mModel, &TreeWorkSpaceModel::ReadEnded, this, &AppMainWindow::OnWorkspaceRead);
    mRecolouring = new WorkspaceRecolouring(*mWorkspaceTree->mModel, mWorkspaceTree);
    mSaving = std::make_unique<WorkspaceSaving>(*mWorkspaceTree->mModel, mFixtureLib);
    connect(mSaving.get(), &WorkspaceSaving::Ended, this, &AppMainWindow::OnWorkspaceSaved);
    connect(mSaving.get(), &WorkspaceSaving::MoreChangesTold, this, [this] {
        if (mFixtureLibraryDialog != nullptr)
            mFixtureLibraryDialog->UpdateFromStores();
    });
    // A dialog of the panel (a preview's manufacturer name) keeps the
    // preview, which the answer goes to, until it closes.
    mWorkspaceTree->mModel->Handover().SetArrivalHold([this] {
        FixtureEditorWidget const* panel = GetEditorPanel();
        return panel != nullptr && panel->findChild<QDialog*>() != nullptr;
    });
    mWorkspaceDock.setWidget(mWorkspaceTree);

    mStatusOutputDock.setObjectName(QStringLiteral("statusOutputDock"));
    mStatusOutputDock.hide();
    addDockWidget(Qt::LeftDockWidgetArea, &mWorkspaceDock);
    mStatusOutputDock.setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                                  | QDockWidget::DockWidgetFloatable);
    mStatusOutputDock.setAllowedAreas(Qt::BottomDockWidgetArea);
    mOutputWindow = new OutputWindow(this);
    mStatusOutputDock.setWidget(mOutputWindow);
    addDockWidget(Qt::BottomDockWidgetArea, &mStatusOutputDock);
    // It first opens as a window of its own: shown docked, even for a moment,
    // it would split the library's row and leave a strip there once floated.
    mStatusOutputDock.setFloating(true);
    connect(&mStatusOutputDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            SizeStatusOutputOnce();
    });
    connect(&mStatusOutputDock, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        // After the drop, which a change of place would interrupt.
        if (!floating)
            QTimer::singleShot(0, this, &AppMainWindow::PlaceDockedStatusOutput);
    });
    for (std::string const& message : mEarlyMessages)
        mOutputWindow->AppendText(message);
    mEarlyMessages.clear();

    mFixtureLibraryDock.setObjectName(QStringLiteral("fixtureLibraryDock"));
    mFixtureLibraryDock.hide();
    mFixtureLibraryDock.setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                                    | QDockWidget::DockWidgetFloatable);
    mFixtureLibraryDock.setAllowedAreas(Qt::AllDockWidgetAreas);
    addDockWidget(Qt::BottomDockWidgetArea, &mFixtureLibraryDock);
    connect(&mFixtureLibraryDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        // False also while another dock covers it, or the window is minimised.
        mLibraryDockCovered = !visible && !mFixtureLibraryDock.isHidden();
        PlaceStatusWidgets();
    });

    connect(mWorkspaceTree->selectionModel(),
            &QItemSelectionModel::selectionChanged,
            this,
            &AppMainWindow::OnSelectionChanged);
    ConnectCommands();
    mServerIndex = CloudServer::getServerIndex();

    mProgressBar = new QProgressBar;
    mProgressBar->setMinimum(0);
    mProgressBar->hide();
    mStopButton = new QPushButton(tr("Stop"));
    connect(mStopButton, &QPushButton::pressed, this, [this] { mCancel = true; });
    mStopButton->hide();
    // Messages show here until the library panel's dock shows, and whenever it is hidden.
    statusBar()->setSizeGripEnabled(false);
    PlaceStatusWidgets();

    const QStringList admins = GlobalSettings::getValue<QStringList>("AdministratorEmails");
    mAdminList = std::set<QString>(admins.begin(), admins.end());

    mAccount = std::make_unique<account::AccountService>(options.accountFile);
    account::AccountService* service = mAccount.get();
    service->SetRequestProcessedCallback([service] { service->ProcessRequestResults(); });
    // Emitted just before the empty ProfileLogin of a cancelled sign-in, on the same road.
    connect(this, &AppMainWindow::SignInCancelled, this, [this] { mSignInCancelled = true; });
    connect(this, &AppMainWindow::ProfileLogin, this, &AppMainWindow::OnProfileLogin);
    service->GetUserDetails([this](account::RequestResult const& result) {
        if (result.details && !result.details->email.empty())
            emit ProfileLogin(QString::fromStdString(result.details->email));
        else
            loginFromBrowser();
    });

    SetUpUpdateCheck(options);
    visualiseLoginStatus();
    mPlacement->PlaceFirst();
}

AppMainWindow::~AppMainWindow()
{
    // A write under way ends before anything it was told to report to goes.
    mSaving.reset();
    SettingWarnings::SetTarget({});
    // Said while the message log is still whole.
    if (mCurrentCloud != nullptr) {
        mCurrentCloud->Abandon("the program is closing");
        mCurrentCloud->SetMessageLog(nullptr);
    }
    delete mUi;
    mUpdateChecker.reset();
    mManufacturerRenames.clear();
    mAccount.reset();
    // Made without parent, they belong to the fixture library panel once placed; before that to nobody.
    delete mProgressBar;
    delete mStopButton;
    // No panel may outlive the workspace nodes whose document it shows.
    delete centralWidget();
}

void AppMainWindow::ConnectCommands()
{
    connect(mUi->mActionNew, &QAction::triggered, this, &AppMainWindow::OnCmNewFixture);
    connect(mUi->mActionSaveAs, &QAction::triggered, this, &AppMainWindow::OnCmSaveAs);
    connect(mUi->mActionOpen, &QAction::triggered, this, &AppMainWindow::OnCmOpenFixture);
    connect(mUi->actionSaveWorkspace, &QAction::triggered, this, &AppMainWindow::OnSaveWorkspace);
    connect(mUi->mActionExit, &QAction::triggered, this, &AppMainWindow::OnCmExit);
    connect(
        mUi->mViewFixtureLibraryAction, &QAction::triggered, &mFixtureLibraryDock, &QDockWidget::setVisible);
    connect(mUi->actionDebugOutput, &QAction::triggered, &mStatusOutputDock, &QDockWidget::setVisible);
    connect(&mFixtureLibraryDock,
            &QDockWidget::visibilityChanged,
            mUi->mViewFixtureLibraryAction,
            &QAction::setChecked);
    connect(
        &mStatusOutputDock, &QDockWidget::visibilityChanged, mUi->actionDebugOutput, &QAction::setChecked);
    connect(mUi->menuFixtures, &QMenu::aboutToShow, this, &AppMainWindow::CheckMenuItemAvailability);
    connect(mUi->mCloudSettingsAction, &QAction::triggered, this, &AppMainWindow::OnCmCloudSettings);
    connect(mUi->mChangeUserAction, &QAction::triggered, this, &AppMainWindow::OnLogOutAction);
    connect(mUi->mActionUserManual, &QAction::triggered, this, &AppMainWindow::UserManual);
    connect(mUi->mActionAbout, &QAction::triggered, this, &AppMainWindow::AboutVelmora);
    ConnectCloudCommands();
}

void AppMainWindow::SetUpUpdateCheck(ShellOptions const& options)
{
    mUpdateChecker = options.updateUrl.isEmpty()
        ? std::make_unique<UpdateChecker>()
        : std::make_unique<UpdateChecker>(options.updateUrl, options.tls, options.updateTimeoutMs, nullptr);
    mUi->mActionUpdateAvailable->setVisible(false);
    connect(mUpdateChecker.get(),
            &UpdateChecker::updateAvailable,
            mUi->mActionUpdateAvailable,
            &QAction::setVisible);
    connect(mUpdateChecker.get(), &UpdateChecker::checkFailed, this, [this](QString const& reason) {
        AddString(tr("Unable to check for updates: %1").arg(reason).toStdString(), false, false);
    });
    UpdateChecker* checker = mUpdateChecker.get();
    QTimer::singleShot(100, checker, [checker] { checker->checkForUpdates(); });
    mUpdateDialog = new SoftwareUpdateDialog(checker, this);
    connect(mUi->mActionUpdateAvailable, &QAction::triggered, mUpdateDialog, &QWidget::show);
}

// ---- messages

void AppMainWindow::AddString(std::string const& message, bool isError, bool toStatusBar)
{
    if (isError)
        QApplication::beep();
    Trace(message, isError);
    if (toStatusBar) {
        std::string shown = message;
        if (isError && message == kReasonlessFailure && !mUnshownReason.empty())
            shown += ": " + mUnshownReason;
        mUnshownReason.clear();
        ShowStatusMessage(QString::fromStdString(shown));
    } else if (isError) {
        // A report of many lines is no reason for a status bar. A reason is
        // logged in the same step as its failure: one left over (the "Cloud
        // Error" after a failure) is no later failure's reason.
        mUnshownReason = message.find('\n') == std::string::npos ? message : std::string();
        QTimer::singleShot(0, this, [this] { mUnshownReason.clear(); });
    }
    AppendToOutput(message);
}

void AppMainWindow::AppendToOutput(std::string const& message)
{
    if (mOutputWindow != nullptr)
        mOutputWindow->AppendText(message);
    else
        mEarlyMessages.push_back(message);
}

// In both bars, so that the one in sight shows it for its whole time, also
// when the library is shown or hidden meanwhile.
void AppMainWindow::ShowStatusMessage(QString const& text)
{
    if (mFixtureLibraryDialog != nullptr)
        mFixtureLibraryDialog->ShowStatusMessage(text, kStatusMessageMs);
    statusBar()->showMessage(text, kStatusMessageMs);
}

void AppMainWindow::ClearStatusMessage(QString const& text)
{
    if (text.isEmpty())
        return;
    if (statusBar()->currentMessage() == text)
        statusBar()->clearMessage();
    if (mFixtureLibraryDialog == nullptr)
        return;
    // The panel's bar shows a long text cut short, and the whole text as its tip.
    QStatusBar* bar = mFixtureLibraryDialog->GetStatusBar();
    if (bar->currentMessage() == text || (!bar->currentMessage().isEmpty() && bar->toolTip() == text))
        mFixtureLibraryDialog->ShowStatusMessage(QString(), 0);
}

bool AppMainWindow::event(QEvent* event)
{
    // A menu clears the window's status bar with an empty tip as the pointer
    // leaves an item: none of this window's commands has a tip to show.
    if (event->type() == QEvent::StatusTip && static_cast<QStatusTipEvent*>(event)->tip().isEmpty())
        return true;
    return QMainWindow::event(event);
}

void AppMainWindow::ReportError(std::string const& message, bool toStatusBar)
{
    AddString(message, true, toStatusBar);
}

void AppMainWindow::OnWorkspaceRead()
{
    if (mFixtureLibraryDialog != nullptr)
        mFixtureLibraryDialog->ReloadWorkspaceStore();
    lxe::WorkspaceReadReport const& report = mFixtureLib.GetWorkspaceReadReport();
    if (!report.mKeptBeside.empty())
        AddString(report.DescribeKeptBeside(), false, false);
    if (!report.IsLossy())
        return;
    AddString(report.Describe(lxe::KSFixtureLib::getSharedStoragePath().utf8StdString()), true, false);
    // The log starts hidden; what was lost must not go unseen.
    mStatusOutputDock.show();
}

void AppMainWindow::ReportCacheRecovery()
{
    const QString notice = mFixtureLib.GetCacheRecoveryNotice();
    if (!notice.isEmpty())
        AddString(notice.toStdString(), true, true);
}

// ---- sign-in

void AppMainWindow::loginFromBrowser()
{
    mAccount->SignIn([this](account::RequestResult const& result) {
        const bool failed =
            !result.error.empty() || result.status < 100 || result.status > 399 || !result.details;
        if (result.cancelled)
            emit SignInCancelled();
        emit ProfileLogin(failed ? QString() : QString::fromStdString(result.details->email));
    });
}

void AppMainWindow::OnProfileLogin(QString const& name)
{
    if (name.isEmpty()) {
        QMessageBox box(QMessageBox::Critical,
                        tr("Tolmira Profile"),
                        mSignInCancelled ? tr("The sign-in was cancelled, the application will now exit")
                                         : tr("Unable to login, the application will now exit"),
                        QMessageBox::Ok);
        box.exec();
        // The run ends its event loop, then stops the threads and writes nothing.
        mSignInFailed = true;
        emit SignInRefused();
        return;
    }
    mSignInCancelled = false;
    mEmail = name;
    ConnectCloud();
    visualiseLoginStatus();
    // The sign-in box had the focus: the window takes it back, so that the
    // first shortcut works without a click.
    if (isVisible()) {
        activateWindow();
        raise();
        mWorkspaceTree->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void AppMainWindow::OnLogOutAction()
{
    if (SaveOrAsk(tr("Continue Without Saving"),
                  tr("Continuing without saving keeps the changes only in this window; they are lost when "
                     "the program ends before a save succeeds."))
        == SaveAnswer::kCancelled)
        return;
    mEmail.clear();
    privilege::gGlobalPrivilege = privilege::kLimitedUser;
    visualiseLoginStatus();
    mAccount->SignOut([this](account::RequestResult const&) { loginFromBrowser(); });
}

void AppMainWindow::visualiseLoginStatus()
{
    const bool signedOut = mEmail.isEmpty();
    mLoginLabel->setText(signedOut ? tr("Not connected") : mEmail);
    menuBar()->setDisabled(signedOut);
    mWorkspaceDock.setDisabled(signedOut);
    mFixtureLibraryDock.setDisabled(signedOut);
    SetCommandsEnabled(!signedOut);
}

// Shortcuts reach actions even when their menu bar is disabled.
void AppMainWindow::SetCommandsEnabled(bool enabled)
{
    for (QAction* action : findChildren<QAction*>())
        if (action->parent() == this)
            action->setEnabled(enabled);
}

bool AppMainWindow::IsAdministrator() const
{
    return mAdminList.count(mEmail) != 0
        && GlobalSettings::getValue<bool>("LocalAdministratorToolsNoServerRights");
}

// ---- cloud connection

void AppMainWindow::ConnectCloud()
{
    // A cloud command waiting in a dialog, or a reconnection that is under
    // way, still uses this connection.
    if (IsCloudCommandWaiting() || IsCloudReconnecting()) {
        QTimer::singleShot(100, this, &AppMainWindow::ConnectCloud);
        return;
    }
    const bool administrator = IsAdministrator();
    {
        const CloudActivity::Reconnection reconnecting(CloudCommandActivity());
        if (mCurrentCloud != nullptr)
            FinishCloudWork(*mCurrentCloud, this);
        ConnectServers();
    }

    const QString name = CloudServer::getServerName();
    mUi->mTransferToCloud->setText(tr("Transfer to ") + name + tr(" Cloud"));
    mUi->mTransferAllToCloud->setText(tr("Transfer All to ") + name + tr(" Cloud"));
    mUi->mActionIntegrityTestCloud->setText(tr("Integrity Test ") + name + tr(" Cloud"));

    privilege::gGlobalPrivilege = administrator ? privilege::kAdministrator : privilege::kLimitedUser;
    const bool admin = privilege::IsAdmin();
    const QString host = CloudServer::getServerURL(static_cast<CloudServer::CloudServerIndex>(mServerIndex));
    mUi->mActionIntegrityTestCloud->setVisible(admin);
    mUi->mActionUploadCef->setVisible(admin);
    mUi->mActionUploadCefDir->setVisible(admin);
    mUi->mAddNewFixturesFromPublic->setVisible(admin
                                               && host != CloudServer::getServerURL(CloudServer::Public));
    mUi->mCloudSettingsAction->setVisible(admin);
    const bool transfer = admin || host != CloudServer::getServerURL(CloudServer::Production);
    mUi->mTransferToCloud->setVisible(transfer);
    mUi->mTransferAllToCloud->setVisible(transfer);

    mWorkSpaceActions.init(mWorkspaceTree, admin);
    BuildFixtureLibraryPanel();

    if (mCurrentCloud != nullptr)
        connect(mCurrentCloud,
                &lxe::CloudDB::ConnectionWatch,
                mConnectionIndicator,
                [indicator = mConnectionIndicator](bool active) { indicator->SetConnectionActive(active); });
    mRecolouring->Start();
}

// Steps that can fail leave the rest of the connection, and the panel, to go on.
void AppMainWindow::ConnectServers()
{
    mConnectionIndicator->SetConnectionActive(false);
    const auto selected = static_cast<CloudServer::CloudServerIndex>(mServerIndex);
    const QString production = CloudServer::getServerURL(CloudServer::Production);
    try {
        if (selected != CloudServer::Production) {
            downloadFixtureLibraryCache(&mFixtureLib, production);
            if (!PrepareFixtureLibraryCache(production))
                return;
            mFixtureLib.ConnectProduction(production, CAF::String(), CAF::String());
            ReportCacheRecovery();
        } else {
            mFixtureLib.DisconnectProduction();
        }
    } catch (std::string const& error) {
        AddString(error, true, true);
    }
    const ServiceAccount account = AccountOf(selected);
    const QString host = CloudServer::getServerURL(selected);
    mCurrentCloud = nullptr;
    try {
        downloadFixtureLibraryCache(&mFixtureLib, host);
        if (!PrepareFixtureLibraryCache(host))
            return;
        mFixtureLib.Connect(host, account.user, account.password);
        ReportCacheRecovery();
    } catch (std::string const& error) {
        AddString(error, true, true);
    }
    mCurrentCloud = mFixtureLib.GetCloud();
    if (mCurrentCloud == nullptr)
        return;
    mCurrentCloud->SetMessageLog(this);
    mFixtureLib.StartUpdates();
}

void AppMainWindow::BuildFixtureLibraryPanel()
{
    FixtureLibraryDialog* old = mFixtureLibraryDialog;
    mFixtureLibraryDialog = new FixtureLibraryDialog(privilege::IsAdmin(), &mFixtureLib, this);
    statusBar()->removeWidget(mLoginLabel);
    statusBar()->removeWidget(mConnectionIndicator);
    mFixtureLibraryDialog->AddWidget(mProgressBar, true);
    mFixtureLibraryDialog->AddWidget(mStopButton, true);
    mFixtureLibraryDialog->AddWidget(mLoginLabel, true);
    mFixtureLibraryDialog->AddWidget(mConnectionIndicator, true);
    mLoginLabel->show();
    mConnectionIndicator->show();
    if (old != nullptr)
        old->deleteLater();
    mFixtureLibraryDock.setWidget(mFixtureLibraryDialog);
    mFixtureLibraryDock.setVisible(true);
    PlaceStatusWidgets();
    mPlacement->KeepMinimumWithinRoom();
    connect(mFixtureLibraryDialog,
            &FixtureLibraryDialog::FixtureSelected,
            this,
            &AppMainWindow::OnClickedFixtureLibraryFixture);
}

void AppMainWindow::downloadFixtureLibraryCache(lxe::KSFixtureLib*, QString const& host)
{
    const QString path = lxe::KSFixtureLib::BuildLocalDBFileName(host);
    if (path.isEmpty() || QFile::exists(path))
        return;
    lxe::FileDownloader downloader;
    downloader.SetSslConfiguration(mOptions.tls);
    QTimer stall;
    stall.setSingleShot(true);
    connect(&stall, &QTimer::timeout, &downloader, &lxe::FileDownloader::cancel);
    stall.start(mOptions.downloadTimeoutMs);
    const bool ended = waitForEvent(tr("Downloading Fixture Library"),
                                    tr("In Progress..."),
                                    &downloader,
                                    &lxe::FileDownloader::downloaded,
                                    &downloader,
                                    &lxe::FileDownloader::download,
                                    lxe::KSFixtureLib::BuildLocalDBDownloadURL(host),
                                    path);
    if (!ended)
        downloader.cancel();
}

// A large cache takes seconds to open the first time; that is done on a
// thread of its own, with a box when it takes long. User input waits until it
// is done, so no command runs on a connection that is being replaced. Closing
// the window (or ending the program) abandons it: false, and nothing connects.
bool AppMainWindow::PrepareFixtureLibraryCache(QString const& host)
{
    const QString path = lxe::KSFixtureLib::BuildLocalDBFileName(host);
    if (path.isEmpty())
        return true;
    lxe::CachePreparation preparation(path);
    QProgressDialog box(tr("Opening the fixture library..."), QString(), 0, 0, this);
    box.setWindowTitle(tr("Opening Fixture Library"));
    box.setMinimumDuration(kOpeningBoxDelayMs);
    box.setValue(0);
    QEventLoop loop;
    connect(&preparation, &lxe::CachePreparation::Done, &loop, &QEventLoop::quit);
    WindowCloseWatch closing(loop);
    installEventFilter(&closing);
    preparation.Start();
    if (!preparation.IsDone())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!preparation.IsDone())
        return false;
    const QString failure = preparation.Failure();
    if (!failure.isEmpty())
        AddString(tr("Preparing the fixture library failed: %1").arg(failure).toStdString(), true, true);
    return true;
}

void AppMainWindow::OnCmCloudSettings()
{
    const std::unique_ptr<CloudSettingsDialog> dialog = std::make_unique<CloudSettingsDialog>(
        static_cast<CloudServer::CloudServerIndex>(mServerIndex), nullptr);
    if (dialog->exec() != QDialog::Accepted)
        return;
    const int chosen = dialog->GetServerIndex();
    if (chosen < CloudServer::Production || chosen > CloudServer::Dev)
        return;
    CloudServer::setServerIndex(static_cast<CloudServer::CloudServerIndex>(chosen));
    mServerIndex = chosen;
    ConnectCloud();
}

// ---- editor hookup

QStandardItem* AppMainWindow::GetSelectedTreeItem() const
{
    const QModelIndexList rows = mWorkspaceTree->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : mWorkspaceTree->mModel->itemFromIndex(rows.front());
}

FixtureNode* AppMainWindow::FindFixtureNode(bool quiet)
{
    for (QStandardItem* item = GetSelectedTreeItem(); item != nullptr; item = item->parent())
        if (auto* node = dynamic_cast<FixtureNode*>(item))
            return node;
    if (!quiet)
        AddString("Please select fixture", true, true);
    return nullptr;
}

void AppMainWindow::ReportRefusal(QString const& reason)
{
    AddString(reason.toStdString(), true, true);
}

void AppMainWindow::CheckCurrentFixtureIntegrity()
{
    if (FixtureNode* node = FindFixtureNode(false))
        node->CheckIntegritySetBackground();
}

FixtureEditorWidget* AppMainWindow::GetEditorPanel() const
{
    return mEditorPanelHost->Panel();
}

ViewAbleWorkspaceNode* AppMainWindow::GetPanelNode() const
{
    return mPanelNode.data();
}

void AppMainWindow::OnSelectionChanged(QItemSelection const&, QItemSelection const&)
{
    ShowPanelForSelection();
}

void AppMainWindow::ShowPanelForSelection()
{
    CommitPanelEdit();
    AlignCurrentWithSelection();
    if (mPanelNode)
        mPanelNode->OnLooseFocus();
    auto* node = dynamic_cast<ViewAbleWorkspaceNode*>(GetSelectedTreeItem());
    FixtureEditorWidget* panel = node != nullptr ? node->CreateView(this) : nullptr;
    if (panel != nullptr) {
        panel->SetNode(node);
        connect(panel, &FixtureEditorWidget::DataChanged, node, &ViewAbleWorkspaceNode::OnDataChanged);
        connect(panel, &FixtureEditorWidget::UpdateNodeText, node, &ViewAbleWorkspaceNode::OnNodeTextChanged);
        connect(panel, &FixtureEditorWidget::ChildViewSelected, this, &AppMainWindow::OnChildViewSelected);
        connect(panel, &FixtureEditorWidget::GoToParent, this, &AppMainWindow::OnGoToParent);
        connect(panel, &FixtureEditorWidget::Refused, this, &AppMainWindow::ReportRefusal);
        // The fixture the panel edits, also once the selection has moved on.
        const QPointer<ViewAbleWorkspaceNode> edited(node);
        auto check = [edited] { CheckFixtureIntegrity(edited.data()); };
        connect(panel, &FixtureEditorWidget::DataChanged, this, check);
        connect(panel, &FixtureEditorWidget::UpdateNodeText, this, check);
        // The node can go while the panel waits in a dialog (a temporary fixture replaced behind it).
        connect(node, &QObject::destroyed, panel, [panel] { EditorPanelHost::Abandon(panel); });
        mPanelNode = node;
    } else {
        panel = new FixtureEditorWidget(this);
        mPanelNode = nullptr;
    }
    setCentralWidget(panel);
}

// The focused field of the shown panel, also while the window is not active;
// none while one of the panel's dialogs is open.
QWidget* AppMainWindow::PanelFieldInFocus() const
{
    FixtureEditorWidget* panel = GetEditorPanel();
    QWidget* focus = focusWidget();
    if (panel != nullptr && focus != nullptr && panel->isAncestorOf(focus)
        && panel->findChild<QDialog*>() == nullptr)
        return focus;
    return nullptr;
}

// A value still in a field of the shown panel (a channel count being typed)
// commits as the field loses the focus, which hiding the panel moves on: done
// before the panel is cut loose, so that its node and the check hear of it. A
// panel with a dialog stays until the dialog is gone.
void AppMainWindow::CommitPanelEdit()
{
    if (PanelFieldInFocus() != nullptr)
        GetEditorPanel()->hide();
}

// Whatever reads the document takes the value being typed, as the user sees
// it: the field loses the focus, which commits a cell's editor, a line edit
// or a spin box as leaving it by hand does, and the focus comes back.
void AppMainWindow::CommitOpenEditor()
{
    const QPointer<QWidget> field = PanelFieldInFocus();
    if (field.isNull())
        return;
    if (!field->hasFocus()) {
        // The window is not active (the session ends): the field is told directly.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(field.data(), &out);
        return;
    }
    const QPointer<QWidget> holder = field->parentWidget();
    field->clearFocus();
    // A cell's editor closes as it commits: the focus goes back to its view.
    QWidget* back = field.data();
    if (back == nullptr || !back->isVisible())
        for (back = holder.data(); back != nullptr && back->focusPolicy() == Qt::NoFocus;)
            back = back->parentWidget();
    if (back != nullptr && back->isVisible() && QApplication::focusWidget() == nullptr)
        back->setFocus(Qt::OtherFocusReason);
}

void AppMainWindow::CheckFixtureIntegrity(ViewAbleWorkspaceNode* node)
{
    for (auto* item = dynamic_cast<QStandardItem*>(node); item != nullptr; item = item->parent())
        if (auto* fixtureNode = dynamic_cast<FixtureNode*>(item)) {
            fixtureNode->CheckIntegritySetBackground();
            return;
        }
}

// The tree is about to delete or move what the panel shows: the panel goes
// first, and a dialog it runs is cancelled, as the answer has nowhere to go.
void AppMainWindow::DropPanel()
{
    if (mPanelNode)
        mPanelNode->OnLooseFocus();
    mPanelNode = nullptr;
    EditorPanelHost::Abandon(GetEditorPanel());
    setCentralWidget(new FixtureEditorWidget(this));
}

// Rows going without a structure change (a preview replaced): the shown panel
// of a node among them goes before Qt starts the removal, since hiding it moves the
// focus to the tree, whose current index must not be set while the model is
// half removed.
void AppMainWindow::DropPanelOfRows(QModelIndex const& parent, int first, int last)
{
    // The shown panel's own node: while a dialog runs, the selection may have moved on.
    FixtureEditorWidget const* panel = GetEditorPanel();
    auto const* item = panel != nullptr ? dynamic_cast<QStandardItem const*>(panel->Node()) : nullptr;
    if (item == nullptr)
        return;
    for (QModelIndex index = item->index(); index.isValid(); index = index.parent())
        if (index.parent() == parent && index.row() >= first && index.row() <= last) {
            DropPanel();
            return;
        }
}

void AppMainWindow::AlignCurrentWithSelection()
{
    mWorkspaceTree->AlignCurrentWithSelection();
}

void AppMainWindow::setCentralWidget(FixtureEditorWidget* panel)
{
    mEditorPanelHost->SetPanel(panel);
}

void AppMainWindow::OnChildViewSelected(ChildViewType type, int index)
{
    QItemSelectionModel* selection = mWorkspaceTree->selectionModel();
    const QModelIndexList selected = selection->selectedIndexes();
    if (selected.size() != 1)
        return;
    TreeWorkSpaceModel* model = mWorkspaceTree->mModel;
    // The nodes the panel names by their rows are built when first needed.
    const auto fetched = [model](QModelIndex const& parent) {
        while (model->canFetchMore(parent))
            model->fetchMore(parent);
        return parent;
    };
    QModelIndex parent = fetched(selected.front());
    switch (type) {
    case kChildViewMode:
    case kChildViewCell:
    case kChildViewAttribute: break;
    case kChildViewWheel: parent = fetched(model->index(model->rowCount(parent) - 1, 0, parent)); break;
    default: KS_ASSERT_TEXT(false, "type == 1 || type == 2 || type == 3 || type == 4");
    }
    const QModelIndex target = model->index(index, 0, parent);
    selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
}

void AppMainWindow::OnGoToParent(int level)
{
    QItemSelectionModel* selection = mWorkspaceTree->selectionModel();
    const QModelIndexList selected = selection->selectedIndexes();
    if (selected.size() != 1)
        return;
    QModelIndex target = selected.front().parent();
    for (int step = 0; step < level && target.isValid(); ++step)
        target = target.parent();
    selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
}

// Control with plus or minus acts as the keys go down: Shift (needed for the
// plus on many keyboards) may well come up before the plus does.
void AppMainWindow::keyPressEvent(QKeyEvent* event)
{
    FixtureEditorWidget* panel = GetEditorPanel();
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    const bool itemKey = event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus;
    if (mEmail.isEmpty() || panel == nullptr || !control || !itemKey || event->isAutoRepeat()) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Plus)
        panel->AddItem();
    else
        panel->DeleteItem();
    event->accept();
}

void AppMainWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (!mEmail.isEmpty()) {
        FixtureEditorWidget* panel = GetEditorPanel();
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        const bool treeKey = mWorkspaceTree->hasFocus() && modifiers == Qt::ControlModifier;
        switch (event->key()) {
        case Qt::Key_C:
            if (treeKey)
                mWorkSpaceActions.KeyAction(kKeyCopy, panel);
            break;
        case Qt::Key_V:
            if (treeKey) {
                // As in the context menu: a paste needs something copied at the level below.
                IActions* handler = mWorkSpaceActions.GetActionsForTreeItem(
                    mWorkspaceTree->mModel->itemFromIndex(mWorkspaceTree->currentIndex()));
                if (handler != nullptr && handler->mChild != nullptr && handler->mChild->IsCopied())
                    mWorkSpaceActions.KeyAction(kKeyPaste, panel);
            }
            break;
        case Qt::Key_Delete:
            if (mWorkspaceTree->hasFocus())
                mWorkSpaceActions.KeyAction(kKeyDelete, panel);
            break;
        default: break;
        }
        if (FixtureNode* node = FindFixtureNode(true))
            node->CheckIntegritySetBackground();
    }
    QMainWindow::keyReleaseEvent(event);
}

void AppMainWindow::OnRightClickTreeNode(QPoint const& point)
{
    // The menu's View As JSON and copy read the fixture.
    CommitOpenEditor();
    mWorkSpaceActions.OnRightClickTreeNode(point, GetEditorPanel());
    if (FixtureNode* node = FindFixtureNode(false))
        node->CheckIntegritySetBackground();
}

void AppMainWindow::dragEnterEvent(QDragEnterEvent*)
{
}

void AppMainWindow::dropEvent(QDropEvent*)
{
}

// A fixture the workspace holds opens there: a preview of it would become a second one at the first edit.
void AppMainWindow::OnClickedFixtureLibraryFixture(lxe::FixtureClass* fixtureClass)
{
    FixtureNode* shown = nullptr;
    if (mWorkspaceTree->mModel->AddOrSelect(fixtureClass, mWorkspaceTree->selectionModel(), true, &shown)
        == FileInsert::kAlreadyOpen)
        AddString(tr("Already in the workspace, selected: %1").arg(shown->text()).toStdString(), false, true);
}

void AppMainWindow::CheckMenuItemAvailability()
{
    FixtureNode* node = FindFixtureNode(true);
    bool visible = true;
    if (node != nullptr && privilege::IsLimitedUser())
        visible = node->ReadEditFixture().mOwner == mEmail.toStdString();
    mUi->mActionRemoveFromCloud->setVisible(visible);
}

// ---- file commands

void AppMainWindow::OnCmNewFixture()
{
    // Numbered past the names of the whole workspace file.
    if (!mWorkspaceTree->WaitForReadWithBox()) {
        AddString(
            tr("No new fixture was made: the workspace is still being read.").toStdString(), true, true);
        return;
    }
    Fe::Fixture fixture(mEmail.toStdString());
    // Past every number the workspace's names already use, from this run or an earlier one.
    static const QRegularExpression numbered(QStringLiteral("^New Fixture (\\d{1,9})$"));
    for (QString const& name : mWorkspaceTree->mModel->GetFixtureNames()) {
        const QRegularExpressionMatch match = numbered.match(name);
        if (match.hasMatch())
            mNewFixtureCounter = std::max(mNewFixtureCounter, match.captured(1).toInt());
    }
    ++mNewFixtureCounter;
    fixture.mName = CAF::String("New Fixture " + std::to_string(mNewFixtureCounter));
    fixture.mManufacturer = CAF::String("Unknown");
    const COMPtr<lxe::FixtureClass> fixtureClass(fixture.ToFixtureClass());
    mWorkspaceTree->mModel->AddWsEntryAndSelect(fixtureClass.Get(), mWorkspaceTree->selectionModel(), false);
}

void AppMainWindow::OnCmOpenFixture()
{
    const QString path = OpenFile::Open(this, tr("Open Fixture"), tr(kOpenFilters));
    if (path.isNull())
        return;
    QString reason;
    switch (mWorkspaceTree->insertFixture(path, &reason)) {
    case FileInsert::kAdded: break;
    case FileInsert::kAlreadyOpen:
        AddString(tr("Already in the workspace, selected: %1").arg(path).toStdString(), false, true);
        break;
    case FileInsert::kUnreadable:
        AddString(fixture_file::UnreadableMessage(path, reason).toStdString(), true, true);
        break;
    case FileInsert::kReading:
        AddString(mWorkspaceTree->mModel->ReadingText(path).toStdString(), false, true);
        break;
    case FileInsert::kReadStopped:
        AddString(
            tr("Not added, the workspace is still being read: %1").arg(QDir::cleanPath(path)).toStdString(),
            true,
            true);
        break;
    }
}

void AppMainWindow::OnCmSaveAs()
{
    CommitOpenEditor();
    FixtureNode* node = FindFixtureNode(false);
    if (node == nullptr)
        return;
    std::ostringstream report;
    if (!node->ReadEditFixture().IntegrityCheck(report)) {
        AddString(report.str(), true, false);
        AddString("Fixture, unable to save file - fixture failed integrity check", true, true);
        return;
    }
    // The dialog runs an event loop, in which a preview's own node from the
    // workspace file can replace it: the class is held, and the node not
    // touched after it.
    const COMPtr<IFixtureClass> held(node->GetFixtureClass());
    auto* fixtureClass = dynamic_cast<lxe::FixtureClass*>(held.Get());
    KS_ASSERT(fixtureClass);

    QFileDialog dialog(this, tr("Save File as"), QString(), QString());
    dialog.setNameFilter(privilege::IsAdmin() ? tr(kFixtureFilters) : tr("Fixture Files (*.ksfix)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDirectory(GlobalSettings::getValue<QString>(kPathKey, QDir::homePath()));
    dialog.selectFile(GetFilenameForExport(*node));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().size() != 1)
        return;
    const QString filter = dialog.selectedNameFilter();
    const QString chosen = dialog.selectedFiles().front();
    const QString path = WithFixtureSuffix(chosen, filter);
    // The dialog asked about replacing the name as typed, not the one with the suffix.
    if (path != chosen && QFileInfo::exists(path)
        && QMessageBox::question(this,
                                 tr("Save File as"),
                                 tr("%1 already exists. Do you want to replace it?").arg(path),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
            != QMessageBox::Yes)
        return;
    GlobalSettings::setValue<QString>(kPathKey, QFileInfo(path).absolutePath());

    fixture_file::FileKind kind = fixture_file::FileKind::kNeither;
    if (filter.contains(QLatin1String(".ksfix")))
        kind = fixture_file::FileKind::kBinary;
    else if (filter.contains(QLatin1String(".json")))
        kind = fixture_file::FileKind::kJson;
    else {
        AddString(tr("Unable to export to file: %1").arg(path).toStdString(), true, true);
        return;
    }
    QString reason;
    if (fixture_file::Write(*fixtureClass, path, kind, reason))
        return;
    AddString(QStringLiteral("Fixture, unable to save file: %1: %2")
                  .arg(QDir::cleanPath(path), reason)
                  .toStdString(),
              true,
              true);
}

bool AppMainWindow::OnSaveWorkspace()
{
    // A closed window has nobody to answer: the save is done before the call returns.
    if (IsEnding())
        return SaveAndReport();
    if (!ReadyToSave())
        return false;
    mSaving->Start();
    return mSaving->IsUnderWay();
}

bool AppMainWindow::IsEnding() const
{
    return mLeaveSaveToRun || !isVisible();
}

bool AppMainWindow::ReadyToSave()
{
    CommitOpenEditor();
    // Only the whole workspace is saved: a save while it is read waits in a
    // box that can be cancelled, unless the program is ending anyway. An
    // ending that comes during the wait saves at the run's end, once.
    mSaveStopped = !IsEnding() && (!mWorkspaceTree->WaitForReadWithBox() || mLeaveSaveToRun);
    if (mSaveStopped && !mLeaveSaveToRun)
        AddString(tr("The workspace was not saved: it is still being read.").toStdString(), true, true);
    return !mSaveStopped;
}

bool AppMainWindow::SaveAndReport()
{
    const bool saved = SaveWorkspaceAtEnding(true);
    OnWorkspaceSaved(saved);
    return saved;
}

bool AppMainWindow::IsSavingWorkspace() const
{
    return mSaving->IsUnderWay();
}

bool AppMainWindow::SaveWithBox()
{
    if (IsEnding())
        return SaveAndReport();
    if (!ReadyToSave())
        return false;
    switch (mSaving->SaveAndWait(this, mLeaveSaveToRun)) {
    case WorkspaceSaving::Awaited::kSaved: return true;
    case WorkspaceSaving::Awaited::kFailed: return false;
    case WorkspaceSaving::Awaited::kGivenUp: break;
    }
    // The save goes on, and says how it went.
    mSaveStopped = true;
    return false;
}

void AppMainWindow::OnWorkspaceSaved(bool saved)
{
    if (saved) {
        if (mFixtureLibraryDialog != nullptr && !mFixtureLibraryDialog->ListsWrittenWorkspace())
            mFixtureLibraryDialog->UpdateFromStores();
        // An earlier failure still in the bar is over.
        ClearStatusMessage(mShownSaveFailure);
    } else {
        mShownSaveFailure = tr("Unable to save the workspace to %1: %2")
                                .arg(lxe::ToQString(lxe::KSFixtureLib::getSharedStoragePath()),
                                     mFixtureLib.GetWorkspaceWriteError());
        AddString(mShownSaveFailure.toStdString(), true, true);
    }
    emit WorkspaceSaved(saved);
}

bool AppMainWindow::SaveWorkspaceAtEnding(bool widgetsStand)
{
    if (widgetsStand)
        CommitOpenEditor();
    return mSaving->SaveAtEnding();
}

void AppMainWindow::OnCmExit()
{
    close();
}

void AppMainWindow::CloseLeavingSaveToRun()
{
    mLeaveSaveToRun = true;
    close();
}

// Every way of closing the window (Exit, its close button, Quit, the window
// manager) saves first; a save that fails keeps the window unless the user
// chooses to quit without it.
void AppMainWindow::closeEvent(QCloseEvent* event)
{
    if (!mSignInFailed && !mLeaveSaveToRun && !SaveBeforeClosing()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool AppMainWindow::SaveBeforeClosing()
{
    const SaveAnswer answer = SaveOrAsk(tr("Quit Without Saving"),
                                        tr("Quitting without saving loses the changes of this session."));
    // The desktop ended the program while the box was open: the run saves.
    if (mLeaveSaveToRun)
        return true;
    if (answer == SaveAnswer::kCancelled)
        return false;
    mWorkspaceSettled = true;
    mChangesDiscarded = answer == SaveAnswer::kWithoutSaving;
    return true;
}

AppMainWindow::SaveAnswer AppMainWindow::SaveOrAsk(QString const& goOnText, QString const& lossText)
{
    while (!SaveWithBox()) {
        if (mSaveStopped)
            return SaveAnswer::kCancelled;
        const QString path = lxe::ToQString(lxe::KSFixtureLib::getSharedStoragePath());
        QMessageBox box(
            QMessageBox::Warning,
            tr("Velmora"),
            tr("The workspace could not be saved to %1: %2.").arg(path, mFixtureLib.GetWorkspaceWriteError()),
            QMessageBox::Retry | QMessageBox::Cancel,
            this);
        // Said only where there is a file (through a link: its target) that stays as it was.
        box.setInformativeText(QFileInfo(path).isFile()
                                   ? tr("Your previous workspace file is unchanged. %1").arg(lossText)
                                   : lossText);
        QPushButton* goOn = box.addButton(goOnText, QMessageBox::DestructiveRole);
        box.setDefaultButton(QMessageBox::Retry);
        box.setEscapeButton(QMessageBox::Cancel);
        box.exec();
        if (mLeaveSaveToRun)
            return SaveAnswer::kCancelled;
        if (box.clickedButton() == goOn)
            return SaveAnswer::kWithoutSaving;
        if (box.clickedButton() != box.button(QMessageBox::Retry))
            return SaveAnswer::kCancelled;
    }
    return SaveAnswer::kSaved;
}

void AppMainWindow::PlaceStatusWidgets()
{
    const bool docked = IsLibraryPanelInSight();
    statusBar()->setVisible(!docked);
    // Until the first cloud connection places them they wait, hidden.
    if (mFixtureLibraryDialog == nullptr)
        return;
    QStatusBar* panelBar = mFixtureLibraryDialog->GetStatusBar();
    QStatusBar* from = docked ? statusBar() : panelBar;
    QStatusBar* to = docked ? panelBar : statusBar();
    for (QWidget* widget :
         {static_cast<QWidget*>(mLoginLabel), static_cast<QWidget*>(mConnectionIndicator)}) {
        if (widget->parentWidget() == to)
            continue;
        from->removeWidget(widget);
        to->addPermanentWidget(widget);
        widget->show();
    }
}

bool AppMainWindow::IsLibraryPanelInSight() const
{
    return mFixtureLibraryDialog != nullptr && !mFixtureLibraryDock.isHidden() && !mLibraryDockCovered;
}

// Below the library panel when both are docked at the bottom; the window's
// minimum then keeps within the screen.
void AppMainWindow::PlaceDockedStatusOutput()
{
    if (mStatusOutputDock.isFloating() || mStatusOutputDock.isHidden())
        return;
    if (!mFixtureLibraryDock.isFloating() && !mFixtureLibraryDock.isHidden()
        && dockWidgetArea(&mFixtureLibraryDock) == Qt::BottomDockWidgetArea)
        splitDockWidget(&mFixtureLibraryDock, &mStatusOutputDock, Qt::Vertical);
    mPlacement->KeepMinimumWithinRoom();
}

// Docked below the panels, whose minimum height the window keeps, the log
// gets a few lines: it opens on its own beside them, with room for an
// integrity report, and can be docked again.
void AppMainWindow::SizeStatusOutputOnce()
{
    if (mStatusOutputSized)
        return;
    mStatusOutputSized = true;
    constexpr int kLines = 30;
    constexpr int kColumns = 100;
    const QFontMetrics metrics(mOutputWindow->font());
    const QSize readable(metrics.averageCharWidth() * kColumns,
                         metrics.lineSpacing() * kLines + mOutputWindow->minimumSizeHint().height());
    QRect place(QPoint(), readable);
    place.moveCenter(frameGeometry().center());
    if (QScreen* shown = screen())
        place = place.intersected(shown->availableGeometry());
    if (mStatusOutputDock.isFloating())
        mStatusOutputDock.setGeometry(place);
}

// ---- help

// The bundle's resource folder beside the executable's, as a clean file URL.
QString AppMainWindow::GetResourcesPath()
{
    const QString folder =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources"));
    return QUrl::fromLocalFile(folder).toString() + QLatin1Char('/');
}

void AppMainWindow::UserManual()
{
    const QUrl manual(GetResourcesPath() + QStringLiteral("Velmora_Manual.pdf"), QUrl::TolerantMode);
    if (!QFileInfo::exists(manual.toLocalFile()))
        AddString(
            tr("The user manual is not installed: %1").arg(manual.toLocalFile()).toStdString(), true, true);
    else
        OpenLink(manual);
}

// The desktop's launcher (xdg-open) is run here rather than through Qt, which
// starts it and forgets it: the launcher's exit code says whether a program
// took the file, and when none did the user is told where the file is.
void AppMainWindow::OpenLink(QUrl const& url)
{
    const QString where = url.isLocalFile() ? url.toLocalFile() : url.toString();
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty()) {
        AddString(
            tr("Unable to open %1: no program to open it was found").arg(where).toStdString(), true, true);
        return;
    }
    auto* process = new QProcess(this);
    connect(process,
            QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
            this,
            [this, process, where](int code, QProcess::ExitStatus status) {
                if (status != QProcess::NormalExit || code != 0)
                    AddString(tr("Unable to open %1: the desktop's launcher xdg-open failed (exit code %2)")
                                  .arg(where)
                                  .arg(code)
                                  .toStdString(),
                              true,
                              true);
                process->deleteLater();
            });
    connect(process, &QProcess::errorOccurred, this, [this, process, where](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        AddString(
            tr("Unable to open %1: no program to open it was found").arg(where).toStdString(), true, true);
        process->deleteLater();
    });
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(launcher, {url.isLocalFile() ? where : url.toString(QUrl::FullyEncoded)});
}

void AppMainWindow::AboutVelmora()
{
    const QString terms = QString::fromLatin1(kTermsUrl);
    const QString text = QStringLiteral("<p><H3>") + tr("Velmora") + QStringLiteral("</H3></p>")
        + QStringLiteral("<p>Build: ") + QString::fromStdString(velmora_version::getVersionString())
        + QStringLiteral("</p></p>") + QStringLiteral("<p>")
        + tr("The Velmora application allows for Kestravo users to create their own fixture personality "
             "files. These files describe the DMX mapping of a lighting fixture.")
        + QStringLiteral("</p><p>") + tr("Terms and conditions available at:") + QStringLiteral("<br>")
        + QStringLiteral("<a href=\"%1\">%1</a></p>").arg(terms) + QStringLiteral("<p>")
        + tr("Portions of Open-source software (OSS) used, see ")
        + QStringLiteral("<a href=\"%1licenses\">link</a>").arg(GetResourcesPath()) + tr(" for details.")
        + QStringLiteral("</p><br>");
    ShowAbout(text);
}

// The About box of QMessageBox::about, with its links opened here so that a failure is told.
void AppMainWindow::ShowAbout(QString const& text)
{
    QMessageBox box(QMessageBox::NoIcon, tr("About Velmora"), text, QMessageBox::Ok, this);
    const QIcon icon = box.windowIcon();
    box.setIconPixmap(icon.pixmap(icon.actualSize(QSize(64, 64))));
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setOpenExternalLinks(false);
        connect(label, &QLabel::linkActivated, this, [this](QString const& link) {
            OpenLink(QUrl(link, QUrl::TolerantMode));
        });
    }
    box.exec();
}
