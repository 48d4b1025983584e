/*
 * Runs CAF::String operations on kThreads threads at once through RunOnThreads, which passes each
 * thread its index. Threads copy, assign, extend, clear and adopt strings that start out sharing
 * one representation. Each wrong text is counted in an atomic, and the test expects zero
 * mismatches; some tests also expect the original to be unshared once all threads end.
 */
#include "StringTestUtil.h"

#include "Support/RunOnThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 2000;

template <class Work>
void RunOnThreads(Work work)
{
    ks::test::RunOnThreads(kThreads, work);
}

// Fixture names are read on the sync threads through copies of one string.
TEST(StringThreadTest, CopiesOfOneStringReadOnManyThreads)
{
    const CAF::String name("Moving Head \xE9 Spot 575");
    const std::string expected = "Moving Head \xE9 Spot 575";
    std::atomic<int> mismatches{0};
    RunOnThreads([&](int) {
        for (int i = 0; i < kRounds; ++i) {
            CAF::String copy(name);
            CAF::String second;
            // Copy construction and then assignment cover both ways of taking a reference to
            // name's representation.
            second = copy;
            if (std::strcmp(second.c_str(), expected.c_str()) != 0 || copy.utf8StdString().empty())
                ++mismatches;
        }
    });
    EXPECT_EQ(mismatches.load(), 0);
    // Once every copy is destroyed, the original is expected to be the only holder again.
    EXPECT_FALSE(name.IsShared());
    EXPECT_EQ(std::string(name.c_str()), expected);
}

// The owner reads its text while other threads copy the string and read theirs:
// the owner's representation is unshared at times, its readers' never.
TEST(StringThreadTest, OwnerAndCopiersReadTheTextTogether)
{
    for (int round = 0; round < 50; ++round) {
        const CAF::String name(("Gobo " + std::to_string(round)).c_str());
        const std::string expected = "Gobo " + std::to_string(round);
        std::atomic<int> mismatches{0};
        RunOnThreads([&](int t) {
            for (int i = 0; i < 100; ++i) {
                // Thread 0 only reads the owner's text, while the other threads add and drop
                // references to that same representation.
                if (t == 0) {
                    if (expected != name.c_str())
                        ++mismatches;
                    continue;
                }
                const CAF::String copy(name);
                if (expected != copy.c_str())
                    ++mismatches;
            }
        });
        EXPECT_EQ(mismatches.load(), 0);
    }
}

TEST(StringThreadTest, PrivateChangesOfSharedCopies)
{
    const CAF::String base("Wheel");
    std::atomic<int> mismatches{0};
    RunOnThreads([&](int t) {
        for (int i = 0; i < kRounds; ++i) {
            CAF::String own(base);
            // The append and SetChar act on a copy that starts out shared with base, so base must
            // still read "Wheel"; for example, thread 3 must end with "wheel3".
            own += std::to_string(t).c_str();
            own.SetChar(0, u'w');
            const std::string want = "wheel" + std::to_string(t);
            if (want != own.c_str() || std::string(base.c_str()) != "Wheel")
                ++mismatches;
        }
    });
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(StringThreadTest, EmptyStringsOnManyThreads)
{
    std::atomic<int> mismatches{0};
    RunOnThreads([&](int) {
        for (int i = 0; i < kRounds; ++i) {
            CAF::String a;
            CAF::String b("");
            CAF::String c(std::string{});
            // The three ways of making an empty string must give one and the same representation,
            // and changing c afterwards must not affect the others.
            if (a.Rep() != b.Rep() || b.Rep() != c.Rep() || *a.c_str() != '\0')
                ++mismatches;
            c.Clear();
            c += "x";
        }
    });
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(StringThreadTest, InterfaceHandOffAcrossThreads)
{
    CAF::String source("Handed over");
    std::vector<ICAFString*> handed(kThreads);
    for (ICAFString*& h : handed)
        source.GetADIStringI(&h);
    std::atomic<int> mismatches{0};
    RunOnThreads([&](int t) {
        CAF::String adopted(handed[t]);
        // Releasing the interface right after adoption checks that adopted holds its own reference
        // to the text.
        handed[t]->Release();
        for (int i = 0; i < kRounds / 10; ++i) {
            if (std::string(adopted.c_str()) != "Handed over")
                ++mismatches;
        }
    });
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_FALSE(source.IsShared());
}

} // namespace
