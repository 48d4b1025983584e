#pragma once

// ManufacturerNameOptions: the modal dialog in which a manufacturer name is
// chosen from the cloud's cached names or typed anew.

#include <QDialog>

#include <memory>

class QComboBox;
class QShowEvent;
class QString;
class Ui_ManufacturerNameOptions;

namespace lxe {
class KSFixtureLib;
}

class ManufacturerNameOptions : public QDialog {
    Q_OBJECT

public:
    // With a source combo the dialog shows the source's list (its model is
    // shared); without one it lists the cached cloud manufacturers.
    ManufacturerNameOptions(lxe::KSFixtureLib& library, QWidget* parent, QComboBox* source = nullptr);
    ~ManufacturerNameOptions() override;

    // Appends every cached manufacturer name of the selected cloud store.
    static void initManufacturerList(lxe::KSFixtureLib& library, QComboBox* combo);

    // True on OK, with the chosen text written into name; on Cancel name stays.
    bool confirmManufacturerName(QString& name);

    QComboBox* comboBox() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui_ManufacturerNameOptions> mUi;
    lxe::KSFixtureLib& mLibrary;
    // Until the first show of a run, which selects the proposed name.
    bool mFirstShow = true;
};
