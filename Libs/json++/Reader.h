#pragma once

// The lenient reader over either input (Sources.h). One reader per parse
// call; it counts the nesting so that hostile text cannot exhaust the stack.

#include "json++/NumberText.h"
#include "json++/Sources.h"
#include "json++/jsonxx.h"

#include <memory>
#include <string>
#include <utility>

namespace jsonxx {
namespace detail {

template <class Source>
class Reader {
public:
    explicit Reader(Source& input) : mIn(input) {}

    bool parseValue(Value& value);
    bool parseArray(Array& array);
    bool parseObject(Object& object);
    bool parseString(String& text);
    bool parseNumber(Number& number);
    bool parseIdentifier(String& identifier);
    bool match(const char* token);
    void skipWhitespace();

private:
    class Nesting;

    static void store(Object::container& members, String key, Value* value);
    bool parseStringValue(Value& value);
    bool parseNumberValue(Value& value);
    bool parseLiteral(Value& value);
    bool parseContainer(Value& value);
    int openString();
    bool readStringBody(int quote, String& text);
    void readEscape(int quote, String& text);
    void readUnicodeEscape(String& text);
    int readHexUnit();
    bool skipComment();
    void takeNumberChars();
    void takeDigits();
    bool takeIf(bool (*accept)(int));

    Source& mIn;
    int mDepth = 0;
    std::string mScratch;
};

template <class Source>
class Reader<Source>::Nesting {
public:
    explicit Nesting(int& depth) : mDepth(depth) { ++mDepth; }
    ~Nesting() { --mDepth; }

private:
    int& mDepth;
};

// ---- tokens, white space and comments ----

template <class Source>
void Reader<Source>::skipWhitespace()
{
    while (IsSpace(mIn.peek()))
        mIn.get();
}

template <class Source>
bool Reader<Source>::skipComment()
{
    const int first = mIn.get();
    if (first != '/') {
        if (first != kEnd)
            mIn.unget();
        return false;
    }
    const int second = mIn.get();
    if (second != '/') {
        if (second != kEnd)
            mIn.unget();
        mIn.unget();
        return false;
    }
    for (int c = mIn.peek(); c != kEnd && c != '\r' && c != '\n'; c = mIn.peek())
        mIn.get();
    return true;
}

// A comment may stand where the token's next byte is expected; on a mismatch
// the bytes matched since the last comment are given back.
template <class Source>
bool Reader<Source>::match(const char* token)
{
    skipWhitespace();
    int matched = 0;
    for (const char* t = token; *t != '\0';) {
        const int c = mIn.get();
        if (c == static_cast<unsigned char>(*t)) {
            ++t;
            ++matched;
            continue;
        }
        if (c != kEnd)
            mIn.unget();
        if (skipComment()) {
            skipWhitespace();
            matched = 0;
            continue;
        }
        for (; matched > 0; --matched)
            mIn.unget();
        return false;
    }
    return true;
}

// ---- values ----

template <class Source>
bool Reader<Source>::parseValue(Value& value)
{
    value.reset();
    skipWhitespace();
    // Where the first byte rules out the earlier attempts, go straight to the
    // one that can succeed; a comment takes the whole sequence.
    const int first = mIn.peek();
    switch (first) {
    case '{':
    case '[': return parseContainer(value);
    case '"':
    case '\'': return parseStringValue(value);
    case 't':
    case 'f':
    case 'n':
    case ',': return parseLiteral(value);
    default:
        if (IsDigit(first) || first == '-' || first == '+' || first == '.')
            return parseNumberValue(value);
    }
    return parseStringValue(value) || parseNumberValue(value) || parseLiteral(value)
        || parseContainer(value);
}

template <class Source>
bool Reader<Source>::parseStringValue(Value& value)
{
    const int quote = openString();
    if (quote == 0)
        return false;
    std::unique_ptr<String> text(new String);
    if (!readStringBody(quote, *text))
        return false;
    value.mType = Value::STRING_;
    value.mString = text.release();
    return true;
}

template <class Source>
bool Reader<Source>::parseNumberValue(Value& value)
{
    Number number;
    if (!parseNumber(number))
        return false;
    value.mType = Value::NUMBER_;
    value.mNumber = number;
    return true;
}

template <class Source>
bool Reader<Source>::parseLiteral(Value& value)
{
    const bool isTrue = match("true");
    if (isTrue || match("false")) {
        value.mType = Value::BOOL_;
        value.mBoolean = isTrue;
        return true;
    }
    // An empty element before a comma reads as null, consuming nothing.
    if (match("null") || mIn.peek() == ',') {
        value.mType = Value::NULL_;
        return true;
    }
    return false;
}

// A failed array leaves the input where it stopped, and an object is tried
// from there.
template <class Source>
bool Reader<Source>::parseContainer(Value& value)
{
    if (mIn.peek() == '[') {
        std::unique_ptr<Array> array(new Array);
        if (parseArray(*array)) {
            value.mType = Value::ARRAY_;
            value.mArray = array.release();
            return true;
        }
    }
    std::unique_ptr<Object> object(new Object);
    if (!parseObject(*object))
        return false;
    value.mType = Value::OBJECT_;
    value.mObject = object.release();
    return true;
}

template <class Source>
bool Reader<Source>::parseArray(Array& array)
{
    if (mDepth >= kMaxDepth || !match("["))
        return false;
    Nesting nesting(mDepth);
    if (match("]"))
        return true;
    for (;;) {
        std::unique_ptr<Value> value(new Value);
        if (!parseValue(*value))
            break;
        array.mValues.push_back(value.get());
        value.release();
        if (!match(","))
            break;
    }
    return match("]");
}

// A repeated key replaces the earlier value. Stored texts come in key order,
// so appending at the end is the common case.
template <class Source>
void Reader<Source>::store(Object::container& members, String key, Value* value)
{
    const Object::container::iterator slot =
        members.emplace_hint(members.end(), std::move(key), value);
    if (slot->second != value) {
        delete slot->second;
        slot->second = value;
    }
}

template <class Source>
bool Reader<Source>::parseObject(Object& object)
{
    object.clearMembers();
    if (mDepth >= kMaxDepth || !match("{"))
        return false;
    Nesting nesting(mDepth);
    if (match("}"))
        return true;
    for (;;) {
        String key;
        if (!parseString(key)) {
            if (mIn.peek() == '}')
                break;
            return false;
        }
        if (!match(":"))
            return false;
        std::unique_ptr<Value> value(new Value);
        if (!parseValue(*value))
            break;
        store(object.mMembers, std::move(key), value.release());
        if (!match(","))
            break;
    }
    return match("}");
}

} // namespace detail
} // namespace jsonxx

#include "json++/ReaderText.h"
