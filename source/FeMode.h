#pragma once

// Fe::Mode: one DMX mode of an editable fixture: a name, the macros it carries
// through, its cells (owned, each at a stable address) and its declared channel
// count, 0 meaning as many channels as the highest used one + 1.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/FixtureMacro.h"
#include "source/FeCell.h"
#include "source/FeDataItem.h"
#include "util/IndirectArray.h"

#include <cstdint>
#include <iosfwd>

namespace lxe {
class FixtureModeDefn;
}

namespace Fe {

class Mode : public FixtureEditorDataItem {
public:
    using Cells = utl::IndirectArray<Cell, utl::OwnsLifetimeManager<Cell>>;

    // No macros, no cells, the automatic channel count.
    explicit Mode(CAF::String const& name);
    explicit Mode(lxe::FixtureModeDefn const* defn);
    // Copies of the macros and of every cell, indexes kept.
    Mode(Mode const& other);
    Mode& operator=(Mode const&) = delete;

    int GetViewId() const override { return kViewMode; }

    // Takes the cell over, appends it and renumbers.
    void AddCell(Cell* cell);
    // The index must be below the cell count.
    void RemoveCell(unsigned int index);
    void RenumberCells();
    unsigned int GetCellCount() const { return mCells.Count(); }
    // The index must be below the cell count.
    Cell* GetCell(unsigned int index) const { return mCells[index]; }

    // The first of the type over the cells in order, or null.
    Attribute* GetFirstAttributeOfType(lxe::AttributeType type) const;
    // The highest used channel of any cell; kNoChannel when none is used.
    int GetMaxChannel() const;
    // The declared count, else the highest used channel + 1; never above 512.
    int GetChannelLimit() const;

    bool CheckForOverlappingChannels() const;
    bool IntegrityCheck(WheelNames const& wheelNames, std::ostream& report) const;

    CAF::String mName;
    lxe::FixtureMacros mMacros;
    Cells mCells;
    std::uint32_t mNumChannels = 0;
};

} // namespace Fe
