#pragma once

// The records of the editor's editable fixture copy derive from
// Fe::FixtureEditorDataItem. Tree nodes, copy and paste actions and panels hand
// records around as Fe::FixtureEditorDataItem* and tell the kind by GetViewId.

namespace Fe {

// What GetViewId gives for each kind of record.
enum ViewId : int {
    kViewFixture = 0,
    kViewMode = 1,
    kViewCell = 2,
    kViewAttribute = 3,
    kViewValueList = 4,
};

class AbstractViewData {};

class FixtureEditorDataItem : public AbstractViewData {
public:
    virtual ~FixtureEditorDataItem() = default;
    virtual int GetViewId() const = 0;

protected:
    FixtureEditorDataItem() = default;
    FixtureEditorDataItem(FixtureEditorDataItem const&) = default;
    FixtureEditorDataItem(FixtureEditorDataItem&&) = default;
    FixtureEditorDataItem& operator=(FixtureEditorDataItem const&) = default;
    FixtureEditorDataItem& operator=(FixtureEditorDataItem&&) = default;
};

} // namespace Fe
