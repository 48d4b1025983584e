#include "Support/FrameworkEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Fixture records are read through the framework's streams.
    ::testing::AddGlobalTestEnvironment(new ks::test::FrameworkEnvironment);
    return RUN_ALL_TESTS();
}
