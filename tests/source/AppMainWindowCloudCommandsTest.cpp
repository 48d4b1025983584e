// The main window's Fixtures and Cloud menus reach the cloud commands and the
// integrity scan, with the window's selection, output view and rights.

#include "AppMainWindowTestUtil.h"

#include "source/OutputWindow.h"

#include <QAction>

namespace {

class AppMainWindowCloudCommandsTest : public shell_test::ShellTest {};

TEST_F(AppMainWindowCloudCommandsTest, TheMenusRunTheCloudCommands)
{
    const auto window = SignedInWindow();
    window->findChild<QAction*>(QStringLiteral("mTransferToCloud"))->trigger();
    EXPECT_NE(shell_test::LogText(*window).toStdString().find("Please select fixture"), std::string::npos);

    window->findChild<QAction*>(QStringLiteral("mActionNew"))->trigger();
    window->findChild<QAction*>(QStringLiteral("mCheckFixture"))->trigger();
    EXPECT_EQ(shell_test::LogText(*window).toStdString().find("Please select fixture"), std::string::npos)
        << "Check Fixture clears the view";
    EXPECT_NE(shell_test::LogText(*window).toStdString().find("Integrity check: Failed"), std::string::npos);

    // Hidden from a limited user, and refused when reached all the same.
    window->findChild<QAction*>(QStringLiteral("mActionIntegrityTestCloud"))->trigger();
    EXPECT_NE(shell_test::LogText(*window).toStdString().find("Only administrators may use this command"), std::string::npos);
}

} // namespace
