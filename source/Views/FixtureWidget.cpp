/*
 * Builds the fixture panel from its designer form and fills the manufacturer combo from the
 * library. It then hooks buttons, lists and fields to slots that write straight into the fixture
 * and emit DataChanged or ChildViewSelected. Modes and wheels appear through two models owned by
 * the panel, and adding a mode or a wheel also asks for the new child's panel. The manufacturer
 * combo's style sheet is set again after each manufacturer change, to mark names the cloud does
 * not know.
 */
#include "FixtureWidget.h"

#include "ui_FixtureWidget.h"

#include "KSFixtureLib/KSFixtureLib.h"
#include "MacWin/itoa.h"
#include "source/AttributeValuesListModel.h"
#include "source/FeFixture.h"
#include "source/FeQtText.h"
#include "source/FixtureModesModel.h"
#include "source/GlobalPrivilege.h"
#include "source/ManufacturerNameOptions.h"

#include <QItemSelectionModel>

#include <set>

namespace {

char const kKnownSheet[] = "QComboBox { combobox-popup: 0;}";
// A manufacturer the cloud does not know.
char const kUnknownSheet[] = "QComboBox { background-color: yellow; combobox-popup: 0;}";

// The one selected row of a list, or -1 when none or several are selected.
int SingleSelectedRow(QAbstractItemView const& view)
{
    // Example: with two rows selected this gives -1, so a removal does nothing.
    QModelIndexList const rows = view.selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.front().row() : -1;
}

} // namespace

FixtureWidget::FixtureWidget(Fe::Fixture& fixture, lxe::KSFixtureLib& library, bool temporary,
                             QWidget* parent)
    : FixtureEditorWidget(parent), mUi(std::make_unique<Ui_FixtureWidget>()), mFixture(fixture),
      mModesModel(new FixtureModesModel(fixture, this)),
      mWheelsModel(new AttributeValuesListModel(fixture, this)), mLibrary(library)
{
    mUi->setupUi(this);
    mUi->mModelTextBox->setText(Fe::ToQString(mFixture.mName));
    ShowManufacturer();
    // The save button shows only for a temporary fixture, and clicking it only emits DataChanged.
    mUi->saveToWorkspace->setVisible(temporary);
    // Fills the GUID label now; later changes reach it through GUIDChanged, which Connect hooks
    // up.
    OnGUIDChanged();
    // Every row a line of text: measured once, however many thousand modes.
    mUi->modeList->setUniformItemSizes(true);
    mUi->wheelList->setUniformItemSizes(true);
    mUi->modeList->setModel(mModesModel);
    mUi->wheelList->setModel(mWheelsModel);
    Connect();
}

FixtureWidget::~FixtureWidget() = default;

void FixtureWidget::ShowManufacturer()
{
    QComboBox* combo = mUi->mManufComboBox;
    // The first style sheet changes how the list draws its items, which costs
    // a pass over every item: it goes on while the list is still empty.
    combo->setStyleSheet(kKnownSheet);
    ManufacturerNameOptions::initManufacturerList(mLibrary, combo);
    QString const manufacturer = Fe::ToQString(mFixture.mManufacturer);
    int index = combo->findText(manufacturer, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A manufacturer missing from the library's list is appended so the combo can still show it;
    // setManufStyleSheet then marks it if the cloud does not know it.
    if (index < 0) {
        combo->addItem(manufacturer);
        index = combo->count() - 1;
    }
    // This runs before Connect, so selecting the fixture's own manufacturer does not reach
    // OnManuEdited and emits no DataChanged.
    combo->setCurrentIndex(index);
    setManufStyleSheet();
}

void FixtureWidget::Connect()
{
    connect(mUi->addMode, &QPushButton::clicked, this, &FixtureWidget::AddMode);
    connect(mUi->addWheel, &QPushButton::clicked, this, &FixtureWidget::AddWheel);
    connect(mUi->delMode, &QPushButton::clicked, this, &FixtureWidget::RemoveMode);
    connect(mUi->delWheel, &QPushButton::clicked, this, &FixtureWidget::RemoveWheel);
    connect(mUi->modeList, &QListView::doubleClicked, this, &FixtureWidget::OnDoubleClickModeRow);
    connect(mUi->wheelList, &QListView::doubleClicked, this, &FixtureWidget::OnDoubleCLickWheelRow);
    connect(mUi->mModelTextBox, &QLineEdit::textEdited, this, &FixtureWidget::OnNameEdited);
    connect(mUi->mManufComboBox, &QComboBox::currentTextChanged, this, &FixtureWidget::OnManuEdited);
    connect(&mFixture, &Fe::Fixture::GUIDChanged, this, &FixtureWidget::OnGUIDChanged);
    connect(mUi->saveToWorkspace, &QPushButton::clicked, this, &FixtureWidget::DataChanged);
    // Only administrators get the add-manufacturer button; for anyone else it is hidden and never
    // connected.
    if (privilege::IsAdmin())
        connect(mUi->mNewManufacturer, &QPushButton::clicked, this, &FixtureWidget::OnManufacturerAdd);
    else
        mUi->mNewManufacturer->hide();
}

void FixtureWidget::setManufStyleSheet()
{
    // The colour follows the combo's current text, not the fixture's field.
    bool const known = mLibrary.ManufacturerExistsCloud(mUi->mManufComboBox->currentText());
    mUi->mManufComboBox->setStyleSheet(known ? kKnownSheet : kUnknownSheet);
}

QSize FixtureWidget::sizeHintStatic()
{
    // Builds a throwaway form on the stack just to measure it, so no fixture or panel is needed.
    QWidget form;
    Ui_FixtureWidget ui;
    ui.setupUi(&form);
    return form.minimumSizeHint();
}

void FixtureWidget::OnNameEdited()
{
    // Every keystroke writes the whole name back; textEdited does not fire for the setText in the
    // constructor.
    mFixture.mName = Fe::ToCafString(mUi->mModelTextBox->text());
    emit DataChanged();
}

void FixtureWidget::OnManuEdited(QString const& manu)
{
    mFixture.mManufacturer = Fe::ToCafString(manu);
    setManufStyleSheet();
    emit DataChanged();
}

void FixtureWidget::OnManufacturerAdd()
{
    QString name = Fe::ToQString(mFixture.mManufacturer);
    ManufacturerNameOptions dialog(mLibrary, this, mUi->mManufComboBox);
    // A blank name would make a nameless manufacturer: it counts as a cancel.
    if (!dialog.confirmManufacturerName(name) || name.trimmed().isEmpty())
        return;
    mFixture.mManufacturer = Fe::ToCafString(name);
    QComboBox* combo = mUi->mManufComboBox;
    mLibrary.AddManufacturerNameToCache(name);
    // The list may hold the name already (the fixture's own unknown name, or
    // one the dialog's shared list took in); it is not added twice.
    if (combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        combo->addItem(name);
    {
        // The blocker keeps currentTextChanged from calling OnManuEdited here, so the explicit
        // call below runs it only once.
        QSignalBlocker quiet(combo);
        combo->setCurrentText(name);
    }
    OnManuEdited(name);
}

void FixtureWidget::OnGUIDChanged()
{
    mUi->guidLabel->setText(QString::fromLatin1(mFixture.mGuid.c_str()));
}

void FixtureWidget::AddMode()
{
    // Example: a fixture with 3 modes names the new one "Mode 4"; existing mode names are not
    // consulted.
    QString const name = QString("Mode %1").arg(mFixture.GetModeCount() + 1);
    mModesModel->insertMode(mModesModel->rowCount(), new Fe::Mode(Fe::ToCafString(name)));
    emit DataChanged();
    // The mode was appended at rowCount(), so its index is the last one.
    emit ChildViewSelected(kChildViewMode, int(mFixture.GetModeCount()) - 1);
}

void FixtureWidget::RemoveMode()
{
    int const row = SingleSelectedRow(*mUi->modeList);
    if (row < 0)
        return;
    mModesModel->removeMode(row);
    emit DataChanged();
}

void FixtureWidget::OnDoubleClickModeRow(QModelIndex const& index)
{
    emit ChildViewSelected(kChildViewMode, index.row());
}

bool FixtureWidget::PasteItem(Fe::FixtureEditorDataItem* item)
{
    // Only a mode is taken, and its pointer goes to the model as it is; any other item returns
    // false and stays with the caller.
    auto* mode = dynamic_cast<Fe::Mode*>(item);
    if (mode == nullptr)
        return false;
    mModesModel->insertMode(mModesModel->rowCount(), mode);
    emit DataChanged();
    return true;
}

void FixtureWidget::AddWheel()
{
    int const count = mFixture.GetAttributeValueListCount();
    // Once the fixture holds kMaxWheels (999) wheels, the button does nothing.
    if (count >= kMaxWheels)
        return;
    std::set<CAF::String> const names = mFixture.GetAttributeValueListNames();
    Fe::AttributeValuesList wheel;
    // Tries "Wheel 1" up to "Wheel count+1" and takes the first name not in use. Example: wheels
    // named "Wheel 1" and "Wheel 3" (count 2) give "Wheel 2".
    for (int n = 1; n <= count + 1; ++n) {
        char digits[16];
        CAF::String name("Wheel ");
        name += itoa(n, digits, 10);
        if (names.count(name) == 0) {
            wheel.mName = name;
            break;
        }
    }
    // AddWheel returns the row the new wheel landed on, and that row is what selects its panel.
    int const row = mWheelsModel->AddWheel(wheel);
    emit DataChanged();
    emit ChildViewSelected(kChildViewWheel, row);
}

void FixtureWidget::RemoveWheel()
{
    int const row = SingleSelectedRow(*mUi->wheelList);
    if (row < 0)
        return;
    mWheelsModel->removeRows(row, 1);
    emit DataChanged();
}

void FixtureWidget::OnDoubleCLickWheelRow(QModelIndex const& index)
{
    emit ChildViewSelected(kChildViewWheel, index.row());
}
