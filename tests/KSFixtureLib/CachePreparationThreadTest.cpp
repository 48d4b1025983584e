// Preparing a cache file on a thread of its own before the library opens it:
// the indexes a first opening builds are there afterwards, a cache that the
// GUI thread reads meanwhile stays readable, and a file that cannot be opened
// is left as it was.

#include "KSFixtureLib/CachePreparation.h"
#include "KSFixtureLib/LocalFixtureDB.h"

#include "CloudTestUtil.h"
#include "LocalDBTestUtil.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <new>
#include <string>

namespace {

using namespace localdb_test;

constexpr char kIndexCount[] = "select count(*) from sqlite_master where type = 'index' and name not like 'sqlite_%'";

class CachePreparationThreadTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureCoreApplication(); }

    // Runs the preparation and waits for its Done on this thread.
    static void Prepare(QString const& path)
    {
        lxe::CachePreparation preparation(path);
        int done = 0;
        QObject::connect(&preparation, &lxe::CachePreparation::Done, &preparation, [&done] { ++done; });
        preparation.Start();
        EXPECT_TRUE(cloud_test::WaitFor([&done] { return done > 0; }, 10000));
        EXPECT_TRUE(preparation.IsDone());
    }

    CacheFolder mFolder;
};

TEST_F(CachePreparationThreadTest, TheIndexesOfTheFileAreBuiltWhileTheGuiThreadReadsIt)
{
    lxe::LocalFixtureDB cache(mFolder.Path());
    ASSERT_TRUE(cache.AppendManufacturer(1, CAF::String("Maker")));
    const long long indexes = Probe(mFolder.Path()).Number(QString::fromLatin1(kIndexCount));
    ASSERT_GT(indexes, 0);
    {
        Probe probe(mFolder.Path());
        for (char const* index :
             {"modes_fixture_id", "fixture_manufacturer_id", "fixture_guid", "attr_mode_id", "wheels_attr_id"})
            probe.Exec(QStringLiteral("drop index if exists %1").arg(QLatin1String(index)));
        ASSERT_EQ(probe.Number(QString::fromLatin1(kIndexCount)), 0);
    }

    lxe::CachePreparation preparation(mFolder.Path());
    int done = 0;
    QObject::connect(&preparation, &lxe::CachePreparation::Done, &preparation, [&done] { ++done; });
    preparation.Start();
    while (done == 0) {
        ASSERT_EQ(cache.GetManufacturerIndex().size(), 1u);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(Probe(mFolder.Path()).Number(QString::fromLatin1(kIndexCount)), indexes);
    EXPECT_EQ(cache.GetManufacturerIndex().size(), 1u);
}

TEST_F(CachePreparationThreadTest, AMissingFileBecomesAnEmptyCacheAndABrokenOneIsLeftAlone)
{
    Prepare(mFolder.Path());
    EXPECT_EQ(lxe::LocalFixtureDB(mFolder.Path()).GetFixturesClassIds().size(), 0u);

    const QString broken = mFolder.Path("broken.db");
    const QByteArray bytes("SQLite format 3\0 but nothing after it", 38);
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    Prepare(broken);
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

// Whatever the opening throws ends as a done preparation; only what the
// cache's own opening would not meet again is reported as its failure.
TEST_F(CachePreparationThreadTest, AnythingTheOpeningThrowsEndsItAsAFailedPreparation)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
        QString failure;
    };
    const Case cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, QStringLiteral("std::bad_alloc")},
        {"a number", [] { throw 7; }, QStringLiteral("an unknown error")},
        {"the cache's text", [] { throw std::string("LocalDB - Error opening database"); }, QString()},
        {"nothing", [] {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lxe::CachePreparation preparation(mFolder.Path(), [&c](QString const&) { c.raise(); });
        int done = 0;
        QObject::connect(&preparation, &lxe::CachePreparation::Done, &preparation, [&done] { ++done; });
        preparation.Start();
        EXPECT_TRUE(cloud_test::WaitFor([&done] { return done > 0; }, 10000));
        EXPECT_TRUE(preparation.IsDone());
        EXPECT_EQ(preparation.Failure(), c.failure);
    }
}

// The window lets go of a preparation that still runs: the owner's end does not
// wait for the opening, and no Done reaches it afterwards.
TEST_F(CachePreparationThreadTest, AnAbandonedPreparationEndsOnItsOwn)
{
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::promise<void> entered;
    int done = 0;
    {
        lxe::CachePreparation preparation(mFolder.Path(), [gate, &entered](QString const& path) {
            entered.set_value();
            gate.wait();
            const lxe::LocalFixtureDB cache(path);
        });
        QObject::connect(&preparation, &lxe::CachePreparation::Done, &preparation, [&done] { ++done; });
        preparation.Start();
        entered.get_future().wait();
    }
    EXPECT_EQ(lxe::CachePreparation::Running(), 1);
    release.set_value();
    EXPECT_TRUE(cloud_test::WaitFor([] { return lxe::CachePreparation::Running() == 0; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(done, 0);
    EXPECT_EQ(lxe::LocalFixtureDB(mFolder.Path()).GetFixturesClassIds().size(), 0u);
}

} // namespace
