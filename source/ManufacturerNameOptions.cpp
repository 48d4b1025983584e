#include "ManufacturerNameOptions.h"

#include "ui_ManufacturerNameOptions.h"

#include "KSFixtureLib/KSFixtureLib.h"

#include <QStringList>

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
    // One batch: adding thousands of items one by one re-lays the combo each time.
    QStringList list;
    list.reserve(int(names.size()));
    for (QString const& name : names)
        list.append(name);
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

QComboBox* ManufacturerNameOptions::comboBox() const
{
    return mUi->cbManufacturers;
}
