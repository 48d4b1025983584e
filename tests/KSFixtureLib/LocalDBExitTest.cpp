#include "KSFixtureLib/LocalFixtureDBImpl.h"

#include "LocalDBTestUtil.h"
#include "sys/ExitFirst.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

using namespace localdb_test;

// A thread that writes to a cache of its own when told, as a sync thread may
// at any moment, and ends.
struct CacheWriter {
    CacheFolder folder;
    std::promise<void> go;
    bool wrote = false;
    std::thread thread{[this] {
        go.get_future().wait();
        lxe::LocalFixtureDBImpl db(folder.Path());
        wrote = db.AppendManufacturer(1, "Maker");
    }};
};

// Outlives every exit handler: the handlers' work uses it.
CacheWriter* sWriter = nullptr;

// The work stops the writer (its last write made while exit runs), as the
// program's end stops the sync threads, after the connection registry was
// first made, as the sync threads make it after the program's start.
void ExitWhileAThreadWritesItsCache()
{
    sWriter = new CacheWriter;
    sys::RunFirstAtExit([] {
        if (!sWriter->thread.joinable())
            return;
        sWriter->go.set_value();
        sWriter->thread.join();
        std::fprintf(stderr, sWriter->wrote ? "written at exit\n" : "not written\n");
    });
    static CacheFolder* const folder = new CacheFolder;
    static lxe::LocalFixtureDBImpl* const first = new lxe::LocalFixtureDBImpl(folder->Path());
    first->AppendManufacturer(1, "Maker");
    std::exit(0);
}

TEST(LocalDBExitTest, ThreadsStoppedAtExitFindTheConnectionRegistryWhole)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWhileAThreadWritesItsCache(), ::testing::ExitedWithCode(0), "written at exit");
}

} // namespace
