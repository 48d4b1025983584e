#pragma once

// WheelWidget: the panel of one wheel: its name and its slots, each with a
// name, a colour and a DMX range. A double-click on a swatch opens the colour
// chooser; the slot is then named after the nearest named colour.

#include "FixtureEditorWidget.h"

#include "CAF/String/CAFString.h"

#include <QModelIndex>

#include <memory>

class ColourWheelModel;
class Ui_WheelWidget;

namespace Fe {
class AttributeValuesList;
class Fixture;
} // namespace Fe

class WheelWidget : public FixtureEditorWidget {
    Q_OBJECT

public:
    // The fixture, when given, owns the wheel: a new name must be its wheel's
    // alone, and the attributes that use the wheel follow the rename.
    WheelWidget(Fe::AttributeValuesList& wheel, bool nameEditable, QWidget* parent,
                Fe::Fixture* fixture = nullptr);
    ~WheelWidget() override;

    void AddItem() override { AddEntry(); }
    void DeleteItem() override { RemoveCurrentEntry(); }

    // The settings key of the wheel tables' auto offset.
    static constexpr char kAutoOffsetKey[] = "wheelAutoOffset";

public slots:
    void AddEntry();
    void RemoveCurrentEntry();
    void OnRowDoubleClicked(QModelIndex const& index);
    void OnUpdateName();
    // A typed name the wheel could not take goes back to the wheel's own.
    void OnNameFinished();

private:
    std::unique_ptr<Ui_WheelWidget> mUi;
    Fe::AttributeValuesList& mWheel;
    Fe::Fixture* mFixture;
    ColourWheelModel* mModel;
    CAF::String mNameBeforeEdit;
};
