/*
 * Holds the public parse, validate and reformat entry points of the JSON library, plus two helpers
 * used by the reader. Each entry point wraps a string in a TextSource or a stream in a
 * StreamSource, then runs one Reader step over it through Read. After the step, Read closes the
 * source, so a stream gets back bytes the reader looked at but did not use. ParseRoot skips
 * leading bytes up to 32 and accepts only an object or an array at the top level; validate and
 * Reformat build on it. ParseBounded reads from a string view under ParseBounds and reports why
 * and where it stopped.
 */
#include "json++/Reader.h"

#include <istream>

namespace jsonxx {

namespace detail {

// Picks 1 to 4 bytes by the code point's range and fills each continuation byte with 6 bits; e.g.
// 0xE9 gives 0xC3 0xA9.
void AppendUtf8(String& text, unsigned codePoint)
{
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

void StreamSource::close()
{
    // Held bytes are pushed back into the stream buffer in the order mHeld stores them; pushing
    // stops at the first refusal.
    size_t returned = 0;
    if (mBuffer) {
        for (; returned < mHeld.size(); ++returned) {
            const std::streambuf::int_type c = mBuffer->sputbackc(mHeld[returned]);
            if (std::streambuf::traits_type::eq_int_type(c, std::streambuf::traits_type::eof()))
                break;
        }
    }
    // Bytes the buffer refused are reached by seeking back instead; e.g. 3 held and 1 put back
    // means a seek of -2.
    const auto missing = static_cast<std::streamoff>(mHeld.size() - returned);
    mHeld.clear();
    if (missing == 0)
        return;
    // Without a buffer, or when the seek fails, the failbit tells the caller that the stream's
    // position is past what was parsed.
    if (!mBuffer
        || mBuffer->pubseekoff(-missing, std::ios_base::cur, std::ios_base::in)
            == std::streampos(std::streamoff(-1)))
        mStream.setstate(std::ios_base::failbit);
}

} // namespace detail

namespace {

using detail::Reader;
using detail::StreamSource;
using detail::TextSource;

TextSource SourceOf(const std::string& text)
{
    return TextSource(text.data(), text.data() + text.size());
}

StreamSource SourceOf(std::istream& stream)
{
    return StreamSource(stream);
}

enum class Root { None, IsObject, IsArray };

// Skips every code up to 32, then parses the object or array that follows.
// Runs one reading step over the input; a stream gets back what the reader
// still holds.
template <class Input, class Step>
auto Read(Input& input, Step step)
{
    // The source and reader live only for this one step, and close must come after it so the
    // stream's held bytes go back.
    auto source = SourceOf(input);
    Reader<decltype(source)> reader(source);
    const auto result = step(reader, source);
    source.close();
    return result;
}

// Skips every code up to 32, then parses the object or array that follows.
template <class Input>
Root ParseRoot(Input& input, Object& object, Array& array)
{
    return Read(input, [&](auto& reader, auto& source) {
        // The kEnd check comes first so the end of input is never taken for a byte up to 32.
        while (source.peek() != detail::kEnd && source.peek() <= 32)
            source.get();
        if (source.peek() == '{')
            return reader.parseObject(object) ? Root::IsObject : Root::None;
        if (source.peek() == '[')
            return reader.parseArray(array) ? Root::IsArray : Root::None;
        return Root::None;
    });
}

enum class Output { Json, Xml };

template <class Input>
std::string Reformat(Input& input, Output output, unsigned format)
{
    Object object;
    Array array;
    // A failed parse yields an empty string, in both JSON and XML output.
    switch (ParseRoot(input, object, array)) {
    case Root::IsObject: return output == Output::Json ? object.json() : object.xml(format);
    case Root::IsArray: return output == Output::Json ? array.json() : array.xml(format);
    default: return std::string();
    }
}

// Parsing replaces what the target held; an object clears its members itself
// and keeps its pending key.
template <class Input, class Target>
bool ParseInto(Input& input, Target& target)
{
    // Values and arrays are reset here, so a failed parse leaves them empty rather than holding
    // their old contents.
    if constexpr (!std::is_same_v<Target, Object>)
        target.reset();
    return Read(input, [&](auto& reader, auto&) {
        if constexpr (std::is_same_v<Target, Object>)
            return reader.parseObject(target);
        else if constexpr (std::is_same_v<Target, Array>)
            return reader.parseArray(target);
        else
            return reader.parseValue(target);
    });
}

} // namespace

bool Value::parse(std::istream& input)
{
    return ParseInto(input, *this);
}
bool Value::parse(const std::string& input)
{
    return ParseInto(input, *this);
}
bool Array::parse(std::istream& input)
{
    return ParseInto(input, *this);
}
bool Array::parse(const std::string& input)
{
    return ParseInto(input, *this);
}
bool Object::parse(std::istream& input)
{
    return ParseInto(input, *this);
}
bool Object::parse(const std::string& input)
{
    return ParseInto(input, *this);
}

ParseEnd ParseBounded(std::string_view text, Object& object, ParseBounds const& bounds)
{
    TextSource source(text.data(), text.data() + text.size());
    Reader<TextSource> reader(source, bounds);
    ParseEnd end;
    // A cut makes parseObject fail, so the reader's cut reason replaces kNotJson whenever it is
    // set.
    end.kind = reader.parseObject(object) ? ParseEnd::kParsed : ParseEnd::kNotJson;
    if (reader.cut() != ParseEnd::kParsed)
        end.kind = reader.cut();
    // The offset is how far the source got, including when the parse failed or was cut.
    end.offset = source.offset();
    return end;
}

bool parse_object(std::istream& input, Object& object)
{
    return object.parse(input);
}
bool parse_array(std::istream& input, Array& array)
{
    return array.parse(input);
}
bool parse_value(std::istream& input, Value& value)
{
    return value.parse(input);
}

bool parse_identifier(std::istream& input, String& identifier)
{
    return Read(input, [&](auto& reader, auto&) { return reader.parseIdentifier(identifier); });
}

bool match(const char* pattern, std::istream& input)
{
    return Read(input, [&](auto& reader, auto&) { return reader.match(pattern); });
}

bool validate(std::istream& input)
{
    // The tree is built fully and then dropped; only whether the root parsed counts.
    Object object;
    Array array;
    return ParseRoot(input, object, array) != Root::None;
}

bool validate(const std::string& input)
{
    Object object;
    Array array;
    return ParseRoot(input, object, array) != Root::None;
}

std::string reformat(std::istream& input)
{
    return Reformat(input, Output::Json, JSON);
}
std::string reformat(const std::string& input)
{
    return Reformat(input, Output::Json, JSON);
}

std::string xml(std::istream& input, unsigned format)
{
    return Reformat(input, Output::Xml, format);
}

std::string xml(const std::string& input, unsigned format)
{
    return Reformat(input, Output::Xml, format);
}

} // namespace jsonxx
