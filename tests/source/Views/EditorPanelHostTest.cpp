/*
 * Checks how EditorPanelHost swaps the single editor panel it shows inside a scroll area. When
 * SetPanel replaces a panel, the old one is hidden and cut off from its receivers, but it is
 * deleted later through deleteLater. No event loop runs here, so each test calls
 * DeliverDeferredDeletes and watches QPointer handles go null to see the deletion. Other tests
 * cover how the area scrolls, null and repeated panels, a swap made from inside the panel's own
 * signal, a swap held back while the panel has a dialog, and signal arguments sent over queued
 * connections.
 */
#include "source/Views/EditorPanelHost.h"

#include <QCoreApplication>
#include <QDialog>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QString>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

void DeliverDeferredDeletes()
{
    // Delivers the pending deleteLater events for every object right away. Without this, a retired
    // panel would outlive the test and its QPointer would never turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(EditorPanelHostTest, ShowsTheNewPanelAndRetiresTheOldOneLater)
{
    EditorPanelHost host;
    // The QPointer turns null once the widget is destroyed, so the test can check for deletion
    // without keeping a dangling pointer.
    QPointer<FixtureEditorWidget> first = new FixtureEditorWidget;
    host.SetPanel(first);
    EXPECT_EQ(host.Panel(), first.data());
    EXPECT_TRUE(host.isAncestorOf(first));
    int heard = 0;
    // This lambda has no context object tied to the host, so the later check only passes if
    // nothing the old panel emits reaches any receiver.
    QObject::connect(first.data(), &FixtureEditorWidget::DataChanged, [&heard] { ++heard; });

    auto* second = new FixtureEditorWidget;
    host.SetPanel(second);
    EXPECT_EQ(host.Panel(), second);
    // Deletion has to be deferred, so the old panel must still exist right after SetPanel returns.
    ASSERT_FALSE(first.isNull()) << "deleted at once";
    EXPECT_TRUE(first->isHidden());
    emit first->DataChanged();
    EXPECT_EQ(heard, 0) << "the old panel kept a connection";

    // Once the deferred deletes run, the old panel is gone and the new panel is still the current
    // one.
    DeliverDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(host.Panel(), second);
}

// Smaller than the panel needs, the area scrolls: the panel keeps its minimum
// and so every field and button its size.
TEST(EditorPanelHostTest, APanelLargerThanTheAreaKeepsItsMinimumAndScrolls)
{
    EditorPanelHost host;
    auto* panel = new FixtureEditorWidget;
    auto* layout = new QVBoxLayout(panel);
    auto* button = new QPushButton(QStringLiteral("+"));
    auto* list = new QListView;
    layout->addWidget(list);
    layout->addWidget(button);
    host.SetPanel(panel);
    // A height of 40 is far below what the list and button need, so the panel has to overflow the
    // viewport.
    host.resize(300, 40);
    host.show();
    // Lets the show and resize events lay out the scroll area before any sizes are read.
    QCoreApplication::processEvents();
    EXPECT_GE(panel->height(), panel->minimumSizeHint().height());
    EXPECT_GE(button->height(), button->sizeHint().height());
    EXPECT_GE(list->height(), list->minimumSizeHint().height());
    // The host holds a QScrollArea child, and the scroll bar range shows whether the content is
    // taller than the viewport.
    auto* area = host.findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    // At 600 pixels the area is taller than the panel's minimum, so the scroll range drops to 0
    // and the panel is stretched to the viewport's height.
    host.resize(300, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(panel->height(), area->viewport()->height()) << "a larger area is filled";
}

TEST(EditorPanelHostTest, NullClearsAndTheSamePanelStays)
{
    EditorPanelHost host;
    QPointer<FixtureEditorWidget> panel = new FixtureEditorWidget;
    host.SetPanel(panel);
    // Setting the same panel a second time must not retire it. The deferred deletes delivered next
    // would otherwise destroy it.
    host.SetPanel(panel);
    DeliverDeferredDeletes();
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(host.Panel(), panel.data());

    // Passing null leaves the host empty and retires the panel it held, which is deleted at the
    // next delivery.
    host.SetPanel(nullptr);
    EXPECT_EQ(host.Panel(), nullptr);
    DeliverDeferredDeletes();
    EXPECT_TRUE(panel.isNull());
}

// Like a view's double-click handler: it reads its own members after the emit.
class SelfReadingPanel : public FixtureEditorWidget {
public:
    // Reads a member after its own emit. This only returns the expected text if the host, when a
    // slot replaces this panel during the emit, does not delete it right away.
    QString OpenChildThenRead()
    {
        emit ChildViewSelected(kChildViewMode, 0);
        return mText;
    }

private:
    QString mText = "still here";
};

TEST(EditorPanelHostTest, APanelMayBeReplacedFromInsideItsOwnSignal)
{
    EditorPanelHost host;
    auto* first = new SelfReadingPanel;
    host.SetPanel(first);
    // Both objects live on one thread, so this is a direct connection and SetPanel runs inside the
    // panel's emit.
    QObject::connect(first, &FixtureEditorWidget::ChildViewSelected, &host, [&host] {
        host.SetPanel(new FixtureEditorWidget);
    });
    EXPECT_EQ(first->OpenChildThenRead(), "still here");
    // The swap takes effect at once, even though the old panel is only deleted later.
    EXPECT_NE(host.Panel(), first);
    DeliverDeferredDeletes();
}

TEST(EditorPanelHostTest, ChildViewTypeTravelsThroughQueuedConnections)
{
    FixtureEditorWidget panel;
    QObject receiver;
    // Starts with values that differ from the emitted ones, so a lost queued call shows up as a
    // failure.
    ChildViewType seen = kChildViewAttribute;
    int seenIndex = -1;
    QObject::connect(
        &panel,
        &FixtureEditorWidget::ChildViewSelected,
        &receiver,
        [&](ChildViewType type, int index) {
            seen = type;
            seenIndex = index;
        },
        Qt::QueuedConnection);
    emit panel.ChildViewSelected(kChildViewWheel, 7);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, kChildViewWheel);
    EXPECT_EQ(seenIndex, 7);
}

// The swap waits for the shown panel's dialog, and a later request replaces an earlier one.
TEST(EditorPanelHostTest, APanelStaysWhileItsDialogExists)
{
    EditorPanelHost host;
    QPointer<FixtureEditorWidget> first = new FixtureEditorWidget;
    host.SetPanel(first);
    // The dialog is a child of the shown panel. While it exists, the host keeps the current panel
    // and only remembers the latest replacement request.
    auto* dialog = new QDialog(first);
    dialog->show();
    QPointer<FixtureEditorWidget> dropped = new FixtureEditorWidget;
    host.SetPanel(dropped);
    auto* second = new FixtureEditorWidget;
    // This request replaces the pending one. The dropped panel was never shown and is deleted at
    // the next delivery.
    host.SetPanel(second);
    DeliverDeferredDeletes();
    EXPECT_TRUE(dropped.isNull()) << "a request that never showed was kept";
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(host.Panel(), first.data());
    EXPECT_TRUE(second->isHidden());

    // Abandon is static. The test expects it to close the panel's dialog and hide the panel.
    EditorPanelHost::Abandon(first);
    EXPECT_FALSE(dialog->isVisible()) << "the dialog of an abandoned panel stays open";
    EXPECT_TRUE(first->isHidden());
    delete dialog;
    // Once the dialog is deleted and events are processed, the host carries out the pending swap
    // to the second panel and retires the first.
    QCoreApplication::processEvents();
    DeliverDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(host.Panel(), second);
}

TEST(EditorPanelHostTest, ToParentAndToGrandParentNameTheLevel)
{
    FixtureEditorWidget panel;
    // Each spy entry holds one emission's arguments. Index 0 is the level, 0 for the parent and 1
    // for the grandparent.
    QSignalSpy spy(&panel, &FixtureEditorWidget::GoToParent);
    panel.ToParent();
    panel.ToGrandParent();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toInt(), 0);
    EXPECT_EQ(spy[1][0].toInt(), 1);
}

} // namespace
