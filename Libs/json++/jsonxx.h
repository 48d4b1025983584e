#pragma once

// In-memory JSON trees (objects, arrays, values), the lenient reader and the
// writers. Every node owns its children; objects keep their members in
// byte order of the keys, so output is sorted whatever the insertion order.

#include "json++/Members.h"
#include "json++/NodePool.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace jsonxx {

typedef long double Number;
typedef bool Boolean;
typedef std::string String;
struct Null {};

class Value;
class Array;
class Object;

namespace detail {
template <class Source>
class Reader;

// Nodes of the trees come from the node pool (NodePool.h).
struct PooledNode {
    static void* operator new(size_t size) { return AllocateNode(size); }
    static void operator delete(void* node, size_t size) noexcept { FreeNode(node, size); }
};
} // namespace detail

// Output formats of Object::write; the last four are the XML forms.
enum Format { JSON = 0, JSONx = 1, JXML = 2, JXMLex = 3, TaggedXML = 4 };

// Containers deeper than this fail the parse instead of exhausting the stack.
constexpr int kMaxDepth = 512;

// The library's own always-on assertion: prints the expression and stops.
void assertion(const char* file, int line, const char* expression, bool result);

} // namespace jsonxx

#define JSONXX_ASSERT(...)                                                                                   \
    ::jsonxx::assertion(__FILE__, __LINE__, #__VA_ARGS__, static_cast<bool>(__VA_ARGS__))

namespace jsonxx {

class Value : public detail::PooledNode {
public:
    enum Type { NUMBER_ = 0, STRING_, BOOL_, NULL_, ARRAY_, OBJECT_, INVALID_ };

    Value() = default;
    Value(const Value& other) { import(other); }
    // Moves take the other's content and leave it invalid (or empty): no
    // subtree is copied.
    Value(Value&& other) noexcept { take(other); }
    Value(Array&& array);
    Value(Object&& object);
    template <typename T>
    Value(const T& content)
    {
        import(content);
    }
    ~Value() { reset(); }
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    template <typename T>
    Value& operator=(const T& content)
    {
        import(content);
        return *this;
    }

    // Deep copies by kind; the previous content is freed afterwards, so a
    // value may import a part of itself.
    void import(const Value& other);
    void import(const Number& number);
    void import(const Boolean& boolean);
    void import(const String& text);
    void import(const char* text) { import(String(text)); }
    void import(const Null&);
    void import(const Array& array);
    void import(const Object& object);
    template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
    void import(const T& number)
    {
        import(static_cast<Number>(number));
    }

    // Frees the owned content and leaves the value invalid.
    void reset();
    Type type() const { return mType; }
    bool empty() const;

    template <typename T>
    bool is() const;
    template <typename T>
    T& get();
    template <typename T>
    const T& get() const;

    bool parse(std::istream& input);
    bool parse(const std::string& input);

private:
    template <class Source>
    friend class detail::Reader;
    template <typename T>
    void adopt(Type type, T* Value::*slot, const T& content);
    void take(Value& other) noexcept;

    Type mType = INVALID_;
    union {
        Number mNumber;
        Boolean mBoolean;
        String* mString;
        Array* mArray;
        Object* mObject = nullptr;
    };
};

class Array : public detail::PooledNode {
public:
    typedef std::vector<Value*> container;

    Array() = default;
    Array(const Array& other) { import(other); }
    Array(Array&& other) noexcept : mValues(std::move(other.mValues)) { other.mValues.clear(); }
    explicit Array(const Value& value) { import(value); }
    ~Array() { reset(); }
    Array& operator=(const Array& other);
    Array& operator=(const Value& value);

    size_t size() const { return mValues.size(); }
    bool empty() const { return mValues.empty(); }
    const container& values() const { return mValues; }

    template <typename T>
    bool has(size_t i) const;
    template <typename T>
    T& get(size_t i);
    template <typename T>
    const T& get(size_t i) const;

    void import(const Value& value);
    void import(const Array& other);
    Array& operator<<(const Value& value)
    {
        import(value);
        return *this;
    }
    Array& operator<<(const Array& other)
    {
        import(other);
        return *this;
    }
    // Appends the value (an object: as one element) without copying it.
    Array& operator<<(Value&& value);
    Array& operator<<(Object&& object);
    void reset();

    bool parse(std::istream& input);
    bool parse(const std::string& input);

    std::string json() const;
    std::string xml(unsigned format = JSONx, const std::string& header = std::string(),
                    const std::string& attrib = std::string()) const;

private:
    template <class Source>
    friend class detail::Reader;

    container mValues;
};

class Object : public detail::PooledNode {
public:
    typedef Members container;

    Object() = default;
    Object(const Object& other) { import(other); }
    Object(Object&& other) noexcept;
    Object(const std::string& key, const Value& value) { import(key, value); }
    ~Object() { reset(); }
    Object& operator=(const Object& other);

    size_t size() const { return mMembers.size(); }
    bool empty() const { return mMembers.empty(); }
    const container& kv_map() const { return mMembers; }

    template <typename T>
    bool has(std::string_view key) const;
    template <typename T>
    T& get(std::string_view key);
    template <typename T>
    const T& get(std::string_view key) const;

    void import(const std::string& key, const Value& value);
    void import(const std::string& key, Value&& value);
    void import(const Object& other);
    // Streaming insertion: a string first becomes the pending key, the next
    // value is stored under it.
    Object& operator<<(const Value& value);
    Object& operator<<(const Object& other);
    Object& operator<<(Value&& value);
    Object& operator<<(Object&& other);
    void reset();

    bool parse(std::istream& input);
    bool parse(const std::string& input);

    std::string json() const;
    // The same text in place of what out held; its capacity is kept.
    void json(std::string& out) const;
    std::string xml(unsigned format = JSONx, const std::string& header = std::string(),
                    const std::string& attrib = std::string()) const;
    std::string write(unsigned format) const;

private:
    template <class Source>
    friend class detail::Reader;
    void clearMembers();

    container mMembers;
    std::string mOdd;
};

// Stream forms of the reader (the text forms are members above).
bool parse_object(std::istream& input, Object& object);
bool parse_array(std::istream& input, Array& array);
bool parse_value(std::istream& input, Value& value);
bool parse_identifier(std::istream& input, String& identifier);
bool match(const char* pattern, std::istream& input);

bool validate(std::istream& input);
bool validate(const std::string& input);
std::string reformat(std::istream& input);
std::string reformat(const std::string& input);
std::string xml(std::istream& input, unsigned format = JSONx);
std::string xml(const std::string& input, unsigned format = JSONx);

// Compact output.
std::ostream& operator<<(std::ostream& stream, const Value& value);
std::ostream& operator<<(std::ostream& stream, const Array& array);
std::ostream& operator<<(std::ostream& stream, const Object& object);

} // namespace jsonxx

#include "json++/jsonxx_inl.h"
