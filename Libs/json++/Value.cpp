/*
 * Values, arrays and objects own their children through heap nodes held by pointer, and a Value's
 * type tag tells which pointer or scalar is live; reset frees that node and leaves the value
 * INVALID_. Several imports and assignments copy or move the source before freeing the old
 * content, so a source that lives inside the target stays valid. Objects can also be built with
 * operator<<, which takes a key and then its value, holding the pending key in between.
 */
#include "json++/jsonxx.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace jsonxx {

// Returns at once when the expression held; otherwise it reports the expression and its place on
// stderr, flushes so the text is out before the process ends, and aborts.
void assertion(const char* file, int line, const char* expression, bool result)
{
    if (result)
        return;
    std::fprintf(stderr, "[JSONXX] expression '%s' failed at %s:%d -> ", expression, file, line);
    std::fflush(stderr);
    std::abort();
}

// ---- Value ----

// The copy is made before the old content goes: the source may be part of it.
template <typename T>
void Value::adopt(Type type, T* Value::*slot, const T& content)
{
    T* copy = detail::NewNode<T>(content);
    reset();
    mType = type;
    this->*slot = copy;
}

Value::Value(Array&& array) : mType(ARRAY_)
{
    mArray = detail::NewNode<Array>(std::move(array));
}

Value::Value(Object&& object) : mType(OBJECT_)
{
    mObject = detail::NewNode<Object>(std::move(object));
}

// import returns at once when other is this value, so a = a leaves a unchanged.
Value& Value::operator=(const Value& other)
{
    import(other);
    return *this;
}

// The content is taken before the old one goes: the source may be part of it.
Value& Value::operator=(Value&& other) noexcept
{
    if (&other != this) {
        Value moved(std::move(other));
        reset();
        take(moved);
    }
    return *this;
}

void Value::take(Value& other) noexcept
{
    // The tag and the live scalar or pointer pass over as they are, and ownership of any node goes
    // with them; other is left INVALID_ with a null pointer, so a later reset of other frees
    // nothing.
    mType = other.mType;
    switch (mType) {
    case NUMBER_: mNumber = other.mNumber; break;
    case BOOL_: mBoolean = other.mBoolean; break;
    case STRING_: mString = other.mString; break;
    case ARRAY_: mArray = other.mArray; break;
    case OBJECT_: mObject = other.mObject; break;
    default: mObject = nullptr; break;
    }
    other.mObject = nullptr;
    other.mType = INVALID_;
}

void Value::import(const Value& other)
{
    if (&other == this)
        return;
    // Each type goes to the import overload that replaces this value's content; an INVALID_ source
    // makes this value INVALID_ too.
    switch (other.mType) {
    case NUMBER_: import(other.mNumber); break;
    case STRING_: import(*other.mString); break;
    case BOOL_: import(other.mBoolean); break;
    case NULL_: import(Null()); break;
    case ARRAY_: import(*other.mArray); break;
    case OBJECT_: import(*other.mObject); break;
    case INVALID_: reset(); break;
    default: JSONXX_ASSERT(!"not implemented");
    }
}

void Value::import(const Number& number)
{
    // Copied before reset, as in adopt, since the number may be this value's own content.
    const Number copy = number;
    reset();
    mType = NUMBER_;
    mNumber = copy;
}

void Value::import(const Boolean& boolean)
{
    const Boolean copy = boolean;
    reset();
    mType = BOOL_;
    mBoolean = copy;
}

void Value::import(const String& text)
{
    adopt(STRING_, &Value::mString, text);
}

void Value::import(const Null&)
{
    reset();
    mType = NULL_;
}

void Value::import(const Array& array)
{
    adopt(ARRAY_, &Value::mArray, array);
}

void Value::import(const Object& object)
{
    adopt(OBJECT_, &Value::mObject, object);
}

void Value::reset()
{
    switch (mType) {
    // Only strings, arrays and objects own a node; numbers, booleans, null and INVALID_ have
    // nothing to free.
    case STRING_: detail::DeleteNode(mString); break;
    case ARRAY_: detail::DeleteNode(mArray); break;
    case OBJECT_: detail::DeleteNode(mObject); break;
    default: break;
    }
    mObject = nullptr;
    mType = INVALID_;
}

bool Value::empty() const
{
    switch (mType) {
    case INVALID_: return true;
    case STRING_: return mString->empty();
    case ARRAY_: return mArray->empty();
    case OBJECT_: return mObject->empty();
    default: return false;
    }
}

// ---- Array ----

Array& Array::operator=(const Array& other)
{
    if (&other != this) {
        reset();
        import(other);
    }
    return *this;
}

Array& Array::operator=(const Value& value)
{
    Value copy(value); // the value may live inside this array
    reset();
    import(copy);
    return *this;
}

void Array::import(const Value& value)
{
    // Appends a copy and never replaces existing elements, which is why the assignment operators
    // reset first.
    mValues.push_back(new Value(value));
}

Array& Array::operator<<(Value&& value)
{
    mValues.push_back(new Value(std::move(value)));
    return *this;
}

Array& Array::operator<<(Object&& object)
{
    return *this << Value(std::move(object));
}

void Array::import(const Array& other)
{
    // Appending to itself would grow mValues while the loop walks it, so the elements are copied
    // out first; a self-import thus doubles the array, e.g. [1, 2] becomes [1, 2, 1, 2].
    if (&other == this) {
        Array copy(other);
        import(copy);
        return;
    }
    mValues.reserve(mValues.size() + other.size());
    for (const Value* value : other.mValues)
        import(*value);
}

// Values lie apart in memory: fetching the next one while the current one
// goes keeps large trees from waiting on every node.
void Array::reset()
{
    for (size_t i = 0; i < mValues.size(); ++i) {
        if (i + 1 < mValues.size())
            __builtin_prefetch(mValues[i + 1]);
        delete mValues[i];
    }
    mValues.clear();
}

// ---- Object ----

Object::Object(Object&& other) noexcept : mMembers(std::move(other.mMembers)), mOdd(std::move(other.mOdd))
{
    // Both containers of the source are emptied explicitly, so it ends with no entries and no
    // pending key, whatever state the moves left them in.
    other.mMembers.mEntries.clear();
    other.mOdd.clear();
}

Object& Object::operator=(const Object& other)
{
    if (&other != this) {
        mOdd.clear();
        clearMembers();
        import(other);
    }
    return *this;
}

void Object::import(const std::string& key, const Value& value)
{
    mOdd.clear();
    std::unique_ptr<Value> copy(new Value(value)); // before the old value goes: it may be the source
    // The old value under the key is deleted and replaced, so a repeated key keeps the last value
    // stored.
    Value*& slot = mMembers.slot(key);
    delete slot;
    slot = copy.release();
}

void Object::import(const std::string& key, Value&& value)
{
    mOdd.clear();
    std::unique_ptr<Value> moved(new Value(std::move(value))); // before the old value goes
    Value*& slot = mMembers.slot(key);
    delete slot;
    slot = moved.release();
}

void Object::import(const Object& other)
{
    mOdd.clear();
    // mOdd is cleared even for a self-import, which otherwise changes nothing; members of other
    // overwrite those with the same key.
    if (&other == this)
        return;
    for (const container::value_type& member : other.mMembers)
        import(member.first, *member.second);
}

Object& Object::operator<<(const Value& value)
{
    // Calls alternate: the first takes a string as the pending key, the second stores the value
    // under it, e.g. o << "a" << 1 gives the member a: 1. An empty string as key leaves mOdd
    // empty, so the value after it is taken as a key again.
    if (mOdd.empty()) {
        mOdd = value.get<String>(); // asserts is<String>()
    } else {
        std::string key;
        key.swap(mOdd);
        import(key, value);
    }
    return *this;
}

Object& Object::operator<<(const Object& other)
{
    return *this << Value(other);
}

Object& Object::operator<<(Value&& value)
{
    if (mOdd.empty()) {
        mOdd = value.get<String>(); // asserts is<String>()
    } else {
        std::string key;
        key.swap(mOdd);
        import(key, std::move(value));
    }
    return *this;
}

Object& Object::operator<<(Object&& other)
{
    return *this << Value(std::move(other));
}

void Object::reset()
{
    mOdd.clear();
    clearMembers();
}

void Object::clearMembers()
{
    Members::Entries& entries = mMembers.mEntries;
    // Same walk as Array::reset: the next member's value is fetched while the current one is
    // deleted.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size())
            __builtin_prefetch(entries[i + 1].second);
        delete entries[i].second;
    }
    entries.clear();
}

} // namespace jsonxx
