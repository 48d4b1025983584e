#include "ManufacturerNameOptions.h"

#include "ui_ManufacturerNameOptions.h"

#include "KSFixtureLib/KSFixtureLib.h"

#include <QLineEdit>
#include <QStringList>
#include <QStringListModel>

ManufacturerNameOptions::ManufacturerNameOptions(lxe::KSFixtureLib& library, QWidget* parent,
                                                 QComboBox* source)
    : QDialog(parent), mUi(std::make_unique<Ui_ManufacturerNameOptions>()), mLibrary(library)
{
    mUi->setupUi(this);
    if (source)
        mUi->cbManufacturers->setModel(source->model());
    else
        initManufacturerList(mLibrary, mUi->cbManufacturers);
}

ManufacturerNameOptions::~ManufacturerNameOptions() = default;

void ManufacturerNameOptions::initManufacturerList(lxe::KSFixtureLib& library, QComboBox* combo)
{
    auto const& names = library.GetCachedCloudManufacturers();
    QStringList const list(names.begin(), names.end());
    // Thousands of names: an empty list takes them in one plain string list
    // instead of an item object per name.
    if (combo->count() == 0)
        combo->setModel(new QStringListModel(list, combo));
    else
        combo->addItems(list);
}

bool ManufacturerNameOptions::confirmManufacturerName(QString& name)
{
    mUi->cbManufacturers->setCurrentText(name);
    setWindowTitle(tr("Manufacturer Name"));
    if (exec() != QDialog::Accepted)
        return false;
    name = mUi->cbManufacturers->currentText();
    return true;
}

// The window the dialog opened from keeps the keyboard unless the dialog
// takes it; typing then replaces the proposed name instead of reaching the OK
// button or the list.
void ManufacturerNameOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    activateWindow();
    mUi->cbManufacturers->setFocus(Qt::ActiveWindowFocusReason);
    if (QLineEdit* edit = mUi->cbManufacturers->lineEdit())
        edit->selectAll();
}

QComboBox* ManufacturerNameOptions::comboBox() const
{
    return mUi->cbManufacturers;
}
