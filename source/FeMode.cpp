/*
 * Builds a mode from a definition, from a name or from another mode, and answers channel questions
 * over its cells. Each cell carries its position in mIndex, which AddCell and RemoveCell renumber
 * after every change.
 */
#include "source/FeMode.h"

#include "KSEngineBase/Fixture/FixtureModeDefn.h"

#include <algorithm>

namespace Fe {

Mode::Mode(CAF::String const& name) : mName(name)
{
}

Mode::Mode(lxe::FixtureModeDefn const* defn) : mName(defn->GetName()), mNumChannels(defn->GetNumChannels())
{
    for (unsigned int i = 0; i < defn->GetCellCount(); ++i)
        mCells.Add(new Cell(defn->GetCell(i), i));
    for (auto const& named : defn->GetMacros())
        mMacros.Add(named.second);
}

Mode::Mode(Mode const& other)
    : FixtureEditorDataItem(other), mName(other.mName), mMacros(other.mMacros),
      mNumChannels(other.mNumChannels)
{
    // Each cell is copied into a new cell, so the copy does not share cells with the original.
    for (unsigned int i = 0; i < other.GetCellCount(); ++i)
        mCells.Add(new Cell(*other.GetCell(i)));
}

void Mode::AddCell(Cell* cell)
{
    mCells.Add(cell);
    // Renumbering after every add and remove keeps each mIndex equal to the cell's position.
    RenumberCells();
}

void Mode::RemoveCell(unsigned int index)
{
    KS_ASSERT(index < mCells.Count());
    mCells.DetachRange(index, index + 1, true);
    RenumberCells();
}

void Mode::RenumberCells()
{
    for (unsigned int i = 0; i < mCells.Count(); ++i)
        mCells[i]->mIndex = i;
}

Attribute* Mode::GetFirstAttributeOfType(lxe::AttributeType type) const
{
    for (unsigned int i = 0; i < mCells.Count(); ++i) {
        // Searches cells in order and returns the first match, so an earlier cell wins; nullptr
        // when no cell has the type.
        if (Attribute* found = mCells[i]->mAttributes.Find(type))
            return found;
    }
    return nullptr;
}

int Mode::GetMaxChannel() const
{
    // Starts at kNoChannel, so a mode without cells reports no channel.
    int highest = kNoChannel;
    for (unsigned int i = 0; i < mCells.Count(); ++i)
        highest = std::max(highest, mCells[i]->mAttributes.GetMaxChannel());
    return highest;
}

int Mode::GetChannelLimit() const
{
    // Capped: a channel of 512 or above would be stored as 16 bits and reload as none.
    const std::int64_t limit = mNumChannels != 0 ? std::int64_t(mNumChannels) : GetMaxChannel() + 1;
    return int(std::min<std::int64_t>(limit, kChannelLimit));
}

} // namespace Fe
