#pragma once

// Drives the real main window as a user does: clicks, double-clicks and the
// context menu on the workspace tree, clicks and double-clicks on the shown
// panel, the tree's keys and the menu commands. The editor's real panels are
// registered for the test, and the panels' stored choices are put back.

#include "AppMainWindowTestUtil.h"
#include "Views/PanelTestUtil.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "Support/LibraryIndexCheck.h"
#include "source/Views/AttributesWidget.h"
#include "source/Views/CellWidget.h"
#include "source/Views/FixtureWidget.h"
#include "source/Views/ModeWidget.h"
#include "source/Views/RegisterEditorPanels.h"
#include "source/Views/WheelWidget.h"
#include "source/FixtureListView.h"
#include "source/fixturelibrarydialog.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceTree.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace window_test {

inline std::string Describe(QStandardItem const* item)
{
    if (item == nullptr)
        return "<none>";
    std::string path = item->text().toStdString();
    for (QStandardItem const* above = item->parent(); above != nullptr; above = above->parent())
        path = above->text().toStdString() + " / " + path;
    return path;
}

// The panel class that shows a node; the plain base for nodes without one.
inline QMetaObject const* PanelClassFor(QStandardItem const* item)
{
    if (dynamic_cast<FixtureNode const*>(item) != nullptr)
        return &FixtureWidget::staticMetaObject;
    if (dynamic_cast<FixtureModeNode const*>(item) != nullptr)
        return &ModeWidget::staticMetaObject;
    if (dynamic_cast<FixtureCellNode const*>(item) != nullptr)
        return &CellWidget::staticMetaObject;
    if (dynamic_cast<FixtureAttributeNode const*>(item) != nullptr)
        return &AttributesWidget::staticMetaObject;
    if (dynamic_cast<FixtureAttrValuesNode const*>(item) != nullptr)
        return &WheelWidget::staticMetaObject;
    return &FixtureEditorWidget::staticMetaObject;
}

// Says yes to the confirmations that show while it lives.
class Confirmer {
public:
    Confirmer()
    {
        QObject::connect(&mPoll, &QTimer::timeout, [this] { Poll(); });
        mPoll.start(5);
    }

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        for (QAbstractButton* button : box->buttons()) {
            const QMessageBox::ButtonRole role = box->buttonRole(button);
            if (role == QMessageBox::YesRole || role == QMessageBox::AcceptRole) {
                button->click();
                return;
            }
        }
    }

    QTimer mPoll;
};

class WindowTest : public shell_test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        RegisterEditorPanels();
    }

    void TearDown() override
    {
        mWindow.reset();
        EditorPanels::Get() = EditorPanels();
        ShellTest::TearDown();
    }

    // Signed in, shown and active, with the focus in the tree.
    AppMainWindow& Open(QString const& email = QStringLiteral("user@example.com"))
    {
        mWindow = SignedInWindow(email);
        mWindow->resize(1100, 800);
        mWindow->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        mWindow->activateWindow();
        Tree().setFocus();
        EXPECT_TRUE(shell_test::WaitFor([&] { return Tree().hasFocus(); }, 2000));
        return *mWindow;
    }

    void Close() { mWindow.reset(); }

    // The window manager gives the window back its activation when a dialog
    // closes; the offscreen platform has none to do it.
    void Reactivate()
    {
        if (mWindow->isActiveWindow())
            return;
        mWindow->activateWindow();
        EXPECT_TRUE(shell_test::WaitFor([&] { return mWindow->isActiveWindow(); }, 2000));
    }

    // The longest wait for a large class's decoding.
    static constexpr int kDecodeWaitMs = 60000;

    // A click on the manufacturer's first fixture row matching the text, in
    // the library panel, as the user makes it.
    void ClickLibraryRow(QString const& manufacturer, QString const& row, Qt::MatchFlags match = Qt::MatchExactly)
    {
        StartLibraryClick(manufacturer, row, match);
        // A large class is decoded off the window's thread, for as long as a
        // loaded machine under a sanitizer takes.
        FixtureLibraryDialog* library = mWindow->GetFixtureLibraryPanel();
        ASSERT_TRUE(QTest::qWaitFor([library] { return !library->SelectionPending(); }, kDecodeWaitMs));
        Settle();
    }

    // The click alone: no event is handled after it.
    void StartLibraryClick(QString const& manufacturer, QString const& row, Qt::MatchFlags match = Qt::MatchExactly)
    {
        FixtureLibraryDialog* library = mWindow->GetFixtureLibraryPanel();
        auto* makers = library->findChild<QListView*>(QStringLiteral("manufacturerListView"));
        auto* fixtures = library->findChild<FixtureListView*>(QStringLiteral("fixtureListView"));
        ASSERT_TRUE(makers != nullptr && fixtures != nullptr);
        QModelIndexList hits = makers->model()->match(
            makers->model()->index(0, 0), Qt::DisplayRole, manufacturer, 1, Qt::MatchExactly);
        ASSERT_EQ(hits.size(), 1) << manufacturer.toStdString();
        makers->setCurrentIndex(hits.front());
        hits = fixtures->model()->match(fixtures->model()->index(0, 0), Qt::DisplayRole, row, 1, match);
        ASSERT_EQ(hits.size(), 1) << row.toStdString();
        fixtures->scrollTo(hits.front());
        QTest::mouseClick(
            fixtures->viewport(), Qt::LeftButton, Qt::NoModifier, fixtures->visualRect(hits.front()).center());
    }

    // The classes, of one manufacturer, in the selected server's cache, listed
    // once the user switches that server's fixtures on, or off and on again,
    // in the library panel. The cache outlives a restart: what it holds stays.
    void CacheInLibrary(std::vector<COMPtr<lxe::FixtureClass>> const& classes)
    {
        constexpr int kMaker = 90;
        lxe::LocalFixtureDB* cache = mWindow->GetFixtureLibrary().GetCloudDB();
        ASSERT_NE(cache, nullptr);
        bool held = false;
        ASSERT_TRUE(cache->HasManufacturer(kMaker, held));
        if (!held) {
            ASSERT_TRUE(cache->AppendManufacturer(kMaker, classes.front()->mManufacturer.Str()));
        }
        int id = 0;
        for (COMPtr<lxe::FixtureClass> const& fixtureClass : classes) {
            ASSERT_TRUE(cache->Exists(++id, held));
            if (held)
                continue;
            ASSERT_TRUE(cache->AppendFixtureClass(id, fixtureClass->mName.Str()));
            ASSERT_TRUE(cache->AddFixture(localdb_test::RowOf(*fixtureClass, id, kMaker)));
        }
        for (QCheckBox* box : mWindow->GetFixtureLibraryPanel()->findChildren<QCheckBox*>()) {
            if (box->text() == CloudServer::getServerName()) {
                if (box->checkState() == Qt::Checked)
                    QTest::mouseClick(box, Qt::LeftButton);
                QTest::mouseClick(box, Qt::LeftButton);
            }
        }
        Settle();
    }

    WorkspaceTree& Tree() const { return *mWindow->GetWorkspaceTree(); }
    TreeWorkSpaceModel& Model() const { return *Tree().mModel; }
    std::vector<FixtureNode*> Fixtures() const { return Model().GetFixtureNodes(); }

    FixtureNode* AddFixture(lxe::FixtureClass* fixtureClass) const
    {
        return Model().AddWsEntryAndSelect(fixtureClass, nullptr, false);
    }

    // Lets queued panel swaps and deferred deletions run.
    static void Settle() { QTest::qWait(1); }

    void ClickTree(QStandardItem* item, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_NE(item, nullptr);
        const QModelIndex index = item->index();
        Tree().scrollTo(index);
        const QPoint point = Tree().visualRect(index).center();
        ASSERT_TRUE(Tree().viewport()->rect().contains(point)) << Describe(item);
        QTest::mouseClick(Tree().viewport(), button, Qt::NoModifier, point);
        Settle();
    }

    // Below the last row, where no node is.
    void ClickTreeEmptyArea()
    {
        QWidget* viewport = Tree().viewport();
        const QPoint point(viewport->width() / 2, viewport->height() - 3);
        ASSERT_FALSE(Tree().indexAt(point).isValid()) << "the tree has no empty area left";
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, point);
        Settle();
    }

    void TreeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&Tree(), key, modifiers);
        Settle();
    }

    // A right-click on the node, or on the empty area for null, choosing the entry.
    // False when the menu had no such enabled entry (it is then closed). On the
    // node's expand arrow the click leaves the highlight where it is.
    bool ContextMenu(QStandardItem* item, QString const& entry, bool onArrow = false)
    {
        QWidget* viewport = Tree().viewport();
        QPoint point(viewport->width() / 2, viewport->height() - 3);
        if (item != nullptr) {
            Tree().scrollTo(item->index());
            const QRect rect = Tree().visualRect(item->index());
            point = onArrow ? QPoint(rect.left() - Tree().indentation() / 2, rect.center().y()) : rect.center();
        }
        bool chosen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            poll.stop();
            for (QAction* action : menu->actions())
                if (action->text() == entry && action->isEnabled()) {
                    chosen = true;
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                    return;
                }
            menu->close();
        });
        poll.start(2);
        // As the platform does: the button's click, then the menu request.
        QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, point);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, viewport->mapToGlobal(point));
        QApplication::sendEvent(viewport, &event);
        Settle();
        Reactivate();
        return chosen;
    }

    template <class Panel>
    Panel* Shown() const
    {
        return qobject_cast<Panel*>(mWindow->GetEditorPanel());
    }

    void ClickButton(char const* name)
    {
        auto* button = panel_test::Child<QPushButton>(*mWindow->GetEditorPanel(), name);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }

    void DoubleClickRow(char const* view, int row, int column = 0)
    {
        auto* list = panel_test::Child<QAbstractItemView>(*mWindow->GetEditorPanel(), view);
        ASSERT_NE(list, nullptr);
        const QModelIndex index = list->model()->index(row, column);
        ASSERT_TRUE(index.isValid()) << view << " row " << row;
        panel_test::DoubleClick(*list, index);
        Settle();
    }

    // Empty when the highlighted row, the current row and the shown panel are one node.
    std::string Disagreement() const
    {
        QStandardItem* selected = mWindow->GetSelectedTreeItem();
        QStandardItem* current = Model().itemFromIndex(Tree().currentIndex());
        std::ostringstream out;
        if (selected != current)
            out << "highlighted " << Describe(selected) << " but current " << Describe(current) << "; ";
        auto* shown = dynamic_cast<QStandardItem*>(mWindow->GetPanelNode());
        QStandardItem* wanted = dynamic_cast<ViewAbleWorkspaceNode*>(selected) != nullptr ? selected : nullptr;
        if (shown != wanted)
            out << "highlighted " << Describe(selected) << " but the panel shows " << Describe(shown) << "; ";
        FixtureEditorWidget* panel = mWindow->GetEditorPanel();
        if (panel == nullptr || panel->metaObject() != PanelClassFor(wanted))
            out << "the panel is a " << (panel != nullptr ? panel->metaObject()->className() : "nothing")
                << " for " << Describe(selected);
        return out.str();
    }

    // Empty when the library lists what a fresh read of its stores lists:
    // the composite's index, and the manufacturers the panel shows.
    std::string LibraryDiffers() const
    {
        lxe::CompositeFixtureStore& composite = mWindow->GetFixtureLibrary().GetCompositeStore();
        const std::string index = ks::test::IndexDiffersFromFresh(composite);
        if (!index.empty())
            return index;
        lxe::CompositeFixtureStore fresh;
        ks::test::OverTheSameStores(fresh, composite);
        std::string read;
        for (lxe::ManufacturerIndexEntry const& entry : fresh.GetManufacturerIndex())
            read += entry.mName.utf8StdString() + "; ";
        auto* makers = mWindow->GetFixtureLibraryPanel()->findChild<QListView*>(QStringLiteral("manufacturerListView"));
        std::string shown;
        for (int row = 1; row < makers->model()->rowCount(); ++row)
            shown += makers->model()->index(row, 0).data().toString().toStdString() + "; ";
        return shown == read ? std::string() : "manufacturers shown: " + shown + "read whole: " + read;
    }

    std::unique_ptr<AppMainWindow> mWindow;
    panel_test::KeptSetting mAttributeOffset{"attributeAutoOffset"};
    panel_test::KeptSetting mWheelOffset{"wheelAutoOffset"};
};

} // namespace window_test
