#pragma once

// Fe::Cell: one cell of an editable mode: a name, its attributes in cell order
// and its position in the mode, which the mode keeps up to date.

#include "CAF/String/CAFString.h"
#include "source/FeAttributeEntryArray.h"
#include "source/FeDataItem.h"

#include <cstdint>
#include <iosfwd>

namespace lxe {
class FixtureCellDefn;
}

namespace Fe {

class Cell : public FixtureEditorDataItem {
public:
    Cell(CAF::String const& name, unsigned int index);
    // The definition's name and attributes; its hidden flag is not carried.
    Cell(lxe::FixtureCellDefn const* defn, unsigned int index);

    int GetViewId() const override { return kViewCell; }

    // "Cell " index + 1 ": " name.
    CAF::String GetDescription() const;

    // Writes a line per fault against the mode's channel limit; true when none.
    bool IntegrityCheck(int channelLimit, WheelNames const& wheelNames, std::ostream& report) const;

    CAF::String mName;
    AttributeEntryArray mAttributes;
    std::uint32_t mIndex = 0;
};

} // namespace Fe
