#pragma once

// AttributesWidget: the panel of one attribute: its type, description,
// channels and DMX range, and either the wheel it refers to (wheel types) or
// its own list of value ranges (every other type).

#include "FixtureEditorWidget.h"

#include <memory>

class AttributeValuesTableModel;
class Ui_AttributesWidget;
struct VelmoraParams;

namespace Fe {
class Attribute;
}

class AttributesWidget : public FixtureEditorWidget {
    Q_OBJECT

public:
    AttributesWidget(VelmoraParams& params, Fe::Attribute& attribute, QWidget* parent);
    ~AttributesWidget() override;

    void AddItem() override { AddAttrValueRange(); }
    void DeleteItem() override { RemoveAttrValueRange(); }

    // The settings key of the value tables' auto offset.
    static constexpr char kAutoOffsetKey[] = "attributeAutoOffset";

public slots:
    void AddAttrValueRange();
    void RemoveAttrValueRange();

private:
    void ShowFields();
    void ShowWheelChoice();
    void ShowOwnList();

    std::unique_ptr<Ui_AttributesWidget> mUi;
    VelmoraParams& mParams;
    Fe::Attribute& mAttribute;
    AttributeValuesTableModel* mModel;
};
