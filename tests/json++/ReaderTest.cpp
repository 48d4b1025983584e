/*
 * Tests for the lenient JSON reader, run against both in-memory text and streams. Table-driven
 * cases give, for each input, whether parse, match, parse_identifier or validate succeeds and what
 * the object holds afterwards, compared through Compact. A stream buffer that can step back only
 * one byte checks two things: the reader returns unread bytes by seeking, and it marks the stream
 * failed when it cannot. Nesting tests pin the depth limit kMaxDepth, including inputs far deeper
 * than it.
 */
#include "json++/jsonxx.h"

#include "JsonTest.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Each quirk of the lenient reader: the text, whether the object parses, and
// what it holds afterwards (compact form).
TEST(ReaderTest, QuirkTable)
{
    // One row of the table: a label for SCOPED_TRACE, the input, the expected parse result, and
    // the expected compact text. The compact text is checked on failure too, so partial results
    // count.
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        const char* holds;
    };
    // Rows show that the reader keeps members read before a failure. For example, "{\"a\": 1"
    // fails yet holds a: 1, and "0x10" yields a: 0 before the x makes it fail. Members print
    // sorted by key, as in the literals row.
    const Case kCases[] = {
        {"empty object", "{}", true, "{}"},
        {"blank object", "{ \n\t\r\v\f }", true, "{}"},
        {"empty array", "{\"a\": [  ]}", true, "{\"a\": []}"},
        {"single quotes", "{'a': 'x'}", true, "{\"a\": \"x\"}"},
        {"mixed quotes", "{\"a\": 'it\"s'}", true, "{\"a\": \"it\\\"s\"}"},
        {"trailing comma in object", "{\"a\": 1,}", true, "{\"a\": 1}"},
        {"trailing comma in array", "{\"a\": [1, 2,]}", true, "{\"a\": [1, 2]}"},
        {"two commas give null", "{\"a\": [1,,2]}", true, "{\"a\": [1, null, 2]}"},
        {"leading comma gives null", "{\"a\": [,1]}", true, "{\"a\": [null, 1]}"},
        {"member without value before brace", "{\"a\": 1, \"b\": }", true, "{\"a\": 1}"},
        {"comma as member value", "{\"a\": , \"b\": 2}", true, "{\"a\": null, \"b\": 2}"},
        {"key without colon", "{\"a\" 1}", false, "{}"},
        {"text after the object", "{\"a\": 1} and more", true, "{\"a\": 1}"},
        {"line comments", "// head\n{ // one\n\"a\": // two\r 1 // three\n}", true, "{\"a\": 1}"},
        {"block comment is no comment", "{/* c */ \"a\": 1}", false, "{}"},
        {"repeated key keeps second", "{\"a\": 1, \"a\": 2}", true, "{\"a\": 2}"},
        {"unquoted key", "{a: 1}", false, "{}"},
        {"number as key", "{1: 2}", false, "{}"},
        {"unterminated string", "{\"a\": \"x", false, "{}"},
        {"missing closing brace", "{\"a\": 1", false, "{\"a\": 1}"},
        {"failure keeps what came before", "{\"a\": 1, \"b\": 2 \"c\": 3}", false, "{\"a\": 1, \"b\": 2}"},
        {"literals",
         "{\"t\": true, \"f\": false, \"n\": null}",
         true,
         "{\"f\": false, \"n\": null, \"t\": true}"},
        {"misspelt literal", "{\"t\": tru}", false, "{}"},
        {"hexadecimal number", "{\"a\": 0x10}", false, "{\"a\": 0}"},
        {"nested", "{\"o\": {\"a\": [{}, []]}}", true, "{\"o\": {\"a\": [{}, []]}}"},
        {"failed array then object", "{\"a\": [1 {\"b\": 2}}", true, "{\"a\": {\"b\": 2}}"},
        {"raw line break in string", "{\"a\": \"x\ny\"}", true, "{\"a\": \"x\\ny\"}"},
        {"array is no object", "[1]", false, "{}"},
        {"empty text", "", false, "{}"},
        {"blank text", "  \n", false, "{}"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Object object;
        // Wrapping the text in std::string takes the in-memory path; the stream path is compared
        // against it further down.
        EXPECT_EQ(object.parse(std::string(c.text)), c.ok);
        EXPECT_EQ(Compact(object), c.holds);
    }
}

// parse clears the target first. A failed parse leaves the object empty rather than holding "new",
// and an array parsed from "[2]" has one element, not two.
TEST(ReaderTest, ParseReplacesEarlierMembers)
{
    Object object("old", 1);
    ASSERT_TRUE(object.parse(std::string("{\"new\": 2}")));
    EXPECT_EQ(Compact(object), "{\"new\": 2}");
    EXPECT_FALSE(object.parse(std::string("nothing")));
    EXPECT_TRUE(object.empty());

    Array array(Value(1));
    ASSERT_TRUE(array.parse(std::string("[2]")));
    EXPECT_EQ(array.size(), 1u);
}

// Each value starts as the string "previous", so a failure must reset the type to INVALID_ rather
// than keep the old string. A lone comma reads as null.
TEST(ReaderTest, ValueParsesEveryKind)
{
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        Value::Type type;
    };
    const Case kCases[] = {
        {"number", " -1.5e3", true, Value::NUMBER_},
        {"string", "'s'", true, Value::STRING_},
        {"boolean", "false", true, Value::BOOL_},
        {"null", "null", true, Value::NULL_},
        {"comma is null", ",", true, Value::NULL_},
        {"array", "[1]", true, Value::ARRAY_},
        {"object", "{}", true, Value::OBJECT_},
        {"nothing", "", false, Value::INVALID_},
        {"garbage", "?", false, Value::INVALID_},
        {"broken array", "[1", false, Value::INVALID_},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Value value("previous");
        EXPECT_EQ(value.parse(std::string(c.text)), c.ok);
        EXPECT_EQ(value.type(), c.type);
    }
}

// The stream forms stop right after the closing bracket or brace. getline still sees the space
// before "tail", and a second parse on the same stream reads the 3 after skipping the white space.
TEST(ReaderTest, StreamFormsLeaveTheRestUnread)
{
    std::istringstream input("{\"a\": [1, 2]} tail");
    Object object;
    ASSERT_TRUE(jsonxx::parse_object(input, object));
    EXPECT_EQ(object.get<Array>("a").size(), 2u);
    std::string rest;
    std::getline(input, rest);
    EXPECT_EQ(rest, " tail");

    std::istringstream numbers("[1,2] 3");
    Array array;
    ASSERT_TRUE(jsonxx::parse_array(numbers, array));
    Value value;
    ASSERT_TRUE(jsonxx::parse_value(numbers, value));
    EXPECT_EQ(value.get<Number>(), 3);
}

// A text in memory skips white space sixteen bytes at a time, a stream byte
// by byte: runs of every length and kind, and the bytes next to the white
// space codes, must read alike.
TEST(ReaderTest, WhiteSpaceRunsReadAsTheStreamReadsThem)
{
    // Runs of every kind, mixed ones included, are repeated and cut to each length.
    const std::string kRuns[] = {" ", "\t", "\n", "\r\n", "\v", "\f", "\r\n\t\t\t", " \t\v\f\r\n"};
    const char kOthers[] = {'\x08', '\x0E', '\x1F', '\x21', '\x7F', '\x80', '\x89', '\xA0', '\xFF'};
    // Parses the same text from memory and from a stream and demands the same success and the same
    // compact result. It returns the memory result so callers may require success.
    const auto check = [](std::string const& text) {
        Object fromText;
        Object fromStream;
        std::istringstream stream(text);
        const bool textRead = fromText.parse(text);
        EXPECT_EQ(fromStream.parse(stream), textRead);
        EXPECT_EQ(Compact(fromText), Compact(fromStream));
        return textRead;
    };
    for (std::string const& run : kRuns) {
        // Lengths up to 40 span more than two 16-byte steps, so a run ends at each offset within a
        // step. blank repeats the run and then cuts it; for example, "\r\n" at length 3 gives
        // "\r\n\r".
        for (std::size_t length = 0; length <= 40; ++length) {
            std::string blank;
            while (blank.size() < length)
                blank += run;
            blank.resize(length);
            // Labels a failure with the numeric code of the run's first byte and the length.
            SCOPED_TRACE(testing::Message() << "run " << static_cast<int>(run[0]) << " of " << length);
            EXPECT_TRUE(check("{" + blank + "\"a\"" + blank + ":" + blank + "[1," + blank + "2]" + blank + "}"));
            for (char other : kOthers)
                check("{" + blank + other + "\"a\": 1}");
            // White space after the closing brace is allowed.
            EXPECT_TRUE(check("{\"a\": 1}" + blank));
        }
    }
}

// A number that fails returns every byte it took. After "-x" the '-' is next, and after "1e+]" the
// whole text is still there.
TEST(ReaderTest, FailedNumberGivesItsTextBack)
{
    std::istringstream input("-x");
    Value value;
    EXPECT_FALSE(value.parse(input));
    EXPECT_EQ(input.get(), '-');

    std::istringstream exponent("1e+]");
    EXPECT_FALSE(value.parse(exponent));
    std::string rest;
    exponent >> rest;
    EXPECT_EQ(rest, "1e+]");
}

// match skips white space and // comments before comparing. On a mismatch the partly matched
// literal bytes go back; on a match only the token is taken, leaving 'x' next.
TEST(ReaderTest, MatchSkipsCommentsAndGivesBackOnMismatch)
{
    std::istringstream input("  // c\n  fals!");
    EXPECT_FALSE(jsonxx::match("false", input));
    std::string rest;
    input >> rest;
    EXPECT_EQ(rest, "fals!");

    std::istringstream token(" \t// c\r\n :x");
    EXPECT_TRUE(jsonxx::match(":", token));
    EXPECT_EQ(token.get(), 'x');
}

// A stream buffer that hands out one byte at a time and can put back only
// the byte it handed out last, as a file buffer at its edge or a pipe;
// seeking back is optional.
class OnePutbackBuffer : public std::streambuf {
public:
    // The get area starts empty, so the first read calls underflow. The byte before it in mWindow
    // is the single slot a putback may step into.
    OnePutbackBuffer(std::string text, bool seekable) : mText(std::move(text)), mSeekable(seekable)
    {
        setg(mWindow, mWindow + 1, mWindow + 1);
    }

    // Drains every byte still unread, through underflow, to show where the stream stands.
    std::string rest()
    {
        std::string rest;
        for (int c = sbumpc(); c != traits_type::eof(); c = sbumpc())
            rest += static_cast<char>(c);
        return rest;
    }

protected:
    // mWindow[0] holds the byte handed out before and mWindow[1] the new one, and the get area
    // covers only mWindow[1]. One step back therefore lands on the previous byte and no further.
    // At the start, the previous byte is '\0'.
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (mNext >= mText.size())
            return traits_type::eof();
        mWindow[0] = mNext > 0 ? mText[mNext - 1] : '\0';
        mWindow[1] = mText[mNext++];
        setg(mWindow, mWindow + 1, mWindow + 2);
        return traits_type::to_int_type(mWindow[1]);
    }

    // The position is mNext minus any byte still unread in the get area. For example, after
    // handing out "fals" mNext is 4, and seekoff(-4, cur) sets mNext to 0. Only relative seeks on
    // a seekable buffer, to a position not below zero, succeed; others return -1. A successful
    // seek empties the get area, so reading resumes from mNext.
    pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode) override
    {
        const off_type position = static_cast<off_type>(mNext) - (egptr() - gptr());
        if (!mSeekable || way != std::ios_base::cur || position + offset < 0)
            return pos_type(off_type(-1));
        mNext = static_cast<size_t>(position + offset);
        setg(mWindow, mWindow + 1, mWindow + 1);
        return pos_type(static_cast<off_type>(mNext));
    }

private:
    std::string mText;
    bool mSeekable;
    // Index in mText of the next byte underflow hands out.
    size_t mNext = 0;
    // The previous and the current byte, laid out as underflow describes.
    char mWindow[2] = {};
};

// The reader gives bytes back to itself, never to the stream in mid-parse;
// at the end it returns what it holds, by a seek where the stream takes no
// more, and marks the stream failed where bytes are lost.
TEST(ReaderTest, StreamThatPutsBackOneByte)
{
    for (const bool seekable : {true, false}) {
        SCOPED_TRACE(seekable ? "seekable" : "not seekable");
        OnePutbackBuffer literal("fals!", seekable);
        std::istream literalInput(&literal);
        // Without a seek, the bytes read for "fals" cannot go back, so the stream is marked
        // failed.
        EXPECT_FALSE(jsonxx::match("false", literalInput));
        EXPECT_EQ(literalInput.fail(), !seekable);
        // Only the seekable buffer must give the whole text back.
        if (seekable) {
            EXPECT_EQ(literal.rest(), "fals!");
        }

        OnePutbackBuffer number("1e+]", seekable);
        std::istream numberInput(&number);
        Value value;
        EXPECT_FALSE(value.parse(numberInput));
        if (seekable) {
            EXPECT_EQ(number.rest(), "1e+]");
        }

        OnePutbackBuffer escape(R"({"a": "\ud83d\x41"} tail)", seekable);
        std::istream escapeInput(&escape);
        Object object;
        EXPECT_TRUE(object.parse(escapeInput));
        EXPECT_EQ(object.get<String>("a"), "\xEF\xBF\xBD\\x41");
        EXPECT_FALSE(escapeInput.fail());
        EXPECT_EQ(escape.rest(), " tail");
    }
}

// parse_identifier skips leading white space and takes a name that may hold $, _ and digits but
// may not start with a digit, leaving the colon unread. Without the colon it fails yet keeps the
// name.
TEST(ReaderTest, IdentifierStopsBeforeColon)
{
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        const char* identifier;
    };
    const Case kCases[] = {
        {"plain", "  name :1", true, "name"},
        {"dollar and digits", "$a_1:", true, "$a_1"},
        {"digit first", "1a:", false, ""},
        {"no colon", "name 1", false, "name"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::istringstream input(c.text);
        String identifier;
        EXPECT_EQ(jsonxx::parse_identifier(input, identifier), c.ok);
        EXPECT_EQ(identifier, c.identifier);
        if (c.ok) {
            EXPECT_EQ(input.get(), ':');
        }
    }
}

// The string and stream overloads must agree. Leading control bytes are skipped, trailing text is
// ignored, and only an object or array at the top counts.
TEST(ReaderTest, ValidateSkipsControlBytesAndNeedsAContainer)
{
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    };
    const Case kCases[] = {
        {"object", "{\"a\": 1}", true},
        {"array", "[1, 2]", true},
        {"control bytes first", std::string("\x01\x1f {}", 5), true},
        {"trailing text", "[] x", true},
        {"scalar", "1", false},
        {"broken object", "{\"a\"}", false},
        {"empty", "", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jsonxx::validate(c.text), c.ok);
        std::istringstream input(c.text);
        EXPECT_EQ(jsonxx::validate(input), c.ok);
    }
}

// Wraps inner in depth copies of open and close; for example, Nested(2, "[", "1", "]") gives
// "[[1]]".
std::string Nested(int depth, const char* open, const char* inner, const char* close)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

// Exactly kMaxDepth levels parse and one more fails, for arrays and for objects. Inputs far
// deeper, including objects and arrays alternating, and validate on them, must simply return
// false.
TEST(ReaderTest, NestingBeyondTheLimitFails)
{
    const int limit = jsonxx::kMaxDepth;
    Value value;
    EXPECT_TRUE(value.parse(Nested(limit, "[", "1", "]")));
    EXPECT_FALSE(value.parse(Nested(limit + 1, "[", "1", "]")));
    EXPECT_FALSE(value.parse(Nested(200000, "[", "", "]")));

    Object object;
    EXPECT_TRUE(object.parse(Nested(limit, "{\"a\":", "1", "}")));
    EXPECT_FALSE(object.parse(Nested(limit + 1, "{\"a\":", "1", "}")));
    EXPECT_FALSE(object.parse(Nested(200000, "{\"a\":[", "", "]}")));
    EXPECT_FALSE(jsonxx::validate(Nested(100000, "[", "", "]")));
}

} // namespace
