// The main window on real 1024 x 600 and 1366 x 768 screens with a window
// manager, where the headless platform has neither a frame nor a screen of
// the user's size: the first window with its frame fits the screen also when
// the frame is taller than the one assumed before the window manager framed
// it; a size the user gave (by hand, or maximised) stays through a docked,
// undocked or closed Status Output and a reconnection, and the window can be
// made smaller with it docked; with the Status Output docked every panel
// keeps its lists and buttons whole (the panel scrolls); and after the first
// sign-in the window has the focus, so that Ctrl+N works at once. The cases
// run in children under Xvfb and openbox, one per screen and title font.

#include "AppMainWindowTestUtil.h"
#include "WorkspaceTestUtil.h"

#include "Support/DesktopChild.h"
#include "source/AppRun.h"
#include "source/ConnectionIndicator.h"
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

#include <algorithm>
#include <vector>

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

    static QRect Available(QWidget& window) { return window.screen()->availableGeometry(); }

    static QMargins FrameOf(QWidget& window)
    {
        const QRect frame = window.frameGeometry();
        const QRect inner = window.geometry();
        return QMargins(inner.left() - frame.left(),
                        inner.top() - frame.top(),
                        frame.right() - inner.right(),
                        frame.bottom() - inner.bottom());
    }

    // What the window posted to itself has run (each round runs what the one
    // before posted: a dock placed after its drop, a re-placement once framed).
    static void RunPostedWork()
    {
        constexpr int kRounds = 5;
        for (int round = 0; round < kRounds; ++round)
            QCoreApplication::sendPostedEvents();
    }

    // The window manager handles requests in order: once a window mapped now
    // is framed, it has answered everything asked of it before, and those
    // answers have reached the program.
    static void WindowManagerRoundTrip()
    {
        RunPostedWork();
        QWidget probe;
        probe.setAttribute(Qt::WA_ShowWithoutActivating);
        // Off the screen, where its frame cannot show in a screenshot.
        probe.setGeometry(-400, -400, 40, 40);
        probe.show();
        ASSERT_TRUE(shell_test::WaitFor([&] { return ks::test::IsFramed(probe); }, 10000));
        RunPostedWork();
    }

    // Shown as the program shows it, framed by the window manager, and placed
    // again with the real frame.
    static void ShowFramed(AppMainWindow& window)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(shell_test::WaitFor(
            [&] { return ks::test::IsFramed(window) && window.Placement().Frame() == FrameOf(window); },
            10000));
        WindowManagerRoundTrip();
    }

    // As a user gives it, by dragging the frame's edges.
    static void SizeByHand(AppMainWindow& window, QSize size)
    {
        window.resize(size);
        WindowManagerRoundTrip();
    }

    static QDockWidget* StatusOutput(AppMainWindow& window)
    {
        return window.findChild<QDockWidget*>(QStringLiteral("statusOutputDock"));
    }

    // View > Status Output: it first opens on its own.
    static void ShowStatusOutput(AppMainWindow& window)
    {
        shell_test::Action(window, "actionDebugOutput")->trigger();
        RunPostedWork();
        EXPECT_TRUE(shell_test::WaitFor([&] { return StatusOutput(window)->isVisible(); }, 10000));
        WindowManagerRoundTrip();
    }

    // Where a drag of the Status Output onto the window ends.
    static void SetStatusOutputFloating(AppMainWindow& window, bool floating)
    {
        StatusOutput(window)->setFloating(floating);
        WindowManagerRoundTrip();
        EXPECT_EQ(StatusOutput(window)->isFloating(), floating);
    }

    static void DockStatusOutput(AppMainWindow& window)
    {
        ShowStatusOutput(window);
        SetStatusOutputFloating(window, false);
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
        RunPostedWork();
    }
};

std::string SizeText(QSize size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// The parents: each runs its cases in one child on a screen of that size,
// with the window manager's titles in that font.
TEST_F(WindowOnScreenTest, OnA1024x600ScreenWithATallTitle)
{
    const ks::test::DesktopRun child = ks::test::RunOnDesktop(
        QStringLiteral("WindowOnScreenTest.DISABLED_TheFirstWindowWithATallerFrameThanAssumedFitsTheScreen:"
                       "WindowOnScreenTest.DISABLED_WithTheStatusOutputDockedEveryPanelKeepsItsButtonsWhole:"
                       "WindowOnScreenTest.DISABLED_AfterTheFirstSignInCtrlNWorksAtOnce"),
        QSize(1024, 600),
        kTallTitlePoints);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.completed, 3);
}

TEST_F(WindowOnScreenTest, OnA1024x600Screen)
{
    const ks::test::DesktopRun child = ks::test::RunOnDesktop(
        QStringLiteral(
            "WindowOnScreenTest.DISABLED_ASizeTheUserGaveStaysThroughADockAndAReconnection:"
            "WindowOnScreenTest.DISABLED_HandSetSizesStayThroughADockAnUndockAndAClose:"
            "WindowOnScreenTest.DISABLED_TheConnectionDotShowsWhole:"
            "WindowOnScreenTest.DISABLED_TheFirstWindowWithASmallerFrameThanAssumedFillsTheFreeArea"),
        QSize(1024, 600),
        kUsualTitlePoints);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.completed, 4);
}

TEST_F(WindowOnScreenTest, OnA1366x768Screen)
{
    const ks::test::DesktopRun child = ks::test::RunOnDesktop(
        QStringLiteral(
            "WindowOnScreenTest.DISABLED_HandSetSizesStayThroughADockAnUndockAndAClose:"
            "WindowOnScreenTest.DISABLED_TheConnectionDotShowsWhole:"
            "WindowOnScreenTest.DISABLED_TheFirstWindowWithASmallerFrameThanAssumedFillsTheFreeArea"),
        QSize(1366, 768),
        kUsualTitlePoints);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.completed, 3);
}

TEST_F(WindowOnScreenTest, DISABLED_TheFirstWindowWithATallerFrameThanAssumedFitsTheScreen)
{
    const auto window = SignedInWindow();
    ShowFramed(*window);
    EXPECT_TRUE(
        shell_test::WaitFor([&] { return Available(*window).contains(window->frameGeometry()); }, 5000))
        << ScreenRectText(window->frameGeometry()) << " in " << ScreenRectText(Available(*window));
    EXPECT_GT(window->geometry().top() - window->frameGeometry().top(), 40)
        << "the frame is taller than assumed";
    EXPECT_EQ(window->Placement().Frame().top(), window->geometry().top() - window->frameGeometry().top());
}

// The window manager's usual frame is smaller than the assumed one: placed
// again with the real frame, the first window takes the free area's whole
// height (and its width, up to the first size's), centred, leaving no strip
// of the desktop below the library's status row.
TEST_F(WindowOnScreenTest, DISABLED_TheFirstWindowWithASmallerFrameThanAssumedFillsTheFreeArea)
{
    const auto window = SignedInWindow();
    ShowFramed(*window);
    const QRect frame = window->frameGeometry();
    const QRect available = Available(*window);
    EXPECT_EQ(frame.top(), available.top()) << ScreenRectText(frame) << " in " << ScreenRectText(available);
    EXPECT_EQ(frame.bottom(), available.bottom())
        << ScreenRectText(frame) << " in " << ScreenRectText(available);
    EXPECT_EQ(frame.center().x(), available.center().x())
        << ScreenRectText(frame) << " in " << ScreenRectText(available);
    EXPECT_EQ(window->width(), std::min(1180, available.width() - (frame.width() - window->width())));
}

// The window manager's usual frame is smaller than the assumed one: the room
// the user takes is larger than the first placement's.
TEST_F(WindowOnScreenTest, DISABLED_ASizeTheUserGaveStaysThroughADockAndAReconnection)
{
    for (const bool maximize : {false, true}) {
        SCOPED_TRACE(maximize ? "maximised" : "sized by hand");
        const auto window = SignedInWindow();
        ShowFramed(*window);
        if (maximize) {
            window->showMaximized();
        } else {
            // The whole free area, as a user drags the corners out.
            const QRect available = Available(*window);
            window->move(available.topLeft());
            window->resize(available.size().shrunkBy(FrameOf(*window)));
        }
        WindowManagerRoundTrip();
        ASSERT_EQ(window->isMaximized(), maximize);
        const QSize given = window->size();
        ASSERT_GT(given.height(), 552) << "larger than the room of the assumed frame";
        DockStatusOutput(*window);
        EXPECT_EQ(SizeText(window->size()), SizeText(given)) << "docked";
        window->ConnectCloud();
        WindowManagerRoundTrip();
        EXPECT_EQ(SizeText(window->size()), SizeText(given)) << "reconnected";
        EXPECT_EQ(window->isMaximized(), maximize);
    }
}

// Sizes a user gives the window, below the screen's room: docking, undocking
// and closing the Status Output leave them as they are, and with the Status
// Output docked the window can still be made smaller.
TEST_F(WindowOnScreenTest, DISABLED_HandSetSizesStayThroughADockAnUndockAndAClose)
{
    struct Screen {
        QSize size;
        std::vector<QSize> given;
    };
    const Screen kScreens[] = {
        {QSize(1024, 600), {QSize(908, 500), QSize(888, 460)}},
        {QSize(1366, 768), {QSize(880, 620), QSize(1200, 520)}},
    };
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const auto shown = std::find_if(
        std::begin(kScreens), std::end(kScreens), [&](Screen const& row) { return row.size == screen; });
    ASSERT_NE(shown, std::end(kScreens)) << SizeText(screen);
    constexpr int kSmaller = 40;
    for (const QSize given : shown->given) {
        SCOPED_TRACE(SizeText(given));
        const auto window = SignedInWindow();
        ShowFramed(*window);
        SizeByHand(*window, given);
        ASSERT_EQ(SizeText(window->size()), SizeText(given));
        ShowStatusOutput(*window);
        EXPECT_EQ(SizeText(window->size()), SizeText(given)) << "the Status Output opened on its own";

        SetStatusOutputFloating(*window, false);
        EXPECT_EQ(SizeText(window->size()), SizeText(given)) << "docked";
        EXPECT_LE(window->minimumHeight(), given.height() - kSmaller) << "docked";
        SizeByHand(*window, given - QSize(0, kSmaller));
        EXPECT_EQ(SizeText(window->size()), SizeText(given - QSize(0, kSmaller)))
            << "made smaller with the Status Output docked";
        SizeByHand(*window, given);

        SetStatusOutputFloating(*window, true);
        EXPECT_EQ(SizeText(window->size()), SizeText(given)) << "undocked";

        SetStatusOutputFloating(*window, false);
        StatusOutput(*window)->close();
        WindowManagerRoundTrip();
        EXPECT_FALSE(StatusOutput(*window)->isVisible());
        EXPECT_EQ(SizeText(window->size()), SizeText(given)) << "closed";
    }
}

// The connection dot ends the library's status row: on screen it is whole,
// with the panel's background between it and the window's edge.
TEST_F(WindowOnScreenTest, DISABLED_TheConnectionDotShowsWhole)
{
    const auto window = SignedInWindow();
    ShowFramed(*window);
    ConnectionIndicator* dot = window->GetConnectionIndicator();
    ASSERT_TRUE(dot->isVisible());
    const QImage screen = window->screen()->grabWindow(0).toImage();
    const QPoint centre = dot->mapToGlobal(dot->rect().center());
    // Red or green, where the panel and the frame are grey.
    const auto coloured = [&](int x) { return QColor(screen.pixel(x, centre.y())).saturation() > 100; };
    int left = centre.x();
    while (coloured(left - 1))
        --left;
    int right = centre.x();
    while (right + 1 < screen.width() && coloured(right + 1))
        ++right;
    EXPECT_EQ(right - left + 1, dot->width()) << "the dot's row on screen: " << left << " to " << right;
    const int windowRight = window->mapToGlobal(QPoint(window->width() - 1, 0)).x();
    EXPECT_GE(windowRight - right, 2) << "between the dot and the window's edge";
}

// With the library and the Status Output docked the editor area is small; a
// panel keeps its lists and buttons at their size and scrolls.
TEST_F(WindowOnScreenTest, DISABLED_WithTheStatusOutputDockedEveryPanelKeepsItsButtonsWhole)
{
    const auto window = SignedInWindow();
    ShowFramed(*window);
    DockStatusOutput(*window);
    EXPECT_TRUE(Available(*window).contains(window->frameGeometry()))
        << ScreenRectText(window->frameGeometry()) << " in " << ScreenRectText(Available(*window));
    FixtureNode* fixture = AddFixture(*window);
    window->GetWorkspaceTree()->expandAll();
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
            if (view->isVisibleTo(panel) && view->window() == window.get()
                && !qobject_cast<QHeaderView*>(view)) {
                EXPECT_GE(view->height(), view->minimumSizeHint().height())
                    << view->objectName().toStdString();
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
    // A key pressed while the start-up read is still under way waits for it,
    // in a box once the read outlasts a moment, as a loaded machine may make it.
    script.Allow(QStringLiteral("Reading the Workspace"));
    script.Then([](QWidget& dialog) {
        auto* email = dialog.findChild<QLineEdit*>();
        ASSERT_NE(email, nullptr);
        QTest::keyClicks(email, QStringLiteral("first@example.com"));
        static_cast<QDialog&>(dialog).accept();
    });
    bool focused = false;
    std::size_t fixtures = 0;
    std::string atTheKey;
    int waited = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<AppMainWindow*>(widget);
            if (window == nullptr || window->GetFixtureLibraryPanel() == nullptr || !script.Done())
                continue;
            // Signed in: the commands are enabled once the sign-in is taken.
            QAction* newFixture = shell_test::Action(*window, "mActionNew");
            focused = QGuiApplication::focusWindow() == window->windowHandle()
                && QApplication::activeWindow() == window;
            if ((!focused || !newFixture->isEnabled()) && ++waited < 100)
                return;
            driver.stop();
            atTheKey = std::string("focus window ")
                + (QGuiApplication::focusWindow() == nullptr
                       ? "none"
                       : QGuiApplication::focusWindow()->objectName().toStdString())
                + ", active window " + (QApplication::activeWindow() == window ? "the main window" : "another")
                + ", focus widget "
                + (QApplication::focusWidget() == nullptr
                       ? "none"
                       : QApplication::focusWidget()->metaObject()->className())
                + ", New Fixture " + (newFixture->isEnabled() ? "enabled" : "disabled");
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
    EXPECT_TRUE(focused) << atTheKey;
    EXPECT_EQ(fixtures, 1u) << atTheKey;
}

} // namespace
