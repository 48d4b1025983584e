/*
 * Builds editable cells from engine cell definitions, copying each attribute in order, and labels
 * a cell by its 1-based position.
 */
#include "source/FeCell.h"

#include "KSEngineBase/Fixture/FixtureCellDefn.h"

#include <string>

namespace Fe {

Cell::Cell(CAF::String const& name, unsigned int index) : mName(name), mIndex(index)
{
}

Cell::Cell(lxe::FixtureCellDefn const* defn, unsigned int index) : mName(defn->GetName()), mIndex(index)
{
    lxe::FixtureAttributes const* attributes = defn->GetAttributeSet();
    for (unsigned int i = 0; i < attributes->GetCount(); ++i)
        mAttributes.push_back(Attribute(*attributes->GetAt(i)));
}

CAF::String Cell::GetDescription() const
{
    // 64 bits keep the 1-based number from wrapping; index 0 named "Front" gives "Cell 1: Front".
    CAF::String text(("Cell " + std::to_string(std::uint64_t(mIndex) + 1) + ": ").c_str());
    text += mName;
    return text;
}

} // namespace Fe
