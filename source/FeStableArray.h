#pragma once

// Fe::StableArray: a growable array whose elements never move. Panels, tree
// nodes and models keep pointers to wheels and attributes while lists grow and
// shrink around them, so each element lives in its own allocation. Copies are
// deep.

#include "Base/Assert.h"

#include <boost/iterator/indirect_iterator.hpp>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Fe {

template <class T>
class StableArray {
    using Slots = std::vector<std::unique_ptr<T>>;

public:
    using value_type = T;
    using iterator = boost::indirect_iterator<typename Slots::iterator, T>;
    using const_iterator = boost::indirect_iterator<typename Slots::const_iterator, T const>;

    StableArray() = default;
    StableArray(StableArray const& other) { CopyFrom(other); }
    StableArray(StableArray&&) noexcept = default;
    StableArray& operator=(StableArray const& other)
    {
        if (this != &other) {
            mSlots.clear();
            CopyFrom(other);
        }
        return *this;
    }
    StableArray& operator=(StableArray&&) noexcept = default;

    std::size_t size() const { return mSlots.size(); }
    bool empty() const { return mSlots.empty(); }

    T& operator[](std::size_t index)
    {
        KS_ASSERT(index < mSlots.size());
        return *mSlots[index];
    }
    T const& operator[](std::size_t index) const
    {
        KS_ASSERT(index < mSlots.size());
        return *mSlots[index];
    }

    T& push_back(T item) { return insert(mSlots.size(), std::move(item)); }
    // The position may be the size (append).
    T& insert(std::size_t position, T item)
    {
        KS_ASSERT(position <= mSlots.size());
        auto slot = mSlots.insert(mSlots.begin() + static_cast<std::ptrdiff_t>(position),
                                  std::make_unique<T>(std::move(item)));
        return **slot;
    }
    void erase(std::size_t position)
    {
        KS_ASSERT(position < mSlots.size());
        mSlots.erase(mSlots.begin() + static_cast<std::ptrdiff_t>(position));
    }
    void clear() { mSlots.clear(); }

    iterator begin() { return iterator(mSlots.begin()); }
    iterator end() { return iterator(mSlots.end()); }
    const_iterator begin() const { return const_iterator(mSlots.begin()); }
    const_iterator end() const { return const_iterator(mSlots.end()); }

private:
    void CopyFrom(StableArray const& other)
    {
        mSlots.reserve(other.mSlots.size());
        for (auto const& item : other.mSlots)
            mSlots.push_back(std::make_unique<T>(*item));
    }

    Slots mSlots;
};

} // namespace Fe
