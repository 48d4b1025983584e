#include "EditorPanelHost.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QScrollArea>
#include <QVBoxLayout>

EditorPanelHost::EditorPanelHost(QWidget* parent)
    : QWidget(parent), mScrollArea(new QScrollArea(this)), mPanelHolder(new QWidget),
      mLayout(new QVBoxLayout(mPanelHolder))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(mScrollArea);
    mScrollArea->setFrameShape(QFrame::NoFrame);
    // No stop of its own on the way through the panel's fields.
    mScrollArea->setFocusPolicy(Qt::NoFocus);
    // The panel fills the area, and keeps its minimum size where the area is smaller.
    mScrollArea->setWidgetResizable(true);
    mScrollArea->setWidget(mPanelHolder);
    mLayout->setContentsMargins(0, 0, 0, 0);
}

void EditorPanelHost::SetPanel(FixtureEditorWidget* panel)
{
    if (panel == mPanel && !mSwapWaits)
        return;
    QDialog* dialog = PanelDialog();
    if (dialog == nullptr) {
        Show(panel);
        return;
    }
    // Only the last request counts; one that never showed can go at once.
    if (mWaiting && mWaiting != panel)
        Retire(mWaiting.data());
    mWaiting = panel;
    mSwapWaits = true;
    if (panel != nullptr) {
        panel->hide();
        panel->setParent(mPanelHolder);
    }
    // Queued: the dialog is destroyed inside the panel's own code, which must return first.
    connect(dialog, &QObject::destroyed, this, &EditorPanelHost::ShowWaiting, Qt::QueuedConnection);
}

void EditorPanelHost::Abandon(FixtureEditorWidget* panel)
{
    if (panel == nullptr)
        return;
    panel->hide();
    // Until it is deleted, a view's timers (layout, scrolling) would still read
    // its model, whose data is gone; the views of its dialogs are left alone.
    for (QAbstractItemView* view : panel->findChildren<QAbstractItemView*>())
        if (view->window() == panel->window())
            view->setModel(nullptr);
    for (QDialog* dialog : panel->findChildren<QDialog*>())
        if (dialog->isVisible())
            dialog->reject();
}

// A dialog that exists still runs or is about to return into its panel's code.
QDialog* EditorPanelHost::PanelDialog() const
{
    if (!mPanel)
        return nullptr;
    const QList<QDialog*> dialogs = mPanel->findChildren<QDialog*>();
    return dialogs.isEmpty() ? nullptr : dialogs.front();
}

void EditorPanelHost::Show(FixtureEditorWidget* panel)
{
    if (panel == mPanel)
        return;
    if (mPanel)
        Retire(mPanel.data());
    mPanel = panel;
    if (panel == nullptr)
        return;
    panel->setParent(mPanelHolder);
    mLayout->addWidget(panel);
    panel->show();
}

void EditorPanelHost::ShowWaiting()
{
    if (!mSwapWaits)
        return;
    if (QDialog* dialog = PanelDialog()) {
        connect(dialog, &QObject::destroyed, this, &EditorPanelHost::ShowWaiting, Qt::QueuedConnection);
        return;
    }
    mSwapWaits = false;
    FixtureEditorWidget* next = mWaiting.data();
    mWaiting = nullptr;
    Show(next);
}

void EditorPanelHost::Retire(FixtureEditorWidget* panel)
{
    panel->disconnect();
    panel->hide();
    mLayout->removeWidget(panel);
    panel->deleteLater();
}
