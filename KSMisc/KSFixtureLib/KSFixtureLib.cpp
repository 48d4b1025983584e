/*
 * Joins the workspace store and the caches of up to two servers in the composite store, and builds
 * the file and folder paths they use. Open makes a server's cache and CloudDB client together.
 * Connect and ConnectProduction then put the cache into a composite slot, and each Disconnect
 * clears that slot before releasing the cache. A workspace read runs on a WorkspaceReadThread:
 * StartRead begins it, and repeated TakeRead calls move its classes into mLocalStore until the
 * read ends. Writes go through mLocalStore's worker, with Write as the blocking form of
 * StartWrite, WaitForWrite and FinishWrite.
 */
#include "KSFixtureLib/KSFixtureLib.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/CefFixtureReader.h"
#include "KSFixtureLib/CloudSyncThread.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/QtText.h"
#include "KSFixtureLib/SQLiteCompanions.h"
#include "KSFixtureLib/SharedLocalFixtureDB.h"
#include "KSFixtureLib/WorkspaceReadThread.h"
#include "sys/Dir.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <new>

namespace lxe {

namespace {

// Each schema version gets its own cache folder and download path; for example, schema version 7
// gives "/Schema7".
QString SchemaFolder()
{
    return QStringLiteral("/Schema") + QString::number(LocalFixtureDB::GetAppSchemaVersion());
}

} // namespace

KSFixtureLib::KSFixtureLib(QNetworkAccessManager& manager, CloudConnectionOptions const& options)
    : FixtureLibrary(&mComposite, false), mManager(manager), mOptions(options)
{
}

// The connections' threads end and are deleted elsewhere; the library's end
// waits for them, as the program's end must before exit takes down what they use.
KSFixtureLib::~KSFixtureLib()
{
    // Both connections are dropped first, so JoinRetired waits for their sync threads as well.
    Disconnect();
    DisconnectProduction();
    CloudSyncThread::JoinRetired();
}

KSFixtureLib::Opened KSFixtureLib::Open(QString const& host, CAF::String const& user,
                                        CAF::String const& password)
{
    // An empty path means either an invalid host or no data folder; IsValidHost picks which text
    // is thrown.
    const QString path = BuildLocalDBFileName(host);
    if (path.isEmpty())
        throw std::string(IsValidHost(host) ? "LocalDB - No data folder for the fixture library"
                                            : "LocalDB - Invalid server address");
    // Cleared before the attempt, so a failed open leaves no notice from an earlier connection.
    mRecoveryNotice.clear();
    // Told as a cache that cannot open: the caller goes on without the connection.
    try {
        // movedAside is non-empty only when a broken cache file was moved away; the notice names
        // the host and the new place of that file.
        SharedLocalDBOpening opening = OpenSharedLocalDB(path);
        if (!opening.movedAside.isEmpty())
            mRecoveryNotice =
                QStringLiteral("The fixture cache of %1 could not be read; it was moved to %2 and is "
                               "filled again from the server.")
                    .arg(host, opening.movedAside);
        Opened opened;
        opened.cache = opening.cache;
        // The client and the returned cache share one LocalFixtureDB through the shared_ptr.
        opened.cloud = std::make_unique<CloudDB>(
            mManager, FromQString(host), user, password, opening.cache, nullptr, mOptions);
        return opened;
    } catch (std::bad_alloc const&) {
        throw std::string("LocalDB - Not enough memory to open the fixture cache");
    }
}

void KSFixtureLib::Connect(QString const& host, CAF::String const& user, CAF::String const& password)
{
    // Disconnecting first means a throwing Open leaves no server connected, rather than the
    // previous one.
    Disconnect();
    Opened opened = Open(host, user, password);
    mCloudCache = std::move(opened.cache);
    mCloud = std::move(opened.cloud);
    mComposite.SetChildStore(kCloudStore, mCloudCache.get());
    // The workspace slot is set again on every connect, even when SwitchStore had turned it off.
    mComposite.SetChildStore(kLocalStore, &mLocalStore);
}

void KSFixtureLib::ConnectProduction(QString const& host, CAF::String const& user,
                                     CAF::String const& password)
{
    // Nothing is dropped before Open, so a throw here keeps the previous production connection.
    Opened opened = Open(host, user, password);
    // The composite moves to the new cache before the move below releases the old one, so its slot
    // never points at a released cache.
    mComposite.SetChildStore(kProductionStore, opened.cache.get());
    mProductionCache = std::move(opened.cache);
    // After the swap, opened.cloud holds the old client, which is destroyed when opened goes out
    // of scope at return.
    std::swap(mProductionCloud, opened.cloud);
}

void KSFixtureLib::DisconnectProduction()
{
    // The slot is cleared before the cache is reset, so the composite never holds a destroyed
    // store.
    mComposite.SetChildStore(kProductionStore, nullptr);
    mProductionCache.reset();
    mProductionCloud.reset();
}

void KSFixtureLib::Disconnect()
{
    // The names belong to the server that goes.
    mCloudManufacturers.clear();
    // The same order as in DisconnectProduction: slot first, then the cache and the client.
    mComposite.SetChildStore(kCloudStore, nullptr);
    mCloudCache.reset();
    mCloud.reset();
}

void KSFixtureLib::StartUpdates()
{
    if (mCloud)
        mCloud->StartCloudUpdates();
    if (mProductionCloud)
        mProductionCloud->StartCloudUpdates();
}

void KSFixtureLib::StopSyncThreads()
{
    // Stops each client that exists, then JoinRetired waits for the threads of connections
    // replaced earlier too.
    for (CloudDB* cloud : {mCloud.get(), mProductionCloud.get()})
        if (cloud != nullptr)
            cloud->StopCloudUpdates();
    CloudSyncThread::JoinRetired();
}

void KSFixtureLib::SwitchStore(StoreIndex slot, bool on)
{
    // Turning a slot off, or turning on a server slot with no cache, leaves this null and empties
    // the slot.
    FixtureStore* store = nullptr;
    if (on) {
        switch (slot) {
        case kLocalStore: store = &mLocalStore; break;
        case kCloudStore: store = mCloudCache.get(); break;
        case kProductionStore: store = mProductionCache.get(); break;
        }
    }
    mComposite.SetChildStore(slot, store);
}

bool KSFixtureLib::Read()
{
    const CAF::String path = getSharedStoragePath();
    // With no data folder the path is empty, and the result is false without reading anything.
    return path.Len() != 0 && mLocalStore.Read(path);
}

void KSFixtureLib::StartRead()
{
    StopRead();
    mReadReplaced = false;
    mHeldAtRead.clear();
    // References to what the store holds now, kept alive even if ClearForRead drops them from the
    // store.
    for (IFixtureClass* fixtureClass : mLocalStore.Classes())
        mHeldAtRead.emplace_back(fixtureClass);
    mReading = std::make_unique<WorkspaceReadThread>(ToQString(getSharedStoragePath()));
}

std::vector<COMPtr<IFixtureClass>> KSFixtureLib::TakeRead()
{
    if (!mReading)
        return {};
    // Taken after the end is known: nothing can arrive between the two.
    const bool ended = mReading->HasEnded();
    std::vector<ReadClass> read = mReading->Take();
    WorkspaceFileRead const& outcome = mReading->Outcome();
    // The store is cleared only once per read. That happens at the first batch of classes, or at
    // the end when the file was taken but gave none. A file that was not taken and gave no classes
    // leaves the store untouched.
    if (!mReadReplaced && (!read.empty() || (ended && outcome.mTaken))) {
        mLocalStore.ClearForRead(mReading->Path());
        mReadReplaced = true;
    }
    // Each with where the file holds its record, for a save to copy.
    std::vector<COMPtr<IFixtureClass>> classes;
    for (ReadClass& taken : read) {
        mLocalStore.AddRead(taken.mClass.Get(), taken.mRecord, std::move(taken.mIndexRecords));
        classes.emplace_back(taken.mClass.Get());
    }
    // While the read runs, only this batch is returned and the thread is kept.
    if (!ended)
        return classes;
    // At the end the outcome is always handed to the store, but the made index only when the store
    // was replaced.
    mLocalStore.TakeReadOutcome(mReading->Path(), outcome);
    if (mReadReplaced)
        mLocalStore.TakeReadIndex(mReading->TakeMadeIndex());
    // A file that gave nothing leaves what the store held the workspace, as Read does.
    if (!outcome.mTaken)
        classes.insert(classes.end(), mHeldAtRead.begin(), mHeldAtRead.end());
    mHeldAtRead.clear();
    // Releasing the thread makes IsReading false, so later TakeRead calls return nothing.
    mReading.reset();
    return classes;
}

void KSFixtureLib::WaitForRead()
{
    if (mReading)
        mReading->Wait();
}

void KSFixtureLib::StopRead()
{
    // Classes already taken stay in the store; whatever the thread has not handed over yet is
    // lost.
    mReading.reset();
}

std::uint32_t KSFixtureLib::GetReadDone() const
{
    return mReading ? mReading->Done() : 0;
}

std::uint32_t KSFixtureLib::GetReadDeclared() const
{
    return mReading ? mReading->Declared() : 0;
}

bool KSFixtureLib::Write()
{
    // Any write still under way is ended first, because StartWrite must not begin while another
    // write is running.
    if (IsWriting()) {
        WaitForWrite();
        FinishWrite();
    }
    WorkspaceSaveList fixtures;
    for (IFixtureClass* fixtureClass : mLocalStore.Classes())
        fixtures.push_back(FixtureToSave{COMPtr<IFixtureClass>(fixtureClass), nullptr});
    StartWrite(std::move(fixtures));
    // Waits for the write it started, which makes Write blocking.
    WaitForWrite();
    return FinishWrite();
}

void KSFixtureLib::StartWrite(WorkspaceSaveList fixtures, std::function<void()> tellEnd)
{
    CAF::String path;
    // During a read, the path stays empty, so the store writes nothing. mNoDataFolder then keeps
    // its earlier value; GetWorkspaceWriteError reports the read first.
    if (!IsReading()) {
        path = getSharedStoragePath();
        mNoDataFolder = path.Len() == 0;
    }
    mLocalStore.StartWrite(path, std::move(fixtures), std::move(tellEnd));
}

bool KSFixtureLib::TakeWriteEnd()
{
    const bool saved = mLocalStore.TakeWriteEnd();
    // Moves only when the ended write held classes other than those the file held, as the header
    // describes.
    if (mLocalStore.WroteOtherClasses())
        ++mWrittenClassesRevision;
    return saved;
}

bool KSFixtureLib::FinishWrite()
{
    // The end is taken here unless a hand-over already took it; FinishWrite's result is the one
    // returned.
    if (!mLocalStore.IsHandingOver())
        TakeWriteEnd();
    return mLocalStore.FinishWrite();
}

QString KSFixtureLib::GetWorkspaceWriteError() const
{
    // An unfinished read is reported before any cause the store recorded.
    if (IsReading())
        return QStringLiteral("the workspace is still being read");
    return mNoDataFolder ? QStringLiteral("the data folder could not be created")
                         : mLocalStore.GetWriteError();
}

void KSFixtureLib::AddLocalFixture(IFixtureClass* fixtureClass)
{
    mLocalStore.Add(fixtureClass);
}

bool KSFixtureLib::ImportLocalFixture(QString const& path)
{
    const COMPtr<IFixtureClass> fixtureClass(JsonFixtureReader::LoadFixture(path));
    if (!fixtureClass.IsValid())
        return false;
    mLocalStore.Add(fixtureClass);
    return true;
}

void KSFixtureLib::UploadLocalToCloud()
{
    // This is the store's own array, so the deletion below empties the workspace itself.
    utl::InterfaceArray<IFixtureClass>& classes = mLocalStore.GetClasses();
    // A refused transfer (none connected, or one running) keeps the classes.
    if (!mCloud || !mCloud->AddFixtures(classes))
        return;
    classes.DeleteRange(0, classes.Count());
    classes.SetCount(0);
}

bool KSFixtureLib::IsCloudFixture(sys::ClassId const& classId, bool production, CAF::String const* name,
                                  CAF::String const* manufacturer)
{
    LocalFixtureDB* cache = production ? mProductionCache.get() : mCloudCache.get();
    if (cache == nullptr)
        return false;
    // The listing answers without decoding the class.
    CAF::String listedName;
    CAF::String listedManufacturer;
    if (!cache->GetListing(classId, listedName, listedManufacturer))
        return false;
    // A null name or manufacturer is not checked; with both null, any class with a listing counts.
    if (manufacturer != nullptr && !(listedManufacturer == *manufacturer))
        return false;
    return name == nullptr || listedName == *name;
}

std::set<QString> const& KSFixtureLib::GetCachedCloudManufacturers()
{
    // With no cache, the set is returned as it stands: empty after Disconnect unless names were
    // added since.
    if (!mCloudCache)
        return mCloudManufacturers;
    unsigned int version = 0;
    if (!mCloudCache->GetManufacturesVersion(version))
        version = 0;
    // The cache's manufacturer index is read again whenever the set's size differs from the
    // cache's manufacturer version. Names are only ever inserted here.
    if (mCloudManufacturers.size() != version)
        for (ManufacturerIndexEntry const& entry : mCloudCache->GetManufacturerIndex())
            mCloudManufacturers.insert(ToQString(entry.mName));
    return mCloudManufacturers;
}

bool KSFixtureLib::ManufacturerExistsCloud(CAF::String const& name)
{
    return ManufacturerExistsCloud(ToQString(name));
}

bool KSFixtureLib::ManufacturerExistsCloud(QString const& name)
{
    return GetCachedCloudManufacturers().count(name) != 0;
}

bool KSFixtureLib::AddManufacturerNameToCache(QString const& name)
{
    // The set is filled from the cache first, so a false result also covers names the cache
    // already lists.
    GetCachedCloudManufacturers();
    return mCloudManufacturers.insert(name).second;
}

QSqlDatabase* KSFixtureLib::GetLocalDB()
{
    return mCloudCache ? mCloudCache->GetLocalDB() : nullptr;
}

void KSFixtureLib::GenerateGUIDFile(std::string const& path)
{
    if (mCloudCache)
        mCloudCache->GenerateGUIDFile(path);
}

void KSFixtureLib::ForEach(std::function<void(IFixtureClass*)> const& onClass,
                           std::function<void(sys::ClassId const&)> const& onFailure)
{
    // An exception from the lookup or from onClass goes to onFailure for that GUID, and the loop
    // moves on to the next one.
    for (sys::ClassId const& classId : mComposite.GetFixturesClassIds()) {
        try {
            const COMPtr<IFixtureClass> fixtureClass = GetClass(classId);
            onClass(fixtureClass.Get());
        } catch (...) {
            onFailure(classId);
        }
    }
}

bool KSFixtureLib::IsValidHost(QString const& host)
{
    // Built once, on the first call. It allows letters, digits, dots and hyphens, with an optional
    // ":" and one to five digits.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]{1,5})?$"));
    // Dots alone would name a folder above the library's own. A host the
    // server's URL cannot hold (a port past 65535, a label ending in "-")
    // would send every request to no scheme at all.
    return pattern.match(host).hasMatch() && !host.startsWith(QLatin1Char('.'))
        && !host.contains(QLatin1String(".."))
        && QUrl(QStringLiteral("https://") + host + QLatin1Char('/'), QUrl::StrictMode).isValid();
}

QString KSFixtureLib::BuildLocalDBFileName(QString const& host)
{
    if (!IsValidHost(host))
        return QString();
    // Gives the path of kscloud.db in the folder of the host, then the schema folder, under the
    // library's data folder; the folder is created on the way.
    return MakeLocalDir(host + SchemaFolder() + QLatin1Char('/'), QStringLiteral("kscloud.db"));
}

QString KSFixtureLib::BuildLocalDBDownloadURL(QString const& host)
{
    if (!IsValidHost(host))
        return QString();
    // The same host and schema folder as the cache path, put into an https URL.
    return QStringLiteral("https://") + host + SchemaFolder() + QStringLiteral("/kscloud.db");
}

CAF::String KSFixtureLib::getSharedStoragePath()
{
    // With an empty subPath, Workspace.db sits directly in the library's data folder.
    return FromQString(MakeLocalDir(QString(), QStringLiteral("Workspace.db")));
}

QString KSFixtureLib::MakeLocalDir(QString const& subPath, QString const& fileName)
{
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataFolder.isEmpty())
        return QString();
    const QString folder = dataFolder + QStringLiteral("/TolmiraGroup/FixtureLibrary/") + subPath;
    // The result of mkpath is not checked, so a path is returned even when the folder could not be
    // made.
    QDir().mkpath(folder);
    return folder + fileName;
}

QString KSFixtureLib::BundledFixtureLibraryPath()
{
    const QString folder = QString::fromStdString(sys::Dir::GetApplicationDirA());
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + QStringLiteral("../SharedSupport/") + QStringLiteral("kscloud.db");
}

void KSFixtureLib::CopyFixtureLibraryIfRequired(QString const& host)
{
    const QString target = BuildLocalDBFileName(host);
    if (target.isEmpty() || QFile::exists(target))
        return;
    // Copied beside the target and renamed, so a broken copy never becomes the cache.
    const QString partial = target + QStringLiteral(".part");
    // Removes a partial copy left over from an earlier attempt before copying again.
    QFile::remove(partial);
    const QString source = BundledFixtureLibraryPath();
    // Each step runs only if the one before it succeeded. The target is checked again in case it
    // appeared during the copy, and on any failure the partial file is removed.
    const bool copied = !source.isEmpty() && QFile::copy(source, partial) && !QFile::exists(target)
        && RemoveStaleCompanions(target) && QFile::rename(partial, target);
    if (!copied)
        QFile::remove(partial);
    qDebug().nospace() << "Copied file: " << (copied ? "true" : "false");
}

} // namespace lxe
