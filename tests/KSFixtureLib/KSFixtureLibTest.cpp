// The application's fixture library: paths under the data folder, connecting
// and reconnecting servers, broken caches, the store switches and the cloud
// queries of the editor.

#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/CefXmlValues.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/QtText.h"

#include "AllocationFailure.h"
#include "CloudTestUtil.h"
#include "StoreTestUtil.h"
#include "Support/AllocationCount.h"
#include "Support/FileSizeLimit.h"
#include "Support/LibraryIndexCheck.h"
#include "Support/WorkspaceReadHold.h"
#include "UploadTestUtil.h"
#include "WorkspaceTestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace cloud_test;
using namespace upload_test;

// A data folder of the test's own.
class DataFolder {
public:
    // Saves the previous XDG_DATA_HOME before pointing it at the temporary directory, so every
    // path the library derives from the data home lands inside mDir for this test. The destructor
    // body puts the saved value back before mDir is destroyed, because a destructor's body runs
    // before its members are destroyed.
    DataFolder() : mOld(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", mDir.path().toUtf8()); }
    ~DataFolder() { qputenv("XDG_DATA_HOME", mOld); }
    QString Path() const { return mDir.path(); }

private:
    // Declared before mOld, so it is built first and its path exists when the constructor body
    // reads it.
    QTemporaryDir mDir;
    QByteArray mOld;
};

// Connection options for the loopback tests: the sync settings and the upload request settings
// both come from FastOptions().
lxe::CloudConnectionOptions FastConnection()
{
    // Starts from the default options, so only the sync and upload members differ from a plain
    // connection.
    lxe::CloudConnectionOptions options;
    options.sync = FastOptions();
    options.upload = FastOptions().request;
    return options;
}

// Each test gets its own DataFolder and one network manager that all of its libraries share. data
// is declared before manager, so the data home is redirected before the manager or any library
// exists.
class KSFixtureLibTest : public ::testing::Test {
protected:
    // Makes sure a core application exists before any test body builds a library.
    void SetUp() override { localdb_test::EnsureCoreApplication(); }
    DataFolder data;
    QNetworkAccessManager manager;
};

// The cache file lies under <data home>/TolmiraGroup/FixtureLibrary/<host with
// port>/Schema2/kscloud.db. The download URL uses https with the bare host and the same
// Schema2/kscloud.db tail. The workspace file lies directly in the FixtureLibrary folder.
TEST_F(KSFixtureLibTest, PathsLieUnderTheLibraryFolder)
{
    const QString file = lxe::KSFixtureLib::BuildLocalDBFileName(QStringLiteral("fixtures.example.com:8443"));
    EXPECT_EQ(file,
              data.Path() + "/TolmiraGroup/FixtureLibrary/fixtures.example.com:8443/Schema2/kscloud.db");
    // Building the file name also creates its folder, since nothing else here makes it.
    EXPECT_TRUE(QFileInfo(file).dir().exists());
    EXPECT_EQ(lxe::KSFixtureLib::BuildLocalDBDownloadURL(QStringLiteral("fixtures.example.com")),
              "https://fixtures.example.com/Schema2/kscloud.db");
    // getSharedStoragePath returns the library's own string type, so it is converted before it is
    // compared with the QString path.
    EXPECT_EQ(lxe::ToQString(lxe::KSFixtureLib::getSharedStoragePath()),
              data.Path() + "/TolmiraGroup/FixtureLibrary/Workspace.db");
}

TEST_F(KSFixtureLibTest, HostsThatAreNoServerAddressBuildNoPath)
{
    // Each string breaks a different host rule: empty, dot segments, slashes or a backslash, a
    // space, an empty port, ports above 65535 (123456, 70000), a non-numeric port, a leading or
    // trailing hyphen in a label, a leading dot, an empty label, a non-ASCII letter, a query mark
    // and user info.
    for (const char* host : {"",
                             "..",
                             "../etc",
                             "a/b",
                             "a\\b",
                             "host name",
                             "host:",
                             "host:123456",
                             "host:70000",
                             "host:80x",
                             "-host",
                             "a-.example.com",
                             ".hidden",
                             "h..x",
                             "hóst",
                             "host?x",
                             "user@host"}) {
        // Names the host in any failure message, since one loop checks every host.
        SCOPED_TRACE(host);
        EXPECT_TRUE(lxe::KSFixtureLib::BuildLocalDBFileName(QString::fromUtf8(host)).isEmpty());
        EXPECT_TRUE(lxe::KSFixtureLib::BuildLocalDBDownloadURL(QString::fromUtf8(host)).isEmpty());
        // A new library for each host, so a failed Connect cannot leave state behind that affects
        // the next host.
        lxe::KSFixtureLib library(manager);
        // Connect reports a rejected host by throwing a std::string, and the library keeps no
        // cloud object afterwards.
        EXPECT_THROW(library.Connect(QString::fromUtf8(host), CAF::String(), CAF::String()), std::string);
        EXPECT_EQ(library.GetCloud(), nullptr);
    }
    // The data folder still being empty shows that no rejected host created a folder, even one
    // under the library's own tree.
    EXPECT_EQ(QDir(data.Path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// A memory shortage while the connection opens is told as a cache that
// cannot open, which the window reports and goes on from; the next connect works.
TEST_F(KSFixtureLibTest, AShortageWhileConnectingIsToldLikeACacheThatCannotOpen)
{
    // Needs allocation failure injection. Where that is unavailable the test is skipped rather
    // than passing without the failure ever happening.
    if (!ks::test::kCanFailAllocations)
        GTEST_SKIP() << "allocations cannot be made to fail under ThreadSanitizer";
    const QString host = QStringLiteral("fixtures.example.com");
    lxe::KSFixtureLib library(manager);
    // Fails the next allocation whose size equals a CloudDB, which is the object Connect builds
    // for the cache.
    ks::test::FailNextAllocationOf(sizeof(lxe::CloudDB));
    try {
        library.Connect(host, CAF::String(), CAF::String());
        // Reached only if Connect returned normally despite the failed allocation.
        ADD_FAILURE() << "connected";
    } catch (std::string const& failure) {
        EXPECT_EQ(failure, "LocalDB - Not enough memory to open the fixture cache");
    }
    // Confirms that the injected failure was actually hit, so the thrown message did not come from
    // some other path.
    EXPECT_TRUE(ks::test::AllocationFailed());
    EXPECT_EQ(library.GetCloud(), nullptr);
    // The same library and host connect without injection. This shows the failed attempt left
    // nothing behind that blocks a retry.
    library.Connect(host, CAF::String(), CAF::String());
    EXPECT_NE(library.GetCloud(), nullptr);
}

// A cache file and a journal of 4096 'x' bytes each are not a database. Connect must still succeed
// with a new, empty cache and a recovery notice that the window can show.
TEST_F(KSFixtureLibTest, ABrokenCacheIsMovedAsideAndReplaced)
{
    const QString host = QStringLiteral("broken.example.com");
    const QString path = lxe::KSFixtureLib::BuildLocalDBFileName(host);
    const QByteArray garbage(4096, 'x');
    // The empty suffix writes the database file itself, and "-journal" writes its journal beside
    // it.
    for (const char* suffix : {"", "-journal"}) {
        QFile file(path + suffix);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    lxe::KSFixtureLib library(manager);
    // Connect must not throw. The broken file is handled inside Connect instead of failing the
    // sign-in.
    ASSERT_NO_THROW(library.Connect(host, CAF::String(), CAF::String()));
    ASSERT_NE(library.GetCloudDB(), nullptr);
    EXPECT_TRUE(library.GetCloudDB()->GetFixturesClassIds().empty());
    EXPECT_FALSE(library.GetCacheRecoveryNotice().isEmpty());

    // SQLite may drop a journal that belongs to no database; none stays beside the new cache.
    const QStringList aside = QFileInfo(path).dir().entryList({QStringLiteral("kscloud.db.broken-*")});
    // The broken file is kept, renamed with a broken- suffix. At least one such file must exist,
    // and the first one must hold the original bytes.
    ASSERT_GE(aside.size(), 1);
    QFile moved(QFileInfo(path).dir().filePath(aside.front()));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), garbage);
    QFile journal(path + "-journal");
    // Passes when the journal is missing or its bytes differ from the garbage. Either way, the old
    // journal is not kept beside the new cache.
    EXPECT_FALSE(journal.open(QIODevice::ReadOnly) && journal.readAll() == garbage);
}

// A cache of the previous layout: many attribute rows, without the two
// indexes this version adds, compacted so that building them must grow the
// file. Returns the file's size.
qint64 WriteOldLayoutCache(const QString& path)
{
    using namespace localdb_test;
    {
        // Scoped so the database closes before the Probe below opens the same file.
        lxe::LocalFixtureDB db(path);
        db.AppendManufacturer(1, CAF::String("Maker"));
        // Each fixture gets two modes, Std and Ext, with the same attribute cells, so the attr
        // table gets many rows.
        const std::vector<AttrDesc> cell = {{1, 1, 0, 0, "Dim"}, {3, 2, 3, 4, "Pan", 10, 200}};
        const lxe::FixtureDefn defn = MakeDefn({{"Std", 0, {cell}}, {"Ext", 16, {cell}}});
        // 400 fixtures with ids 1 to 400, all of manufacturer 1.
        for (int id = 1; id <= 400; ++id)
            db.AddFixture(RowOf(*MakeClass("Spot", defn), id, 1, id));
    }
    // Each statement must succeed. Dropping the two indexes gives the previous layout. Switching
    // the journal to delete mode and vacuuming compacts the file, so that rebuilding the indexes
    // has to grow it.
    Probe probe(path);
    for (const char* statement :
         {"drop index attr_mode_id", "drop index wheels_attr_id", "pragma journal_mode = delete", "vacuum"})
        EXPECT_TRUE(probe.Exec(statement)) << statement;
    // The compacted size, which the full-disk case uses as its file size limit.
    return QFileInfo(path).size();
}

// Overwrites the first page of the attr table.
void DamageAttrTable(const QString& path)
{
    // Both values are read while the Probe is open, then used after it closes, so nothing else
    // holds the file while it is overwritten.
    qint64 root = 0;
    qint64 pageSize = 0;
    {
        localdb_test::Probe probe(path);
        // The attr table's first page number as recorded in sqlite_master.
        root = probe.Number(QStringLiteral("select rootpage from sqlite_master where name = 'attr'"));
        pageSize = probe.Number(QStringLiteral("pragma page_size"));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // SQLite numbers pages from 1, so page root starts at (root - 1) * pageSize. For example, root
    // 3 with 4096-byte pages starts at byte 8192.
    ASSERT_TRUE(file.seek((root - 1) * pageSize));
    // Fills the whole page with one repeated byte, so the table's first page no longer holds what
    // SQLite wrote there.
    file.write(QByteArray(static_cast<int>(pageSize), '\x5a'));
}

// Sign-in on a cache whose added indexes cannot be built: it is moved aside
// like a broken file and a new cache takes its place.
TEST_F(KSFixtureLibTest, AnOldCacheWhoseIndexesCannotBeBuiltIsReplaced)
{
    // Two ways the added indexes can fail to build. In one the file may not grow past its
    // compacted size; in the other the attr table's first page is overwritten.
    for (const bool fullDisk : {false, true}) {
        SCOPED_TRACE(fullDisk ? "full disk" : "damaged attr table");
        // Each case uses its own host, so the two caches lie in different folders and cannot
        // affect each other.
        const QString host =
            fullDisk ? QStringLiteral("full.example.com") : QStringLiteral("damaged.example.com");
        const QString path = lxe::KSFixtureLib::BuildLocalDBFileName(host);
        const qint64 size = WriteOldLayoutCache(path);
        if (!fullDisk)
            DamageAttrTable(path);
        lxe::KSFixtureLib library(manager);
        {
            // A null pointer in the damaged case. The limit lives only for the Connect call, so
            // the checks afterwards run without it.
            const std::unique_ptr<ks::test::FileSizeLimit> limit(fullDisk ? new ks::test::FileSizeLimit(size)
                                                                          : nullptr);
            ASSERT_NO_THROW(library.Connect(host, CAF::String(), CAF::String()));
        }
        ASSERT_NE(library.GetCloudDB(), nullptr);
        // No fixture class ids means Connect replaced the 400-fixture cache with a new one instead
        // of keeping the old file.
        EXPECT_TRUE(library.GetCloudDB()->GetFixturesClassIds().empty()) << "a new cache";
        EXPECT_FALSE(library.GetCacheRecoveryNotice().isEmpty());
        const QStringList aside = QFileInfo(path).dir().entryList({QStringLiteral("kscloud.db.broken-*")});
        EXPECT_FALSE(aside.isEmpty());
    }
}

// Switching a store on or off changes which child stores the composite lists. It never changes the
// library's connections.
TEST_F(KSFixtureLibTest, StoreSwitchesChangeSlotsOnly)
{
    lxe::KSFixtureLib library(manager);
    library.Connect(QStringLiteral("switch.example.com"), CAF::String(), CAF::String());
    auto& composite = library.GetCompositeStore();
    // After Connect, both the local slot and the cloud slot are filled, and the cloud slot holds
    // the library's own cache.
    ASSERT_NE(composite.GetChildStore(lxe::kLocalStore), nullptr);
    EXPECT_EQ(composite.GetChildStore(lxe::kCloudStore), library.GetCloudDB());

    library.AddLocalFixture(MakeUploadClass(QStringLiteral("Local"), QStringLiteral("Maker")).Get());
    EXPECT_EQ(composite.GetIndex().size(), 1u);
    // Switching the local store off removes its one entry from the composite index, and switching
    // it back on restores that entry.
    library.SwitchStore(lxe::kLocalStore, false);
    EXPECT_TRUE(composite.GetIndex().empty());
    library.SwitchStore(lxe::kLocalStore, true);
    EXPECT_EQ(composite.GetIndex().size(), 1u);
    // Switching production on without a production connection leaves that slot empty and keeps the
    // cloud connection.
    library.SwitchStore(lxe::kProductionStore, true);
    EXPECT_EQ(composite.GetChildStore(lxe::kProductionStore), nullptr);
    EXPECT_NE(library.GetCloud(), nullptr);
}

// Before Connect, IsCloudFixture reports false and a manufacturer name can still be added. After
// Connect, the cache is filled by hand: one maker with id 1, one class, and one row for the class.
TEST_F(KSFixtureLibTest, CloudQueriesOfTheEditor)
{
    lxe::KSFixtureLib library(manager);
    const auto fixtureClass = MakeUploadClass(QStringLiteral("Wash"), QStringLiteral("Maker"));
    const sys::ClassId guid = lxe::ClassIdOf(fixtureClass);
    EXPECT_FALSE(library.IsCloudFixture(guid, false, nullptr, nullptr));
    EXPECT_TRUE(library.AddManufacturerNameToCache(QStringLiteral("Offline")));

    library.Connect(QStringLiteral("queries.example.com"), CAF::String(), CAF::String());
    lxe::LocalFixtureDB* cache = library.GetCloudDB();
    ASSERT_TRUE(cache->AppendManufacturer(1, CAF::String("Maker")));
    ASSERT_TRUE(cache->AppendFixtureClass(1, CAF::String("Spot")));
    ASSERT_TRUE(cache->AddFixture(localdb_test::RowOf(*fixtureClass, 1, 1)));

    const CAF::String name("Wash");
    const CAF::String other("Other");
    const CAF::String maker("Maker");
    // With null name and maker only the class id is checked. A non-null name or maker must also
    // match, and a mismatch in either gives false.
    EXPECT_TRUE(library.IsCloudFixture(guid, false, nullptr, nullptr));
    EXPECT_TRUE(library.IsCloudFixture(guid, false, &name, &maker));
    EXPECT_FALSE(library.IsCloudFixture(guid, false, &other, &maker));
    EXPECT_FALSE(library.IsCloudFixture(guid, false, &name, &other));
    // The true flag asks about the production store, which is not connected here.
    EXPECT_FALSE(library.IsCloudFixture(guid, true, nullptr, nullptr)) << "no production connection";
    {
        // Answered from the index: the class itself is not decoded.
        localdb_test::Probe probe(
            lxe::KSFixtureLib::BuildLocalDBFileName(QStringLiteral("queries.example.com")));
        // Overwrites every stored class blob with text that is not a class. The true result below
        // then shows that the query reads the index columns and never decodes the blob.
        ASSERT_TRUE(probe.Exec(QStringLiteral("update fixture set data = 'zz'")));
    }
    EXPECT_TRUE(library.IsCloudFixture(guid, false, &name, &maker));

    EXPECT_TRUE(library.ManufacturerExistsCloud(QStringLiteral("Maker")));
    // Manufacturer names are matched case-sensitively: "Maker" is found and "maker" is not.
    EXPECT_FALSE(library.ManufacturerExistsCloud(QStringLiteral("maker")));
    // Adding a new name returns true; adding the same name again returns false.
    EXPECT_TRUE(library.AddManufacturerNameToCache(QStringLiteral("Nüw")));
    EXPECT_FALSE(library.AddManufacturerNameToCache(QStringLiteral("Nüw")));
    // The name added as a QString is found through the library's own string type, including its
    // non-ASCII letter.
    EXPECT_TRUE(library.ManufacturerExistsCloud(lxe::FromQString(QStringLiteral("Nüw"))));
}

// With no server connected, the upload cannot happen, and the workspace must still hold its one
// class.
TEST_F(KSFixtureLibTest, AnUploadThatIsRefusedKeepsTheWorkspaceClasses)
{
    lxe::KSFixtureLib library(manager);
    library.AddLocalFixture(MakeUploadClass(QStringLiteral("Kept"), QStringLiteral("Maker")).Get());
    library.UploadLocalToCloud();
    EXPECT_EQ(library.GetLocalFixtures().Count(), 1u) << "no server connected";
}

// Read returns false when no workspace file exists. A second library then reads back what the
// first wrote, with the classes in the order they were added.
TEST_F(KSFixtureLibTest, TheWorkspaceIsWrittenAndReadBackInOrder)
{
    lxe::KSFixtureLib library(manager);
    EXPECT_FALSE(library.Read()) << "no workspace yet";
    library.AddLocalFixture(MakeUploadClass(QStringLiteral("First"), QStringLiteral("Maker")).Get());
    library.AddLocalFixture(MakeUploadClass(QStringLiteral("Second"), QStringLiteral("Maker")).Get());
    ASSERT_TRUE(library.Write());

    // A separate library, so the check uses only what was written to the shared workspace file.
    lxe::KSFixtureLib reader(manager);
    ASSERT_TRUE(reader.Read());
    ASSERT_EQ(reader.GetLocalFixtures().GetCount(), 2u);
    EXPECT_EQ(lxe::LightNameOf(reader.GetLocalFixtures()[0]).utf8StdString(), "First");
    EXPECT_EQ(lxe::LightNameOf(reader.GetLocalFixtures()[1]).utf8StdString(), "Second");
}

// Of three files, only the valid JSON is imported. A truncated array and a missing file both
// return false and add nothing.
TEST_F(KSFixtureLibTest, ImportLocalFixtureAddsTheClassOfAJsonFile)
{
    QTemporaryDir folder;
    // The non-ASCII letters check that the name survives the JSON round trip unchanged.
    const auto fixtureClass = MakeUploadClass(QStringLiteral("Ämber Wash"), QStringLiteral("Lüx"));
    const QString json = folder.filePath(QStringLiteral("wash.json"));
    ASSERT_TRUE(fixtureClass->WriteJSON(lxe::CefText(json)));
    QFile broken(folder.filePath(QStringLiteral("broken.json")));
    // "[1, 2" is JSON cut off before its closing bracket.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly) && broken.write("[1, 2") > 0);
    broken.close();

    lxe::KSFixtureLib library(manager);
    EXPECT_TRUE(library.ImportLocalFixture(json));
    EXPECT_FALSE(library.ImportLocalFixture(broken.fileName()));
    EXPECT_FALSE(library.ImportLocalFixture(folder.filePath(QStringLiteral("missing.json"))));
    ASSERT_EQ(library.GetLocalFixtures().GetCount(), 1u);
    EXPECT_EQ(lxe::LightNameOf(library.GetLocalFixtures()[0]).utf8StdString(), "Ämber Wash");
    // The imported class keeps the class id of the class that was written.
    EXPECT_EQ(lxe::ClassIdOf(library.GetLocalFixtures()[0]), lxe::ClassIdOf(fixtureClass));
}

// The shipped cache database beside the test program, removed afterwards.
class BundledCache {
public:
    // Creates the folder of the bundled path and writes the given bytes there. If the file cannot
    // be opened, nothing is written and the test sees no bundled cache.
    explicit BundledCache(QByteArray const& content) : mPath(lxe::KSFixtureLib::BundledFixtureLibraryPath())
    {
        QDir().mkpath(QFileInfo(mPath).path());
        QFile file(mPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
    // Removes the file first, then the folder. rmdir succeeds only on an empty folder, so a folder
    // that holds anything else stays.
    ~BundledCache()
    {
        QFile::remove(mPath);
        QDir().rmdir(QFileInfo(mPath).path());
    }

private:
    QString mPath;
};

// An unreadable or missing file yields an empty array, which compares unequal to any expected
// content.
QByteArray ContentOf(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// CopyFixtureLibraryIfRequired copies the bundled cache to a host's cache path only when a bundled
// file exists and no cache is there yet.
TEST_F(KSFixtureLibTest, TheShippedCacheIsCopiedOnlyWhereNoneIs)
{
    const QString host = QStringLiteral("shipped.example.com");
    const QString target = lxe::KSFixtureLib::BuildLocalDBFileName(host);
    // The bundled file lies in a SharedSupport folder one level above the program's folder.
    EXPECT_TRUE(lxe::KSFixtureLib::BundledFixtureLibraryPath().endsWith("/../SharedSupport/kscloud.db"));

    lxe::KSFixtureLib::CopyFixtureLibraryIfRequired(host);
    // Without a bundled file, the call creates no cache.
    EXPECT_FALSE(QFile::exists(target)) << "nothing shipped, nothing copied";
    {
        BundledCache shipped("first");
        lxe::KSFixtureLib::CopyFixtureLibraryIfRequired(host);
        EXPECT_EQ(ContentOf(target), "first");
    }
    {
        BundledCache shipped("second");
        lxe::KSFixtureLib::CopyFixtureLibraryIfRequired(host);
        // The second bundle's bytes do not replace the cache that is already there.
        EXPECT_EQ(ContentOf(target), "first") << "an existing cache stays";
        // A host that climbs out of the library folder must not make the copy write anywhere.
        lxe::KSFixtureLib::CopyFixtureLibraryIfRequired(QStringLiteral("../escape"));
    }
    // The host folder holds only kscloud.db: no backup or temporary file is left beside it.
    EXPECT_EQ(QFileInfo(target).dir().entryList(QDir::Files), QStringList{QStringLiteral("kscloud.db")});
    // The rejected host did not create an escape folder under the TolmiraGroup folder.
    EXPECT_FALSE(QFile::exists(data.Path() + "/TolmiraGroup/escape"));
}

// The same fixture under its own suite name, for the tests that run sync, read or write threads.
class KSFixtureLibThreadTest : public KSFixtureLibTest {};

// Reconnecting to a second server must stop the first server's sync thread. The last Populate
// argument matches the class-id counts that these tests expect after a sync.
TEST_F(KSFixtureLibThreadTest, ASecondConnectStopsTheFirstSyncThread)
{
    LoopbackServer first;
    LoopbackServer second;
    Populate(first.model, 2, 2, 5);
    Populate(second.model, 2, 2, 3);
    lxe::KSFixtureLib library(manager, FastConnection());
    library.Connect(HostOf(first.server), CAF::String(), CAF::String());
    int inSync = 0;
    // Counts InSync signals from the first server's cache object.
    QObject::connect(library.GetCloud(), &lxe::CloudDB::InSync, [&inSync] { ++inSync; });
    library.StartUpdates();
    ASSERT_TRUE(WaitFor([&] { return inSync > 0; }, 10000));

    // After this line, GetCloud returns the second connection's object, so the signal is connected
    // again below.
    library.Connect(HostOf(second.server), CAF::String(), CAF::String());
    // The first server's request count is taken after the switch. Any later growth could only come
    // from a sync thread that is still running.
    const size_t firstRequests = first.server.Log().size();
    QObject::connect(library.GetCloud(), &lxe::CloudDB::InSync, [&inSync] { ++inSync; });
    // Reset after the reconnect and before StartUpdates, so only syncs that end after this point
    // are counted.
    inSync = 0;
    library.StartUpdates();
    ASSERT_TRUE(WaitFor([&] { return inSync > 0; }, 10000));
    EXPECT_EQ(first.server.Log().size(), firstRequests) << "the first sync thread has stopped";
    // Three class ids, as populated on the second server, so the cache now follows that server.
    EXPECT_EQ(library.GetCloudDB()->GetFixturesClassIds().size(), 3u);
    // The composite's cloud slot holds the new connection's cache, not the first one.
    EXPECT_EQ(library.GetCompositeStore().GetChildStore(lxe::kCloudStore), library.GetCloudDB());
}

// Two libraries connected to one host get the same cache object. A sync run by one of them is seen
// by the other after the first is gone.
TEST_F(KSFixtureLibThreadTest, TwoLibrariesOnOneServerShareOneCache)
{
    LoopbackServer loopback;
    Populate(loopback.model, 1, 1, 4);
    lxe::KSFixtureLib library(manager, FastConnection());
    library.Connect(HostOf(loopback.server), CAF::String(), CAF::String());
    {
        lxe::KSFixtureLib temporary(manager, FastConnection());
        temporary.Connect(HostOf(loopback.server), CAF::String(), CAF::String());
        EXPECT_EQ(temporary.GetCloudDB(), library.GetCloudDB());
        bool synced = false;
        QObject::connect(temporary.GetCloud(), &lxe::CloudDB::InSync, [&synced] { synced = true; });
        temporary.StartUpdates();
        // The temporary library's sync must finish before it is destroyed at the end of this
        // block.
        ASSERT_TRUE(WaitFor([&] { return synced; }, 10000));
    }
    // Four class ids: the other library's sync filled the shared cache, and the cache outlives
    // that library.
    EXPECT_EQ(library.GetCloudDB()->GetFixturesClassIds().size(), 4u);
}

// A production connection made first must survive a later Connect to another server, and its
// classes appear in the composite.
TEST_F(KSFixtureLibThreadTest, ProductionConnectsBesideTheSelectedServer)
{
    LoopbackServer selected;
    LoopbackServer production;
    Populate(production.model, 1, 1, 2);
    lxe::KSFixtureLib library(manager, FastConnection());
    library.ConnectProduction(HostOf(production.server), CAF::String(), CAF::String());
    library.Connect(HostOf(selected.server), CAF::String(), CAF::String());
    EXPECT_NE(library.GetCompositeStore().GetChildStore(lxe::kProductionStore), nullptr);
    library.StartUpdates();
    // The selected server is not populated, so the production server's two classes are the only
    // source of these two ids.
    ASSERT_TRUE(
        WaitFor([&] { return library.GetCompositeStore().GetFixturesClassIds().size() == 2; }, 10000));
    // Disconnecting production empties its slot and removes its classes from the composite.
    library.DisconnectProduction();
    EXPECT_EQ(library.GetCompositeStore().GetChildStore(lxe::kProductionStore), nullptr);
    EXPECT_TRUE(library.GetCompositeStore().GetFixturesClassIds().empty());
}

// ---- the workspace read on a thread of its own

std::vector<std::string> LocalNames(lxe::KSFixtureLib& library)
{
    // Names in the order the local store gives them, so comparisons also check order.
    std::vector<std::string> names;
    for (IFixtureClass* fixtureClass : library.GetLocalFixtures())
        names.push_back(lxe::LightNameOf(fixtureClass).utf8StdString());
    return names;
}

QString WorkspaceFilePath()
{
    // The workspace file path converted to a QString for the Qt file calls below.
    return lxe::ToQString(lxe::KSFixtureLib::getSharedStoragePath());
}

int WorkspaceBackups()
{
    // Counts files named "<workspace file name>.<anything>.bak" in the workspace's folder.
    const QFileInfo file(WorkspaceFilePath());
    return file.dir().entryList({file.fileName() + ".*.bak"}, QDir::Files).size();
}

// The read on a thread gives what the read in one call gives, on sound,
// damaged and missing files: the same classes in the store (or what it held,
// kept), the same report and a backup of whatever it could not take.
TEST_F(KSFixtureLibThreadTest, TheReadOnAThreadTakesWhatTheReadInOneCallTakes)
{
    using namespace workspace_test;
    // Two enciphered class records. The good file is version 1 with three records, the Spot record
    // appearing twice.
    const std::string spot = Encipher(ClassJson("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", "Spot", "Acme"));
    const std::string wash = Encipher(ClassJson("{11111111-2222-3333-4444-555555555555}", "Wash", "Brite"));
    const std::string good = File(1, {spot, wash, spot});
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each case is read once in one call and once on a thread, and the two results must agree. The
    // cases are a sound file, an empty file, no file, a file cut 7 bytes before its end, one
    // mangled record, version 2, and extra bytes after the last record.
    const Case cases[] = {
        {"sound", good},
        {"no fixtures", File(1, {})},
        {"no file", std::string()},
        {"truncated in a record", good.substr(0, good.size() - 7)},
        {"a refused record", File(1, {spot, "zz" + wash, spot})},
        {"version 2", File(2, {spot})},
        {"bytes after the last record", good + "junk"},
    };
    const auto before = MakeUploadClass(QStringLiteral("Before"), QStringLiteral("Maker"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with no workspace file and no backups, so backup counts come from this
        // case alone.
        QFile::remove(WorkspaceFilePath());
        for (const QString& backup : QFileInfo(WorkspaceFilePath()).dir().entryList({"*.bak"}))
            QFile::remove(QFileInfo(WorkspaceFilePath()).dir().filePath(backup));
        // The no-file case leaves the workspace missing, and every other case writes its bytes.
        if (std::string(c.name) != "no file")
            ASSERT_TRUE(WriteBytes(WorkspaceFilePath(), c.bytes));

        // Both libraries hold a "Before" class before the read, so the comparison also covers what
        // a read does with the store's earlier contents.
        lxe::KSFixtureLib once(manager);
        once.AddLocalFixture(before.Get());
        once.Read();
        // Backups that the read in one call made. The threaded read below must make the same
        // number.
        const int backupsOfOne = WorkspaceBackups();

        lxe::KSFixtureLib threaded(manager);
        threaded.AddLocalFixture(before.Get());
        threaded.StartRead();
        // TakeRead hands over the classes the finished read produced.
        threaded.WaitForRead();
        std::vector<std::string> handed;
        for (const COMPtr<IFixtureClass>& fixtureClass : threaded.TakeRead())
            handed.push_back(lxe::LightNameOf(fixtureClass.Get()).utf8StdString());
        EXPECT_FALSE(threaded.IsReading());
        // The classes' index records came with them, built on the read's thread
        // (before the classes are handed out below, which drops them).
        threaded.SwitchStore(lxe::kLocalStore, true);
        // The one-call library is switched in before built is taken, so its own index work is not
        // counted against the thread check.
        once.SwitchStore(lxe::kLocalStore, true);
        const std::uint64_t built = lxe::FixtureIndexEntryRep::BuiltOnThisThread();
        const std::vector<lxe::FixtureIndexEntry> listed = threaded.GetCompositeStore().GetIndex();
        // Listing the threaded library's index built no entry on this thread, so the entries came
        // from the read's thread.
        EXPECT_EQ(lxe::FixtureIndexEntryRep::BuiltOnThisThread(), built);
        const std::vector<lxe::FixtureIndexEntry> listedByOne = once.GetCompositeStore().GetIndex();
        ASSERT_EQ(listed.size(), listedByOne.size());
        // Same index entries in the same order: name and fixture id at each position.
        for (std::size_t at = 0; at < listed.size(); ++at) {
            EXPECT_EQ(listed[at].GetRep()->GetName(), listedByOne[at].GetRep()->GetName());
            EXPECT_EQ(listed[at].GetFixtureId(), listedByOne[at].GetFixtureId());
        }

        EXPECT_EQ(LocalNames(threaded), LocalNames(once));
        EXPECT_EQ(handed, LocalNames(once));
        const lxe::WorkspaceReadReport& expected = once.GetWorkspaceReadReport();
        const lxe::WorkspaceReadReport& report = threaded.GetWorkspaceReadReport();
        EXPECT_EQ(report.IsLossy(), expected.IsLossy());
        EXPECT_EQ(report.mTruncated, expected.mTruncated);
        EXPECT_EQ(report.mOtherVersion, expected.mOtherVersion);
        EXPECT_EQ(report.mTrailingBytes, expected.mTrailingBytes);
        EXPECT_EQ(report.mRefusedRecords, expected.mRefusedRecords);
        EXPECT_EQ(report.mDeclaredRecords, expected.mDeclaredRecords);
        // Both reads leave their backups on disk. For example, one backup from each read makes two
        // in total.
        EXPECT_EQ(WorkspaceBackups(), 2 * backupsOfOne);
        EXPECT_EQ(report.mBackupPath.empty(), expected.mBackupPath.empty());

        // A save after either copies the same records from the file read;
        // the texts made by hand are not what the encoder would write.
        ASSERT_TRUE(once.Write());
        const std::string savedByOne = ReadBytes(WorkspaceFilePath());
        // For the sound file, a save writes back exactly the bytes that were read.
        if (std::string(c.name) == "sound")
            EXPECT_EQ(savedByOne, good);
        // Restores the case's file (or its absence) so that the threaded library's save starts
        // from the same file the first save did.
        if (std::string(c.name) == "no file")
            QFile::remove(WorkspaceFilePath());
        else
            ASSERT_TRUE(WriteBytes(WorkspaceFilePath(), c.bytes));
        ASSERT_TRUE(threaded.Write());
        EXPECT_EQ(ReadBytes(WorkspaceFilePath()), savedByOne);
    }
}

// The workspace file of the read's index tests: two classes of one GUID,
// one without modes (no entries, but a position), makers in no order.
std::vector<COMPtr<lxe::FixtureClass>> StoreIndexedWorkspace()
{
    using store_test::MakeClass;
    // One generated class id shared by Spot and Spot II.
    const sys::ClassId twice(sys::ClassId::Generate);
    // The mode lists give each class its number of modes. Bare has none, so it has no index
    // entries but still takes a position. Beam is Cosmo's only class.
    const std::vector<COMPtr<lxe::FixtureClass>> classes = {MakeClass("Spot", "Brite", {8, 16}, twice),
                                                            MakeClass("Bare", "Acme", {}),
                                                            MakeClass("Wash", "Acme", {12}),
                                                            MakeClass("Spot II", "Brite", {8}, twice),
                                                            MakeClass("Beam", "Cosmo", {2, 3, 4})};
    lxe::MemBasedFixtureStore store;
    for (COMPtr<lxe::FixtureClass> const& fixtureClass : classes)
        store.Add(fixtureClass.Get());
    // The write must succeed. The returned classes keep the stored order, so tests can pick one by
    // position.
    EXPECT_TRUE(store.Write(workspace_test::Caf(WorkspaceFilePath())));
    return classes;
}

// The read's thread makes the workspace's whole index beside its classes,
// which the library's composite takes once nothing but the read changed the
// store; else it follows the store's changes or reads it whole, as before.
// Whatever happens while the file is read or just after, it lists what a
// fresh read of the store lists.
TEST_F(KSFixtureLibThreadTest, TheWorkspaceIndexAfterTheReadIsWhatAFreshReadLists)
{
    // The file's bytes are read once, so every case rewrites the same workspace.
    const std::vector<COMPtr<lxe::FixtureClass>> stored = StoreIndexedWorkspace();
    const std::string file = workspace_test::ReadBytes(WorkspaceFilePath());
    // A class of a maker that no stored class has.
    const COMPtr<lxe::FixtureClass> hazer = store_test::MakeClass("Hazer", "Dusk", {2});
    using Classes = std::vector<COMPtr<IFixtureClass>>;
    using Action = std::function<void(lxe::KSFixtureLib&, Classes const& read)>;
    // Each case runs one action while the read is held and one after it ends.
    const Action none = [](lxe::KSFixtureLib&, Classes const&) {};
    const Action add = [&hazer](lxe::KSFixtureLib& library, Classes const&) {
        library.AddLocalFixture(hazer.Get());
    };
    // Listed as the library panel lists the workspace read, then saved with
    // the fixtures the change leaves: the manufacturers that came and went.
    using Change = std::function<void(Classes&)>;
    // Builds an action that lists the index as the panel does, saves the read classes after the
    // change, and checks the manufacturers followed. Added names are prefixed "+" and come before
    // removed ones, which are prefixed "-".
    const auto saveOf = [&](Change const& change, std::vector<std::string> const& cameWent) -> Action {
        return [&, change, cameWent](lxe::KSFixtureLib& library, Classes const& read) {
            lxe::CompositeFixtureStore& composite = library.GetCompositeStore();
            composite.KeptRevision();
            composite.GetManufacturerIndex();
            // A copy, so the change does not alter the classes the case holds.
            Classes saved = read;
            change(saved);
            lxe::WorkspaceSaveList fixtures;
            for (COMPtr<IFixtureClass> const& fixtureClass : saved)
                fixtures.push_back({fixtureClass, nullptr});
            library.StartWrite(std::move(fixtures));
            library.WaitForWrite();
            // FinishWrite must report success before the manufacturer changes are followed.
            EXPECT_TRUE(library.FinishWrite());
            std::vector<lxe::ManufacturerIndexEntry> added;
            std::vector<lxe::ManufacturerIndexEntry> removed;
            composite.FollowManufacturers(added, removed);
            std::vector<std::string> followed;
            for (lxe::ManufacturerIndexEntry const& entry : added)
                followed.push_back("+" + entry.mName.utf8StdString());
            for (lxe::ManufacturerIndexEntry const& entry : removed)
                followed.push_back("-" + entry.mName.utf8StdString());
            EXPECT_EQ(followed, cameWent);
        };
    };
    // Beam is Cosmo's only fixture, of three modes.
    const Change deleteBeam = [](Classes& classes) { classes.erase(classes.begin() + 4); };
    const Change renameWashAddHazer = [&](Classes& classes) {
        // Renamed with Wash's own class id, so the class is replaced, not added. Acme keeps other
        // classes, so no maker changes.
        classes[2] = store_test::MakeClass("Wash XL", "Acme", {12}, lxe::ClassIdOf(stored[2].Get()));
        // Hazer brings in Dusk, the one manufacturer this save adds.
        classes.emplace_back(hazer.Get());
    };
    struct Case {
        const char* name;
        Action whileRead;
        Action justAfter;
    };
    const Case cases[] = {
        {"nothing else", none, none},
        {"the index listed while the file is read",
         [](lxe::KSFixtureLib& library, Classes const&) { library.GetCompositeStore().GetIndex(); },
         none},
        {"a fixture added while the file is read", add, none},
        {"a fixture added just after", none, add},
        {"the workspace store switched in just after, as a panel built late does",
         none,
         [](lxe::KSFixtureLib& library, Classes const&) { library.SwitchStore(lxe::kLocalStore, true); }},
        {"a save just after of a maker's only fixture deleted", none, saveOf(deleteBeam, {"-Cosmo"})},
        {"a save just after of a fixture renamed and one of a new maker added",
         none,
         saveOf(renameWashAddHazer, {"+Dusk"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(workspace_test::WriteBytes(WorkspaceFilePath(), file));
        lxe::KSFixtureLib library(manager);
        // The workspace store is switched in and its index listed before the read. The composite
        // therefore already holds a listed state that the read must update.
        library.SwitchStore(lxe::kLocalStore, true);
        library.GetCompositeStore().GetIndex();
        Classes read;
        {
            // The hold stops the read's thread after two classes have been handed out, as the size
            // check below shows.
            ws_test::ReadHold hold(2);
            library.StartRead();
            ASSERT_TRUE(hold.WaitHolding());
            // Takes the two classes handed out so far. The rest are taken after the read ends.
            read = library.TakeRead();
            ASSERT_EQ(read.size(), 2u);
            c.whileRead(library, read);
            // Released only after the case's action, so that action runs while the file is still
            // being read.
            hold.Release();
            library.WaitForRead();
        }
        // The classes taken after the read are appended, so the list ends in stored order with all
        // five classes.
        for (COMPtr<IFixtureClass>& fixtureClass : library.TakeRead())
            read.push_back(std::move(fixtureClass));
        ASSERT_FALSE(library.IsReading());
        ASSERT_EQ(read.size(), stored.size());
        c.justAfter(library, read);
        // IndexDiffersFromFresh gives an empty string when the composite lists what a fresh read
        // of the store lists.
        EXPECT_EQ(ks::test::IndexDiffersFromFresh(library.GetCompositeStore()), "");
    }
}

// Stores a workspace of that many fixtures of three modes, of two makers,
// and reads it through the library, its workspace store switched in.
std::vector<COMPtr<IFixtureClass>> StoreAndRead(lxe::KSFixtureLib& library, int fixtures)
{
    // Classes F0, F1 and so on, Acme at even positions and Brite at odd ones, each with three
    // modes.
    lxe::MemBasedFixtureStore store;
    for (int index = 0; index < fixtures; ++index)
        store.Add(store_test::MakeClass(
                      ("F" + std::to_string(index)).c_str(), index % 2 == 0 ? "Acme" : "Brite", {4, 8, 12})
                      .Get());
    EXPECT_TRUE(store.Write(workspace_test::Caf(WorkspaceFilePath())));
    // Switched in before the read, so the read's index reaches the composite.
    library.SwitchStore(lxe::kLocalStore, true);
    library.StartRead();
    library.WaitForRead();
    return library.TakeRead();
}

// What the window does with the index at the read's end, and at the end of
// a save of one fixture after it, is the same for a workspace ten times the
// size: the read's thread made the index whole, and the save's change is
// followed, also where the workspace's classes were read meanwhile.
TEST_F(KSFixtureLibThreadTest, TheIndexAtTheReadsEndAndASavesCostsTheSameWhateverTheWorkspacesSize)
{
    // Allocation counting needs a sanitizer's runtime. Without it the test is skipped.
    if (!ks::test::AllocationCount::Available())
        GTEST_SKIP() << "allocations are counted through a sanitizer's runtime";
    // At the read's end, and at the save's.
    using Allocations = std::pair<std::size_t, std::size_t>;
    // Returns two allocation counts: one for listing the index and manufacturers at the read's
    // end, and one for following a one-class save afterwards.
    const auto allocations = [this](int fixtures) {
        lxe::KSFixtureLib library(manager);
        const std::vector<COMPtr<IFixtureClass>> read = StoreAndRead(library, fixtures);
        EXPECT_EQ(read.size(), std::size_t(fixtures));
        lxe::CompositeFixtureStore& composite = library.GetCompositeStore();
        Allocations counted{};
        {
            const ks::test::AllocationCount count;
            // The same calls the window makes at the read's end, counted together.
            composite.KeptRevision();
            composite.GetManufacturerIndex();
            counted.first = count.Allocations();
        }
        // The revision listed. The changes of the save below are asked for relative to this
        // revision.
        const std::uint64_t listed = composite.Revision();
        EXPECT_EQ(library.GetLocalFixtures().Count(), std::size_t(fixtures));
        lxe::WorkspaceSaveList saved;
        for (COMPtr<IFixtureClass> const& fixtureClass : read)
            saved.push_back({fixtureClass, nullptr});
        // Replaces the first class with one named "Renamed" of the same class id, so exactly one
        // fixture changes.
        saved.front().mClass =
            store_test::MakeClass("Renamed", "Acme", {4, 8, 12}, lxe::ClassIdOf(read.front().Get()));
        library.StartWrite(std::move(saved));
        library.WaitForWrite();
        EXPECT_TRUE(library.FinishWrite());
        {
            const ks::test::AllocationCount count;
            std::vector<lxe::FixtureId> changed;
            std::vector<lxe::FixtureIndexEntry> entries;
            // Must report the change since the listed revision as exactly one changed fixture.
            EXPECT_TRUE(composite.GetIndexChanges(listed, changed, entries));
            EXPECT_EQ(changed.size(), 1u);
            counted.second = count.Allocations();
        }
        return counted;
    };
    // Equal counts for 200 and 20 fixtures show that neither step grows with the workspace's size.
    EXPECT_EQ(allocations(200), allocations(20));
}

// The index entries the library's index no longer keeps after a save are
// let go of with the next save, on its worker: the reader's thread, the
// window's, frees none of them as it follows saves of every fixture.
TEST_F(KSFixtureLibThreadTest, TheEntriesASaveReplacedAreLetGoOfOffTheReadersThread)
{
    // Each of the three saves below replaces all 20 classes.
    constexpr int kFixtures = 20;
    lxe::KSFixtureLib library(manager);
    const std::vector<COMPtr<IFixtureClass>> read = StoreAndRead(library, kFixtures);
    ASSERT_EQ(read.size(), std::size_t(kFixtures));
    lxe::CompositeFixtureStore& composite = library.GetCompositeStore();
    std::uint64_t listed = composite.KeptRevision();
    // Index entries freed on this thread so far. The count must not grow during the saves.
    const std::uint64_t freedBefore = lxe::FixtureIndexEntryRep::FreedOnThisThread();
    for (int save = 1; save <= 3; ++save) {
        SCOPED_TRACE("save " + std::to_string(save));
        lxe::WorkspaceSaveList saved;
        for (COMPtr<IFixtureClass> const& fixtureClass : read) {
            // A new class for each read class, named for the save and keeping that class's id, so
            // every fixture changes.
            const COMPtr<lxe::FixtureClass> made =
                store_test::MakeClass(("Save " + std::to_string(save)).c_str(),
                                      "Acme",
                                      {4, 8, 12},
                                      lxe::ClassIdOf(fixtureClass.Get()));
            saved.push_back({COMPtr<IFixtureClass>(made.Get()), nullptr});
        }
        library.StartWrite(std::move(saved));
        library.WaitForWrite();
        ASSERT_TRUE(library.FinishWrite());
        // Drains every pending workspace change before the index is asked for its changes.
        while (library.HasUntoldWorkspaceChanges())
            library.TellMoreWorkspaceChanges();
        std::vector<lxe::FixtureId> changed;
        std::vector<lxe::FixtureIndexEntry> entries;
        ASSERT_TRUE(composite.GetIndexChanges(listed, changed, entries));
        // All 20 fixtures changed since the listed revision.
        EXPECT_EQ(changed.size(), std::size_t(kFixtures));
        // Moves the listed revision forward, so the next save's changes are counted from here.
        listed = composite.Revision();
    }
    // Following three saves freed no index entries on this thread.
    EXPECT_EQ(lxe::FixtureIndexEntryRep::FreedOnThisThread(), freedBefore);
}

// Until the read has been taken whole, no save replaces the file with the
// part of it read so far.
TEST_F(KSFixtureLibThreadTest, NoSaveWritesTheWorkspaceWhileItIsRead)
{
    using namespace workspace_test;
    // A version-1 workspace holding the one Spot record.
    const std::string stored =
        File(1, {Encipher(ClassJson("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", "Spot", "Acme"))});
    ASSERT_TRUE(WriteBytes(WorkspaceFilePath(), stored));
    lxe::KSFixtureLib library(manager);
    library.StartRead();
    // The read has finished but not yet been taken, so the library still counts as reading.
    library.WaitForRead();
    library.AddLocalFixture(MakeUploadClass(QStringLiteral("Added"), QStringLiteral("Maker")).Get());
    // The save is refused with a message, and the file keeps its bytes.
    EXPECT_FALSE(library.Write());
    EXPECT_EQ(library.GetWorkspaceWriteError(), "the workspace is still being read");
    EXPECT_EQ(ReadBytes(WorkspaceFilePath()), stored);

    // Taking the read ends the reading state, and then a save succeeds.
    ASSERT_EQ(library.TakeRead().size(), 1u);
    EXPECT_FALSE(library.IsReading());
    EXPECT_TRUE(library.Write());
    // Only the read's Spot is among the local fixtures. The class added before the read was taken
    // is not kept.
    EXPECT_EQ(LocalNames(library), (std::vector<std::string>{"Spot"}));
}

} // namespace
