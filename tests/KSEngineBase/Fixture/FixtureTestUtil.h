#pragma once

// What the fixture model's tests share: JSON text in and out of the model's
// objects, and small builders of attributes and sets.

#include "CAF/String/CAFString.h"
#include "json++/cjj.h"
#include "json++/jsonxx.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace fixture_test {

inline jsonxx::Object Parse(const std::string& text)
{
    jsonxx::Object object;
    EXPECT_TRUE(object.parse(text)) << text;
    return object;
}

// The indented JSON text of a model object's ToJson.
template <class T>
std::string JsonText(const T& item)
{
    jsonxx::Object object;
    item.ToJson(object);
    return object.json();
}

// A model object read back from the JSON text that it wrote.
template <class T, class... Owner>
std::string JsonRoundTrip(const T& item, Owner... owner)
{
    const T copy(owner..., Parse(JsonText(item)));
    return JsonText(copy);
}

// The compact one-line text of a JSON object.
inline std::string Compact(const jsonxx::Object& object)
{
    std::ostringstream text;
    text << object;
    return text.str();
}

inline std::string Utf8(const CAF::String& text)
{
    return text.utf8StdString();
}

} // namespace fixture_test
