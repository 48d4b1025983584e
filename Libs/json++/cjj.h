#pragma once

// Checked access for readers of outside data: a missing member, or one of
// another kind, throws instead of stopping the program.

#include "json++/jsonxx.h"

#include <string>

namespace jsonxx {
namespace cjj {

class XJson {};

class Object {
public:
    explicit Object(const jsonxx::Object& object) : mObject(object) {}

    // T is long double, std::string or jsonxx::Array (or another kind);
    // returns a copy of the member.
    template <typename T>
    T get(const std::string& key) const
    {
        if (!mObject.has<T>(key))
            throw XJson();
        return mObject.get<T>(key);
    }

private:
    const jsonxx::Object& mObject;
};

} // namespace cjj
} // namespace jsonxx
