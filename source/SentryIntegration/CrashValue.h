#pragma once

// crash::Value: the data the crash client attaches to reports (user, events,
// breadcrumbs): null, a string, or an object whose keys keep their order.

#include <string>
#include <utility>
#include <vector>

namespace crash {

// Event levels of the crash client.
enum class Level { Debug = -1, Info = 0, Warning = 1, Error = 2, Fatal = 3 };

class Value {
public:
    static Value NewNull();
    static Value NewString(const char* text);
    static Value NewObject();
    // A message event: "level", "logger" and "message".
    static Value NewMessageEvent(Level level, const char* logger, const char* message);
    // A breadcrumb: "type" and "message".
    static Value NewBreadcrumb(const char* type, const char* message);

    // Replaces the value of a key in place, or appends it; ignored unless an object.
    void SetByKey(const char* key, Value value);

    // JSON text on one line, keys in order.
    std::string ToJson() const;

private:
    enum class Kind { Null, String, Object };

    Kind mKind = Kind::Null;
    std::string mText;
    std::vector<std::pair<std::string, Value>> mMembers;
};

// The text, or empty for a null pointer.
inline std::string TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// A JSON string literal of UTF-8 text: quoted, control characters escaped.
std::string JsonString(const std::string& text);

const char* LevelName(Level level);

} // namespace crash
