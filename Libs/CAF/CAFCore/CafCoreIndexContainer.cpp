/*
 * Keeps two arrays in step: mPositions lists the handles in index order, and mHandleMap, indexed
 * by the handle value, gives each handle's position. Every edit writes its positions first and
 * then remaps the handles whose positions moved, through Place or Renumber. CheckRange then
 * asserts the invariant for just the positions that changed. A handle the index does not hold
 * reads as ObjectHandle::InvalidHandle through GetPos. This holds because it was cleared on
 * removal, was never written, or lies past the end of the map.
 */
#include "CAF/CAFCore/CafCoreIndexContainer.h"

#include "Base/Assert.h"

#include <utility>

namespace CAFCore {

namespace {

constexpr unsigned int kPositionStep = 8;
constexpr unsigned int kInitialMapRoom = 32;
constexpr unsigned int kMapStep = 8;

} // namespace

void IndexContainer::HandleMap::DoInit(unsigned int n)
{
    // Advances mCount itself, so entries already set are left alone and the map's count ends at n.
    for (; mCount < n; ++mCount)
        mData[mCount] = ObjectHandle::InvalidHandle;
}

IndexContainer::IndexContainer() : mPositions(0, kPositionStep), mHandleMap(kInitialMapRoom, kMapStep)
{
}

void IndexContainer::Place(unsigned int pos, ObjectHandle handle)
{
    // An invalid handle has no map slot to write, so a position left empty by SetItem records
    // nothing.
    if (handle.IsValid())
        mHandleMap[handle] = pos;
}

unsigned int IndexContainer::Add(ObjectHandle handle)
{
    // Appending moves no other handle, so only the new position needs mapping and checking.
    const unsigned int pos = mPositions.GetCount();
    mPositions.Add(handle);
    Place(pos, handle);
    CheckRange(pos);
    return pos;
}

void IndexContainer::Insert(unsigned int pos, ObjectHandle handle)
{
    KS_ASSERT_TEXT(pos <= mPositions.GetCount(), "i < mCount");
    // The appended value is a placeholder for growth: e.g. [a,b,c] with x at 1 becomes [a,b,c,x],
    // then the loop shifts to [a,x,b,c] and Renumber(1) remaps x, b and c.
    mPositions.Add(handle);
    ObjectHandle* data = mPositions.Data();
    for (unsigned int i = mPositions.GetCount() - 1; i > pos; --i)
        data[i] = data[i - 1];
    data[pos] = handle;
    Renumber(pos);
    CheckRange(pos);
}

void IndexContainer::Detach(unsigned int pos)
{
    // Read before the array shifts down. Its map entry is cleared so GetPos no longer finds it,
    // and the handles after pos are remapped; when pos was last, both loops run zero times.
    const ObjectHandle removed = mPositions[pos];
    mPositions.Detach(pos);
    if (removed.IsValid())
        mHandleMap[removed] = ObjectHandle::InvalidHandle;
    Renumber(pos);
    CheckRange(pos);
}

void IndexContainer::SetItem(unsigned int pos, ObjectHandle handle)
{
    // The old handle's entry is cleared first, so setting the same handle back simply places it
    // again. No other position moves, so nothing is renumbered or range-checked.
    const ObjectHandle old = mPositions[pos];
    if (old.IsValid())
        mHandleMap[old] = ObjectHandle::InvalidHandle;
    mPositions[pos] = handle;
    Place(pos, handle);
}

void IndexContainer::Swap(unsigned int first, unsigned int second)
{
    std::swap(mPositions[first], mPositions[second]);
    // Both positions are remapped; with first == second the same handle is placed twice at the
    // same position.
    Place(first, mPositions[first]);
    Place(second, mPositions[second]);
}

void IndexContainer::SetOrder(std::vector<ObjectHandle> const& handles)
{
    KS_ASSERT_TEXT(handles.size() == mPositions.GetCount(), "GetCount() == count");
    // Only map entries are written here; entries of handles absent from the list are not cleared.
    for (unsigned int pos = 0; pos < handles.size(); ++pos)
        mPositions[pos] = handles[pos];
    Renumber(0);
    CheckRange(0);
}

unsigned int IndexContainer::GetPos(ObjectHandle handle) const
{
    // The count check keeps a handle never placed from reading past the end of the map.
    if (!handle.IsValid() || handle >= mHandleMap.GetCount())
        return ObjectHandle::InvalidHandle;
    return mHandleMap[handle];
}

void IndexContainer::Flush()
{
    mPositions.RemoveAll();
    mHandleMap.RemoveAll();
}

void IndexContainer::Renumber(unsigned int from)
{
    for (unsigned int pos = from; pos < mPositions.GetCount(); ++pos)
        Place(pos, mPositions[pos]);
}

void IndexContainer::CheckRange(unsigned int from) const
{
    for (unsigned int pos = from; pos < mPositions.GetCount(); ++pos) {
        const ObjectHandle handle = mPositions[pos];
        KS_ASSERT_TEXT(handle != ObjectHandle::InvalidHandle, "*it != ObjectHandle::InvalidHandle");
        KS_ASSERT_TEXT(GetPos(handle) == pos, "mHandleMap[handle] == pos");
    }
}

void IndexContainer::CheckHandleMapIntegrity() const
{
    CheckRange(0);
}

} // namespace CAFCore
