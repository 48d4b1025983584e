#include "KSFixtureLib/CompositeFixtureStore.h"
#include "KSFixtureLib/LocalDBBatch.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/LocalFixtureDBImpl.h"

#include "AllocationFailure.h"
#include "LocalDBTestUtil.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace localdb_test;

constexpr int kFixtures = 6;

// Two shapes of one fixture: the reader must only ever see one of them whole.
lxe::FixtureDefn Shape(bool big)
{
    const std::vector<ListDesc> lists = {
        {"Colours", {{0, 9, "Red", 0xFFFF0000u}, {10, 19, "Blue", std::nullopt}}}};
    std::vector<ModeDesc> modes;
    for (unsigned int m = 0; m < (big ? 4u : 2u); ++m)
        modes.push_back(
            {"M", (big ? 20 : 10) + m, {{{1, 1, 0, 0, "Dim"}, {2, 1, 1, 1, "Wheel", 0, 255, "Colours"}}}});
    return MakeDefn(modes, lists);
}

// The sync thread writes while the GUI thread reads the same file: every read
// sees each fixture with all of its modes or not at all, and the writer's
// connection goes with its thread.
TEST(LocalDBThreadTest, WriterThreadAndReaderSeeWholeFixtures)
{
    CacheFolder folder;
    lxe::LocalFixtureDBImpl db(folder.Path());
    ASSERT_TRUE(db.AppendManufacturer(1, "Maker"));
    const auto small = MakeClass("Small", Shape(false));
    const auto big = MakeClass("Big", Shape(true));
    const lxe::FixtureDefn query = Shape(true);

    const QString writerConnection = db.GetLocalDB()->connectionName() + "_1";
    std::atomic<bool> writing{true};
    std::atomic<bool> ownConnection{false};
    std::atomic<int> failures{0};
    std::thread writer([&] {
        bool exists = false;
        db.Exists(1, exists);
        ownConnection = QSqlDatabase::connectionNames().contains(writerConnection);
        for (int round = 0; round < 12; ++round) {
            for (int id = 1; id <= kFixtures; ++id) {
                lxe::FixtureClass const& shape = (round + id) % 2 ? *big : *small;
                bool exists = false;
                if (!db.Exists(id, exists))
                    ++failures;
                else if (round % 5 == 4 && exists)
                    failures += db.RemoveFixture(id) ? 0 : 1;
                else if (exists)
                    failures += db.UpdateFixture(RowOf(shape, id, 1, round)) ? 0 : 1;
                else
                    failures += db.AddFixture(RowOf(shape, id, 1, round)) ? 0 : 1;
            }
        }
        writing = false;
    });

    int reads = 0;
    while (writing || reads < 5) {
        ++reads;
        const std::vector<lxe::FixtureIndexEntry> index = db.GetIndex();
        std::map<std::uint64_t, unsigned int> modesSeen;
        for (lxe::FixtureIndexEntry const& entry : index)
            ++modesSeen[entry.GetFixtureId().GetIndex()];
        for (lxe::FixtureIndexEntry const& entry : index)
            EXPECT_EQ(modesSeen[entry.GetFixtureId().GetIndex()], entry.GetRep()->GetModeCount());
        for (auto const& [manufacturer, modes] : db.GetMatchingModeIndex(query)) {
            std::map<std::uint64_t, int> perFixture;
            for (lxe::ModeId mode : modes)
                ++perFixture[mode.GetFixtureId().GetIndex()];
            for (auto const& entry : perFixture)
                EXPECT_EQ(entry.second, 4);
        }
        EXPECT_FALSE(db.GetManufacturerIndex().empty());
        const COMPtr<IFixtureClass> read = db.GetClass(lxe::FixtureId(1 + reads % kFixtures));
        if (read.IsValid())
            EXPECT_GE(static_cast<lxe::FixtureClass*>(read.operator->())->mDefn.GetModeCount(), 2u);
    }
    writer.join();
    EXPECT_EQ(failures.load(), 0);

    Probe probe(folder.Path());
    EXPECT_EQ(probe.Number("select count(*) from modes where fixture_id not in (select id from fixture)"), 0);
    EXPECT_EQ(probe.Number("select count(*) from attr where mode_id not in (select id from modes)"), 0);
    EXPECT_EQ(probe.Number("select count(*) from wheels where attr_id not in (select id from attr)"), 0);
    EXPECT_EQ(probe.Number("select count(*) from fixture where nmodes != (select count(*) from modes where "
                           "modes.fixture_id = fixture.id)"),
              0);
    EXPECT_TRUE(ownConnection.load());
    EXPECT_FALSE(QSqlDatabase::connectionNames().contains(writerConnection));
}

// A writer held inside one fixture (another process holds the file's write
// lock, so the sync thread's store waits for it) holds up none of the reads
// of the GUI thread: each reads the last committed state, and the writer
// stores its fixture once the file is free.
TEST(LocalDBThreadTest, ReadsDoNotWaitForAWriterHeldInAFixture)
{
    CacheFolder folder;
    lxe::LocalFixtureDBImpl db(folder.Path());
    ASSERT_TRUE(db.AppendManufacturer(1, "Maker"));
    const auto stored = MakeClass("Stored", Shape(false));
    const auto waiting = MakeClass("Waiting", Shape(true));
    ASSERT_TRUE(db.AddFixture(RowOf(*stored, 1, 1)));
    const QString storedGuid = QString::fromLatin1(stored->mClassId.c_str());

    Probe otherProcess(folder.Path());
    ASSERT_TRUE(otherProcess.Exec("BEGIN IMMEDIATE"));
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::atomic<bool> writerStored{false};
    std::thread writer([&] {
        started = true;
        try {
            writerStored = db.AddFixture(RowOf(*waiting, 2, 1));
        } catch (...) {
        }
        done = true;
    });
    while (!started)
        std::this_thread::yield();
    // Orders the writer into its wait for the file; the outcome below does not depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    CAF::String name, manufacturer;
    EXPECT_TRUE(db.GetListing(storedGuid, name, manufacturer));
    EXPECT_EQ(name, "Stored");
    EXPECT_EQ(manufacturer, "Maker");
    EXPECT_EQ(db.GetManufacturerIndex().size(), 1u);
    EXPECT_EQ(db.GetIndex().size(), 2u);
    EXPECT_EQ(db.GetIndex(lxe::ManufacturerId(1)).size(), 2u);
    EXPECT_TRUE(db.GetClass(lxe::FixtureId(1)).IsValid());
    EXPECT_FALSE(db.Exists(QString::fromLatin1(waiting->mClassId.c_str())));
    EXPECT_TRUE(db.GetMatchingModeIndex(Shape(true)).empty());
    EXPECT_FALSE(done.load()) << "the reads waited until the writer gave up";

    ASSERT_TRUE(otherProcess.Exec("ROLLBACK"));
    writer.join();
    EXPECT_TRUE(writerStored.load());
    EXPECT_EQ(db.GetIndex().size(), 6u);
}

// A cache read on a thread that lives on (the GUI thread) and let go on
// another: that thread's connection goes with the cache, not with the
// thread, or every cache a long-running program opens would keep one.
TEST(LocalDBThreadTest, ACacheLetGoRemovesTheConnectionsOfThreadsThatLiveOn)
{
    CacheFolder folder;
    auto db = std::make_unique<lxe::LocalFixtureDBImpl>(folder.Path());
    const QString name = db->GetLocalDB()->connectionName();
    std::atomic<int> step{0};
    std::thread reader([&db, &step] {
        db->GetIndex();
        step = 1;
        while (step != 2)
            std::this_thread::yield();
    });
    while (step != 1)
        std::this_thread::yield();
    const auto connectionsOf = [&name] {
        int count = 0;
        for (QString const& connection : QSqlDatabase::connectionNames())
            count += connection == name || connection.startsWith(name + QLatin1Char('_')) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(connectionsOf(), 2);
    db.reset();
    EXPECT_EQ(connectionsOf(), 0) << "while the reader's thread still runs";
    step = 2;
    reader.join();
}

// The cache file goes while the program runs (the user deletes it, or a copy
// is put in its place). A thread's first read must not make an empty file in
// its place, which would be taken for the cache and never fetched again, nor
// read another file under the old cache's name: it finds nothing.
TEST(LocalDBThreadTest, AThreadsFirstReadOfADeletedOrReplacedCacheFileMakesAndReadsNoOtherFile)
{
    struct Case {
        char const* name;
        bool replaced;
    };
    for (Case const& c : {Case{"deleted", false}, Case{"replaced", true}}) {
        SCOPED_TRACE(c.name);
        CacheFolder folder;
        const QString path = folder.Path();
        lxe::LocalFixtureDB db(path);
        ASSERT_TRUE(db.AppendManufacturer(1, "Maker"));
        ASSERT_TRUE(db.AddFixture(RowOf(*MakeClass("Old", Shape(false)), 1, 1)));
        ASSERT_TRUE(QFile::remove(path));
        if (c.replaced) {
            {
                lxe::LocalFixtureDBImpl other(folder.Path("other.db"));
                ASSERT_TRUE(other.AppendManufacturer(1, "Maker"));
                ASSERT_TRUE(other.AddFixture(RowOf(*MakeClass("New", Shape(true)), 7, 1)));
            }
            ASSERT_TRUE(QFile::rename(folder.Path("other.db"), path));
        }

        std::size_t seen = 99;
        bool refused = false;
        std::thread reader([&] {
            seen = db.GetIndex().size();
            try {
                db.AddFixture(RowOf(*MakeClass("Late", Shape(false)), 2, 1));
            } catch (lxe::XLocalDB const&) {
                refused = true;
            }
            lxe::LocalDBConnections::ReleaseThisThread();
        });
        reader.join();
        EXPECT_EQ(seen, 0u);
        EXPECT_TRUE(refused) << "the write finds no file of its cache";
        EXPECT_EQ(QFile::exists(path), c.replaced) << "no empty file in the deleted one's place";
        EXPECT_EQ(db.GetIndex().size(), 2u) << "the opening thread still reads the file it opened";
    }
}


// Two sync threads write one cache (two libraries on one host). One's batch
// ends, and before its writes are counted the other's batch begins: the
// first batch's fixtures must still reach an index kept while it was open.
class GapCache : public lxe::LocalFixtureDB {
public:
    using LocalFixtureDB::LocalFixtureDB;
    std::function<void()> mInGap;

protected:
    void BatchEnded() override
    {
        if (mInGap)
            std::exchange(mInGap, nullptr)();
    }
};

// Runs each task on a thread of its own, one at a time, the thread's batch
// left open between tasks.
class Writer {
public:
    Writer() : mThread([this] { Run(); }) {}
    ~Writer()
    {
        Do(nullptr);
        mThread.join();
    }
    // Waits until the task has run.
    void Do(std::function<void()> task)
    {
        std::promise<void> done;
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            mTask = std::move(task);
            mDone = &done;
            mPending = true;
        }
        mWake.notify_one();
        done.get_future().wait();
    }

private:
    void Run()
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(mMutex);
            mWake.wait(lock, [this] { return mPending; });
            mPending = false;
            std::function<void()> task = std::move(mTask);
            std::promise<void>* done = mDone;
            lock.unlock();
            if (!task) {
                lxe::LocalDBConnections::ReleaseThisThread();
                done->set_value();
                return;
            }
            task();
            done->set_value();
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    bool mPending = false;
    std::function<void()> mTask;
    std::promise<void>* mDone = nullptr;
    std::thread mThread;
};

TEST(LocalDBThreadTest, ABatchEndingAsAnotherWritersBatchBeginsReachesTheKeptIndex)
{
    CacheFolder folder;
    GapCache cache(folder.Path());
    ASSERT_TRUE(cache.AppendManufacturer(1, "Maker"));
    ASSERT_TRUE(cache.AddFixture(RowOf(*MakeClass("Before", Shape(false)), 1, 1)));
    lxe::CompositeFixtureStore composite;
    composite.SetChildStore(lxe::kCloudStore, &cache);
    ASSERT_EQ(composite.GetIndex().size(), 2u);

    Writer first;
    Writer second;
    std::unique_ptr<lxe::LocalDBBatch> firstBatch;
    std::unique_ptr<lxe::LocalDBBatch> secondBatch;
    first.Do([&] {
        firstBatch = std::make_unique<lxe::LocalDBBatch>(cache);
        EXPECT_TRUE(cache.AddFixture(RowOf(*MakeClass("InBatch", Shape(true)), 2, 1)));
    });
    // Read while the batch is open: its fixture is not visible yet.
    ASSERT_EQ(composite.GetIndex().size(), 2u);
    cache.mInGap = [&] { second.Do([&] { secondBatch = std::make_unique<lxe::LocalDBBatch>(cache); }); };
    first.Do([&] {
        EXPECT_TRUE(firstBatch->Commit());
        firstBatch.reset();
    });
    EXPECT_EQ(composite.GetIndex().size(), 6u) << "the committed batch's fixture shows";
    second.Do([&] {
        EXPECT_TRUE(secondBatch->Commit());
        secondBatch.reset();
    });
    EXPECT_EQ(composite.GetIndex().size(), 6u);
    composite.SetChildStore(lxe::kCloudStore, nullptr);
}


// The sync thread lets go of a cache file deleted or replaced while the
// program runs and opens what is at the path, a new file when nothing is: its
// writes land there, the kept index shows it, and nothing of the old file's
// log is taken over.
TEST(LocalDBThreadTest, ACacheFileDeletedOrReplacedIsLetGoAndOpenedAnewBySyncThread)
{
    enum Put { kNothing, kCache, kDamaged };
    struct Case {
        char const* name;
        bool companionsToo;
        Put put;
        std::size_t modesAfter; // once the new fixture is written
    };
    const Case cases[] = {
        {"the file deleted, its log left", false, kNothing, 4},
        {"the file and its log deleted", true, kNothing, 4},
        {"another cache put in its place", false, kCache, 6},
        {"a damaged file put in its place", false, kDamaged, 4},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CacheFolder folder;
        const QString path = folder.Path();
        lxe::LocalFixtureDB cache(path);
        lxe::CompositeFixtureStore composite;
        composite.SetChildStore(lxe::kCloudStore, &cache);
        Writer sync;
        std::uint64_t generation = 0;
        bool renewed = true;
        sync.Do([&] {
            renewed = cache.Renewed(generation);
            lxe::LocalDBBatch batch(cache);
            EXPECT_TRUE(cache.AppendManufacturer(1, "Maker"));
            EXPECT_TRUE(cache.AddFixture(RowOf(*MakeClass("Old", Shape(false)), 1, 1)));
            EXPECT_TRUE(batch.Commit());
        });
        EXPECT_FALSE(renewed);
        ASSERT_EQ(composite.GetIndex().size(), 2u);
        ASSERT_TRUE(QFile::exists(path + "-wal"));

        ASSERT_TRUE(QFile::remove(path));
        if (c.companionsToo) {
            ASSERT_TRUE(QFile::remove(path + "-wal"));
            ASSERT_TRUE(QFile::remove(path + "-shm"));
        }
        if (c.put == kCache) {
            {
                lxe::LocalFixtureDBImpl other(folder.Path("other.db"));
                ASSERT_TRUE(other.AppendManufacturer(1, "Maker"));
                ASSERT_TRUE(other.AddFixture(RowOf(*MakeClass("Put", Shape(false)), 7, 1)));
            }
            ASSERT_TRUE(QFile::rename(folder.Path("other.db"), path));
        } else if (c.put == kDamaged) {
            QFile damaged(path);
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
            ASSERT_EQ(damaged.write(QByteArray(4096, 'x')), 4096);
        }
        EXPECT_EQ(composite.GetIndex().size(), 2u) << "the index kept until the sync lets the file go";

        bool again = false;
        // Another thread reads all the while, as the GUI thread does.
        std::atomic<bool> reading{true};
        std::atomic<int> reads{0};
        std::thread reader([&] {
            while (reading || reads == 0) {
                cache.GetManufacturerIndex();
                cache.GetIndex();
                ++reads;
            }
            lxe::LocalDBConnections::ReleaseThisThread();
        });
        sync.Do([&] {
            renewed = cache.Renewed(generation);
            again = cache.Renewed(generation);
            lxe::LocalDBBatch batch(cache);
            EXPECT_TRUE(cache.AppendManufacturer(1, "Maker") || c.put == kCache);
            EXPECT_TRUE(cache.AddFixture(RowOf(*MakeClass("New", Shape(true)), 2, 1)));
            EXPECT_TRUE(batch.Commit());
        });
        reading = false;
        reader.join();
        EXPECT_TRUE(renewed);
        EXPECT_FALSE(again) << "once per new file";
        EXPECT_EQ(composite.GetIndex().size(), c.modesAfter);
        Probe probe(path);
        EXPECT_EQ(probe.Number("select count(*) from fixture"), c.put == kCache ? 2 : 1);
        EXPECT_EQ(probe.Number("select count(*) from fixture where id = 1"), 0) << "nothing of the old log";
        EXPECT_EQ(QDir(folder.Path(".")).entryList({"kscloud.db.broken-*"}).size(), c.put == kDamaged ? 1 : 0);
        composite.SetChildStore(lxe::kCloudStore, nullptr);
    }
}


// Where no file can be made (a file where the cache's folder was), an empty
// cache that refuses writes stands in, the same generation while it stays;
// once the folder can be made again the sync's next renewal opens a new file.
TEST(LocalDBThreadTest, AnEmptyCacheStandsInUntilAFileCanBeMadeAgain)
{
    CacheFolder folder;
    ASSERT_TRUE(QDir(folder.Path(".")).mkdir("server"));
    const QString path = folder.Path("server/kscloud.db");
    lxe::LocalFixtureDB cache(path);
    ASSERT_TRUE(cache.AppendManufacturer(1, "Maker"));
    ASSERT_TRUE(cache.AddFixture(RowOf(*MakeClass("Old", Shape(false)), 1, 1)));
    ASSERT_TRUE(QDir(folder.Path("server")).removeRecursively());
    QFile blocker(folder.Path("server"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    Writer sync;
    std::uint64_t generation = 0;
    std::vector<bool> renewals;
    bool refused = false;
    const auto renew = [&] { renewals.push_back(cache.Renewed(generation)); };
    sync.Do([&] {
        renew();
        renew();
        try {
            cache.AppendManufacturer(2, "Other");
            refused = !cache.AddFixture(RowOf(*MakeClass("New", Shape(false)), 2, 1));
        } catch (lxe::XLocalDB const&) {
            refused = true;
        }
    });
    EXPECT_TRUE(refused);
    EXPECT_TRUE(cache.GetIndex().empty());
    ASSERT_TRUE(QFile::remove(folder.Path("server")));
    sync.Do([&] {
        renew();
        EXPECT_TRUE(cache.AppendManufacturer(1, "Maker"));
        EXPECT_TRUE(cache.AddFixture(RowOf(*MakeClass("New", Shape(false)), 2, 1)));
    });
    EXPECT_EQ(renewals, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(cache.GetIndex().size(), 2u);
    EXPECT_TRUE(QFile::exists(path));
}

// Two sync threads share the cache. One lets the deleted file go while the
// other's batch is open: that batch stores nothing in the new file and its
// end says so; a batch the other begins before it has taken the new file is
// refused, since its position was read from the old one. Once it has taken
// the new file it writes as before.
TEST(LocalDBThreadTest, ABatchOpenWhenTheFileIsRenewedStoresNothing)
{
    CacheFolder folder;
    const QString path = folder.Path();
    lxe::LocalFixtureDB cache(path);
    Writer noticing;
    Writer other;
    std::uint64_t noticingGeneration = 0;
    std::uint64_t otherGeneration = 0;
    std::unique_ptr<lxe::LocalDBBatch> batch;
    other.Do([&] {
        EXPECT_FALSE(cache.Renewed(otherGeneration));
        batch = std::make_unique<lxe::LocalDBBatch>(cache, otherGeneration);
        EXPECT_TRUE(cache.AppendManufacturer(1, "Maker"));
        EXPECT_TRUE(cache.AddFixture(RowOf(*MakeClass("Old", Shape(false)), 1, 1)));
    });
    for (char const* companion : {"", "-wal", "-shm"})
        QFile::remove(path + companion);
    bool renewed = false;
    noticing.Do([&] { renewed = cache.Renewed(noticingGeneration); });
    ASSERT_TRUE(renewed);

    std::vector<bool> written;
    bool committed = true;
    other.Do([&] {
        written.push_back(cache.AppendManufacturer(2, "Other"));
        written.push_back(cache.AppendFixtureClass(1, "Spot"));
        written.push_back(cache.AddFixture(RowOf(*MakeClass("New", Shape(false)), 2, 2)));
        written.push_back(cache.SetDeferred({3, 3, lxe::DeferralReason::kManufacturer}));
        written.push_back(cache.RemoveFixture(1));
        committed = batch->Commit();
        batch.reset();
    });
    EXPECT_EQ(written, std::vector<bool>(5, false));
    EXPECT_FALSE(committed);
    Probe probe(path);
    EXPECT_EQ(
        probe.Number("select (select count(*) from manufacturer) + (select count(*) from fixtureclass) + "
                     "(select count(*) from fixture)"),
        0);

    bool refused = false;
    other.Do([&] {
        try {
            lxe::LocalDBBatch stale(cache, otherGeneration);
        } catch (lxe::XLocalDB const&) {
            refused = true;
        }
    });
    EXPECT_TRUE(refused);
    other.Do([&] {
        EXPECT_TRUE(cache.Renewed(otherGeneration));
        lxe::LocalDBBatch fresh(cache, otherGeneration);
        EXPECT_TRUE(cache.AppendManufacturer(1, "Maker"));
        EXPECT_TRUE(fresh.Commit());
    });
    EXPECT_EQ(probe.Number("select count(*) from manufacturer"), 1);
}

// Memory runs short at each allocation of a cache object while a deleted
// file is let go of and opened anew: the cache never goes without a file or
// its stand-in. Before the old file goes nothing changes; after, the empty
// stand-in takes its place; the next renewal opens the new file.
TEST(LocalDBRenewalTest, AShortageWhileTheFileIsOpenedAnewLeavesAFileOrTheStandIn)
{
    if (!ks::test::kCanFailAllocations)
        GTEST_SKIP() << "the AddressSanitizer build runs it";
    int failures = 0;
    for (int skip = 0;; ++skip) {
        SCOPED_TRACE("allocation " + std::to_string(skip));
        CacheFolder folder;
        const QString path = folder.Path();
        lxe::LocalFixtureDB cache(path);
        ASSERT_TRUE(cache.AppendManufacturer(1, "Maker"));
        ASSERT_TRUE(cache.AddFixture(RowOf(*MakeClass("Old", Shape(false)), 1, 1)));
        std::uint64_t generation = cache.Generation();
        ASSERT_TRUE(QFile::remove(path));
        ks::test::FailNextAllocationOf(sizeof(lxe::LocalFixtureDBImpl), skip);
        const bool renewed = cache.Renewed(generation);
        const bool failed = ks::test::AllocationFailed();
        ks::test::FailNextAllocationOf(0);
        if (failed && renewed) {
            EXPECT_TRUE(cache.GetIndex().empty()) << "the stand-in";
            EXPECT_FALSE(cache.AppendManufacturer(1, "Maker")) << "the stand-in refuses writes";
        } else if (failed) {
            EXPECT_EQ(cache.GetIndex().size(), 2u) << "the old file";
        } else {
            EXPECT_TRUE(renewed);
        }
        EXPECT_EQ(cache.Renewed(generation), failed) << "the new file opened at the latest by the next call";
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_TRUE(cache.AppendManufacturer(1, "Maker"));
        EXPECT_TRUE(cache.AddFixture(RowOf(*MakeClass("New", Shape(false)), 2, 1)));
        EXPECT_EQ(cache.GetIndex().size(), 2u);
        if (!failed)
            break;
        ++failures;
    }
    EXPECT_GE(failures, 2) << "the stand-in's allocation and the new file's";
}

} // namespace
