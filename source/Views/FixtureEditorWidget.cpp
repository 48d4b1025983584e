#include "FixtureEditorWidget.h"

FixtureEditorWidget::FixtureEditorWidget(QWidget* parent) : QWidget(parent)
{
    // The main window may take ChildViewSelected through a queued connection.
    static int const registered = qRegisterMetaType<ChildViewType>("ChildViewType");
    Q_UNUSED(registered);
}

void FixtureEditorWidget::ToParent()
{
    emit GoToParent(0);
}

void FixtureEditorWidget::ToGrandParent()
{
    emit GoToParent(1);
}
