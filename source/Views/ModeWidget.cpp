/*
 * Edits one mode: its name, its channel count and its cells, which appear through a CellsModel
 * owned by the panel. mNumChannels of 0 means an automatic count, where the spin box shows the
 * highest used channel plus one. mShownCount remembers what the box shows, so only a changed value
 * is written back. The auto check box and the spin box keep each other in step through
 * ShowChannelCount.
 */
#include "ModeWidget.h"

#include "ui_ModeWidget.h"

#include "KSEngineBase/Fixture/FixtureAttribute.h"
#include "source/CellsModel.h"
#include "source/FeMode.h"
#include "source/FeQtText.h"

#include <QItemSelectionModel>
#include <QSignalBlocker>

#include <algorithm>
#include <array>
#include <climits>

ModeWidget::ModeWidget(VelmoraParams& params, Fe::Mode& mode, QWidget* parent)
    : FixtureEditorWidget(parent), mUi(std::make_unique<Ui_ModeWidget>()), mParams(params), mMode(mode),
      mCellsModel(new CellsModel(mode, this))
{
    mUi->setupUi(this);
    mUi->cellList->setModel(mCellsModel);
    mUi->modeName->setText(Fe::ToQString(mMode.mName));
    ShowChannelCount();
    // The box is set before its stateChanged connection exists, so this setChecked writes nothing
    // back.
    mUi->numChannelsAuto->setChecked(mMode.mNumChannels == 0);

    connect(mUi->addCellButton, &QPushButton::clicked, this, &ModeWidget::AddCell);
    connect(mUi->removeCellButton, &QPushButton::clicked, this, &ModeWidget::RemoveCell);
    connect(mUi->toParentButton, &QPushButton::clicked, this, &ModeWidget::ToParent);
    connect(mUi->cellList, &QListView::doubleClicked, this, &ModeWidget::OnRowDoubleClicked);
    connect(mUi->modeName, &QLineEdit::textEdited, this, &ModeWidget::OnModeNameChange);
    connect(mUi->numChannels, &QSpinBox::editingFinished, this, &ModeWidget::OnModeNumberChannelsChange);
    connect(
        mUi->numChannelsAuto, &QCheckBox::stateChanged, this, &ModeWidget::OnModeNumberChannelsAutoChange);
}

ModeWidget::~ModeWidget() = default;

void ModeWidget::ShowChannelCount()
{
    // Example: an automatic count with channels used up to 11 shows 12. A declared count above
    // INT_MAX is cut to INT_MAX before the box's own bounds apply.
    mUi->numChannels->setValue(mMode.mNumChannels == 0
                                   ? mMode.GetMaxChannel() + 1
                                   : int(std::min<std::uint32_t>(mMode.mNumChannels, INT_MAX)));
    // A declared count beyond the box shows clamped; only a new value replaces it.
    mShownCount = mUi->numChannels->value();
}

void ModeWidget::OnModeNameChange()
{
    mMode.mName = Fe::ToCafString(mUi->modeName->text());
    emit UpdateNodeText();
}

void ModeWidget::OnModeNumberChannelsChange()
{
    // editingFinished also comes with every focus change; only a new value
    // declares a count.
    int const value = mUi->numChannels->value();
    if (value == mShownCount)
        return;
    mShownCount = value;
    mMode.mNumChannels = std::uint32_t(value);
    // A count of 0 is the automatic count: the box says so.
    mUi->numChannelsAuto->setChecked(value == 0);
    // Auto ticked already emits nothing: the box turns to the automatic count here.
    if (value == 0)
        ShowChannelCount();
    emit UpdateNodeText();
}

void ModeWidget::OnModeNumberChannelsAutoChange(int state)
{
    if (state == Qt::Checked) {
        mMode.mNumChannels = 0;
        ShowChannelCount();
    } else {
        // Unticking declares whatever the box shows, so an automatic 12 becomes a fixed 12.
        mMode.mNumChannels = std::uint32_t(mUi->numChannels->value());
        // Unticked over a count of 0, the count stays automatic.
        if (mMode.mNumChannels == 0) {
            // The blocker keeps the re-tick from entering this slot again.
            const QSignalBlocker blocker(mUi->numChannelsAuto);
            mUi->numChannelsAuto->setChecked(true);
        }
    }
    emit UpdateNodeText();
}

void ModeWidget::OnRowDoubleClicked(QModelIndex const& index)
{
    emit ChildViewSelected(kChildViewCell, index.row());
}

void ModeWidget::PopulateDefaultData(Fe::AttributeEntryArray* attributes)
{
    // Each new cell starts with these attribute types, in this order.
    static constexpr std::array<std::uint32_t, 16> kTypes = {
        1, 41, 14, 15, 16, 87, 105, 106, 3, 4, 2, 8, 7, 82, 83, 84};
    for (std::uint32_t type : kTypes)
        attributes->push_back(Fe::Attribute(lxe::FixtureAttribute(lxe::AttributeType(type))));
}

void ModeWidget::AddCell()
{
    auto* cell = new Fe::Cell(CAF::String("Main"), 0);
    PopulateDefaultData(&cell->mAttributes);
    // The cell is appended at the end, so its index is the last one, which the final emit selects.
    mCellsModel->insertCell(mCellsModel->rowCount(), cell);
    emit UpdateNodeText();
    emit DataChanged();
    emit ChildViewSelected(kChildViewCell, int(mMode.GetCellCount()) - 1);
}

void ModeWidget::RemoveCell()
{
    QModelIndexList const rows = mUi->cellList->selectionModel()->selectedRows();
    // Nothing happens unless exactly one row is selected.
    if (rows.size() != 1)
        return;
    mCellsModel->removeCell(rows.front().row());
    emit DataChanged();
}

bool ModeWidget::PasteItem(Fe::FixtureEditorDataItem* item)
{
    auto* cell = dynamic_cast<Fe::Cell*>(item);
    if (cell == nullptr)
        return false;
    // The pasted cell is appended as given. The channel box is refreshed because the new cell may
    // change GetMaxChannel under an automatic count.
    mCellsModel->insertCell(mCellsModel->rowCount(), cell);
    ShowChannelCount();
    return true;
}
