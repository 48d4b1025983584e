#pragma once

// The lenient reader over either input (Sources.h). One reader per parse
// call; it counts the nesting so that hostile text cannot exhaust the stack,
// and ends the parse when its thread's read is stopped or the tree outgrows
// the bound it was given (BoundedParse.h): the input reads as ended from then
// on, so every level of the parse fails at its next step.

#include "json++/BoundedParse.h"
#include "json++/NumberText.h"
#include "json++/Sources.h"
#include "json++/jsonxx.h"
#include "sys/StopWhen.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace jsonxx {
namespace detail {

template <class Source>
class Reader {
public:
    explicit Reader(Source& input, const ParseBounds& bounds = ParseBounds()) : mIn(input), mBounds(bounds)
    {
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader();

    bool parseValue(Value& value);
    bool parseArray(Array& array);
    bool parseObject(Object& object);
    bool parseString(String& text);
    bool parseNumber(Number& number);
    bool parseIdentifier(String& identifier);
    bool match(const char* token);
    void skipWhitespace();
    // Why the parse was cut short; kParsed when it was not.
    ParseEnd::Kind cut() const { return mCut; }

private:
    class Nesting;

    bool parseElements();
    bool parseMembers();
    void takeElements(size_t first, Array& array);
    void takeMembers(size_t first, Object& object);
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
    void giveBack(const char* bytes, int count);
    // Counts what a new value adds to the tree; false once the parse is cut.
    bool goesOn(size_t treeBytes);

    Source& mIn;
    const ParseBounds mBounds;
    // What the tree is reckoned to take so far, and the values read.
    size_t mTreeBytes = 0;
    size_t mValues = 0;
    ParseEnd::Kind mCut = ParseEnd::kParsed;
    int mDepth = 0;
    // The elements and members of the containers being read, innermost last;
    // each container takes its own when it ends, in one allocation.
    std::vector<Value*> mElements;
    std::vector<Members::value_type> mMembers;
};

// Only an exception leaves values here.
template <class Source>
Reader<Source>::~Reader()
{
    for (Value* value : mElements)
        delete value;
    for (Members::value_type& member : mMembers)
        delete member.second;
}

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
    mIn.skipSpaces();
}

template <class Source>
bool Reader<Source>::skipComment()
{
    if (mIn.peek() != '/')
        return false;
    mIn.get();
    if (mIn.peek() != '/') {
        mIn.putBack('/');
        return false;
    }
    for (int c = mIn.peek(); c != kEnd && c != '\r' && c != '\n'; c = mIn.peek())
        mIn.get();
    return true;
}

// Gives back bytes that were read in this order, the last one first.
template <class Source>
void Reader<Source>::giveBack(const char* bytes, int count)
{
    while (count > 0)
        mIn.putBack(static_cast<unsigned char>(bytes[--count]));
}

// What a value takes in the tree: the value, its slot in its container and,
// for a member, its key; a container adds its own node. Measured trees of
// fixture texts take what is reckoned so within a twentieth.
constexpr size_t kValueTreeBytes = sizeof(Value) + sizeof(Value*);
constexpr size_t kMemberTreeBytes = sizeof(Members::value_type);
constexpr size_t kContainerTreeBytes = 48;
// What any text may take before its bound applies.
constexpr size_t kTreeSlackBytes = 1 << 20;
// Values between two looks at a stop.
constexpr size_t kValuesPerStopLook = 1024;

template <class Source>
bool Reader<Source>::goesOn(size_t treeBytes)
{
    if (mCut != ParseEnd::kParsed)
        return false;
    mTreeBytes += treeBytes;
    if (++mValues % kValuesPerStopLook == 0 && sys::StopAsked())
        mCut = ParseEnd::kStopped;
    else if (mBounds.treeBytesPerTextByte != 0
             && mTreeBytes > kTreeSlackBytes + mBounds.treeBytesPerTextByte * mIn.offset())
        mCut = ParseEnd::kTooDense;
    return mCut == ParseEnd::kParsed;
}

// A comment may stand where the token's next byte is expected; on a mismatch
// the bytes matched since the last comment are given back.
template <class Source>
bool Reader<Source>::match(const char* token)
{
    if (mCut != ParseEnd::kParsed)
        return false;
    skipWhitespace();
    const bool oneByte = token[0] != '\0' && token[1] == '\0';
    if (oneByte && mIn.peek() == static_cast<unsigned char>(token[0])) {
        mIn.get();
        return true;
    }
    int matched = 0;
    for (const char* t = token; *t != '\0';) {
        if (mIn.peek() == static_cast<unsigned char>(*t)) {
            mIn.get();
            ++t;
            ++matched;
            continue;
        }
        if (skipComment()) {
            skipWhitespace();
            matched = 0;
            continue;
        }
        giveBack(t - matched, matched);
        return false;
    }
    return true;
}

// ---- values ----

// The value is invalid (new or reset) when the parse starts.
template <class Source>
bool Reader<Source>::parseValue(Value& value)
{
    if (!goesOn(kValueTreeBytes))
        return false;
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
    return parseStringValue(value) || parseNumberValue(value) || parseLiteral(value) || parseContainer(value);
}

template <class Source>
bool Reader<Source>::parseStringValue(Value& value)
{
    const int quote = openString();
    if (quote == 0)
        return false;
    String text;
    if (!readStringBody(quote, text))
        return false;
    value.mString = NewNode<String>(std::move(text));
    value.mType = Value::STRING_;
    return true;
}

template <class Source>
bool Reader<Source>::parseNumberValue(Value& value)
{
    if (!parseNumber(value.mNumber))
        return false;
    value.mType = Value::NUMBER_;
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
    if (!goesOn(kContainerTreeBytes))
        return false;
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
    const size_t first = mElements.size();
    const bool done = parseElements();
    takeElements(first, array);
    return done;
}

// When a value fails the list ends there; then "]" must follow.
template <class Source>
bool Reader<Source>::parseElements()
{
    if (match("]"))
        return true;
    for (;;) {
        std::unique_ptr<Value> value(new Value);
        if (!parseValue(*value))
            break;
        mElements.push_back(value.get());
        value.release();
        if (!match(","))
            break;
    }
    return match("]");
}

template <class Source>
void Reader<Source>::takeElements(size_t first, Array& array)
{
    const auto begin = mElements.begin() + static_cast<std::ptrdiff_t>(first);
    array.mValues.insert(array.mValues.end(), begin, mElements.end());
    mElements.erase(begin, mElements.end());
}

template <class Source>
bool Reader<Source>::parseObject(Object& object)
{
    object.clearMembers();
    if (mDepth >= kMaxDepth || !match("{"))
        return false;
    Nesting nesting(mDepth);
    const size_t first = mMembers.size();
    const bool done = parseMembers();
    takeMembers(first, object);
    return done;
}

// A member whose value fails ends the list, and the object still succeeds
// when "}" follows; a key without ":" fails the object.
template <class Source>
bool Reader<Source>::parseMembers()
{
    if (match("}"))
        return true;
    for (;;) {
        // The key is read straight into its entry; nested containers gather
        // theirs above it, so it is reached by its index.
        const size_t entry = mMembers.size();
        mMembers.emplace_back();
        if (!parseString(mMembers.back().first)) {
            mMembers.pop_back();
            if (mIn.peek() == '}')
                break;
            return false;
        }
        if (!match(":") || !goesOn(kMemberTreeBytes)) {
            mMembers.pop_back();
            return false;
        }
        std::unique_ptr<Value> value(new Value);
        if (!parseValue(*value)) {
            mMembers.pop_back();
            break;
        }
        mMembers[entry].second = value.release();
        if (!match(","))
            break;
    }
    return match("}");
}

// Texts come in any key order and may repeat a key, whose last value stays.
template <class Source>
void Reader<Source>::takeMembers(size_t first, Object& object)
{
    const auto begin = mMembers.begin() + static_cast<std::ptrdiff_t>(first);
    object.mMembers.take(begin, mMembers.end());
    mMembers.erase(begin, mMembers.end());
}

} // namespace detail
} // namespace jsonxx

#include "json++/ReaderText.h"
