/*
 * Implements the panels' navigation slots as GoToParent with levels 0 and 1, and turns a model's
 * value changes, row inserts and row removals into DataChanged.
 */
#include "FixtureEditorWidget.h"

#include <QAbstractItemModel>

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

void FixtureEditorWidget::ReportEditsOf(QAbstractItemModel* model)
{
    connect(model, &QAbstractItemModel::dataChanged, this, &FixtureEditorWidget::DataChanged);
    connect(model, &QAbstractItemModel::rowsInserted, this, &FixtureEditorWidget::DataChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &FixtureEditorWidget::DataChanged);
}
