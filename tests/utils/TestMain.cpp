// The settings tests of this program share one process-wide store: its folders
// point at a fresh temporary folder before anything reads a setting, and its
// warnings go to a recording sink.

#include "tests/utils/SettingsTestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    settingstest::SettingsTestEnvironment::Prepare();
    return RUN_ALL_TESTS();
}
