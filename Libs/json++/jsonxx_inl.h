/*
 * Kind checks and typed access for Value, Array and Object. Array and Object first find the
 * element, then pass it to Value::get, which asserts the stored kind before it returns a reference
 * into the value's own storage. The const forms cast constness away and reuse the non-const path,
 * so they run the same assertions.
 */
#pragma once

// Kind tests and typed access of jsonxx.h. Each kind has its own assertion
// text, so a failure names the kind that was expected.

namespace jsonxx {

// Any value counts as a Value, whatever its kind, INVALID_ included.
template <>
inline bool Value::is<Value>() const
{
    return true;
}
template <>
inline bool Value::is<Number>() const
{
    return mType == NUMBER_;
}
template <>
inline bool Value::is<String>() const
{
    return mType == STRING_;
}
template <>
inline bool Value::is<Boolean>() const
{
    return mType == BOOL_;
}
template <>
inline bool Value::is<Null>() const
{
    return mType == NULL_;
}
template <>
inline bool Value::is<Array>() const
{
    return mType == ARRAY_;
}
template <>
inline bool Value::is<Object>() const
{
    return mType == OBJECT_;
}

// There is no check here: the value itself is returned, whatever kind it holds.
template <>
inline Value& Value::get<Value>()
{
    return *this;
}

template <>
inline Number& Value::get<Number>()
{
    JSONXX_ASSERT(is<Number>());
    return mNumber;
}

template <>
inline String& Value::get<String>()
{
    JSONXX_ASSERT(is<String>());
    return *mString;
}

template <>
inline Boolean& Value::get<Boolean>()
{
    JSONXX_ASSERT(is<Boolean>());
    return mBoolean;
}

template <>
inline Array& Value::get<Array>()
{
    JSONXX_ASSERT(is<Array>());
    return *mArray;
}

template <>
inline Object& Value::get<Object>()
{
    JSONXX_ASSERT(is<Object>());
    return *mObject;
}

// This reuses the non-const specialization, so the same kind assertion runs and the reference
// comes back const.
template <typename T>
const T& Value::get() const
{
    return const_cast<Value*>(this)->get<T>();
}

// The index is tested first, so an index at or past size() gives false without reading mValues.
template <typename T>
bool Array::has(size_t i) const
{
    return i < size() && mValues[i]->is<T>();
}

template <typename T>
T& Array::get(size_t i)
{
    JSONXX_ASSERT(i < size());
    return mValues[i]->get<T>();
}

template <typename T>
const T& Array::get(size_t i) const
{
    return const_cast<Array*>(this)->get<T>(i);
}

template <typename T>
bool Object::has(std::string_view key) const
{
    container::const_iterator it = mMembers.find(key);
    return it != mMembers.end() && it->second->is<T>();
}

// This makes two lookups. has<T> asserts both that the key exists and that its value has kind T,
// then find runs again to get the reference.
template <typename T>
T& Object::get(std::string_view key)
{
    JSONXX_ASSERT(has<T>(key));
    return mMembers.find(key)->second->get<T>();
}

template <typename T>
const T& Object::get(std::string_view key) const
{
    return const_cast<Object*>(this)->get<T>(key);
}

} // namespace jsonxx
