/*
 * Fills the panel from one attribute, writes edits straight back into it and signals DataChanged
 * for the edits it handles itself. Wheel types get a combo box naming one of the fixture's value
 * lists. Every other type gets a table over the attribute's own value list, backed by
 * AttributeValuesTableModel, with add and remove buttons and an auto-offset check box kept in the
 * global settings.
 */
#include "AttributesWidget.h"

#include "ui_AttributesWidget.h"

#include "Delegates/AttributeValuesDelegate.h"
#include "RowsToRemove.h"
#include "source/AttributeValuesTableModel.h"
#include "source/FeAttribute.h"
#include "source/FeFixture.h"
#include "source/FeQtText.h"
#include "source/WorkSpaceItems.h"
#include "utils/Settings.h"

AttributesWidget::AttributesWidget(VelmoraParams& params, Fe::Attribute& attribute, QWidget* parent)
    : FixtureEditorWidget(parent), mUi(std::make_unique<Ui_AttributesWidget>()), mParams(params),
      mAttribute(attribute), mModel(new AttributeValuesTableModel(attribute.mValues, this))
{
    mUi->setupUi(this);
    ShowFields();
    mUi->attrValuesTable->setModel(mModel);
    if (Fe::IsWheelType(mAttribute.mType))
        ShowWheelChoice();
    else
        ShowOwnList();
}

AttributesWidget::~AttributesWidget() = default;

void AttributesWidget::ShowFields()
{
    mUi->attrName->setText(Fe::ToQString(mAttribute.mType.ToString()));
    mUi->attrDescription->setText(Fe::ToQString(mAttribute.mDescription));
    mUi->numChannels->setText(QString::number(mAttribute.mNumChannels));
    // 1-based, 0 for none.
    mUi->course->setText(
        QString::number(Fe::IsDefinedChannel(mAttribute.mCoarse) ? mAttribute.mCoarse + 1 : 0));
    mUi->fine->setText(QString::number(Fe::IsDefinedChannel(mAttribute.mFine) ? mAttribute.mFine + 1 : 0));
    mUi->rStart->setText(QString::number(mAttribute.mRangeStart));
    mUi->rEnd->setText(QString::number(mAttribute.mRangeEnd));
}

void AttributesWidget::ShowWheelChoice()
{
    mUi->attrValuesListGroup->hide();
    QComboBox* combo = mUi->attrValuesRefCombo;
    // Without a fixture the combo stays empty, and any stored reference then finds no item.
    if (mParams.mFixture != nullptr) {
        for (CAF::String const& name : mParams.mFixture->GetAttributeValueListNames())
            combo->addItem(Fe::ToQString(name));
    }
    QString const reference = Fe::ToQString(mAttribute.mWheelRef);
    // An empty reference, or one that matches no name exactly, leaves no item selected.
    combo->setCurrentIndex(
        reference.isEmpty() ? -1 : combo->findText(reference, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    // Connected after the initial selection, so showing the panel neither rewrites mWheelRef nor
    // signals DataChanged.
    connect(combo, &QComboBox::currentTextChanged, this, [this](QString const& name) {
        mAttribute.mWheelRef = Fe::ToCafString(name);
        emit DataChanged();
    });
}

void AttributesWidget::ShowOwnList()
{
    mUi->attrValuesRefWidget->hide();
    mUi->attrValuesTable->setItemDelegateForColumn(AttributeValuesTableModel::kDescription,
                                                   new AttributeValuesDelegate(this));
    // The check box is set before its handler is connected, so loading doesn't write the setting
    // back.
    mModel->mAutoOffset = GlobalSettings::getValue<bool>(kAutoOffsetKey);
    mUi->enableAutoOffset->setChecked(mModel->mAutoOffset);
    Fe::AttributeValuesList& list = mAttribute.mValues;
    // An unnamed list gets the type name followed by "Values".
    if (list.mName.Len() == 0) {
        list.mName = mAttribute.mType.ToString();
        list.mName += "Values";
    }
    mUi->attrValuesListNameLineEdit->setText(Fe::ToQString(list.mName));

    connect(mUi->addButton, &QPushButton::clicked, this, &AttributesWidget::AddAttrValueRange);
    connect(mUi->removeButton, &QPushButton::clicked, this, &AttributesWidget::RemoveAttrValueRange);
    connect(mUi->attrValuesListNameLineEdit, &QLineEdit::textEdited, this, [this](QString const& text) {
        // Clearing the field leaves the last non-empty name in place.
        if (text.isEmpty())
            return;
        mAttribute.mValues.mName = Fe::ToCafString(text);
        emit DataChanged();
    });
    ReportEditsOf(mModel);
    connect(mUi->enableAutoOffset, &QCheckBox::stateChanged, this, [this](int state) {
        mModel->mAutoOffset = state == Qt::Checked;
        GlobalSettings::setValue<bool>(kAutoOffsetKey, mModel->mAutoOffset);
    });
}

void AttributesWidget::AddAttrValueRange()
{
    // insertRow ignores the row passed; with no room left, nothing is added.
    mModel->insertRow(mModel->rowCount());
}

void AttributesWidget::RemoveAttrValueRange()
{
    // removeRow refuses any row that no longer exists, so a stale entry is skipped.
    for (int row : RowsToRemove(*mUi->attrValuesTable))
        mModel->removeRow(row);
}
