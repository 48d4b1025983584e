/*
 * Writes arrays and objects as text in two forms. json() uses the indented form, which
 * IndentedWriter writes straight into a string's storage: each piece reserves its room first, then
 * writes tabs, an optional key and its content, and ends with ",\n"; closing a container turns the
 * last piece's comma into a blank. The stream operators use the compact form, one line with ", "
 * between items, written under the classic locale.
 */
#include "json++/Escape.h"
#include "json++/NumberText.h"
#include "json++/jsonxx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <locale>
#include <ostream>

namespace jsonxx {
namespace {

using detail::AppendEscaped;
using detail::AppendNumberText;

// The indented layout of the stored fixture texts: one member per line, tab
// indentation, every piece ending ",\n" until the last of its container,
// whose comma becomes a blank. The text is written straight into the
// string's storage, which is grown ahead of each piece: a fixture text has
// tens of thousands of small pieces, and a call per piece showed.
class IndentedWriter {
public:
    explicit IndentedWriter(std::string& out) : mOut(out)
    {
        // The whole capacity becomes writable room at once; finish later cuts the string back to
        // the bytes actually written.
        mOut.resize(mOut.capacity());
        mCursor = mOut.data();
        mEnd = mCursor + mOut.size();
    }
    // Cuts the string to what was written.
    void finish() { mOut.resize(static_cast<size_t>(mCursor - mOut.data())); }

    // A null key writes no key: array elements and the whole document.
    void piece(const Value& value, int depth, const std::string* key);
    void array(const Array& array, int depth, const std::string* key);
    void object(const Object& object, int depth, const std::string* key);

private:
    char* room(size_t count)
    {
        // Every byte a piece writes must be reserved here first, since the cursor is written
        // without further checks until the next room call.
        if (static_cast<size_t>(mEnd - mCursor) < count)
            grow(count);
        return mCursor;
    }
    void grow(size_t count);
    void put(const char* text, size_t count)
    {
        std::memcpy(room(count), text, count);
        mCursor += count;
    }
    void head(int depth, const std::string* key);
    void scalar(const Value& value);
    void quoted(const std::string& text);
    void close(bool hasMembers, int depth, char bracket);

    std::string& mOut;
    char* mCursor;
    char* mEnd;
    std::string mNumber;
};

void IndentedWriter::grow(size_t count)
{
    const size_t used = static_cast<size_t>(mCursor - mOut.data());
    // Grows at least twofold and always by the request plus 4096 bytes: with 100 bytes used of 128
    // and a request of 50, the size becomes max(256, 4246) = 4246.
    mOut.resize(std::max(2 * mOut.size(), used + count + 4096));
    // resize may move the storage, so cursor and end are rebuilt from the offset already used.
    mCursor = mOut.data() + used;
    mEnd = mOut.data() + mOut.size();
}

void IndentedWriter::head(int depth, const std::string* key)
{
    const size_t tabs = static_cast<size_t>(depth);
    // Room for the worst case of every key byte at its longest escape, plus the opening quote and
    // the closing "\": ", four bytes in all.
    const size_t keyRoom = key ? detail::kLongestEscape * key->size() + 4 : 0;
    char* at = room(tabs + keyRoom);
    std::memset(at, '\t', tabs);
    at += tabs;
    if (key) {
        *at++ = '"';
        at = detail::WriteEscaped(at, key->data(), key->size());
        std::memcpy(at, "\": ", 3);
        at += 3;
    }
    mCursor = at;
}

void IndentedWriter::quoted(const std::string& text)
{
    // Worst-case room: each byte at its longest escape, plus the two quotes.
    char* at = room(detail::kLongestEscape * text.size() + 2);
    *at++ = '"';
    at = detail::WriteEscaped(at, text.data(), text.size());
    *at++ = '"';
    mCursor = at;
}

void IndentedWriter::close(bool hasMembers, int depth, char bracket)
{
    // A container with members ends in its last piece's ",\n", and the comma two bytes back
    // becomes a blank; an empty one ends in its own "[\n" or "{\n", which must stay.
    if (hasMembers)
        mCursor[-2] = ' ';
    const size_t tabs = static_cast<size_t>(depth);
    // The closing line ends ",\n" like any piece, so the enclosing container's close can blank it
    // in turn.
    char* at = room(tabs + 3);
    std::memset(at, '\t', tabs);
    at += tabs;
    *at++ = bracket;
    *at++ = ',';
    *at++ = '\n';
    mCursor = at;
}

void IndentedWriter::scalar(const Value& value)
{
    switch (value.type()) {
    case Value::NUMBER_:
        mNumber.clear();
        AppendNumberText(mNumber, value.get<Number>());
        put(mNumber.data(), mNumber.size());
        break;
    case Value::STRING_: quoted(value.get<String>()); break;
    case Value::BOOL_:
        if (value.get<Boolean>())
            put("true", 4);
        else
            put("false", 5);
        break;
    // Null and every other type, INVALID_ included, are written as null.
    default: put("null", 4); break;
    }
}

void IndentedWriter::piece(const Value& value, int depth, const std::string* key)
{
    // Arrays and objects write their own head and closing line; only scalars are finished here.
    if (value.is<Array>())
        return array(value.get<Array>(), depth, key);
    if (value.is<Object>())
        return object(value.get<Object>(), depth, key);
    head(depth, key);
    scalar(value);
    put(",\n", 2);
}

// Values lie apart in memory: the next one is fetched while this one is
// written, which keeps large trees from waiting on every node.
void IndentedWriter::array(const Array& array, int depth, const std::string* key)
{
    head(depth, key);
    put("[\n", 2);
    const Array::container& elements = array.values();
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i + 1 < elements.size())
            __builtin_prefetch(elements[i + 1]);
        piece(*elements[i], depth + 1, nullptr);
    }
    close(!array.empty(), depth, ']');
}

// Every member carries its key, the empty one too: without it the text
// would not read back.
void IndentedWriter::object(const Object& object, int depth, const std::string* key)
{
    head(depth, key);
    put("{\n", 2);
    const Object::container& members = object.kv_map();
    for (auto member = members.begin(); member != members.end(); ++member) {
        if (member + 1 != members.end())
            __builtin_prefetch(member[1].second);
        piece(*member->second, depth + 1, &member->first);
    }
    close(!object.empty(), depth, '}');
}

template <class Root>
void Document(const Root& root, std::string& out)
{
    out.clear();
    IndentedWriter writer(out);
    if constexpr (std::is_same_v<Root, Object>)
        writer.object(root, 0, nullptr);
    else
        writer.array(root, 0, nullptr);
    writer.finish();
    // The root's closing line also ends ",\n"; its comma becomes a blank, so an empty object is
    // written as "{\n} \n".
    out[out.size() - 2] = ' ';
}

// ---- compact form ----

void WriteCompact(std::ostream& stream, const Value& value);

void WriteCompact(std::ostream& stream, const Array& array)
{
    stream << '[';
    // Empty before the first item and ", " after it, so no separator leads or trails.
    const char* separator = "";
    for (const Value* element : array.values()) {
        stream << separator;
        WriteCompact(stream, *element);
        separator = ", ";
    }
    stream << ']';
}

void WriteQuoted(std::ostream& stream, const std::string& text)
{
    // The quoted text is built whole and handed to the stream in one insertion.
    std::string quoted = "\"";
    AppendEscaped(quoted, text);
    quoted += '"';
    stream << quoted;
}

void WriteCompact(std::ostream& stream, const Object& object)
{
    stream << '{';
    const char* separator = "";
    for (const Object::container::value_type& member : object.kv_map()) {
        stream << separator;
        WriteQuoted(stream, member.first);
        stream << ": ";
        WriteCompact(stream, *member.second);
        separator = ", ";
    }
    stream << '}';
}

void WriteCompact(std::ostream& stream, const Value& value)
{
    switch (value.type()) {
    case Value::NUMBER_:
        // Non-finite numbers have no JSON form and are written as null.
        if (std::isfinite(value.get<Number>()))
            stream << value.get<Number>();
        else
            stream << "null";
        break;
    case Value::STRING_: WriteQuoted(stream, value.get<String>()); break;
    case Value::BOOL_: stream << (value.get<Boolean>() ? "true" : "false"); break;
    case Value::ARRAY_: WriteCompact(stream, value.get<Array>()); break;
    case Value::OBJECT_: WriteCompact(stream, value.get<Object>()); break;
    default: stream << "null"; break;
    }
}

// Keeps the stream's own number format but never its decimal comma.
template <class Node>
std::ostream& WriteCompactClassic(std::ostream& stream, const Node& node)
{
    // imbue returns the old locale, which is put back once the node is written.
    const std::locale previous = stream.imbue(std::locale::classic());
    WriteCompact(stream, node);
    stream.imbue(previous);
    return stream;
}

} // namespace

std::string Object::json() const
{
    std::string out;
    Document(*this, out);
    return out;
}

void Object::json(std::string& out) const
{
    // Document clears out but keeps its capacity, which the writer takes as room, so a string
    // passed in again is reused without growing for texts that fit.
    Document(*this, out);
}

std::string Array::json() const
{
    std::string out;
    Document(*this, out);
    return out;
}

std::string Object::write(unsigned format) const
{
    return format == JSON ? json() : xml(format);
}

std::ostream& operator<<(std::ostream& stream, const Value& value)
{
    // Stream output uses the compact one-line form, not the indented one of json().
    return WriteCompactClassic(stream, value);
}

std::ostream& operator<<(std::ostream& stream, const Array& array)
{
    return WriteCompactClassic(stream, array);
}

std::ostream& operator<<(std::ostream& stream, const Object& object)
{
    return WriteCompactClassic(stream, object);
}

} // namespace jsonxx
