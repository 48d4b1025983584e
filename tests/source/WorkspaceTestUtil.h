#pragma once

// What the workspace tree's tests share: a private data folder for the
// workspace file, a real application library, fixtures built through the
// editor document, small fake panels and a stand-in for the main window that
// swaps the shown panel as the tree asks.

#include "FeTestUtil.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "source/FeQtText.h"
#include "source/Views/FixtureEditorWidget.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceTree.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ws_test {

class DataFolder {
public:
    DataFolder() : mOld(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", mDir.path().toUtf8()); }
    ~DataFolder() { qputenv("XDG_DATA_HOME", mOld); }
    QString Path(QString const& name) const { return mDir.filePath(name); }

private:
    QTemporaryDir mDir;
    QByteArray mOld;
};

// Spot, Acme: mode Basic of one cell (Intensity on 0, Pan on 1/2, Color Wheel
// on 3 using wheel Colour) and the wheel Colour.
inline std::unique_ptr<Fe::Fixture> SampleFixture(char const* name = "Spot")
{
    auto fixture = fe_test::FixtureWithMode();
    fixture->mName = CAF::String(name);
    fixture->GetMode(0)->AddCell(fe_test::CellOf(
        {fe_test::Channels(1, 1, 0), fe_test::Channels(3, 2, 1, 2), fe_test::Channels(2, 1, 3)}));
    fixture->GetMode(0)->GetCell(0)->mAttributes[2].mWheelRef = CAF::String("Colour");
    Fe::AttributeValuesList wheel = fe_test::ListOf({{0, 127}, {128, 255}});
    wheel.mName = CAF::String("Colour");
    fixture->Add(wheel);
    return fixture;
}

inline COMPtr<lxe::FixtureClass> ClassOf(Fe::Fixture const& fixture)
{
    return fe_test::Adopt(fixture.ToFixtureClass());
}

// A fixture of "Acme" that passes the integrity check.
inline COMPtr<lxe::FixtureClass> CheckedClass(char const* name = "Spot")
{
    return ClassOf(*SampleFixture(name));
}

// Every node below the item built, as a view's expandAll builds them.
inline void BuildAll(QStandardItem* item)
{
    if (ChildNodesOnDemand* node = ChildNodesOnDemandOf(item))
        node->EnsureChildNodes();
    for (int row = 0; row < item->rowCount(); ++row)
        BuildAll(item->child(row));
}

inline std::string Text(QStandardItem const* item)
{
    return item == nullptr ? std::string("<none>") : item->text().toStdString();
}

// A panel on one document item; Edit writes into it as a real panel would.
class FakePanel : public FixtureEditorWidget {
public:
    explicit FakePanel(std::function<void()> edit, bool takesPaste = false)
        : mEdit(std::move(edit)), mTakesPaste(takesPaste)
    {
    }
    void Edit() { mEdit(); }
    bool PasteItem(Fe::FixtureEditorDataItem* item) override
    {
        if (!mTakesPaste)
            return false;
        mPasted.reset(item);
        return true;
    }

private:
    std::function<void()> mEdit;
    bool mTakesPaste;
    std::unique_ptr<Fe::FixtureEditorDataItem> mPasted;
};

// Registers fake panels that touch their data on Edit, for the test's lifetime.
class FakePanels {
public:
    FakePanels()
    {
        EditorPanels& panels = EditorPanels::Get();
        panels.fixture = [](QWidget* parent, Fe::Fixture& fixture, lxe::KSFixtureLib&, bool) {
            auto* panel = new FakePanel([&fixture] { fixture.mName += "!"; });
            panel->setParent(parent);
            return panel;
        };
        panels.mode = [](QWidget* parent, VelmoraParams&, Fe::Mode& mode) {
            auto* panel = new FakePanel([&mode] { mode.mName += "!"; });
            panel->setParent(parent);
            return panel;
        };
        panels.cell = [](QWidget* parent, VelmoraParams&, Fe::Cell& cell, Fe::Mode&, OnStateMap&) {
            auto* panel = new FakePanel([&cell] { cell.mName += "!"; });
            panel->setParent(parent);
            return panel;
        };
        panels.attribute = [](QWidget* parent, VelmoraParams&, Fe::Attribute& attribute) {
            auto* panel = new FakePanel([&attribute] { attribute.mRangeEnd = 200; });
            panel->setParent(parent);
            return panel;
        };
        panels.wheel = [](QWidget* parent, VelmoraParams&, Fe::AttributeValuesList& wheel) {
            auto* panel = new FakePanel([&wheel] { wheel.mName += "!"; });
            panel->setParent(parent);
            return panel;
        };
    }
    ~FakePanels() { EditorPanels::Get() = EditorPanels(); }
};

// The main window's part: the panel of the selected node, dropped before the
// tree changes its structure and made anew afterwards.
class PanelHost {
public:
    explicit PanelHost(WorkspaceTree& tree) : mTree(tree)
    {
        QObject::connect(&tree, &WorkspaceTree::StructureChanging, [this] { delete mPanel.data(); });
        QObject::connect(&tree, &WorkspaceTree::StructureChanged, [this] { Show(mTree.currentIndex()); });
    }
    ~PanelHost() { delete mPanel.data(); }

    FakePanel* Show(QModelIndex const& index)
    {
        delete mPanel.data();
        auto* node = dynamic_cast<ViewAbleWorkspaceNode*>(mTree.mModel->itemFromIndex(index));
        mPanel = node != nullptr ? static_cast<FakePanel*>(node->CreateView(nullptr)) : nullptr;
        return mPanel.data();
    }
    FakePanel* Panel() const { return mPanel.data(); }

private:
    WorkspaceTree& mTree;
    QPointer<FakePanel> mPanel;
};

// Runs the action while a driver answers the first popup menu with the
// captions and enabled states it found, then picks the caption (or closes).
struct MenuSeen {
    std::vector<std::pair<std::string, bool>> entries;
    bool shown = false;
};

inline MenuSeen DriveMenu(std::function<void()> const& open, QString const& pick = QString())
{
    MenuSeen seen;
    QTimer poll;
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (++ticks > 400) {
            ADD_FAILURE() << "no menu showed";
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            return;
        }
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        poll.stop();
        seen.shown = true;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            seen.entries.emplace_back(action->text().toStdString(), action->isEnabled());
            if (action->text() == pick)
                chosen = action;
        }
        if (chosen != nullptr) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    poll.start(5);
    open();
    poll.stop();
    return seen;
}

// The workspace file of the data folder, read and written whole.
inline QString StoredWorkspacePath()
{
    return Fe::ToQString(lxe::KSFixtureLib::getSharedStoragePath());
}

inline std::string WorkspaceBytes()
{
    QFile file(StoredWorkspacePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
}

inline void OverwriteWorkspace(std::string const& bytes)
{
    QFile file(StoredWorkspacePath());
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), qint64(bytes.size()));
}

} // namespace ws_test
