/*
 * Fills the tree's panel registry with one factory for each kind of node. Each factory builds that
 * node's panel over the document data the tree passes in. The tree supplies the parent widget,
 * which takes the new panel.
 */
#include "RegisterEditorPanels.h"

#include "AttributesWidget.h"
#include "CellWidget.h"
#include "FixtureWidget.h"
#include "ModeWidget.h"
#include "WheelWidget.h"
#include "source/WorkSpaceItems.h"

void RegisterEditorPanels()
{
    EditorPanels& panels = EditorPanels::Get();
    panels.fixture = [](QWidget* parent, Fe::Fixture& fixture, lxe::KSFixtureLib& library, bool temporary) {
        return new FixtureWidget(fixture, library, temporary, parent);
    };
    panels.mode = [](QWidget* parent, VelmoraParams& params, Fe::Mode& mode) {
        return new ModeWidget(params, mode, parent);
    };
    panels.cell =
        [](QWidget* parent, VelmoraParams& params, Fe::Cell& cell, Fe::Mode& mode, OnStateMap& onStates) {
            return new CellWidget(params, cell, mode, onStates, parent);
        };
    panels.attribute = [](QWidget* parent, VelmoraParams& params, Fe::Attribute& attribute) {
        return new AttributesWidget(params, attribute, parent);
    };
    // A wheel panel opened from the tree always allows renaming. It gets the fixture from params,
    // so a rename goes through that fixture whenever one is set.
    panels.wheel = [](QWidget* parent, VelmoraParams& params, Fe::AttributeValuesList& wheel) {
        return new WheelWidget(wheel, true, parent, params.mFixture);
    };
}
