#pragma once

// Checked access for readers of outside data: a missing member, one of another
// kind, or a number that no integer field can take throws instead of stopping
// the program or reaching undefined behaviour.

#include "json++/jsonxx.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace jsonxx {
namespace cjj {

class XJson {};

// The member under the key when it is of kind T, else null: an optional
// member in one lookup.
template <typename T>
const T* Find(const jsonxx::Object& object, std::string_view key)
{
    const Members& members = object.kv_map();
    const Members::const_iterator it = members.find(key);
    return it != members.end() && it->second->is<T>() ? &it->second->get<T>() : nullptr;
}

// The members of an object taken in one walk, in ascending key order: a
// reader asks for each key it knows in that order and gets the member or
// null, without a search per key. Each member found is fetched into the cache
// at once, so a reader's first reads of them overlap.
class InOrder {
public:
    explicit InOrder(const jsonxx::Object& object) : mAt(object.kv_map().begin()), mEnd(object.kv_map().end())
    {
    }

    // Keys must be asked for in ascending byte order (as the members are kept).
    const Value* Next(std::string_view key)
    {
        JSONXX_ASSERT(!jsonxx::detail::KeyOrder()(key, mLast));
        mLast = key;
        for (; mAt != mEnd; ++mAt) {
            const int order = std::string_view(mAt->first).compare(key);
            if (order > 0)
                return nullptr;
            if (order == 0) {
                __builtin_prefetch(mAt->second);
                return (mAt++)->second;
            }
        }
        return nullptr;
    }

private:
    Members::const_iterator mAt;
    Members::const_iterator mEnd;
    std::string_view mLast;
};

// An optional member: its content when it is of kind T, else null.
template <typename T>
const T* As(const Value* member)
{
    return member != nullptr && member->is<T>() ? &member->get<T>() : nullptr;
}

// A required member: its content; missing or of another kind, XJson.
template <typename T>
const T& Required(const Value* member)
{
    const T* content = As<T>(member);
    if (content == nullptr)
        throw XJson();
    return *content;
}

class Object {
public:
    explicit Object(const jsonxx::Object& object) : mObject(object) {}

    // T is long double, std::string or jsonxx::Array (or another kind);
    // returns a copy of the member.
    template <typename T>
    T get(std::string_view key) const
    {
        return ref<T>(key);
    }

    // The same check without the copy: the member itself, valid while the
    // wrapped object holds it.
    template <typename T>
    const T& ref(std::string_view key) const
    {
        const T* member = Find<T>(mObject, key);
        if (member == nullptr)
            throw XJson();
        return *member;
    }

private:
    const jsonxx::Object& mObject;
};

// The element at i of an array of objects; any other element throws.
inline const jsonxx::Object& ObjectAt(const jsonxx::Array& array, size_t i)
{
    if (!array.has<jsonxx::Object>(i))
        throw XJson();
    return array.get<jsonxx::Object>(i);
}

namespace detail {

constexpr size_t kLine = 64;
// Objects of fixture texts have a few members; longer ones are fetched in part.
constexpr size_t kMembersFetched = 16;

inline void FetchBytes(const void* block, size_t bytes)
{
    for (size_t offset = 0; offset < bytes; offset += kLine)
        __builtin_prefetch(static_cast<const char*>(block) + offset);
}

inline const jsonxx::Object* ObjectOf(const Value* value)
{
    return value->is<jsonxx::Object>() ? &value->get<jsonxx::Object>() : nullptr;
}

inline Members::const_iterator FetchedEnd(const Members& members)
{
    return members.begin() + long(std::min(members.size(), kMembersFetched));
}

// What a value holds: the object, array or string node.
inline void FetchHeld(const Value* value)
{
    if (value->is<jsonxx::Object>())
        __builtin_prefetch(&value->get<jsonxx::Object>());
    else if (value->is<jsonxx::Array>())
        __builtin_prefetch(&value->get<jsonxx::Array>());
    else if (value->is<jsonxx::String>())
        __builtin_prefetch(&value->get<jsonxx::String>());
}

// What is held one level further down: member lists, element lists, text.
inline void FetchHeldContent(const Value* value)
{
    if (const jsonxx::Object* object = ObjectOf(value)) {
        const Members& members = object->kv_map();
        if (!members.empty())
            FetchBytes(&*members.begin(),
                       size_t(FetchedEnd(members) - members.begin()) * sizeof(*members.begin()));
    } else if (value->is<jsonxx::Array>() && !value->get<jsonxx::Array>().empty()) {
        __builtin_prefetch(value->get<jsonxx::Array>().values().data());
    } else if (value->is<jsonxx::String>()) {
        __builtin_prefetch(value->get<jsonxx::String>().data());
    }
}

// Reading an object of a parsed tree waits on memory at each level: the
// element's value, its object, the member list, the members' values and what
// they hold. Each level is fetched one element ahead of the next, so it has
// the time a reader spends on an element to arrive. Fetching never faults.
inline void FetchAhead(const Array::container& values, size_t i)
{
    const size_t count = values.size();
    if (i + 5 < count)
        __builtin_prefetch(values[i + 5]);
    if (i + 4 < count)
        FetchHeld(values[i + 4]);
    if (i + 3 < count)
        FetchHeldContent(values[i + 3]);
    const jsonxx::Object* objects[3] = {};
    for (size_t d = 0; d < 3; ++d)
        objects[d] = i + d < count ? ObjectOf(values[i + d]) : nullptr;
    if (objects[2] != nullptr) {
        for (auto it = objects[2]->kv_map().begin(); it != FetchedEnd(objects[2]->kv_map()); ++it)
            __builtin_prefetch(it->second);
    }
    if (objects[1] != nullptr) {
        for (auto it = objects[1]->kv_map().begin(); it != FetchedEnd(objects[1]->kv_map()); ++it)
            FetchHeld(it->second);
    }
    if (objects[0] != nullptr) {
        for (auto it = objects[0]->kv_map().begin(); it != FetchedEnd(objects[0]->kv_map()); ++it)
            FetchHeldContent(it->second);
    }
}

} // namespace detail

// Reads each element of an array of objects in order with read(object); an
// element of another kind throws XJson at its turn.
template <class Read>
void ForEachObject(const jsonxx::Array& array, Read read)
{
    for (size_t i = 0; i < array.size(); ++i) {
        detail::FetchAhead(array.values(), i);
        read(ObjectAt(array, i));
    }
}

// Every number from outside that becomes an integer passes through here: it
// must be finite, and truncated toward zero it must lie within the 64-bit range
// (signed or unsigned); the result is that integer modulo 2^64.
inline std::uint64_t Truncated(Number value)
{
    // Stored numbers fit a double: its truncating conversion gives the same
    // integer without the slow rounding-mode switches of the extended type.
    const double asDouble = static_cast<double>(value);
    if (static_cast<Number>(asDouble) == value && asDouble >= -0x1p63 && asDouble < 0x1p63)
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(asDouble));
    if (!std::isfinite(value))
        throw XJson();
    const Number whole = std::trunc(value);
    if (whole < -0x1p63L || whole >= 0x1p64L)
        throw XJson();
    if (whole < 0)
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(whole));
    return static_cast<std::uint64_t>(whole);
}

// Truncated toward zero and wrapped to the width of T (its low bits kept).
template <typename T>
T TruncatedTo(Number value)
{
    static_assert(std::is_integral_v<T>, "an integer field");
    using Unsigned = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<Unsigned>(Truncated(value)));
}

// The integer fields that are stored rounded: the value plus 0.5, then as above.
template <typename T>
T RoundedTo(Number value)
{
    return TruncatedTo<T>(value + 0.5L);
}

// A number used as a floating value must at least be finite.
inline Number Finite(Number value)
{
    if (!std::isfinite(value))
        throw XJson();
    return value;
}

} // namespace cjj
} // namespace jsonxx
