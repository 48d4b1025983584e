#include "tests/utils/SettingsTestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    settingstest::SettingsTestEnvironment::Prepare();
    return RUN_ALL_TESTS();
}
