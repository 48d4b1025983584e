#include "sys/ExitFirst.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool sRegistryGone = false;

// Made on first use, as Qt makes its registries: exit destroys it.
struct Registry {
    ~Registry() { sRegistryGone = true; }
};

void MakeRegistry()
{
    static Registry registry;
}

void ExitAfterARegistryWasMade(bool armedAgain)
{
    sys::RunFirstAtExit([](int status) {
        std::fprintf(stderr, "%s %d\n", sRegistryGone ? "registry gone" : "registry whole", status);
    });
    MakeRegistry();
    if (armedAgain)
        sys::ArmExitFirst();
    std::exit(3);
}

// The work runs before a registry made after it was set only when armed again
// after the registry was made; it runs at each armed handler, given exit's
// status.
TEST(ExitFirstTest, TheWorkRunsBeforeTheRegistriesMadeBeforeItWasArmed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitAfterARegistryWasMade(true),
                ::testing::ExitedWithCode(3),
                "^registry whole 3\nregistry gone 3\n$");
    EXPECT_EXIT(ExitAfterARegistryWasMade(false), ::testing::ExitedWithCode(3), "^registry gone 3\n$");
}

} // namespace
