/*
 * Runs the Variant tests with the persistence environment set up for the whole run.
 */
#include "Support/PersistEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new persisttest::PersistEnvironment);
    return RUN_ALL_TESTS();
}
