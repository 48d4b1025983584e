// Closing the window while the first opening of a cache still builds its
// indexes: the window lets the preparation go instead of waiting for it,
// connects nothing, and the next start finishes the file.

#include "AppMainWindowTestUtil.h"

#include "KSFixtureLib/CachePreparation.h"
#include "KSFixtureLib/KSFixtureLib.h"

#include <QFile>
#include <QTimer>

namespace {

constexpr char kCacheIndexCount[] =
    "select count(*) from sqlite_master where type = 'index' and name not like 'sqlite_%'";

class AppMainWindowCacheOpeningThreadTest : public shell_test::ShellTest {};

TEST_F(AppMainWindowCacheOpeningThreadTest, ClosingTheWindowAbandonsAPreparationThatStillRuns)
{
    ASSERT_EQ(lxe::CachePreparation::Running(), 0);
    // The production cache is there, so it is prepared first, without its
    // indexes, and a write lock held here keeps its preparation building them.
    const QString path =
        lxe::KSFixtureLib::BuildLocalDBFileName(CloudServer::getServerURL(CloudServer::Production));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(shell_test::PrebuiltCache());
    }
    localdb_test::Probe lock(path);
    const long long indexes = lock.Number(QString::fromLatin1(kCacheIndexCount));
    ASSERT_GT(indexes, 0);
    for (char const* index :
         {"modes_fixture_id", "fixture_manufacturer_id", "fixture_guid", "attr_mode_id", "wheels_attr_id"})
        ASSERT_TRUE(lock.Exec(QStringLiteral("drop index if exists %1").arg(QLatin1String(index))));
    ASSERT_TRUE(lock.Exec(QStringLiteral("begin exclusive")));

    StoreEmail(QStringLiteral("user@example.com"));
    auto window = std::make_unique<AppMainWindow>(nullptr, Options());
    window->show();
    bool closed = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!closed && lxe::CachePreparation::Running() > 0)
            closed = window->close();
    });
    closer.start(5);
    ASSERT_TRUE(shell_test::WaitFor([&] { return window->GetFixtureLibraryPanel() != nullptr; }, 30000));
    closer.stop();

    EXPECT_TRUE(closed);
    // The window went on while the preparation still waited for the lock.
    EXPECT_EQ(lxe::CachePreparation::Running(), 1);
    EXPECT_EQ(window->GetFixtureLibrary().GetCloud(), nullptr);

    ASSERT_TRUE(lock.Exec(QStringLiteral("rollback")));
    EXPECT_TRUE(shell_test::WaitFor([] { return lxe::CachePreparation::Running() == 0; }, 30000));
    window.reset();
    {
        lxe::LocalFixtureDB cache(path);
        EXPECT_EQ(cache.GetManufacturerIndex().size(), 1u);
    }
    EXPECT_EQ(lock.Number(QString::fromLatin1(kCacheIndexCount)), indexes);
}

} // namespace
