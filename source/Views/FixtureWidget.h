#pragma once

// FixtureWidget: the panel of a whole fixture: its manufacturer and model
// name, its GUID, its modes and its wheels. Manufacturers the selected cloud
// does not know show on a yellow background.

#include "FixtureEditorWidget.h"

#include <QModelIndex>
#include <QSize>
#include <QString>

#include <memory>

class AttributeValuesListModel;
class FixtureModesModel;
class Ui_FixtureWidget;

namespace Fe {
class Fixture;
}
namespace lxe {
class KSFixtureLib;
}

class FixtureWidget : public FixtureEditorWidget {
    Q_OBJECT

public:
    // A temporary fixture is shown, not yet kept: it offers "Save To Workspace".
    FixtureWidget(Fe::Fixture& fixture, lxe::KSFixtureLib& library, bool temporary, QWidget* parent);
    ~FixtureWidget() override;

    void AddItem() override { AddMode(); }
    void DeleteItem() override { RemoveMode(); }
    // Takes a mode over; anything else is left to the caller.
    bool PasteItem(Fe::FixtureEditorDataItem* item) override;

    void setManufStyleSheet();
    // The smallest size of the panel's form, for the editor area.
    static QSize sizeHintStatic();

    // A fixture holds at most this many wheels.
    static constexpr int kMaxWheels = 999;

public slots:
    void AddMode();
    void AddWheel();
    void RemoveMode();
    void RemoveWheel();
    void OnDoubleClickModeRow(QModelIndex const& index);
    void OnDoubleCLickWheelRow(QModelIndex const& index);
    void OnManuEdited(QString const& manu);
    void OnNameEdited();
    void OnGUIDChanged();
    void OnManufacturerAdd();

private:
    void ShowManufacturer();
    void Connect();

    std::unique_ptr<Ui_FixtureWidget> mUi;
    Fe::Fixture& mFixture;
    FixtureModesModel* mModesModel;
    AttributeValuesListModel* mWheelsModel;
    lxe::KSFixtureLib& mLibrary;
};
