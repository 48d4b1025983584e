#include "source/Views/EditorPanelHost.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QString>

#include <gtest/gtest.h>

namespace {

void DeliverDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(EditorPanelHostTest, ShowsTheNewPanelAndRetiresTheOldOneLater)
{
    EditorPanelHost host;
    QPointer<FixtureEditorWidget> first = new FixtureEditorWidget;
    host.SetPanel(first);
    EXPECT_EQ(host.Panel(), first.data());
    EXPECT_EQ(first->parentWidget(), &host);
    int heard = 0;
    QObject::connect(first.data(), &FixtureEditorWidget::DataChanged, [&heard] { ++heard; });

    auto* second = new FixtureEditorWidget;
    host.SetPanel(second);
    EXPECT_EQ(host.Panel(), second);
    ASSERT_FALSE(first.isNull()) << "deleted at once";
    EXPECT_TRUE(first->isHidden());
    emit first->DataChanged();
    EXPECT_EQ(heard, 0) << "the old panel kept a connection";

    DeliverDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(host.Panel(), second);
}

TEST(EditorPanelHostTest, NullClearsAndTheSamePanelStays)
{
    EditorPanelHost host;
    QPointer<FixtureEditorWidget> panel = new FixtureEditorWidget;
    host.SetPanel(panel);
    host.SetPanel(panel);
    DeliverDeferredDeletes();
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(host.Panel(), panel.data());

    host.SetPanel(nullptr);
    EXPECT_EQ(host.Panel(), nullptr);
    DeliverDeferredDeletes();
    EXPECT_TRUE(panel.isNull());
}

// Like a view's double-click handler: it reads its own members after the emit.
class SelfReadingPanel : public FixtureEditorWidget {
public:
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
    QObject::connect(first, &FixtureEditorWidget::ChildViewSelected, &host, [&host] {
        host.SetPanel(new FixtureEditorWidget);
    });
    EXPECT_EQ(first->OpenChildThenRead(), "still here");
    EXPECT_NE(host.Panel(), first);
    DeliverDeferredDeletes();
}

TEST(EditorPanelHostTest, ChildViewTypeTravelsThroughQueuedConnections)
{
    FixtureEditorWidget panel;
    QObject receiver;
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
    auto* dialog = new QDialog(first);
    dialog->show();
    QPointer<FixtureEditorWidget> dropped = new FixtureEditorWidget;
    host.SetPanel(dropped);
    auto* second = new FixtureEditorWidget;
    host.SetPanel(second);
    DeliverDeferredDeletes();
    EXPECT_TRUE(dropped.isNull()) << "a request that never showed was kept";
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(host.Panel(), first.data());
    EXPECT_TRUE(second->isHidden());

    EditorPanelHost::Abandon(first);
    EXPECT_FALSE(dialog->isVisible()) << "the dialog of an abandoned panel stays open";
    EXPECT_TRUE(first->isHidden());
    delete dialog;
    QCoreApplication::processEvents();
    DeliverDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(host.Panel(), second);
}

TEST(EditorPanelHostTest, ToParentAndToGrandParentNameTheLevel)
{
    FixtureEditorWidget panel;
    QSignalSpy spy(&panel, &FixtureEditorWidget::GoToParent);
    panel.ToParent();
    panel.ToGrandParent();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toInt(), 0);
    EXPECT_EQ(spy[1][0].toInt(), 1);
}

} // namespace
