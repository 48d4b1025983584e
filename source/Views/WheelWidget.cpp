#include "WheelWidget.h"

#include "ui_WheelWidget.h"

#include "Delegates/SpinBoxDelegate.h"
#include "RowsToRemove.h"
#include "source/ColourWheelModel.h"
#include "source/FeAttributeValuesList.h"
#include "source/FeQtText.h"
#include "utils/Settings.h"

#include <QColorDialog>

WheelWidget::WheelWidget(Fe::AttributeValuesList& wheel, bool nameEditable, QWidget* parent)
    : FixtureEditorWidget(parent), mUi(std::make_unique<Ui_WheelWidget>()), mWheel(wheel),
      mModel(new ColourWheelModel(wheel, this))
{
    mUi->setupUi(this);
    mUi->tableView->setModel(mModel);
    mUi->name->setText(Fe::ToQString(mWheel.mName));
    mUi->name->setEnabled(nameEditable);
    mModel->mAutoOffset = GlobalSettings::getValue<bool>(kAutoOffsetKey);
    mUi->enableAutoOffset->setChecked(mModel->mAutoOffset);

    connect(mUi->addButton, &QPushButton::clicked, this, &WheelWidget::AddEntry);
    connect(mUi->delButton, &QPushButton::clicked, this, &WheelWidget::RemoveCurrentEntry);
    connect(mUi->doneButton, &QPushButton::clicked, this, &WheelWidget::ToGrandParent);
    connect(mUi->tableView, &QTableView::doubleClicked, this, &WheelWidget::OnRowDoubleClicked);
    connect(mUi->name, &QLineEdit::textEdited, this, &WheelWidget::OnUpdateName);
    connect(mUi->enableAutoOffset, &QCheckBox::stateChanged, this, [this](int state) {
        mModel->mAutoOffset = state == Qt::Checked;
        GlobalSettings::setValue<bool>(kAutoOffsetKey, mModel->mAutoOffset);
    });

    mUi->tableView->setItemDelegateForColumn(ColourWheelModel::kRangeStart,
                                             new SpinBoxDelegate(0, 255, this));
    mUi->tableView->setItemDelegateForColumn(ColourWheelModel::kRangeEnd, new SpinBoxDelegate(0, 255, this));
}

WheelWidget::~WheelWidget() = default;

void WheelWidget::OnUpdateName()
{
    mWheel.mName = Fe::ToCafString(mUi->name->text());
    emit UpdateNodeText();
}

void WheelWidget::AddEntry()
{
    int const oldCount = mModel->rowCount();
    mModel->insertRow(oldCount);
    mUi->tableView->selectionModel()->select(mModel->index(oldCount, 0), QItemSelectionModel::ClearAndSelect);
}

void WheelWidget::RemoveCurrentEntry()
{
    for (int row : RowsToRemove(*mUi->tableView))
        mModel->removeRow(row);
}

void WheelWidget::OnRowDoubleClicked(QModelIndex const& index)
{
    if (index.column() != ColourWheelModel::kSwatch || std::size_t(index.row()) >= mWheel.mRanges.size())
        return;
    QColor const initial = QColor::fromRgb(mWheel.mRanges[std::size_t(index.row())].GetColour().Value());
    QColor const chosen = QColorDialog::getColor(initial, this, tr("Select Colour"));
    if (!chosen.isValid())
        return;
    mModel->setData(index, QVariant(chosen.rgba()), Qt::EditRole);
}
