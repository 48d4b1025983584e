#pragma once

// CellWidget: the panel of one cell: its name and its attributes in an
// eight-column table whose cells are edited through the editor delegates.

#include "FixtureEditorWidget.h"

#include "KSEngineBase/Client/AttributeType.h"

#include <map>
#include <memory>

class CellAttributesModel;
class Ui_CellWidget;
struct VelmoraParams;

namespace Fe {
class AttributeEntryArray;
class Cell;
class Mode;
} // namespace Fe

class CellWidget : public FixtureEditorWidget {
    Q_OBJECT

public:
    using OnStateMap = std::map<lxe::AttributeType, int>;

    CellWidget(VelmoraParams& params, Fe::Cell& cell, Fe::Mode& mode, OnStateMap& onStates, QWidget* parent);
    ~CellWidget() override;

    void AddItem() override { AddAttribute(); }
    void DeleteItem() override { RemoveSelectedAttribute(); }
    // Takes an attribute over and appends a copy of it; anything else is left
    // to the caller.
    bool PasteItem(Fe::FixtureEditorDataItem* item) override;

public slots:
    void AddAttribute();
    void RemoveSelectedAttribute();
    void OnCellNameChange();
    void RemoveUnused();

signals:
    void NumChannelsChanged();

private:
    void SetDelegates();

    VelmoraParams& mParams;
    Fe::Cell& mCell;
    Fe::Mode& mMode;
    Fe::AttributeEntryArray& mAttributes;
    OnStateMap& mOnStates;
    CellAttributesModel* mModel;
    std::unique_ptr<Ui_CellWidget> mUi;
};
