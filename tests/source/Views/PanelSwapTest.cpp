// A double-click on a list row opens the row's child: the main window then
// replaces the panel from inside the view's own double-click handler. These
// run the real panels in the real tree with a real mouse.

#include "PanelTestUtil.h"
#include "source/Views/CellWidget.h"
#include "source/Views/EditorPanelHost.h"
#include "source/Views/FixtureWidget.h"
#include "source/Views/ModeWidget.h"
#include "source/Views/RegisterEditorPanels.h"
#include "source/Views/WheelWidget.h"

#include <QLineEdit>
#include <QListView>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

using panel_test::Child;

// The main window's part: the selected node's panel in the host, and the
// child a panel asks for selected in the tree.
class EditorArea {
public:
    explicit EditorArea(WorkspaceTree& tree) : mTree(tree)
    {
        mHost.resize(760, 600);
        mHost.show();
        QObject::connect(
            tree.selectionModel(), &QItemSelectionModel::selectionChanged, &mHost, [this] { Show(); });
    }

    FixtureEditorWidget* Panel() const { return mHost.Panel(); }

private:
    QStandardItem* Selected() const
    {
        QModelIndexList const selected = mTree.selectionModel()->selectedIndexes();
        return selected.size() == 1 ? mTree.mModel->itemFromIndex(selected.front()) : nullptr;
    }

    void Show()
    {
        auto* node = dynamic_cast<ViewAbleWorkspaceNode*>(Selected());
        FixtureEditorWidget* panel = node != nullptr ? node->CreateView(nullptr) : nullptr;
        if (panel == nullptr)
            panel = new FixtureEditorWidget;
        mHost.SetPanel(panel);
        QObject::connect(panel,
                         &FixtureEditorWidget::ChildViewSelected,
                         &mHost,
                         [this](ChildViewType type, int index) { OpenChild(type, index); });
    }

    void OpenChild(ChildViewType type, int index)
    {
        QStandardItem* item = Selected();
        if (item == nullptr)
            return;
        // As the main window does: nodes still to be built are built first.
        ws_test::BuildAll(item);
        QStandardItem* parent = type == kChildViewWheel ? item->child(item->rowCount() - 1) : item;
        QStandardItem* child = parent != nullptr ? parent->child(index) : nullptr;
        ASSERT_NE(child, nullptr);
        mTree.selectionModel()->select(child->index(), QItemSelectionModel::ClearAndSelect);
    }

    WorkspaceTree& mTree;
    EditorPanelHost mHost;
};

class PanelSwapTest : public ::testing::Test {
protected:
    PanelSwapTest()
    {
        RegisterEditorPanels();
        mTree.mModel->AddWsEntryAndSelect(ws_test::ClassOf(*ws_test::SampleFixture()).Get(), nullptr, false);
    }
    ~PanelSwapTest() override { EditorPanels::Get() = EditorPanels(); }

    void SelectFixture()
    {
        QModelIndex const fixture = mTree.mModel->GetRootItem()->child(0)->index();
        mTree.selectionModel()->select(fixture, QItemSelectionModel::ClearAndSelect);
    }

    template <class View>
    void DoubleClickRow(char const* viewName, int row)
    {
        FixtureEditorWidget* panel = mArea.Panel();
        ASSERT_NE(panel, nullptr);
        auto* view = Child<View>(*panel, viewName);
        ASSERT_NE(view, nullptr);
        panel_test::DoubleClick(*view, view->model()->index(row, 0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ws_test::DataFolder mFolder;
    panel_test::Library mLibrary;
    WorkspaceTree mTree{nullptr, mLibrary.Get()};
    EditorArea mArea{mTree};
};

TEST_F(PanelSwapTest, DoubleClicksOpenModeThenCell)
{
    SelectFixture();
    ASSERT_NE(qobject_cast<FixtureWidget*>(mArea.Panel()), nullptr);
    DoubleClickRow<QListView>("modeList", 0);
    ASSERT_NE(qobject_cast<ModeWidget*>(mArea.Panel()), nullptr);
    DoubleClickRow<QListView>("cellList", 0);
    EXPECT_NE(qobject_cast<CellWidget*>(mArea.Panel()), nullptr);
}

TEST_F(PanelSwapTest, DoubleClickOpensTheWheel)
{
    SelectFixture();
    DoubleClickRow<QListView>("wheelList", 0);
    auto* wheel = qobject_cast<WheelWidget*>(mArea.Panel());
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(Child<QLineEdit>(*wheel, "name")->text(), "Colour");
    // A double-click in the wheel's own table stays in its panel.
    DoubleClickRow<QTableView>("tableView", 0);
    EXPECT_EQ(mArea.Panel(), wheel);
}

} // namespace
