#include "EditorPanelHost.h"

#include <QVBoxLayout>

EditorPanelHost::EditorPanelHost(QWidget* parent) : QWidget(parent), mLayout(new QVBoxLayout(this))
{
    mLayout->setContentsMargins(0, 0, 0, 0);
}

void EditorPanelHost::SetPanel(FixtureEditorWidget* panel)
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

void EditorPanelHost::Retire(FixtureEditorWidget* panel)
{
    panel->disconnect();
    panel->hide();
    mLayout->removeWidget(panel);
    panel->deleteLater();
}
