/*
 * Builds the small JSON-like values the crash client records and renders them as one-line JSON
 * text. Values come from the New factories, objects are filled through SetByKey, and ToJson walks
 * the tree recursively, quoting every key and string through JsonString.
 */
#include "source/SentryIntegration/CrashValue.h"

#include "util/Hex.h"

namespace crash {

Value Value::NewNull()
{
    return {};
}

Value Value::NewString(const char* text)
{
    Value value;
    value.mKind = Kind::String;
    // A null pointer becomes an empty string, not a null value.
    value.mText = TextOrEmpty(text);
    return value;
}

Value Value::NewObject()
{
    Value value;
    value.mKind = Kind::Object;
    return value;
}

Value Value::NewMessageEvent(Level level, const char* logger, const char* message)
{
    Value event = NewObject();
    event.SetByKey("level", NewString(LevelName(level)));
    event.SetByKey("logger", NewString(logger));
    event.SetByKey("message", NewString(message));
    return event;
}

Value Value::NewBreadcrumb(const char* type, const char* message)
{
    Value crumb = NewObject();
    crumb.SetByKey("type", NewString(type));
    crumb.SetByKey("message", NewString(message));
    return crumb;
}

void Value::SetByKey(const char* key, Value value)
{
    // Strings and nulls ignore keys, so a value must come from NewObject before members can be
    // added.
    if (mKind != Kind::Object)
        return;
    const std::string name = TextOrEmpty(key);
    // A linear search over the ordered members, so a repeated key keeps its first position with
    // the new value: setting "a", then "b", then "a" again still renders "a" first.
    for (auto& member : mMembers) {
        if (member.first == name) {
            member.second = std::move(value);
            return;
        }
    }
    mMembers.emplace_back(name, std::move(value));
}

std::string Value::ToJson() const
{
    switch (mKind) {
    case Kind::Null: return "null";
    case Kind::String: return JsonString(mText);
    case Kind::Object: break;
    }
    std::string text = "{";
    for (const auto& member : mMembers) {
        // Only the opening brace is present before the first member, so the separator goes only
        // between members: a="x" and b=null render as {"a": "x", "b": null}.
        if (text.size() > 1)
            text += ", ";
        text += JsonString(member.first) + ": " + member.second.ToJson();
    }
    return text + "}";
}

std::string JsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                quoted += "\\u00";
                quoted += utl::ToHexUpper(byte >> 4);
                quoted += utl::ToHexUpper(byte & 0xf);
            } else {
                quoted += c;
            }
        }
    }
    return quoted + "\"";
}

const char* LevelName(Level level)
{
    switch (level) {
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
    case Level::Fatal: return "fatal";
    }
    // Reached only for a value outside the enumerators, which then reads as "info".
    return "info";
}

} // namespace crash
