/*
 * Checks that fixture classes decode from their enciphered hex form on four threads while the main
 * thread clones them, rebuilds them from JSON and round-trips them through KSFIX bytes. Every path
 * must give the same JSON text as the source. Afterwards the live-class count must be exactly one
 * above its starting value, for the source that is still held.
 */
#include "KSEngineBase/Fixture/FixtureClass.h"

#include "FixtureClassTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace fixture_test;
using lxe::FixtureClass;

// Sync threads decode the stored classes of their caches while the GUI thread
// builds, copies and drops its own: the list of live classes, the cipher and
// whatever else the classes share must hold.
TEST(FixtureClassThreadTest, DecodingOnSeveralThreadsWhileTheMainThreadBuilds)
{
    // Counted before the source is built, so the final check expects exactly one more class: the
    // source itself.
    const unsigned int live = FixtureClass::GetLiveClassCount();
    const auto source = FromJsonText(ClassJson());
    const CAF::String stored = source->AsEncryptedHex();
    const std::string expected = source->JsonText();
    std::atomic<int> mismatches{0};
    std::atomic<bool> decoding{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each worker copies the stored text by value and takes the expected text and the counter
        // by reference; the watcher is joined before the test returns.
        threads.emplace_back([stored, &expected, &mismatches] {
            for (int i = 0; i < 40; ++i) {
                const CAF::String text = stored;
                const auto decoded = Adopt(new FixtureClass(lxe::kFixtureFormatEncipheredHex, text, 0));
                if (decoded->JsonText() != expected)
                    ++mismatches;
            }
        });
    }
    // The watcher joins the workers, so the main loop can keep building until decoding has ended.
    std::thread watcher([&threads, &decoding] {
        for (std::thread& thread : threads)
            thread.join();
        decoding = false;
    });
    int built = 0;
    // Runs at least 20 rounds, and keeps going for as long as the workers are still decoding.
    while (decoding || built < 20) {
        COMPtr<IFixtureClass> clone;
        source->Clone(clone.Receive());
        const auto fromJson = FromJsonText(expected);
        const std::vector<unsigned char> file = fromJson->AsKSFIX();
        const auto fromFile = Adopt(FixtureClass::ReadKSFIX(file.data(), file.size()));
        if (!fromFile.IsValid() || fromFile->JsonText() != expected)
            ++mismatches;
        ++built;
    }
    watcher.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(FixtureClass::GetLiveClassCount(), live + 1);
}

} // namespace
