#pragma once

// lxe::KSFixtureLib: the application's fixture library. It joins the workspace
// store and the caches of the selected and the production fixture server in
// one composite store, is the library facade over it, owns each server's
// connection (upload client and sync thread), builds the paths of the
// workspace file and the cache files, and keeps the selected server's
// manufacturer names for the editor. Everything runs on the GUI thread, but
// for the workspace read that StartRead puts on a thread of its own.

#include "CAF/String/CAFString.h"
#include "KSFixtureLib/CloudDBInterface.h"
#include "KSFixtureLib/CompositeFixtureStore.h"
#include "KSFixtureLib/FixtureLibrary.h"
#include "KSFixtureLib/MemBasedFixtureStore.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QSqlDatabase;

namespace lxe {

class LocalFixtureDB;
class WorkspaceReadThread;

class KSFixtureLib : public FixtureLibrary {
public:
    explicit KSFixtureLib(QNetworkAccessManager& manager,
                          CloudConnectionOptions const& options = CloudConnectionOptions());
    ~KSFixtureLib() override;

    // Host, user and password. A host that is no server address, or a cache
    // that cannot be opened even anew, throws a text and leaves the server
    // unconnected (Connect) or the previous connection in place (ConnectProduction).
    void Connect(QString const& host, CAF::String const& user, CAF::String const& password);
    void ConnectProduction(QString const& host, CAF::String const& user, CAF::String const& password);
    void DisconnectProduction();
    void Disconnect();
    void StartUpdates();
    // Stops the sync threads, those of replaced connections too, and keeps
    // everything else: at an ending, when the caches' connections may be gone already.
    void StopSyncThreads();
    CloudDB* GetCloud() const { return mCloud.get(); }
    void SwitchStore(StoreIndex slot, bool on);
    // What the latest connection did with a broken cache file; empty when nothing.
    QString const& GetCacheRecoveryNotice() const { return mRecoveryNotice; }

    // ---- workspace
    bool Read();
    // Starts Read's work on a thread of its own (a read under way is
    // abandoned); TakeRead takes its classes as they come.
    void StartRead();
    // The classes read since the last call, in file order, added to the
    // workspace store as well (the first replaces what it held, as Read
    // does). Once the read has ended, its report is taken with the last ones;
    // a file that gave nothing gives the classes the store held at the start.
    std::vector<COMPtr<IFixtureClass>> TakeRead();
    // From StartRead until TakeRead has taken the end of the read.
    bool IsReading() const { return mReading != nullptr; }
    // Blocks until the read has ended; TakeRead then takes the rest.
    void WaitForRead();
    // Abandons the read under way; the store keeps the classes taken.
    void StopRead();
    // Records read so far and those the file declares (0 until the first is read).
    std::uint32_t GetReadDone() const;
    std::uint32_t GetReadDeclared() const;
    // False, writing nothing, while a read is under way: the file is never
    // replaced by part of itself. A write under way ends first.
    bool Write();
    // Hands the fixtures of the list to the workspace store's worker
    // (MemBasedFixtureStore::StartWrite), which tells `tellEnd` once the
    // write has ended. While a read is under way, or where there is no data
    // folder, it writes nothing and the save fails; the store takes their
    // classes all the same: they are what the workspace holds, for a
    // recovery file. Not while another write is under way.
    void StartWrite(WorkspaceSaveList fixtures, std::function<void()> tellEnd = std::function<void()>());
    // MemBasedFixtureStore::MakeAhead.
    void MakeAhead(std::shared_ptr<ClassMaker> maker, std::function<void()> made)
    {
        mLocalStore.MakeAhead(std::move(maker), std::move(made));
    }
    bool IsWriting() const { return mLocalStore.IsWriting(); }
    bool HasWriteEnded() const { return mLocalStore.HasWriteEnded(); }
    // Blocks until the write under way has ended; no event loop runs.
    void WaitForWrite() { mLocalStore.WaitForWrite(); }
    // Takes the end of the write, once it has ended: whether it saved. The
    // fixtures take the classes made for them in HandOverMade's slices
    // (MemBasedFixtureStore::TakeWriteEnd); the write is under way until then.
    bool TakeWriteEnd();
    bool HandOverMade(std::chrono::steady_clock::time_point until) { return mLocalStore.HandOverMade(until); }
    // TakeWriteEnd, unless taken, and the hand-over to the last: whether it
    // saved. What the save replaced is let go on the worker; after a
    // WaitForWrite, as at an ending, that is over on return.
    bool FinishWrite();
    // Records written so far by the write under way, of those to write.
    std::uint32_t GetWriteDone() const { return mLocalStore.GetWriteDone(); }
    std::uint32_t GetWriteTotal() const { return mLocalStore.GetWriteTotal(); }
    // Why the latest Write failed; empty after a successful one.
    QString GetWorkspaceWriteError() const;
    // Whether a Write would write what the workspace file already holds
    // since it was read or last written: nothing changed.
    bool WorkspaceHoldsItsFile() const { return !IsReading() && mLocalStore.HoldsWhatTheFileHolds(); }
    // The same for a save of the fixtures of the list.
    bool WorkspaceHoldsItsFile(WorkspaceSaveList const& fixtures) const
    {
        return !IsReading() && mLocalStore.HoldsWhatTheFileHolds(fixtures);
    }
    // Moves whenever a write has ended that had other classes than the file
    // held when it began: a save of nothing changed leaves what lists the
    // workspace as it is, and one listed during a save lists it anew after.
    std::uint64_t GetWrittenClassesRevision() const { return mWrittenClassesRevision; }
    // Whether fixtures the last saves changed wait to be told to the library
    // panel's index, and the next slice of them told.
    bool HasUntoldWorkspaceChanges() const { return mLocalStore.HasUntoldChanges(); }
    void TellMoreWorkspaceChanges() { mLocalStore.TellMoreChanges(); }
    // What the latest Read could not take from the workspace file.
    WorkspaceReadReport const& GetWorkspaceReadReport() const { return mLocalStore.GetReadReport(); }
    void AddLocalFixture(IFixtureClass* fixtureClass);
    // To read: the store's classes handed out to be changed
    // (MemBasedFixtureStore::GetClasses) have every reader of its index read it whole.
    utl::InterfaceArray<IFixtureClass> const& GetLocalFixtures() const { return mLocalStore.Classes(); }
    // Adds the class of a JSON fixture file to the workspace; false when the file gives none.
    bool ImportLocalFixture(QString const& path);
    // Hands the workspace classes to the selected server's transfer, then empties them.
    void UploadLocalToCloud();
    // The sync threads keep the caches up to date; there is nothing to ask for.
    void UpdateFromCloud() {}
    void PerformFullUpdate() {}

    // ---- cloud queries
    LocalFixtureDB* GetCloudDB() const { return mCloudCache.get(); }
    CompositeFixtureStore& GetCompositeStore() { return mComposite; }
    bool IsCloudFixture(sys::ClassId const& classId, bool production, CAF::String const* name,
                        CAF::String const* manufacturer);
    std::set<QString> const& GetCachedCloudManufacturers();
    bool ManufacturerExistsCloud(CAF::String const& name);
    bool ManufacturerExistsCloud(QString const& name);
    bool AddManufacturerNameToCache(QString const& name);
    QSqlDatabase* GetLocalDB();
    void GenerateGUIDFile(std::string const& path);
    void ForEach(std::function<void(IFixtureClass*)> const& onClass,
                 std::function<void(sys::ClassId const&)> const& onFailure);

    // ---- paths; empty when the host is no server address or there is no data folder
    static bool IsValidHost(QString const& host);
    static QString BuildLocalDBFileName(QString const& host);
    static QString BuildLocalDBDownloadURL(QString const& host);
    static CAF::String getSharedStoragePath();
    // The folder (created) under the library's data folder, followed by the file name.
    static QString MakeLocalDir(QString const& subPath, QString const& fileName);
    // The cache database shipped with the program, in "../SharedSupport/" beside its folder.
    static QString BundledFixtureLibraryPath();
    // Copies the shipped cache database to the host's cache path when no cache is there.
    static void CopyFixtureLibraryIfRequired(QString const& host);

private:
    struct Opened {
        std::shared_ptr<LocalFixtureDB> cache;
        std::unique_ptr<CloudDB> cloud;
    };
    Opened Open(QString const& host, CAF::String const& user, CAF::String const& password);

    std::unique_ptr<CloudDB> mCloud;
    std::unique_ptr<CloudDB> mProductionCloud;
    std::shared_ptr<LocalFixtureDB> mCloudCache;
    std::shared_ptr<LocalFixtureDB> mProductionCache;
    MemBasedFixtureStore mLocalStore;
    std::unique_ptr<WorkspaceReadThread> mReading;
    // The read under way has replaced what the store held.
    bool mReadReplaced = false;
    // What the store held when the read started: the workspace when the file gives nothing.
    std::vector<COMPtr<IFixtureClass>> mHeldAtRead;
    bool mNoDataFolder = false;
    std::uint64_t mWrittenClassesRevision = 0;
    CompositeFixtureStore mComposite;
    QNetworkAccessManager& mManager;
    CloudConnectionOptions mOptions;
    QString mRecoveryNotice;
    std::set<QString> mCloudManufacturers;
};

} // namespace lxe
