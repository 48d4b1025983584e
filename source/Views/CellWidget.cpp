/*
 * Edits one cell: its name goes straight into the cell, and its attributes are shown and changed
 * through CellAttributesModel, which also receives the on-state map. Four buttons drive the add,
 * remove, ToParent and RemoveUnused slots. The model's type and channel-count signals are passed
 * on as this panel's own signals.
 */
#include "CellWidget.h"

#include "ui_CellWidget.h"

#include "Delegates/AttributeTypeDelegate.h"
#include "Delegates/AttributesValueListRefDelegate.h"
#include "Delegates/SpinBoxDelegate.h"
#include "source/CellAttributesModel.h"
#include "source/FeFixture.h"
#include "source/FeMode.h"
#include "source/FeQtText.h"
#include "source/WorkSpaceItems.h"

#include <QItemSelectionModel>

// Members are initialised in declaration order, and mAttributes is declared before mModel, so the
// model receives a bound reference; reordering the header would break that.
CellWidget::CellWidget(VelmoraParams& params, Fe::Cell& cell, Fe::Mode& mode, OnStateMap& onStates,
                       QWidget* parent)
    : FixtureEditorWidget(parent), mParams(params), mCell(cell), mMode(mode), mAttributes(cell.mAttributes),
      mOnStates(onStates), mModel(new CellAttributesModel(mAttributes, mOnStates, this)),
      mUi(std::make_unique<Ui_CellWidget>())
{
    mUi->setupUi(this);
    mUi->cellNameLineEdit->setText(Fe::ToQString(mCell.mName));
    mUi->tableView->setModel(mModel);
    SetDelegates();

    connect(mUi->pushButton, &QPushButton::clicked, this, &CellWidget::AddAttribute);
    connect(mUi->pushButton_4, &QPushButton::clicked, this, &CellWidget::RemoveSelectedAttribute);
    connect(mUi->pushButton_2, &QPushButton::clicked, this, &CellWidget::ToParent);
    connect(mUi->pushButton_3, &QPushButton::clicked, this, &CellWidget::RemoveUnused);
    connect(mUi->cellNameLineEdit, &QLineEdit::textEdited, this, &CellWidget::OnCellNameChange);
    connect(mModel, &CellAttributesModel::AttributeTypeChanged, this, &CellWidget::DataChanged);
    connect(mModel, &CellAttributesModel::NumChannelsChanged, this, &CellWidget::NumChannelsChanged);
}

CellWidget::~CellWidget() = default;

void CellWidget::SetDelegates()
{
    QTableView* table = mUi->tableView;
    table->setItemDelegateForColumn(CellAttributesModel::kAttribute, new AttributeTypeDelegate(this));
    table->setItemDelegateForColumn(CellAttributesModel::kNumChannels, new SpinBoxDelegate(1, 2, this));
    table->setItemDelegateForColumn(CellAttributesModel::kCoarse, new SpinBoxDelegate(0, 512, this));
    table->setItemDelegateForColumn(CellAttributesModel::kFine, new SpinBoxDelegate(0, 512, this));
    table->setItemDelegateForColumn(CellAttributesModel::kRangeStart,
                                    new SpinBoxDelegate(0, 255, this, CellAttributesModel::kNumChannels));
    table->setItemDelegateForColumn(CellAttributesModel::kRangeEnd,
                                    new SpinBoxDelegate(0, 255, this, CellAttributesModel::kNumChannels));
    table->setItemDelegateForColumn(CellAttributesModel::kWheel,
                                    new AttributesValueListRefDelegate(mParams, this));
}

void CellWidget::OnCellNameChange()
{
    // Every keystroke writes the name, and an empty name is stored as well.
    mCell.mName = Fe::ToCafString(mUi->cellNameLineEdit->text());
    emit UpdateNodeText();
}

void CellWidget::AddAttribute()
{
    Fe::Attribute attribute(lxe::AttributeType(2));
    attribute.mNumChannels = 1;
    // The channel after the mode's highest; past the last channel there is none.
    int const next = mMode.GetMaxChannel() + 1;
    // Example: with channels up to 9 in use, the new attribute takes 10; at or past kChannelLimit
    // it gets kNoChannel.
    attribute.mCoarse = next < Fe::kChannelLimit ? next : Fe::kNoChannel;
    Fe::Fixture* fixture = mParams.mFixture;
    // A new attribute refers to the fixture's first value list when there is one.
    if (fixture != nullptr && fixture->GetAttributeValueListCount() > 0)
        attribute.mWheelRef = fixture->GetAttributeValueListAt(0)->mName;
    mModel->AddAttrEntry(attribute);
    emit DataChanged();
    // ClearAndSelect also makes the new row the only selection, so a following remove deletes it.
    QModelIndex const first = mModel->index(mModel->rowCount() - 1, 0);
    mUi->tableView->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
}

void CellWidget::RemoveSelectedAttribute()
{
    QModelIndexList const selected = mUi->tableView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // Only the row of the first selected index is removed, even when several rows are selected.
    mModel->DelAttrEntry(selected.front().row());
    emit DataChanged();
}

void CellWidget::RemoveUnused()
{
    // RemoveUnused decides what counts as unused; DataChanged is emitted whether or not anything
    // was removed.
    mModel->RemoveUnused();
    emit DataChanged();
}

bool CellWidget::PasteItem(Fe::FixtureEditorDataItem* item)
{
    auto* attribute = dynamic_cast<Fe::Attribute*>(item);
    // Anything but an attribute is refused and stays the caller's.
    if (attribute == nullptr)
        return false;
    // The item is deleted right after this call, so AddAttrEntry must not keep a pointer to it.
    mModel->AddAttrEntry(*attribute);
    // True hands the item over: the caller no longer frees it.
    delete attribute;
    return true;
}
