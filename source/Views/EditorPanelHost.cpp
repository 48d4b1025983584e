#include "EditorPanelHost.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QVBoxLayout>

EditorPanelHost::EditorPanelHost(QWidget* parent) : QWidget(parent), mLayout(new QVBoxLayout(this))
{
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
        panel->setParent(this);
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
    panel->setParent(this);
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
