#pragma once

// ModeWidget: the panel of one DMX mode: its name, its declared channel count
// (or the automatic one) and its cells. New cells start with a standard set
// of attributes without channels.

#include "FixtureEditorWidget.h"

#include <QModelIndex>

#include <memory>

class CellsModel;
class Ui_ModeWidget;
struct VelmoraParams;

namespace Fe {
class AttributeEntryArray;
class Mode;
} // namespace Fe

class ModeWidget : public FixtureEditorWidget {
    Q_OBJECT

public:
    ModeWidget(VelmoraParams& params, Fe::Mode& mode, QWidget* parent);
    ~ModeWidget() override;

    void AddItem() override { AddCell(); }
    void DeleteItem() override { RemoveCell(); }
    // Takes a cell over; anything else is left to the caller.
    bool PasteItem(Fe::FixtureEditorDataItem* item) override;

    // Appends the sixteen default attributes of a new cell.
    static void PopulateDefaultData(Fe::AttributeEntryArray* attributes);

public slots:
    void AddCell();
    void RemoveCell();
    void OnRowDoubleClicked(QModelIndex const& index);
    void OnModeNameChange();
    void OnModeNumberChannelsChange();
    void OnModeNumberChannelsAutoChange(int state);

private:
    // Shows the declared count, or the highest used channel + 1 when automatic.
    void ShowChannelCount();

    std::unique_ptr<Ui_ModeWidget> mUi;
    VelmoraParams& mParams;
    Fe::Mode& mMode;
    CellsModel* mCellsModel;
    // The count the box showed when editing last finished: leaving the box
    // without a change keeps the mode's count as it is.
    int mShownCount = 0;
};
