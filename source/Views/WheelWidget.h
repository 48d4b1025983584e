#pragma once

// WheelWidget: the panel of one wheel: its name and its slots, each with a
// name, a colour and a DMX range. A double-click on a swatch opens the colour
// chooser; the slot is then named after the nearest named colour.

#include "FixtureEditorWidget.h"

#include <QModelIndex>

#include <memory>

class ColourWheelModel;
class Ui_WheelWidget;

namespace Fe {
class AttributeValuesList;
}

class WheelWidget : public FixtureEditorWidget {
    Q_OBJECT

public:
    WheelWidget(Fe::AttributeValuesList& wheel, bool nameEditable, QWidget* parent);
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

private:
    std::unique_ptr<Ui_WheelWidget> mUi;
    Fe::AttributeValuesList& mWheel;
    ColourWheelModel* mModel;
};
