// Replacing a server's connection while its sync thread is inside a batch:
// the owner's thread goes on at once, the old thread ends and is deleted
// elsewhere, what it sends after the switch reaches nobody, and an ending
// waits for it.

#include "KSFixtureLib/CloudDBInterface.h"
#include "KSFixtureLib/CloudSyncThread.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/QtText.h"

#include "CloudTestUtil.h"
#include "LocalDBTestUtil.h"
#include "UploadTestUtil.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace {

using namespace cloud_test;

// A cache whose first batch end holds the sync thread until released, or
// until an ending has begun, or for a minute at most: a switch that waits
// for the thread then fails instead of hanging.
class HeldCache : public lxe::LocalFixtureDB {
public:
    explicit HeldCache(QString const& path, std::atomic<bool> const* endingBegun = nullptr)
        : LocalFixtureDB(path), mEndingBegun(endingBegun)
    {
    }
    bool WaitHeld()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::minutes(1), [this] { return mHeld; });
    }
    void Release()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mReleased = true;
        mChanged.notify_all();
    }
    // The sync thread has gone on from the hold.
    bool Left()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mLeft;
    }

protected:
    void BatchEnded() override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (mHeld)
            return;
        mHeld = true;
        mChanged.notify_all();
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // An ending's join does not tell: it is looked at between short waits.
        while (!mReleased && !(mEndingBegun != nullptr && *mEndingBegun)
               && std::chrono::steady_clock::now() < until)
            mChanged.wait_for(lock, std::chrono::milliseconds(2));
        mLeft = true;
    }

private:
    std::atomic<bool> const* mEndingBegun;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHeld = false;
    bool mReleased = false;
    bool mLeft = false;
};

// A connection as the library makes one, and what reached it on the GUI thread.
struct Connection {
    Connection(QNetworkAccessManager& manager, LoopbackServer& loopback,
               std::shared_ptr<lxe::LocalFixtureDB> cache)
    {
        lxe::CloudConnectionOptions options;
        options.sync = FastOptions();
        cloud = std::make_unique<lxe::CloudDB>(manager,
                                               lxe::FromQString(upload_test::HostOf(loopback.server)),
                                               CAF::String(),
                                               CAF::String(),
                                               std::move(cache),
                                               nullptr,
                                               options);
        QObject::connect(cloud.get(), &lxe::CloudDB::InSync, [this] { ++reached; });
        QObject::connect(cloud.get(), &lxe::CloudDB::ConnectionWatch, [this](bool) { ++reached; });
    }
    std::unique_ptr<lxe::CloudDB> cloud;
    int reached = 0;
};

class CloudDBSwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        localdb_test::EnsureCoreApplication();
        Populate(mLoopback.model, 3, 2, 40);
    }
    // The old connection, started and held inside its first batch.
    std::unique_ptr<Connection> HeldConnection(std::shared_ptr<HeldCache> const& cache)
    {
        auto connection = std::make_unique<Connection>(mManager, mLoopback, cache);
        connection->cloud->StartCloudUpdates();
        EXPECT_TRUE(cache->WaitHeld());
        return connection;
    }

    LoopbackServer mLoopback;
    QNetworkAccessManager mManager;
    localdb_test::CacheFolder mOldFolder;
    localdb_test::CacheFolder mNewFolder;
};

TEST_F(CloudDBSwitchTest, ASwitchGoesOnWhileTheOldThreadFinishesItsBatchElsewhere)
{
    const auto held = std::make_shared<HeldCache>(mOldFolder.Path());
    std::unique_ptr<Connection> old = HeldConnection(held);
    old.reset();
    EXPECT_FALSE(held->Left()) << "the switch waited for the batch under way";
    EXPECT_GT(held.use_count(), 1) << "the old thread keeps its cache until it ends";

    Connection fresh(mManager, mLoopback, std::make_shared<lxe::LocalFixtureDB>(mNewFolder.Path()));
    held->Release();
    lxe::CloudSyncThread::JoinRetired();
    EXPECT_TRUE(held->Left());
    EXPECT_EQ(held.use_count(), 1) << "the old thread was deleted, and its reference with it";
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(fresh.reached, 0) << "the new connection is not started: whatever reached it came from the old";
}

// The endings join it before exit takes down what the thread uses: the
// library's end (the window closed) and the stop of an exit's handler.
TEST_F(CloudDBSwitchTest, AnEndingWaitsForAThreadStillInItsBatch)
{
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<lxe::KSFixtureLib>&)> end;
    };
    const Case cases[] = {
        {"the library's end", [](std::unique_ptr<lxe::KSFixtureLib>& library) { library.reset(); }},
        {"an exit", [](std::unique_ptr<lxe::KSFixtureLib>& library) { library->StopSyncThreads(); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        localdb_test::CacheFolder folder;
        auto library = std::make_unique<lxe::KSFixtureLib>(mManager);
        std::atomic<bool> endingBegun{false};
        const auto held = std::make_shared<HeldCache>(folder.Path(), &endingBegun);
        HeldConnection(held).reset();
        ASSERT_FALSE(held->Left());

        endingBegun = true;
        c.end(library);
        EXPECT_TRUE(held->Left()) << "the ending did not wait for the thread";
        EXPECT_EQ(held.use_count(), 1) << "the ending left the thread object standing";
    }
}

} // namespace
