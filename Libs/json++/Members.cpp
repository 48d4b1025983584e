#include "json++/Members.h"

#include "json++/jsonxx.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>

namespace jsonxx {
namespace {

// Members are put in order by their positions, so that every key string
// moves once. Each position carries the first 8 bytes of its key, big-endian
// and zero-padded: unequal prefixes order as their keys do, so most
// comparisons never reach the strings.
struct Position {
    std::uint64_t prefix;
    std::uint32_t index;
};

std::uint64_t KeyPrefix(const std::string& key)
{
    const size_t length = key.size() < 8 ? key.size() : 8;
    std::uint64_t prefix = 0;
    for (size_t i = 0; i < length; ++i)
        prefix = prefix << 8 | static_cast<unsigned char>(key[i]);
    return length == 0 ? 0 : prefix << (8 * (8 - length));
}

// Objects of fixture texts have a handful of members in any order: counting,
// for each, the members before it costs more comparisons than a sort but no
// mispredicted branches. Longer lists are sorted.
constexpr size_t kSmallObject = 16;

// Puts the positions of the entries into key order; equal keys keep their
// text order, which makes the order total.
template <class Entry>
void Order(Entry first, size_t count, Position* order)
{
    const detail::KeyOrder less;
    const auto byKey = [first, &less](const Position& a, const Position& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const std::string& keyA = first[a.index].first;
        const std::string& keyB = first[b.index].first;
        return less(keyA, keyB) || (a.index < b.index && keyA == keyB);
    };
    const auto positionOf = [first](size_t i) {
        return Position{KeyPrefix(first[i].first), static_cast<std::uint32_t>(i)};
    };
    if (count > kSmallObject) {
        for (size_t i = 0; i < count; ++i)
            order[i] = positionOf(i);
        if (!std::is_sorted(order, order + count, byKey))
            std::sort(order, order + count, byKey);
        return;
    }
    Position text[kSmallObject];
    for (size_t i = 0; i < count; ++i)
        text[i] = positionOf(i);
    for (size_t i = 0; i < count; ++i) {
        size_t rank = 0;
        for (size_t j = 0; j < count; ++j)
            rank += byKey(text[j], text[i]) ? 1 : 0;
        order[rank] = text[i];
    }
}

} // namespace

Members::const_iterator Members::lower_bound(const std::string& key) const
{
    return std::lower_bound(mEntries.begin(), mEntries.end(), key,
                            [](const value_type& entry, const std::string& k) {
                                return detail::KeyOrder()(entry.first, k);
                            });
}

Members::const_iterator Members::find(const std::string& key) const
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

Value*& Members::slot(const std::string& key)
{
    const auto offset = lower_bound(key) - mEntries.cbegin();
    const Entry place = mEntries.begin() + offset;
    if (place != mEntries.end() && place->first == key)
        return place->second;
    return mEntries.insert(place, value_type(key, nullptr))->second;
}

void Members::take(Entry first, Entry last)
{
    const size_t count = static_cast<size_t>(last - first);
    mEntries.reserve(mEntries.size() + count);
    Position small[kSmallObject];
    std::vector<Position> large(count > kSmallObject ? count : 0);
    Position* order = count > kSmallObject ? large.data() : small;
    Order(first, count, order);
    for (size_t i = 0; i < count; ++i) {
        value_type& entry = first[order[i].index];
        if (i + 1 < count && first[order[i + 1].index].first == entry.first) {
            delete entry.second;
            entry.second = nullptr;
        } else {
            mEntries.push_back(std::move(entry));
        }
    }
}

} // namespace jsonxx
