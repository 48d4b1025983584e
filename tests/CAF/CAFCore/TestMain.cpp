/*
 * Runs every registered test after installing the framework's global test environment.
 */
#include "Support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ks::test::FrameworkEnvironment);
    return RUN_ALL_TESTS();
}
