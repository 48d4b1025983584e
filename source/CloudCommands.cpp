/*
 * CloudCommands carries out the window's cloud commands through CloudCommandHost: sending the
 * selected fixture or every workspace fixture, removing a fixture, integrity checks, a library
 * search, adding fixtures from the public cloud, and uploading a CEF file or a whole CEF
 * directory. Each command first passes gates (no modal wait running, administrator rights, the
 * production server's limits, a connected and idle cloud), then fills an UploadArray or an upload
 * source and hands it to the CloudDB. Manufacturer names are checked against the cloud's list, and
 * an administrator confirms unknown ones in a dialog whose answers mRenames keeps for later
 * commands. A single CEF file is read in one call that runs the event loop for its progress, with
 * only Stop taking input. A directory goes one file per timer tick, keeping its state in
 * mCefDirectory and holding the progress bar until EndCefDirectory sends or drops what it
 * collected.
 */
#include "source/CloudCommands.h"

#include "Base/Assert.h"
#include "Base/CallIntoQt.h"
#include "Base/TsanHandOver.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/CefColourMap.h"
#include "KSFixtureLib/CefFault.h"
#include "KSFixtureLib/CefFixtureReader.h"
#include "KSFixtureLib/CefFixtureResult.h"
#include "KSFixtureLib/CefUploadSource.h"
#include "KSFixtureLib/CloudDBInterface.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/UploadMemoryReserve.h"
#include "source/CloudCommandHost.h"
#include "source/FeFixture.h"
#include "source/FeQtText.h"
#include "source/GlobalPrivilege.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceTree.h"
#include "utils/Cloud.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QInputEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <iterator>
#include <new>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Messages for the log; those with %1 get a count through QString::arg.
constexpr char kFailedIntegrity[] = "Fixture, unable to transfer to cloud - fixture failed integrity check";
constexpr char kProductionExists[] = "Production fixture already exists, use different name";
constexpr char kNotOwned[] = "Fixture not owned, use different name";
constexpr char kUnrecognisedManufacturer[] = "Unrecognised manufacturer name";
constexpr char kCheckPassed[] = "Integrity check: Passed";
constexpr char kCheckFailed[] = "Integrity check: Failed";
constexpr char kTransferBusy[] = "Fixture, unable to transfer to cloud - an upload is still running";
constexpr char kNothingToTransfer[] = "Fixture, nothing to transfer to cloud";
constexpr char kNotConnected[] = "Not connected to a cloud server, nothing sent";
constexpr char kWaiting[] = "A cloud command is waiting for an answer, nothing started";
constexpr char kProductionTransfer[] = "Only administrators may transfer fixtures to the production cloud";
constexpr char kProductionRemoval[] = "Only administrators may remove fixtures from the production cloud";
constexpr char kRemoveNotOwned[] = "Fixture not owned, unable to remove from cloud";
constexpr char kRemoveNotCached[] =
    "Fixture not found in the server's cache yet, unable to remove from cloud - try again once in sync";
constexpr char kNoManufacturerList[] = "No manufacturer list from the server yet, unable to check the "
                                       "manufacturer name - try again once in sync";
constexpr char kPublicUnreachable[] = "Unable to reach the public cloud, no fixtures added";
constexpr char kCefUnreadable[] = "CEF, unable to process the file";
constexpr char kCefErrorPrefix[] = "CEF Error: ";
constexpr char kCefUploadRefused[] = "CEF, unable to upload to cloud";
constexpr char kCefUploadBusy[] = "CEF, unable to upload to cloud - an upload is still running";
constexpr char kCefStopped[] = "CEF, file reading stopped after %1 fixtures; those are uploaded";
constexpr char kCefEnding[] =
    "CEF, upload stopped after %1 fixtures read: the program is ending, nothing sent";
constexpr char kCefLeftOut[] = "CEF, manufacturer name not confirmed, not sent: ";
constexpr char kCefNoMemory[] = "not enough memory to read the file";
constexpr char kCefNoMemoryToSend[] =
    "CEF, unable to upload to cloud: not enough memory, %1 fixture(s) not sent";
constexpr char kCefDirectoryUploadRefused[] = "CEF, errors uploading to cloud";
constexpr char kCefDirectoryStopped[] = "CEF, directory upload stopped, nothing sent";
constexpr char kCefDirectoryServerChanged[] =
    "CEF, directory upload stopped: the cloud server changed, nothing sent";
constexpr char kCefDirectoryUserChanged[] =
    "CEF, directory upload stopped: the signed-in user changed, nothing sent";
constexpr char kCefDirectoryRightsGone[] =
    "CEF, directory upload stopped: only administrators may upload, nothing sent";
constexpr char kCefDirectoryEnding[] = "CEF, directory upload stopped: the program is ending, nothing sent";
// The most fixtures one run of OnAddNewFixturesFromPublic adds to the workspace.
constexpr int kMaxNewFromPublic = 5;
// The progress bar's maximum while one CEF file is read; done / total is scaled to it.
constexpr int kCefProgressSteps = 1000;
// Least time between two progress updates, each of which also runs the event loop.
constexpr int kCefProgressIntervalMs = 50;

// A filter colour comes only from the cache beside the program: the error says
// which file that is and which tool builds it.
std::string WithColourCacheHint(std::string error)
{
    // An error that does not name a missing filter colour passes through unchanged.
    if (error.find(lxe::kCefColourNotFound) == std::string::npos)
        return error;
    const QString cache =
        QCoreApplication::applicationDirPath() + QLatin1String(lxe::CefColourMap::kCacheFileName);
    return error + " (filter colours are read from " + QDir::toNativeSeparators(cache).toStdString()
        + "; build it from the CEF filter files with CefFilterColourTool)";
}
// How often a directory run looks again whether a reconnection has ended, without reading a file.
constexpr int kReconnectionPollMs = 100;

// A fixture that converted to nothing failed, whatever its error text says.
std::string CefErrorText(lxe::FixtureResult const& result)
{
    const std::string& error = result.GetError();
    // An empty error or the text "OK" on a failed result becomes "conversion failed"; any other
    // text keeps its wording and gets the colour hint when it names a missing colour.
    return WithColourCacheHint(error.empty() || error == "OK" ? std::string("conversion failed") : error);
}

// Qt sends the upload's requests from a thread it starts for the network;
// where no thread can start for want of memory they would only time out.
bool UploadThreadCanStart()
{
    try {
        // Starting and joining an empty thread tests whether a thread can start right now;
        // std::thread reports that it cannot as std::system_error.
        std::thread([] {}).join();
        return true;
    } catch (std::system_error const&) {
        return false;
    }
}

std::string DirectoryMessage(QString const& path, std::string const& tail)
{
    // Only the file's name, not its folder, goes in the message, which ends with a newline.
    return "CEF, unable to process \"" + QFileInfo(path).fileName().toStdString() + "\"" + tail + "\n";
}

// Ends the wait once: when the sync finds the cache up to date, or when it
// cannot reach the server. The sync goes on signalling after the wait box is
// gone, so the first answer also ends the listening.
class SyncOutcome : public QObject {
public:
    SyncOutcome(lxe::CloudDB& cloud, CloudWait& wait) : mCloud(cloud), mWait(wait)
    {
        // InSync means the cache is up to date, so the server was reached.
        connect(&cloud, &lxe::CloudDB::InSync, this, [this] { Finish(false); });
        connect(&cloud, &lxe::CloudDB::ConnectionWatch, this, [this](bool connected) {
            // Only a lost connection ends the wait; a report of being connected changes nothing.
            if (!connected)
                Finish(true);
        });
    }
    bool Unreachable() const { return mUnreachable; }

private:
    void Finish(bool unreachable)
    {
        // Dropping every connection from the cloud to this object first makes Finish run at most
        // once, so the first answer alone sets mUnreachable and emits Done.
        disconnect(&mCloud, nullptr, this, nullptr);
        mUnreachable = unreachable;
        emit mWait.Done();
    }

    lxe::CloudDB& mCloud;
    CloudWait& mWait;
    bool mUnreachable = false;
};

// While a long read runs the event loop for its progress, user input reaches
// the Stop button alone: the rest of the window waits until the read is done.
class StopOnlyInput : public QObject {
public:
    explicit StopOnlyInput(QPushButton& stop) : mStop(stop)
    {
        // Installed on the application, the filter sees every event sent to any object in the
        // process until the destructor removes it.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~StopOnlyInput() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // One a loader's thread posted was made there.
        KS_TSAN_ACQUIRE(event);
        // Input events, shortcuts and close requests count as input; paint, timer and other events
        // pass, so the window still redraws.
        bool const input = dynamic_cast<QInputEvent*>(event) != nullptr || event->type() == QEvent::Shortcut
            || event->type() == QEvent::Close;
        // Returning true swallows the event; only the Stop button gets its input.
        return input && watched != &mStop;
    }

private:
    QPushButton& mStop;
};

// std::set_difference needs both ranges in ascending order.
std::vector<sys::ClassId> Sorted(std::vector<sys::ClassId> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// The state of one directory upload between timer ticks: the files found, the next to read, the
// fixtures collected so far and the manufacturer names refused along the way.
struct CloudCommands::CefDirectoryRun {
    QStringList files;
    // Index into files of the next file to read; after each file it is also the progress bar's
    // value.
    int next = 0;
    UploadArray fixtures{32, 0, 0, true, true};
    // Each refused manufacturer name, with the count of fixtures left out for it.
    LeftOut leftOut;
    // Where and as whom the run started; it sends nowhere else and for nobody else.
    int serverIndex = 0;
    QString host;
    QString email;
};

CloudCommands::CloudCommands(CloudCommandHost& host) : mHost(host)
{
    // Single shot: each ProcessCefDirectoryFile starts the next tick itself, so a slow file never
    // has a second tick queued behind it.
    mCefTimer.setSingleShot(true);
    connect(&mCefTimer, &QTimer::timeout, this, &CloudCommands::ProcessCefDirectoryFile);
}

CloudCommands::~CloudCommands()
{
    // A directory run still going holds the progress bar; it is released here since the run ends
    // with this object.
    if (mCefDirectory != nullptr)
        mHost.Activity().TakeProgressBar(false);
}

void CloudCommands::Report(std::string const& text, bool isError, bool toStatusBar)
{
    // The window shows it through Qt's widgets.
    ks::CallIntoQt([&] { mHost.Log().AddString(text, isError, toStatusBar); });
}

bool CloudCommands::MayStart()
{
    // While any modal wait runs its own event loop, a new command is refused, so none starts
    // inside another one's dialog.
    if (!mHost.Activity().IsWaiting())
        return true;
    Report(kWaiting, true, true);
    return false;
}

bool CloudCommands::RequireAdministrator()
{
    if (privilege::IsAdmin())
        return true;
    Report(kAdministratorsOnly, true, true);
    return false;
}

bool CloudCommands::MayTransferToSelectedServer()
{
    // A non-administrator may send to every server except the production one.
    if (privilege::IsAdmin() || mHost.ServerIndex() != CloudServer::Production)
        return true;
    Report(kProductionTransfer, true, true);
    return false;
}

// Returns the current cloud only when there is one and it is idle; otherwise it reports and
// returns null, busyText saying which command was refused and busyToStatusBar whether the status
// bar shows it too.
lxe::CloudDB* CloudCommands::ReadyCloud(std::string const& busyText, bool busyToStatusBar)
{
    lxe::CloudDB* cloud = mHost.CurrentCloud();
    if (cloud == nullptr) {
        Report(kNotConnected, true, true);
        return nullptr;
    }
    if (cloud->IsBusy()) {
        Report(busyText, true, busyToStatusBar);
        return nullptr;
    }
    return cloud;
}

QString CloudCommands::CachedOwner(FixtureNode* node, bool* cachedFound)
{
    // No cloud cache, no class for the GUID, or a class of another type all give an empty owner,
    // with cachedFound false unless a FixtureClass record was found.
    lxe::LocalFixtureDB* cache = mHost.Library().GetCloudDB();
    const COMPtr<IFixtureClass> cached =
        cache != nullptr ? cache->GetClass(node->ReadEditFixture().mGuid) : COMPtr<IFixtureClass>();
    auto const* record = dynamic_cast<lxe::FixtureClass const*>(cached.Get());
    if (cachedFound != nullptr)
        *cachedFound = record != nullptr;
    return record == nullptr ? QString() : QString::fromStdString(record->mUserName);
}

void CloudCommands::SendUpload(UploadArray& fixtures, std::string const& busyText, bool busyToStatusBar)
{
    // Checked again at send time: preparation may have run dialogs during which the cloud went
    // away or became busy.
    lxe::CloudDB* cloud = ReadyCloud(busyText, busyToStatusBar);
    if (cloud != nullptr)
        cloud->AddFixtures(fixtures);
}

void CloudCommands::SendUpload(std::unique_ptr<lxe::FixtureUploadSource> fixtures,
                               std::unique_ptr<lxe::UploadMemoryReserve> reserve, std::string const& busyText,
                               bool busyToStatusBar)
{
    lxe::CloudDB* cloud = ReadyCloud(busyText, busyToStatusBar);
    if (cloud != nullptr)
        cloud->AddFixtures(std::move(fixtures), std::move(reserve));
}

// Prepares one fixture for upload and reports why it cannot go; it sets mWorkspaceChanged when it
// changed the workspace copy, even when a later step refuses the fixture, so the callers save that
// copy either way.
bool CloudCommands::PrepareTransferToCloud(FixtureNode* node, UploadArray& fixtures)
{
    // A fixture that fails its integrity check goes nowhere; the check also sets the node's
    // background.
    if (!node->CheckIntegritySetBackground()) {
        Report(kFailedIntegrity, true, true);
        return false;
    }
    // The ExistsCloud(true, true) case is the one reported as a production fixture that already
    // exists.
    if (node->ExistsCloud(true, true)) {
        Report(kProductionExists, true, true);
        return false;
    }
    Fe::Fixture& fixture = node->GetEditFixture();
    // The production server keeps this GUID for another fixture: a copy under
    // it would clash there once promoted.
    if (node->ExistsCloud(true, false)) {
        fixture.InitNewFixture();
        mWorkspaceChanged = true;
    }
    // update is the ExistsCloud(false, true) case; a limited user may only update a record whose
    // cached owner is the signed-in email.
    const bool update = node->ExistsCloud(false, true);
    const QString email = mHost.SignedInEmail();
    // The workspace copy's owner can be edited; the server's record cannot.
    if (update && privilege::IsLimitedUser() && CachedOwner(node) != email) {
        Report(kNotOwned, true, true);
        return false;
    }
    // Not an update, but ExistsCloud(false, false): the fixture is made anew as in the production
    // case above.
    if (!update && node->ExistsCloud(false, false)) {
        fixture.InitNewFixture();
        mWorkspaceChanged = true;
    }
    const std::string owner = email.toStdString();
    // The upload goes out under the signed-in user, so the workspace copy's owner follows the
    // email.
    if (fixture.mOwner != owner) {
        fixture.mOwner = owner;
        mWorkspaceChanged = true;
    }
    // The manufacturer dialog runs an event loop: hold the class, and see
    // whether the node is still there afterwards.
    const COMPtr<IFixtureClass> held(node->GetFixtureClass());
    auto* fixtureClass = dynamic_cast<lxe::FixtureClass*>(held.Get());
    KS_ASSERT(fixtureClass != nullptr);
    QPointer<ViewAbleWorkspaceNode> alive(node);
    if (!CheckManufacturerName(fixtureClass) || alive.isNull()) {
        // Without the server's list no name is known: that is no fault of the name.
        const bool noList = !privilege::IsAdmin() && mHost.Library().GetCachedCloudManufacturers().empty();
        Report(noList ? kNoManufacturerList : kUnrecognisedManufacturer, true, true);
        return false;
    }
    // A rename goes into the workspace too, so the next transfer is an update.
    const CAF::String manufacturer = fixtureClass->mManufacturer.Str();
    // CheckManufacturerName may have renamed the class's manufacturer; the workspace fixture
    // follows and the node's text is refreshed.
    if (!(fixture.mManufacturer == manufacturer)) {
        fixture.mManufacturer = manufacturer;
        node->OnNodeTextChanged();
        mWorkspaceChanged = true;
    }
    // The class carries the update flag into the upload.
    if (update)
        fixtureClass->UploadState().mUpdateExisting = true;
    fixtures.Add(fixtureClass);
    return true;
}

// True when the class's manufacturer name is accepted; a confirmed new name is written into the
// class, and with leftOut each refusal is counted under its name.
bool CloudCommands::CheckManufacturerName(lxe::FixtureClass* fixtureClass, LeftOut* leftOut)
{
    KS_ASSERT(fixtureClass != nullptr);
    // The dialog runs an event loop.
    const COMPtr<IFixtureClass> held(fixtureClass);
    const QString known = Fe::ToQString(fixtureClass->mManufacturer.Str());
    QString name = known;
    if (!AcceptManufacturerName(name, leftOut))
        return false;
    // Written only on change, so a known name leaves the class as it is.
    if (name != known)
        fixtureClass->mManufacturer.Set(Fe::ToCafString(name), false);
    return true;
}

bool CloudCommands::AcceptManufacturerName(QString& name, LeftOut* leftOut)
{
    // Order of the checks: a name in the cloud's list is kept; a non-administrator is refused; a
    // remembered rename replaces the name; a name already refused in this leftOut is counted and
    // refused with no dialog; the program's end refuses; only then is the user asked.
    if (mHost.Library().ManufacturerExistsCloud(name))
        return true;
    if (!privilege::IsAdmin())
        return false;
    // mRenames lives as long as this object, so a name confirmed once is replaced in every later
    // command without asking again.
    const auto remembered = mRenames.find(name);
    if (remembered != mRenames.end()) {
        name = remembered->second;
        return true;
    }
    if (leftOut != nullptr) {
        const auto refused = leftOut->find(name);
        // A second fixture with a name cancelled before raises its count, e.g. from 1 to 2, and
        // shows no dialog.
        if (refused != leftOut->end()) {
            ++refused->second;
            return false;
        }
    }
    // The box runs an event loop, which the program's end must not wait for.
    if (mHost.TerminationRequested())
        return false;
    QString confirmed = name;
    bool accepted = false;
    {
        // The Wait marker makes MayStart refuse other commands while the dialog's event loop runs.
        CloudActivity::Wait waiting(mHost.Activity());
        // An exception from a handler in its event loop has crossed Qt's frames.
        accepted = ks::CallIntoQt([&] { return mHost.ConfirmManufacturerName(confirmed); });
    }
    // Cancel, or OK with only blanks, refuses the name; the refusal counts under the name as it
    // came, not as typed.
    if (!accepted || confirmed.trimmed().isEmpty()) {
        if (leftOut != nullptr)
            ++(*leftOut)[name];
        return false;
    }
    // Remembered even when unchanged, so the same name is not asked about again.
    mRenames[name] = confirmed;
    name = confirmed;
    return true;
}

void CloudCommands::ReportLeftOut(LeftOut const& leftOut)
{
    if (leftOut.empty())
        return;
    QStringList named;
    // Each entry becomes a quoted name with its count, e.g. a name with 2 refused fixtures gives
    // "name" (2 fixture(s)), joined by commas.
    for (auto const& [name, fixtures] : leftOut)
        named << QStringLiteral("\"%1\" (%2 fixture(s))").arg(name).arg(fixtures);
    // Reported as information, not as an error: the user chose to leave them out.
    Report(kCefLeftOut + named.join(QStringLiteral(", ")).toStdString(), false, true);
}

void CloudCommands::OnCmTransferToCloud()
{
    if (!MayStart())
        return;
    FixtureNode* node = mHost.FindFixtureNode();
    // FindFixtureNode reports its own refusal; checking the cloud before preparation spares the
    // user dialogs for an upload that could not be sent.
    if (node == nullptr || !MayTransferToSelectedServer() || ReadyCloud(kTransferBusy, true) == nullptr)
        return;
    UploadArray fixtures(32, 0, 0, true, true);
    // Reset before preparation, and the workspace is saved even when preparation failed, since the
    // changes it made before failing are already in the workspace copy.
    mWorkspaceChanged = false;
    const bool prepared = PrepareTransferToCloud(node, fixtures);
    if (mWorkspaceChanged)
        mHost.SaveWorkspace();
    if (prepared)
        SendUpload(fixtures, kTransferBusy, true);
}

void CloudCommands::OnCmTransferAllToCloud()
{
    if (!MayStart() || !MayTransferToSelectedServer() || ReadyCloud(kTransferBusy, true) == nullptr)
        return;
    // Every fixture must be read into the workspace before the nodes are listed; on false the
    // command ends without sending.
    if (!mHost.Workspace().WaitForReadWithBox())
        return;
    UploadArray fixtures(32, 0, 0, true, true);
    mWorkspaceChanged = false;
    // Nodes can go while a manufacturer dialog runs its event loop.
    std::vector<QPointer<ViewAbleWorkspaceNode>> nodes;
    for (FixtureNode* node : mHost.Workspace().mModel->GetFixtureNodes())
        nodes.emplace_back(node);
    // A refused fixture is reported and the others still go.
    for (QPointer<ViewAbleWorkspaceNode> const& node : nodes)
        if (!node.isNull())
            PrepareTransferToCloud(static_cast<FixtureNode*>(node.data()), fixtures);
    if (mWorkspaceChanged)
        mHost.SaveWorkspace();
    // Nothing is sent only when every fixture was refused or none exists.
    if (fixtures.GetCount() == 0) {
        Report(kNothingToTransfer, true, true);
        return;
    }
    SendUpload(fixtures, kTransferBusy, true);
}

void CloudCommands::OnCmRemoveFromCloud()
{
    if (!MayStart())
        return;
    FixtureNode* node = mHost.FindFixtureNode();
    if (node == nullptr)
        return;
    lxe::CloudDB* cloud = mHost.CurrentCloud();
    if (cloud == nullptr) {
        Report(kNotConnected, true, true);
        return;
    }
    // A non-administrator may not remove from production, and elsewhere only a fixture whose
    // cached owner is the signed-in email; one absent from the cache is reported as not yet in
    // sync rather than not owned.
    if (!privilege::IsAdmin()) {
        if (mHost.ServerIndex() == CloudServer::Production) {
            Report(kProductionRemoval, true, true);
            return;
        }
        bool cached = false;
        const QString owner = CachedOwner(node, &cached);
        if (owner.isEmpty() || owner != mHost.SignedInEmail()) {
            Report(cached ? kRemoveNotOwned : kRemoveNotCached, true, true);
            return;
        }
    }
    // The server's fixture is named by the workspace fixture's GUID.
    cloud->RemoveFixture(node->ReadEditFixture().mGuid);
}

void CloudCommands::OnCmFixtureIntegrityCheck()
{
    FixtureNode* node = mHost.FindFixtureNode();
    if (node == nullptr)
        return;
    // The output is cleared so what is shown is this check's alone.
    mHost.ClearOutput();
    std::ostringstream report;
    if (node->ReadEditFixture().IntegrityCheck(report)) {
        Report(kCheckPassed, false, true);
    } else {
        Report(kCheckFailed, true, true);
        // The details go to the log only, not to the status bar.
        Report(report.str(), true, false);
    }
    node->CheckIntegritySetBackground();
}

void CloudCommands::OnCmFixtureIntegrityCheckAll()
{
    // A node still to be built is checked as it is built.
    for (FixtureNode* node : mHost.Workspace().mModel->GetBuiltFixtureNodes())
        node->CheckIntegritySetBackground();
}

void CloudCommands::SearchFixtureLibrary()
{
    FixtureNode* node = mHost.FindFixtureNode();
    if (node == nullptr)
        return;
    // The COMPtr holds the converted class only while its definition is handed to the library
    // filter.
    const COMPtr<lxe::FixtureClass> fixtureClass(node->ReadEditFixture().ToFixtureClass());
    mHost.SetLibraryFilterRule(fixtureClass->mDefn);
}

void CloudCommands::OnAddNewFixturesFromPublic()
{
    if (!MayStart() || !RequireAdministrator())
        return;
    // A separate library on the stack, connected to the public server, lives only for this
    // command; the window's library only receives the chosen fixtures.
    lxe::KSFixtureLib publicLibrary(mHost.NetworkManager(), mHost.ConnectionOptions());
    const QString publicHost = mHost.ServerHost(CloudServer::Public);
    mHost.PrepareCache(publicHost);
    try {
        publicLibrary.Connect(publicHost, CAF::String(), CAF::String());
    } catch (std::string const&) {
        Report(kPublicUnreachable, true, true);
        return;
    }
    // StartUpdates runs once the wait box is up, so the sync's first answer cannot come before
    // SyncOutcome and the box wait for it.
    CloudWait wait([&publicLibrary] { publicLibrary.StartUpdates(); });
    SyncOutcome outcome(*publicLibrary.GetCloud(), wait);
    bool synced = false;
    {
        CloudActivity::Wait waiting(mHost.Activity());
        synced = mHost.WaitForEvent(tr("Downloading Fixtures"), tr("In Progress..."), wait);
    }
    // Cancelled by the user: nothing is reported.
    if (!synced)
        return;
    if (outcome.Unreachable()) {
        Report(kPublicUnreachable, true, true);
        return;
    }

    // Known is what the caches and the workspace hold, whatever stores the
    // library panel shows at the moment.
    if (!mHost.Workspace().WaitForReadWithBox())
        return;
    lxe::KSFixtureLib& library = mHost.Library();
    std::vector<sys::ClassId> known;
    if (lxe::LocalFixtureDB* cache = library.GetCloudDB())
        known = cache->GetFixturesClassIds();
    for (FixtureNode* node : mHost.Workspace().mModel->GetFixtureNodes())
        known.push_back(node->ReadEditFixture().mGuid);
    // Known IDs come from the cloud cache and the workspace together; an ID in both does no harm
    // to the difference.
    known = Sorted(std::move(known));
    const std::vector<sys::ClassId> offered = Sorted(publicLibrary.mFixtureStore->GetFixturesClassIds());
    std::vector<sys::ClassId> fresh;
    // fresh holds the offered IDs known nowhere, e.g. offered {1, 2, 3} and known {2} give {1, 3}.
    std::set_difference(
        offered.begin(), offered.end(), known.begin(), known.end(), std::back_inserter(fresh));
    lxe::GuidList chosen;
    for (sys::ClassId const& id : fresh) {
        // A fixture the library already counts as a cloud fixture is skipped and does not use up
        // the limit.
        if (library.IsCloudFixture(id, true, nullptr, nullptr))
            continue;
        chosen.push_back(id);
        // At most kMaxNewFromPublic are fetched; the rest stay for a later run.
        if (int(chosen.size()) == kMaxNewFromPublic)
            break;
    }
    utl::InterfaceArray<IFixtureClass> classes = publicLibrary.GetClasses(chosen);
    for (unsigned int index = 0; index < classes.GetCount(); ++index) {
        auto* fixtureClass = dynamic_cast<lxe::FixtureClass*>(classes[index]);
        // A class that is no FixtureClass, or whose manufacturer is not accepted, is left out
        // without a message.
        if (fixtureClass != nullptr && CheckManufacturerName(fixtureClass))
            mHost.Workspace().mModel->AddWsEntryAndSelect(fixtureClass, nullptr, false);
    }
}

void CloudCommands::OnCmUploadCef()
{
    if (!MayStart() || !RequireAdministrator())
        return;
    if (mHost.Activity().IsProgressBarTaken()) {
        Report(kProgressBarBusy, true, true);
        return;
    }
    // One upload holds the memory reserve at a time; this one could not send anyway.
    lxe::CloudDB* cloud = mHost.CurrentCloud();
    // Checked before the file dialog, and the reserve again in UploadCefFile after it.
    if (lxe::UploadMemoryReserve::Held() || (cloud != nullptr && cloud->IsBusy())) {
        Report(kCefUploadBusy, true, true);
        return;
    }
    const QString path = mHost.OpenFile(tr("Import CEF"), tr("CEF Files (*.cef)"));
    if (path.isNull())
        return;
    // A shortage while reading is reported as the file being unreadable; later shortages are
    // caught inside UploadCefFile.
    try {
        UploadCefFile(path);
    } catch (std::bad_alloc const&) {
        Report(std::string(kCefUnreadable) + ": " + kCefNoMemory, true, true);
    }
}

void CloudCommands::UploadCefFile(QString const& path)
{
    // Held from the read on: Qt's threads run short of memory then too. The
    // file dialog runs an event loop, where another upload may have started.
    std::unique_ptr<lxe::UploadMemoryReserve> reserve = lxe::UploadMemoryReserve::Hold();
    // A null reserve means another upload holds it.
    if (!reserve) {
        Report(kCefUploadBusy, true, true);
        return;
    }
    // Each converted fixture is kept compressed until the upload sends it, so
    // the import holds about one fixture whole at a time.
    std::vector<lxe::CefUploadFixture> converted;
    std::string errors;
    std::size_t read = 0;
    // The reader calls this for each fixture: good ones are kept, and failures join one error
    // line, e.g. "CEF Error: first, second".
    auto const take = [&](lxe::FixtureResult&& result) {
        ++read;
        auto* fixtureClass = dynamic_cast<lxe::FixtureClass*>(result.GetClass());
        if (result.IsOk() && fixtureClass != nullptr) {
            converted.emplace_back(*fixtureClass);
            return;
        }
        errors += errors.empty() ? kCefErrorPrefix : ", ";
        errors += CefErrorText(result);
    };
    QString reason;
    bool stopped = false;
    // False only when the file could not be processed; a stop by the user returns true with
    // stopped set.
    if (!ReadCefFile(path, take, reason, stopped)) {
        Report(kCefUnreadable + (": " + reason.toStdString()), true, true);
        return;
    }
    // Reports with the count read so far and tells the caller to give up without sending.
    auto const ending = [this, &read] {
        bool const ending = mHost.TerminationRequested();
        if (ending)
            Report(QString::fromLatin1(kCefEnding).arg(read).toStdString(), true, false);
        return ending;
    };
    if (ending())
        return;
    if (stopped)
        Report(QString::fromLatin1(kCefStopped).arg(read).toStdString(), true, true);
    auto const notSent = [this](std::size_t count) {
        Report(QString::fromLatin1(kCefNoMemoryToSend).arg(count).toStdString(), true, true);
    };
    // A shortage from here on is no fault of the file.
    std::size_t const unsent = converted.size();
    try {
        auto fixtures = std::make_unique<lxe::CefUploadSource>();
        // A Cancel holds for every fixture of that name in the file.
        LeftOut leftOut;
        for (lxe::CefUploadFixture& fixture : converted) {
            QString manufacturer = Fe::ToQString(fixture.Manufacturer());
            if (!AcceptManufacturerName(manufacturer, &leftOut))
                continue;
            fixture.SetManufacturer(Fe::ToCafString(manufacturer));
            fixtures->Add(std::move(fixture));
        }
        // Releases the moved-from fixtures before sending.
        converted = {};
        if (ending())
            return;
        if (!errors.empty())
            Report(errors, true, true);
        ReportLeftOut(leftOut);
        // Nothing left to send, all failed or refused: the reports above are all the user gets,
        // and the reserve is released here.
        if (fixtures->Remaining() == 0)
            return;
        if (!UploadThreadCanStart()) {
            notSent(fixtures->Remaining());
            return;
        }
        // The reserve travels with the source and stays held for the upload.
        SendUpload(std::move(fixtures), std::move(reserve), kCefUploadRefused, false);
    } catch (std::bad_alloc const&) {
        notSent(unsent);
    }
}

// A large file takes a while: the bar shows how far it got and Stop ends the
// read before the next fixture; the rest of the window takes no input until
// the read is done.
bool CloudCommands::ReadCefFile(QString const& path, std::function<void(lxe::FixtureResult&&)> const& take,
                                QString& reason, bool& stopped)
{
    QProgressBar& bar = mHost.ProgressBar();
    QPushButton& stop = mHost.StopButton();
    // The Wait marker holds for the whole read: MayStart refuses other commands while the progress
    // callback runs the event loop.
    CloudActivity::Wait waiting(mHost.Activity());
    mHost.Activity().TakeProgressBar(true);
    // Reset so a Stop pressed earlier does not end this read.
    mHost.CancelFlag() = false;
    ks::CallIntoQt([&] {
        bar.setMaximum(kCefProgressSteps);
        bar.setValue(0);
    });
    QElapsedTimer shown;
    shown.start();
    lxe::CefReadOptions options;
    options.keepReports = false;
    // The signal's own notifier waits while the read runs the event loop
    // without socket notifiers: the read asks for it at every step.
    options.cancelled = [this] { return mHost.CancelFlag() || mHost.TerminationRequested(); };
    options.progress = [this, &bar, &stop, &shown](qint64 done, qint64 total) {
        // No total, or less than the interval since the last update, and nothing is done, e.g. 20
        // ms after the last one.
        if (total <= 0 || shown.elapsed() < kCefProgressIntervalMs)
            return;
        shown.restart();
        // A shortage in Qt's widgets, or one a handler throws in the event
        // loop, is no fault of the file.
        ks::CallIntoQt([&] {
            // Scaled to the bar's maximum in qint64 before the cast, e.g. done 300 of total 1200
            // gives 250 of 1000.
            bar.setValue(int(done * kCefProgressSteps / total));
            bar.show();
            stop.show();
            // The read stops right after: no event loop runs at the end.
            if (mHost.TerminationRequested())
                return;
            StopOnlyInput const onlyStop(stop);
            // Socket notifiers are excluded, so network traffic waits for the read's end; the
            // filter lives only for this call.
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        });
    };
    bool const read = lxe::CEFFixtureReader::ProcessCefFixtureFile(path, take, &reason, options);
    // A stop counts only on a read that succeeded; the flag is then cleared so Stop does not carry
    // into the next job.
    stopped = read && mHost.CancelFlag();
    mHost.CancelFlag() = false;
    ks::CallIntoQt([&] {
        bar.hide();
        stop.hide();
    });
    mHost.Activity().TakeProgressBar(false);
    return read;
}

void CloudCommands::OnCmUploadCefDir()
{
    if (!MayStart() || !RequireAdministrator())
        return;
    if (mHost.Activity().IsProgressBarTaken()) {
        Report(kProgressBarBusy, true, true);
        return;
    }
    const QString folder = mHost.OpenDir(tr("Import CEF Directory"));
    if (folder.isNull())
        return;
    // The server index, its host and the user are kept now; CefDirectoryObstacle compares them on
    // every tick.
    auto run = std::make_unique<CefDirectoryRun>();
    run->serverIndex = mHost.ServerIndex();
    run->host = mHost.ServerHost(run->serverIndex);
    run->email = mHost.SignedInEmail();
    // Every .cef file in the folder and its subfolders.
    QDirIterator files(folder, {QStringLiteral("*.cef")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        run->files.append(files.next());
    // An empty folder starts nothing and reports nothing.
    if (run->files.isEmpty())
        return;
    mCefDirectory = std::move(run);
    mHost.Activity().TakeProgressBar(true);
    mHost.CancelFlag() = false;
    // The bar counts files, one step per file.
    mHost.ProgressBar().setMaximum(mCefDirectory->files.size());
    mHost.ProgressBar().setValue(0);
    mHost.ProgressBar().show();
    mHost.StopButton().show();
    // Zero delay: the first file is read on the next turn of the event loop, after this command
    // returns.
    mCefTimer.start(0);
}

// One file per turn of the event loop, so the window stays usable and Stop is seen.
void CloudCommands::ProcessCefDirectoryFile()
{
    // Before each file, in this order: the program's end, Stop, a change of server, user or
    // rights, then a reconnection.
    if (mHost.TerminationRequested()) {
        EndCefDirectory(kCefDirectoryEnding);
        return;
    }
    if (mHost.CancelFlag()) {
        EndCefDirectory(kCefDirectoryStopped);
        return;
    }
    if (char const* obstacle = CefDirectoryObstacle()) {
        EndCefDirectory(obstacle);
        return;
    }
    // The connection is being replaced: the run goes on once it is back.
    if (mHost.Activity().IsReconnecting()) {
        // Polls again without reading; next stays where it was.
        mCefTimer.start(kReconnectionPollMs);
        return;
    }
    CefDirectoryRun& run = *mCefDirectory;
    // next moves on before the read, so a file that fails is not tried again.
    const QString path = QFileInfo(run.files[run.next++]).absoluteFilePath();
    std::vector<lxe::FixtureResult> results;
    QString reason;
    // This overload collects every result of the file into a vector, with no progress and no Stop
    // within the file.
    if (!lxe::CEFFixtureReader::ProcessCefFixtureFile(path, results, &reason)) {
        Report(DirectoryMessage(path, ": " + reason.toStdString()), true, true);
    } else {
        for (lxe::FixtureResult const& result : results) {
            auto* fixtureClass = dynamic_cast<lxe::FixtureClass*>(result.GetClass());
            if (!result.IsOk() || fixtureClass == nullptr)
                Report(DirectoryMessage(path, " " + CefErrorText(result)), true, true);
            else if (CheckManufacturerName(fixtureClass, &run.leftOut))
                run.fixtures.Add(fixtureClass);
        }
    }
    mHost.ProgressBar().setValue(run.next);
    if (run.next < run.files.size())
        mCefTimer.start(0);
    else
        EndCefDirectory(CefDirectoryObstacle());
}

// The first changed condition wins: server, then user, then rights; null when the run may go on.
char const* CloudCommands::CefDirectoryObstacle() const
{
    CefDirectoryRun const& run = *mCefDirectory;
    if (mHost.ServerIndex() != run.serverIndex || mHost.ServerHost(run.serverIndex) != run.host)
        return kCefDirectoryServerChanged;
    if (mHost.SignedInEmail() != run.email)
        return kCefDirectoryUserChanged;
    if (!privilege::IsAdmin())
        return kCefDirectoryRightsGone;
    return nullptr;
}

void CloudCommands::EndCefDirectory(char const* stopped)
{
    // Moved out first, so mCefDirectory is null again once the run ends and the run's fixtures
    // last until the send below.
    std::unique_ptr<CefDirectoryRun> run = std::move(mCefDirectory);
    mCefTimer.stop();
    mHost.ProgressBar().hide();
    mHost.StopButton().hide();
    mHost.Activity().TakeProgressBar(false);
    // With a stop message the collected fixtures are dropped, as its text says nothing was sent.
    if (stopped != nullptr) {
        Report(stopped, true, true);
    } else {
        ReportLeftOut(run->leftOut);
        if (run->fixtures.GetCount() > 0)
            SendUpload(run->fixtures, kCefDirectoryUploadRefused, false);
    }
    // Emitted on every end, whether the fixtures were sent or the run was stopped.
    emit CefDirectoryFinished();
}
