#include "json++/Members.h"

#include "json++/jsonxx.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>

namespace jsonxx {
namespace {

// Members are put in order by their positions, so that every key string
// moves once, and by the first 8 bytes of their keys, big-endian and
// zero-padded: unequal prefixes order as their keys do, so most comparisons
// never reach the strings.
std::uint64_t KeyPrefix(const std::string& key)
{
    // Past its end a key reads as its terminating zero, which pads the prefix.
    const char* bytes = key.c_str();
    const size_t size = key.size();
    std::uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i)
        prefix = prefix << 8 | static_cast<unsigned char>(bytes[i < size ? i : size]);
    return prefix;
}

// Objects of fixture texts have a handful of members in any order: counting,
// for each, the prefixes below its own costs more comparisons than a sort but
// no mispredicted branches.
constexpr size_t kSmallObject = 16;

// The positions in prefix order; false when two prefixes are equal.
bool OrderByPrefix(const std::uint64_t* prefixes, size_t count, std::uint32_t* order)
{
    std::uint32_t placed = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t rank = 0;
        for (size_t j = 0; j < count; ++j)
            rank += prefixes[j] < prefixes[i] ? 1 : 0;
        placed |= std::uint32_t(1) << rank;
        order[rank] = static_cast<std::uint32_t>(i);
    }
    return placed == (std::uint32_t(1) << count) - 1;
}

// Puts the positions of the entries into key order; equal keys keep their
// text order, which makes the order total.
template <class Entry>
void Order(Entry first, size_t count, std::uint32_t* order)
{
    std::uint64_t small[kSmallObject];
    std::vector<std::uint64_t> large(count > kSmallObject ? count : 0);
    std::uint64_t* prefixes = count > kSmallObject ? large.data() : small;
    for (size_t i = 0; i < count; ++i)
        prefixes[i] = KeyPrefix(first[i].first);
    if (count <= kSmallObject && OrderByPrefix(prefixes, count, order))
        return;
    const detail::KeyOrder less;
    const auto byKey = [first, prefixes, &less](std::uint32_t a, std::uint32_t b) {
        if (prefixes[a] != prefixes[b])
            return prefixes[a] < prefixes[b];
        const std::string& keyA = first[a].first;
        const std::string& keyB = first[b].first;
        return less(keyA, keyB) || (a < b && keyA == keyB);
    };
    for (size_t i = 0; i < count; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    if (!std::is_sorted(order, order + count, byKey))
        std::sort(order, order + count, byKey);
}

} // namespace

Members::const_iterator Members::lower_bound(std::string_view key) const
{
    return std::lower_bound(
        mEntries.begin(), mEntries.end(), key, [](const value_type& entry, std::string_view k) {
            return detail::KeyOrder()(entry.first, k);
        });
}

Members::const_iterator Members::find(std::string_view key) const
{
    const const_iterator place = lower_bound(key);
    return place != end() && place->first == key ? place : end();
}

Value* Members::at(const std::string& key) const
{
    const const_iterator place = find(key);
    if (place == end())
        throw std::out_of_range("jsonxx::Members::at: no member " + key);
    return place->second;
}

// Writers that add members in key order append every one.
Value*& Members::slot(const std::string& key)
{
    if (mEntries.empty() || detail::KeyOrder()(mEntries.back().first, key)) {
        mEntries.emplace_back(key, nullptr);
        return mEntries.back().second;
    }
    const auto offset = lower_bound(key) - mEntries.cbegin();
    const Entries::iterator place = mEntries.begin() + offset;
    if (place != mEntries.end() && place->first == key)
        return place->second;
    return mEntries.insert(place, value_type(key, nullptr))->second;
}

void Members::take(Entry first, Entry last)
{
    const size_t count = static_cast<size_t>(last - first);
    mEntries.reserve(mEntries.size() + count);
    std::uint32_t small[kSmallObject];
    std::vector<std::uint32_t> large(count > kSmallObject ? count : 0);
    std::uint32_t* order = count > kSmallObject ? large.data() : small;
    Order(first, count, order);
    for (size_t i = 0; i < count; ++i) {
        value_type& entry = first[order[i]];
        if (i + 1 < count && first[order[i + 1]].first == entry.first) {
            delete entry.second;
            entry.second = nullptr;
        } else {
            mEntries.push_back(std::move(entry));
        }
    }
}

} // namespace jsonxx
