#pragma once

// The position list of an index: position -> handle and, through the handle
// map, handle -> position, both in constant time. Handles the index does not
// hold map to ObjectHandle::InvalidHandle.

#include "CAF/CAFCore/CafCoreObjectStore.h"
#include "util/Array.h"

#include <vector>

namespace CAFCore {

class IndexContainer {
public:
    IndexContainer();

    // Returns the new position.
    unsigned int Add(ObjectHandle handle);
    // 0 <= pos <= count.
    void Insert(unsigned int pos, ObjectHandle handle);
    void Detach(unsigned int pos);
    // Replaces the handle at pos; InvalidHandle leaves the position empty for a moment.
    void SetItem(unsigned int pos, ObjectHandle handle);
    void Swap(unsigned int first, unsigned int second);
    // Lays the handles out anew; they must be distinct and valid.
    void SetOrder(std::vector<ObjectHandle> const& handles);
    // ObjectHandle::InvalidHandle for a handle the index does not hold.
    unsigned int GetPos(ObjectHandle handle) const;
    ObjectHandle operator[](unsigned int pos) const { return mPositions[pos]; }
    unsigned int GetCount() const { return mPositions.GetCount(); }
    void Flush();

    // Every position holds a valid handle that maps back to it.
    void CheckHandleMapIntegrity() const;

private:
    // New entries of the handle map read as "not held".
    class HandleMap : public utl::ArrayAddOnAccess<unsigned int, true, true> {
    public:
        using ArrayAddOnAccess::ArrayAddOnAccess;
        void DoInit(unsigned int n) override;
    };

    void Place(unsigned int pos, ObjectHandle handle);
    void Renumber(unsigned int from);
    // Checks the positions [from, count): each edit re-checks only what it moved.
    void CheckRange(unsigned int from) const;

    utl::Array<ObjectHandle, true, true> mPositions;
    HandleMap mHandleMap;
};

} // namespace CAFCore
