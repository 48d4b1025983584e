#include "ManufacturerNameOptions.h"

#include "ui_ManufacturerNameOptions.h"

#include "KSFixtureLib/KSFixtureLib.h"

#include <QApplication>
#include <QLineEdit>
#include <QStringList>
#include <QStringListModel>

#include <utility>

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
    mFirstShow = true;
    if (exec() != QDialog::Accepted)
        return false;
    name = mUi->cbManufacturers->currentText();
    return true;
}

// Until the window system activates the dialog, the window it opened from
// keeps the keyboard focus: the dialog takes it at once, so that what the user
// types from the start replaces the proposed name. Shown again by the window
// system (restored after a minimise), it keeps what the user typed.
void ManufacturerNameOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!std::exchange(mFirstShow, false))
        return;
    activateWindow();
    QApplication::setActiveWindow(this);
    mUi->cbManufacturers->setFocus(Qt::ActiveWindowFocusReason);
    if (QLineEdit* edit = mUi->cbManufacturers->lineEdit())
        edit->selectAll();
}

QComboBox* ManufacturerNameOptions::comboBox() const
{
    return mUi->cbManufacturers;
}
