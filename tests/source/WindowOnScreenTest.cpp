// The main window on a real 1024 x 600 screen with a window manager, where
// the headless platform has neither a frame nor a screen of the user's size:
// the first window with its frame fits the screen also when the frame is
// taller than the one assumed before the window manager framed it; a size the
// user gave (by hand, or maximised) stays through a docked Status Output and
// a reconnection; with the Status Output docked every panel keeps its lists
// and buttons whole (the panel scrolls); and after the first sign-in the
// window has the focus, so that Ctrl+N works at once. The cases run in one
// child under Xvfb and openbox.

#include "AppMainWindowTestUtil.h"
#include "WorkspaceTestUtil.h"

#include "Support/DesktopChild.h"
#include "source/AppRun.h"
#include "source/Views/RegisterEditorPanels.h"
#include "source/WindowPlacement.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceTree.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// The title font of the window manager: at 28 points openbox's frame is 57
// pixels high, more than the 48 the first placement assumes; at 10 it is 25.
constexpr int kTallTitlePoints = 28;
constexpr int kUsualTitlePoints = 10;

std::string ScreenRectText(QRect const& rect)
{
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + std::to_string(rect.width())
        + "x" + std::to_string(rect.height());
}

class WindowOnScreenTest : public shell_test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        RegisterEditorPanels();
    }

    void TearDown() override
    {
        EditorPanels::Get() = EditorPanels();
        ShellTest::TearDown();
    }

    // The title font for the windows mapped from now on.
    static void UseTitleFont(int points)
    {
        const QString config = qEnvironmentVariable(ks::test::kOpenboxConfigVariable);
        ASSERT_FALSE(config.isEmpty()) << "runs in the child of WindowOnScreenTest.OnA1024x600Screen";
        ASSERT_TRUE(ks::test::WriteOpenboxConfig(config, points));
        ASSERT_TRUE(ks::test::ReconfigureOpenbox());
        QTest::qWait(300);
    }

    static QRect Available(QWidget& window) { return window.screen()->availableGeometry(); }

    // Shown as the program shows it, and framed by the window manager.
    static void ShowFramed(AppMainWindow& window)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(shell_test::WaitFor([&] { return window.frameGeometry() != window.geometry(); }, 5000));
        Settle();
    }

    // The window manager answers requests of the window on its own time.
    static void Settle() { QTest::qWait(400); }

    static void DockStatusOutput(AppMainWindow& window)
    {
        auto* output = window.findChild<QDockWidget*>(QStringLiteral("statusOutputDock"));
        shell_test::Action(window, "actionDebugOutput")->trigger();
        Settle();
        output->setFloating(false);
        Settle();
        EXPECT_FALSE(output->isFloating());
    }

    static FixtureNode* AddFixture(AppMainWindow& window)
    {
        WorkspaceTree* tree = window.GetWorkspaceTree();
        return tree->mModel->AddWsEntryAndSelect(
            ws_test::CheckedClass("Spot").Get(), tree->selectionModel(), false);
    }

    static void Select(AppMainWindow& window, QStandardItem* item)
    {
        WorkspaceTree* tree = window.GetWorkspaceTree();
        tree->selectionModel()->setCurrentIndex(item->index(), QItemSelectionModel::ClearAndSelect);
        QTest::qWait(100);
    }
};

// The parent: runs the cases below in one child on a 1024 x 600 screen.
TEST_F(WindowOnScreenTest, OnA1024x600Screen)
{
    const ks::test::DesktopRun child = ks::test::RunOnDesktop(
        QStringLiteral("WindowOnScreenTest.DISABLED_*"), QSize(1024, 600), kTallTitlePoints);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.completed, 4);
}

TEST_F(WindowOnScreenTest, DISABLED_TheFirstWindowWithATallerFrameThanAssumedFitsTheScreen)
{
    UseTitleFont(kTallTitlePoints);
    const auto window = SignedInWindow();
    ShowFramed(*window);
    EXPECT_TRUE(shell_test::WaitFor([&] { return Available(*window).contains(window->frameGeometry()); }, 5000))
        << ScreenRectText(window->frameGeometry()) << " in " << ScreenRectText(Available(*window));
    EXPECT_GT(window->geometry().top() - window->frameGeometry().top(), 40)
        << "the frame is taller than assumed";
    EXPECT_EQ(window->Placement().Frame().top(), window->geometry().top() - window->frameGeometry().top());
}

// The window manager's usual frame is smaller than the assumed one: the room
// the user takes is larger than the first placement's.
TEST_F(WindowOnScreenTest, DISABLED_ASizeTheUserGaveStaysThroughADockAndAReconnection)
{
    UseTitleFont(kUsualTitlePoints);
    for (const bool maximize : {false, true}) {
        SCOPED_TRACE(maximize ? "maximised" : "sized by hand");
        const auto window = SignedInWindow();
        ShowFramed(*window);
        const QRect frame = window->frameGeometry();
        const QRect inner = window->geometry();
        if (maximize) {
            window->showMaximized();
        } else {
            // The whole free area, as a user drags the corners out.
            const QRect available = Available(*window);
            window->move(available.topLeft());
            window->resize(available.width() - (frame.width() - inner.width()),
                           available.height() - (frame.height() - inner.height()));
        }
        Settle();
        const QSize given = window->size();
        ASSERT_GT(given.height(), 552) << "larger than the room of the assumed frame";
        DockStatusOutput(*window);
        EXPECT_EQ(window->size(), given) << "docked";
        window->ConnectCloud();
        Settle();
        EXPECT_EQ(window->size(), given) << "reconnected";
        EXPECT_EQ(window->isMaximized(), maximize);
    }
}

// With the library and the Status Output docked the editor area is small; a
// panel keeps its lists and buttons at their size and scrolls.
TEST_F(WindowOnScreenTest, DISABLED_WithTheStatusOutputDockedEveryPanelKeepsItsButtonsWhole)
{
    UseTitleFont(kTallTitlePoints);
    const auto window = SignedInWindow();
    ShowFramed(*window);
    DockStatusOutput(*window);
    EXPECT_TRUE(Available(*window).contains(window->frameGeometry()))
        << ScreenRectText(window->frameGeometry()) << " in " << ScreenRectText(Available(*window));
    FixtureNode* fixture = AddFixture(*window);
    QStandardItem* mode = fixture->child(0);
    QStandardItem* cell = mode->child(0);
    const std::pair<const char*, QStandardItem*> nodes[] = {{"fixture", fixture},
                                                            {"mode", mode},
                                                            {"cell", cell},
                                                            {"attribute", cell->child(0)},
                                                            {"wheel", fixture->GetWheelsNode()->child(0)}};
    for (const auto& [name, node] : nodes) {
        SCOPED_TRACE(name);
        Select(*window, node);
        FixtureEditorWidget* panel = window->GetEditorPanel();
        ASSERT_NE(panel, nullptr);
        for (QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(panel))
                continue;
            const std::string which = button->objectName().toStdString() + " " + button->text().toStdString();
            EXPECT_GE(button->height(), button->sizeHint().height()) << which;
            EXPECT_GE(button->width(), button->minimumSizeHint().width()) << which;
        }
        // The lists and tables; their headers are views of their own.
        for (QAbstractItemView* view : panel->findChildren<QAbstractItemView*>()) {
            if (view->isVisibleTo(panel) && view->window() == window.get() && !qobject_cast<QHeaderView*>(view)) {
                EXPECT_GE(view->height(), view->minimumSizeHint().height()) << view->objectName().toStdString();
            }
        }
        if (const QByteArray shot = qgetenv("VELMORA_SCREENSHOT"); !shot.isEmpty())
            window->screen()->grabWindow(0).save(QString::fromLocal8Bit(shot) + QLatin1Char('-') + name
                                                 + ".png");
    }
}

// The first sign-in asks in a box of its own while the program starts (its
// splash screen up); once it is closed the window has the focus, and the
// first Ctrl+N makes a fixture.
TEST_F(WindowOnScreenTest, DISABLED_AfterTheFirstSignInCtrlNWorksAtOnce)
{
    shell_test::ModalScript script;
    script.Allow(QStringLiteral("Downloading Fixture Library"));
    script.Then([](QWidget& dialog) {
        auto* email = dialog.findChild<QLineEdit*>();
        ASSERT_NE(email, nullptr);
        QTest::keyClicks(email, QStringLiteral("first@example.com"));
        static_cast<QDialog&>(dialog).accept();
    });
    bool focused = false;
    std::size_t fixtures = 0;
    int waited = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<AppMainWindow*>(widget);
            if (window == nullptr || window->GetFixtureLibraryPanel() == nullptr || !script.Done())
                continue;
            focused = QGuiApplication::focusWindow() == window->windowHandle();
            if (!focused && ++waited < 100)
                return;
            driver.stop();
            if (QWindow* focus = QGuiApplication::focusWindow())
                QTest::keyClick(focus, Qt::Key_N, Qt::ControlModifier);
            fixtures = window->GetWorkspaceTree()->mModel->GetFixtureNodes().size();
            shell_test::Action(*window, "mActionExit")->trigger();
        }
    });
    driver.start(50);
    velmora::RunOptions options;
    options.shell = Options();
    options.startFramework = false;
    EXPECT_EQ(velmora::run(*qApp, options), 0);
    EXPECT_TRUE(focused);
    EXPECT_EQ(fixtures, 1u);
}

} // namespace
