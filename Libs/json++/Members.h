#pragma once

// The members of a jsonxx::Object: (key, value) entries kept in plain byte
// order of the keys, each key once, in one contiguous array. Reading it works
// as with an ordered map (iteration in key order, find, count, at); only the
// Object and the reader change it. The Object owns the values.

#include "json++/NodePool.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jsonxx {

class Value;
class Object;

namespace detail {
template <class Source>
class Reader;

// Plain byte-wise order of the keys, as std::string compares them, inline:
// keys are short, and a call per comparison shows in the reader's time.
struct KeyOrder {
    bool operator()(std::string_view a, std::string_view b) const noexcept
    {
        const size_t common = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < common; ++i)
            if (a[i] != b[i])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
        return a.size() < b.size();
    }
};
} // namespace detail

class Members {
public:
    typedef std::string key_type;
    typedef Value* mapped_type;
    typedef std::pair<std::string, Value*> value_type;
    typedef std::vector<value_type, detail::NodeAllocator<value_type>> Entries;
    typedef Entries::const_iterator const_iterator;
    typedef const_iterator iterator;
    typedef size_t size_type;

    const_iterator begin() const noexcept { return mEntries.begin(); }
    const_iterator end() const noexcept { return mEntries.end(); }
    const_iterator cbegin() const noexcept { return mEntries.begin(); }
    const_iterator cend() const noexcept { return mEntries.end(); }
    size_t size() const noexcept { return mEntries.size(); }
    bool empty() const noexcept { return mEntries.empty(); }

    // Keys are looked up as views: a literal key needs no string of its own.
    const_iterator lower_bound(std::string_view key) const;
    const_iterator find(std::string_view key) const;
    size_t count(std::string_view key) const { return find(key) != end() ? 1 : 0; }
    // The value under the key; std::out_of_range when there is none.
    Value* at(const std::string& key) const;

private:
    friend class Object;
    template <class Source>
    friend class detail::Reader;
    typedef std::vector<value_type>::iterator Entry; // the reader's gathered entries

    // The value slot of the key, a new null one when the key is not there.
    Value*& slot(const std::string& key);

    // Fills the empty list with entries read in text order: into key order,
    // each moved once; of repeated keys the last one stays and the values of
    // the others are deleted. The entries are left moved from.
    void take(Entry first, Entry last);

    Entries mEntries;
};

} // namespace jsonxx
