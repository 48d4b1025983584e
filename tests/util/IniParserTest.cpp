/*
 * Tests IniOptions. Parse reads a stream into named sections of key/value pairs, Stream writes
 * them back with CR LF line ends, and AddSection and GetSection create and look up sections. Dump
 * flattens a parsed result into one string, so each table case compares against a single expected
 * line. ParseText and StreamText wrap the string-stream plumbing around Parse and Stream.
 */
#include "util/IniParser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using utl::parse::IniOptions;
using utl::parse::IniSection;
using utl::parse::XIniError;

namespace {

// Every section and key of a document as "section/key=value" lines, in order.
std::string Dump(const IniOptions& options)
{
    std::string out;
    // Sections and keys are visited in container order, and the expected strings depend on that
    // being byte order, as in "[B];[a];[b];".
    for (const auto& [name, section] : options.mSections) {
        out += "[" + name + "]";
        for (const auto& [key, value] : section->mValues)
            out += " " + key + "=" + value;
        // A section without values still shows as "[name];", so an empty section can be told apart
        // from a missing one.
        out += ";";
    }
    return out;
}

IniOptions ParseText(const std::string& text)
{
    IniOptions options;
    std::istringstream in(text);
    options.Parse(in);
    return options;
}

std::string StreamText(const IniOptions& options)
{
    std::ostringstream out;
    options.Stream(out);
    return out.str();
}

} // namespace

TEST(IniParserTest, ClassifiesLines)
{
    struct Case {
        const char* name;
        const char* text;
        const char* want;
    };
    // In the first case, "level = debug mode" loses every blank and becomes "level=debugmode",
    // while the tab inside "t\tab" stays in the key.
    const Case kCases[] = {
        {"blanks and CR dropped, tab kept",
         "[s]\r\nlevel = debug mode\r\nt\tab=1\r\n",
         "[s] level=debugmode t\tab=1;"},
        {"blanks inside header", "[ trace groups ]\nk=v\n", "[tracegroups] k=v;"},
        {"text after bracket ignored", "[a]b\nk=v", "[a] k=v;"},
        {"empty section name", "[]\nk=v\n", "[] k=v;"},
        {"value keeps further equals", "[s]\na=b=c\n", "[s] a=b=c;"},
        {"empty key", "[s]\n=x\n", "[s] =x;"},
        {"empty value", "[s]\nx=\n", "[s] x=;"},
        {"lone equals", "[s]\n=\n", "[s] =;"},
        {"comments and empty lines", "# one\n;two\n\n   \r\n#\n;\n", ""},
        {"later value wins", "[s]\nk=1\nk=2\n", "[s] k=2;"},
        {"repeated header starts again", "[s]\na=1\n[t]\n[s]\nb=2\n", "[s] b=2;[t];"},
        {"key before any section ignored", "k=v\n[s]\na=1\n", "[s] a=1;"},
        {"last line without line feed", "[s]\nk=v", "[s] k=v;"},
        {"sections in byte order", "[b]\n[B]\n[a]\n", "[B];[a];[b];"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Dump(ParseText(c.text)), c.want);
    }
}

TEST(IniParserTest, RefusesUnreadableLinesKeepingWhatCameBefore)
{
    struct Case {
        const char* name;
        const char* text;
        const char* kept;
    };
    const Case kCases[] = {
        {"header without bracket", "[s]\na=1\n[t\nb=2\n", "[s] a=1;"},
        {"line without equals", "[s]\na=1\nnoequals\nb=2\n", "[s] a=1;"},
        {"lone open bracket", "[s]\n[\n", "[s];"},
        {"lone other character", "x\n", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        IniOptions options;
        std::istringstream in(c.text);
        // A throwing Parse keeps what it read before the bad line. For "[s]\na=1\nnoequals\nb=2",
        // only "[s] a=1;" survives and b=2 is never read.
        EXPECT_THROW(options.Parse(in), XIniError);
        EXPECT_EQ(Dump(options), c.kept);
    }
}

TEST(IniParserTest, WritesSectionsWithCrLf)
{
    IniOptions options;
    options.AddSection("s")->mValues["k"] = "v";
    // Keys are written as "k = v" with blanks around the equals sign, and each section ends with
    // an empty CR LF line; an empty IniOptions writes nothing at all.
    EXPECT_EQ(StreamText(options), "[s]\r\nk = v\r\n\r\n");
    EXPECT_EQ(StreamText(IniOptions()), "");
}

TEST(IniParserTest, WritesKeysAndSectionsInByteOrder)
{
    IniOptions options;
    IniSection* b = options.AddSection("b");
    b->mValues["z"] = "1";
    b->mValues["Z"] = "2";
    options.AddSection("a");
    // Upper-case 'Z' (0x5A) sorts before lower-case 'z' (0x7A), so Z = 2 is written first.
    EXPECT_EQ(StreamText(options), "[a]\r\n\r\n[b]\r\nZ = 2\r\nz = 1\r\n\r\n");
}

TEST(IniParserTest, RoundTripsADocument)
{
    IniOptions options;
    IniSection* groups = options.AddSection("tracegroups");
    groups->mValues["ks.fixlib.cloud"] = "true";
    groups->mValues["ks"] = "false";
    groups->mValues["x"] = "b=c";
    groups->mValues[""] = "";
    options.AddSection("empty");

    // The document holds an empty key, an empty value, a value containing '=', and a section with
    // no keys, so the round trip passes through each of these cases.
    EXPECT_EQ(Dump(ParseText(StreamText(options))), Dump(options));
}

TEST(IniParserTest, AddSectionReplacesAndGetSectionFinds)
{
    IniOptions options;
    options.AddSection("s")->mValues["k"] = "v";
    EXPECT_EQ(options.GetSection("s")->mValues.size(), 1u);
    EXPECT_EQ(options.GetSection("missing"), nullptr);

    // Adding an existing name gives a new, empty section that replaces the old one, rather than
    // returning the filled one.
    IniSection* fresh = options.AddSection("s");
    EXPECT_EQ(options.GetSection("s"), fresh);
    EXPECT_TRUE(fresh->mValues.empty());
}
