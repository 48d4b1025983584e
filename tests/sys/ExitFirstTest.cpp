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
    sys::RunFirstAtExit([] { std::fprintf(stderr, sRegistryGone ? "registry gone\n" : "registry whole\n"); });
    MakeRegistry();
    if (armedAgain)
        sys::ArmExitFirst();
    std::exit(0);
}

// The work runs before a registry made after it was set only when armed again
// after the registry was made; it runs at each armed handler.
TEST(ExitFirstTest, TheWorkRunsBeforeTheRegistriesMadeBeforeItWasArmed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        ExitAfterARegistryWasMade(true), ::testing::ExitedWithCode(0), "^registry whole\nregistry gone\n$");
    EXPECT_EXIT(ExitAfterARegistryWasMade(false), ::testing::ExitedWithCode(0), "^registry gone\n$");
}

} // namespace
