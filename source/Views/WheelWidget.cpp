/*
 * Edits one wheel. A ColourWheelModel over the wheel feeds the table, and the name field renames
 * the wheel live while the user types. When typing ends, a name the wheel could not take is put
 * back. The auto-offset box writes the model's flag and the global setting together. The two range
 * columns edit through spin boxes.
 */
#include "WheelWidget.h"

#include "ui_WheelWidget.h"

#include "Delegates/SpinBoxDelegate.h"
#include "RowsToRemove.h"
#include "source/ColourWheelModel.h"
#include "source/FeAttributeValuesList.h"
#include "source/FeFixture.h"
#include "source/FeQtText.h"
#include "utils/Settings.h"

#include <QColorDialog>

WheelWidget::WheelWidget(Fe::AttributeValuesList& wheel, bool nameEditable, QWidget* parent,
                         Fe::Fixture* fixture)
    : FixtureEditorWidget(parent), mUi(std::make_unique<Ui_WheelWidget>()), mWheel(wheel), mFixture(fixture),
      mModel(new ColourWheelModel(wheel, this))
{
    mUi->setupUi(this);
    mUi->tableView->setModel(mModel);
    mUi->name->setText(Fe::ToQString(mWheel.mName));
    // This is the name that OnNameFinished falls back to when a typed name is refused.
    mNameBeforeEdit = mWheel.mName;
    mUi->name->setEnabled(nameEditable);
    // The flag is read from the global settings each time a panel is built, so every wheel panel
    // starts with the last choice made on any of them.
    mModel->mAutoOffset = GlobalSettings::getValue<bool>(kAutoOffsetKey);
    mUi->enableAutoOffset->setChecked(mModel->mAutoOffset);

    connect(mUi->addButton, &QPushButton::clicked, this, &WheelWidget::AddEntry);
    connect(mUi->delButton, &QPushButton::clicked, this, &WheelWidget::RemoveCurrentEntry);
    connect(mUi->doneButton, &QPushButton::clicked, this, &WheelWidget::ToGrandParent);
    connect(mUi->tableView, &QTableView::doubleClicked, this, &WheelWidget::OnRowDoubleClicked);
    connect(mUi->name, &QLineEdit::textEdited, this, &WheelWidget::OnUpdateName);
    connect(mUi->name, &QLineEdit::editingFinished, this, &WheelWidget::OnNameFinished);
    connect(mUi->enableAutoOffset, &QCheckBox::stateChanged, this, [this](int state) {
        mModel->mAutoOffset = state == Qt::Checked;
        GlobalSettings::setValue<bool>(kAutoOffsetKey, mModel->mAutoOffset);
    });

    ReportEditsOf(mModel);

    // The range start and end each edit as one DMX byte, from 0 to 255.
    mUi->tableView->setItemDelegateForColumn(ColourWheelModel::kRangeStart,
                                             new SpinBoxDelegate(0, 255, this));
    mUi->tableView->setItemDelegateForColumn(ColourWheelModel::kRangeEnd, new SpinBoxDelegate(0, 255, this));
}

WheelWidget::~WheelWidget()
{
    // The name field loses the focus while QWidget tears the panel down.
    disconnect(mUi->name, nullptr, this, nullptr);
}

// While the typed name is empty or another wheel's, the wheel keeps its last
// name: attributes refer to wheels by name.
void WheelWidget::OnUpdateName()
{
    CAF::String const name = Fe::ToCafString(mUi->name->text());
    if (name.Len() == 0)
        return;
    // With no fixture, any non-empty name is taken at once. With a fixture, RenameWheel decides.
    // After a refusal (for example, typing another wheel's name), the node text is left unchanged.
    if (mFixture == nullptr)
        mWheel.mName = name;
    else if (!mFixture->RenameWheel(mWheel, name))
        return;
    emit UpdateNodeText();
}

// A name the wheel could not take puts back the one it had when the edit
// began, and the attributes with it.
void WheelWidget::OnNameFinished()
{
    QString const typed = mUi->name->text();
    // Live renames have already been applied while typing. So if the field matches the wheel, the
    // edit was accepted, and that name becomes the base for the next edit.
    if (typed == Fe::ToQString(mWheel.mName)) {
        mNameBeforeEdit = mWheel.mName;
        return;
    }
    // The fixture renames back so the attributes follow. Without a fixture, or if the fixture
    // refuses, the name is set directly.
    if (mFixture == nullptr || !mFixture->RenameWheel(mWheel, mNameBeforeEdit))
        mWheel.mName = mNameBeforeEdit;
    QString const kept = Fe::ToQString(mWheel.mName);
    mUi->name->setText(kept);
    emit UpdateNodeText();
    // An empty field gets its own message. Any other mismatch can only be a name the fixture
    // refused.
    emit Refused(typed.isEmpty() ? tr("A wheel needs a name; it stays \"%1\".").arg(kept)
                                 : tr("Another wheel is named \"%1\"; the wheel stays \"%2\".").arg(typed, kept));
}

void WheelWidget::AddEntry()
{
    int const oldCount = mModel->rowCount();
    mModel->insertRow(oldCount);
    // The new last row is selected, so a following "-" removes that row.
    mUi->tableView->selectionModel()->select(mModel->index(oldCount, 0), QItemSelectionModel::ClearAndSelect);
}

void WheelWidget::RemoveCurrentEntry()
{
    // Rows come highest first, so no removal moves a row still to be removed.
    for (int row : RowsToRemove(*mUi->tableView))
        mModel->removeRow(row);
}

void WheelWidget::OnRowDoubleClicked(QModelIndex const& index)
{
    // Only the swatch column opens the chooser. Rows past the wheel's ranges are ignored.
    if (index.column() != ColourWheelModel::kSwatch || std::size_t(index.row()) >= mWheel.mRanges.size())
        return;
    QColor const initial = QColor::fromRgb(mWheel.mRanges[std::size_t(index.row())].GetColour().Value());
    QColor const chosen = QColorDialog::getColor(initial, this, tr("Select Colour"));
    // A cancelled dialog returns an invalid colour, and the slot keeps its colour.
    if (!chosen.isValid())
        return;
    // The colour goes through the model's setData as RGBA, like any other edit of the table.
    mModel->setData(index, QVariant(chosen.rgba()), Qt::EditRole);
}
