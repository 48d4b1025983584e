// The dialog tests need a widget application; the network runs in its event loop.

#include "Support/TestApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const ks::test::TestApplication<> application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
