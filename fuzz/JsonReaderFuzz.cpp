#include "json++/jsonxx.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

using jsonxx::Value;

// Same kinds, keys, strings and booleans; numbers only by kind, since 19
// digits do not always bring back the same extended value.
bool SameShape(const Value& a, const Value& b);

bool SameShape(const jsonxx::Array& a, const jsonxx::Array& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameShape(*a.values()[i], *b.values()[i]))
            return false;
    return true;
}

bool SameShape(const jsonxx::Object& a, const jsonxx::Object& b)
{
    if (a.size() != b.size())
        return false;
    auto other = b.kv_map().begin();
    for (const auto& member : a.kv_map()) {
        if (member.first != other->first || !SameShape(*member.second, *other->second))
            return false;
        ++other;
    }
    return true;
}

bool SameShape(const Value& a, const Value& b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Value::STRING_: return a.get<jsonxx::String>() == b.get<jsonxx::String>();
    case Value::BOOL_: return a.get<jsonxx::Boolean>() == b.get<jsonxx::Boolean>();
    case Value::ARRAY_: return SameShape(a.get<jsonxx::Array>(), b.get<jsonxx::Array>());
    case Value::OBJECT_: return SameShape(a.get<jsonxx::Object>(), b.get<jsonxx::Object>());
    default: return true;
    }
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

// Parses the input as the system does (one object from text), checks that
// the stream form agrees, and that whatever parsed writes out as text that
// reads back to the same tree.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    jsonxx::Object object;
    const bool parsed = object.parse(text);
    std::istringstream stream(text);
    jsonxx::Object fromStream;
    Check(fromStream.parse(stream) == parsed);
    Check(fromStream.json() == object.json());

    jsonxx::Object reread;
    Check(reread.parse(object.json()));
    Check(SameShape(Value(object), Value(reread)));

    Value value;
    if (value.parse(text) && value.is<jsonxx::Array>()) {
        jsonxx::Array array;
        Check(array.parse(value.get<jsonxx::Array>().json()));
        Check(SameShape(value, Value(array)));
    }
    jsonxx::reformat(text);
    jsonxx::xml(text, jsonxx::TaggedXML);
    std::ostringstream compact;
    compact << object;
    return 0;
}
