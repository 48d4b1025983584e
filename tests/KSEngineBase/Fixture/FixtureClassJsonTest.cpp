/*
 * Tests how a fixture class is written to and read back from JSON text, enciphered hexadecimal
 * text, raw record bytes, files and text reports. ClassMembers lists the members of a whole class
 * in a fixed order. With and Without each change or drop one member, and Compose joins the rest,
 * so each case differs from the whole class in exactly one place. ReadResult turns any read into a
 * short word that names how it ended, so cases can compare exceptions as strings. An independent
 * Blowfish, together with Hex and Unhex, checks the enciphered form against the class's own
 * cipher.
 */
#include "KSEngineBase/Fixture/FixtureClass.h"

#include "FixtureClassTestUtil.h"
#include "FixtureTestUtil.h"
#include "json++/cjj.h"

#include <nettle/blowfish.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace fixture_test;
using jsonxx::cjj::XJson;
using lxe::FixtureClass;

namespace fs = std::filesystem;

// The class's members as JSON texts, to be changed one at a time.
using Members = std::vector<std::pair<std::string, std::string>>;

Members ClassMembers()
{
    // The order here is the order Compose writes, so With replaces a value in its own place and
    // appends a key that is not listed.
    return {{"Id", std::string("\"") + kClassId + "\""},
            {"IdHistory", std::string("[\"") + kOldClassId + "\"]"},
            {"UserName", "\"ann@example.com\""},
            {"Flags", "9"},
            {"Manu", "\"Acme\""},
            {"Name", "\"Spot 1\""},
            {"AddressMode", "\"Cell\""},
            {"NumComp", "\"2\""},
            {"Attributes", kDefinitionJson}};
}

std::string Compose(Members const& members)
{
    // The first member gets no leading comma, because text.size() > 1 is false only while text
    // holds just the brace. Example: {"a","1"},{"b","2"} gives {"a": 1, "b": 2}.
    std::string text = "{";
    for (auto const& [key, value] : members)
        text += (text.size() > 1 ? ", \"" : "\"") + key + "\": " + value;
    return text + "}";
}

std::string With(std::string const& key, std::string const& value)
{
    // This lets a test add a member the whole class lacks, such as OriginalData, without repeating
    // the rest.
    Members members = ClassMembers();
    auto found = std::find_if(members.begin(), members.end(), [&](auto const& m) { return m.first == key; });
    if (found != members.end())
        found->second = value;
    else
        members.emplace_back(key, value);
    return Compose(members);
}

std::string Without(std::string const& key)
{
    // Removes every member with the key. An unknown key leaves the whole class.
    Members members = ClassMembers();
    members.erase(
        std::remove_if(members.begin(), members.end(), [&](auto const& m) { return m.first == key; }),
        members.end());
    return Compose(members);
}

// How a read ended: "ok", "XJson", "0" or "other".
std::string ReadResult(std::function<void()> const& read)
{
    // The catch order matters: XJson is tested before the catch-all. An int thrown with 0 is
    // reported as "0" and any other int as "int". The tests expect "0" for texts that are no class
    // at all and "XJson" for JSON that lacks a required member.
    try {
        read();
        return "ok";
    } catch (XJson const&) {
        return "XJson";
    } catch (int code) {
        return code == 0 ? "0" : "int";
    } catch (...) {
        return "other";
    }
}

std::string ReadJson(std::string const& json)
{
    // The class FromJsonText returns is dropped at once, so only whether and how it threw is kept.
    return ReadResult([&] { FromJsonText(json); });
}

std::string ReadEnciphered(CAF::String const& text)
{
    // Reads with modification version 0. The class, if built, is discarded and only the outcome is
    // returned.
    return ReadResult([&] { Adopt(new FixtureClass(lxe::kFixtureFormatEncipheredHex, text, 0)); });
}

// Bytes under the program's default key, by an independent Blowfish.
std::string Cipher(std::string bytes, bool encipher,
                   lxe::FixtureCipherKey const& key = lxe::kDefaultFixtureCipherKey)
{
    // Nettle's Blowfish works on each 8-byte block by itself, in place over the whole string.
    // Callers pass lengths that are whole blocks, such as JSON padded with blanks.
    blowfish_ctx ctx;
    blowfish_set_key(&ctx, key.size(), key.data());
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    if (encipher)
        blowfish_encrypt(&ctx, bytes.size(), data, data);
    else
        blowfish_decrypt(&ctx, bytes.size(), data, data);
    return bytes;
}

std::string Hex(std::string const& bytes)
{
    // Two lower-case digits per byte, high nibble first: byte 0xA7 gives "a7".
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::string Unhex(std::string const& text)
{
    std::string bytes;
    // Reads pairs of characters in base 16. A lone last character is skipped, so "abc" gives the
    // single byte 0xab.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST(FixtureClassJsonTest, ExactTextAndKeyOrder)
{
    // The expected text has its keys in alphabetical order. A blank comes before the newline only
    // after the last item of an object or array, and the slash in the import text is escaped as
    // \/.
    const auto fixtureClass = Adopt(new FixtureClass(sys::ClassId(kClassId)));
    fixtureClass->mIdHistory = {sys::ClassId(kOldClassId)};
    fixtureClass->mUserName = "ann@example.com";
    fixtureClass->mFlags = 9;
    fixtureClass->mManufacturer.Set(CAF::String("Acme"), false);
    fixtureClass->mName.Set(CAF::String("Spot 1"), false);
    fixtureClass->mAddressType = lxe::kAddressPerCell;
    fixtureClass->mCompartments = 2;
    // Setting the import text makes the writer add OriginalData. A class read from JSON does not
    // get it, as the next test checks.
    fixtureClass->UploadState().mImportText = "<cef/>";
    const std::string expected = std::string("{\n") + "\t\"AddressMode\": \"Cell\",\n"
        + "\t\"Attributes\": {\n" + "\t\t\"Attributes\": [\n" + "\t\t],\n" + "\t\t\"Modes1\": [\n"
        + "\t\t] \n" + "\t},\n" + "\t\"Flags\": 9,\n" + "\t\"Id\": \"" + kClassId + "\",\n"
        + "\t\"IdHistory\": [\n" + "\t\t\"" + kOldClassId + "\" \n" + "\t],\n" + "\t\"Manu\": \"Acme\",\n"
        + "\t\"Name\": \"Spot 1\",\n" + "\t\"NumComp\": \"2\",\n" + "\t\"OriginalData\": \"<cef\\/>\",\n"
        + "\t\"UserName\": \"ann@example.com\" \n" + "} \n";
    // The three writers must agree: the std::string, the CAF::String and the stream output.
    EXPECT_EQ(fixtureClass->JsonText(), expected);
    EXPECT_EQ(fixtureClass->AsJson(), CAF::String(expected));
    std::ostringstream stream;
    fixtureClass->WriteToJson(stream);
    EXPECT_EQ(stream.str(), expected);
}

TEST(FixtureClassJsonTest, OriginalDataOnlyWhenImported)
{
    // An OriginalData member in the input does not become the import text, so it is not written
    // back.
    const auto fixtureClass = FromJsonText(With("OriginalData", "\"ignored\""));
    EXPECT_EQ(fixtureClass->UploadState().mImportText, "");
    EXPECT_EQ(fixtureClass->JsonText().find("OriginalData"), std::string::npos);
}

TEST(FixtureClassJsonTest, RoundTripKeepsWhatJsonCarries)
{
    const auto source = FromJsonText(ClassJson());
    // Power and weight are not written to JSON, so the class read back holds the constructor's 0
    // and 1000 instead of these values.
    source->mPower = 300;
    source->mWeight.SetValue(5000, true);
    const auto back = FromJsonText(source->JsonText());
    EXPECT_EQ(back->mClassId, sys::ClassId(kClassId));
    EXPECT_EQ(back->mIdHistory, std::vector<sys::ClassId>{sys::ClassId(kOldClassId)});
    EXPECT_EQ(back->mUserName, "ann@example.com");
    EXPECT_EQ(back->mFlags, 9u);
    EXPECT_EQ(Utf8(back->mName), "Spot 1");
    EXPECT_EQ(Utf8(back->mManufacturer), "Acme");
    EXPECT_EQ(back->mAddressType, lxe::kAddressPerCell);
    EXPECT_EQ(back->mCompartments, 2u);
    EXPECT_TRUE(back->mDefn == source->mDefn);
    // Equal text after the round trip shows that nothing the JSON carries is lost or reordered.
    EXPECT_EQ(back->JsonText(), source->JsonText());
    // Not in the JSON: the constructor's values.
    EXPECT_EQ(back->mPower, 0u);
    EXPECT_EQ(back->mWeight.Value(), 1000);
}

TEST(FixtureClassJsonTest, TextsSurviveInUtf8)
{
    // The name holds multi-byte UTF-8 sequences of different lengths, which must come back byte
    // for byte.
    const std::string name = "Lumi\xC3\xA8re \xE6\xB2\xB9 \xF0\x9F\x92\xA1";
    const auto fixtureClass = FromJsonText(With("Name", "\"" + name + "\""));
    EXPECT_EQ(Utf8(fixtureClass->mName), name);
    // A lone UTF-16 high surrogate has no UTF-8 form. It comes back as the three bytes of U+FFFD
    // followed by the rest of the text.
    fixtureClass->mManufacturer.Set(CAF::String(u"\xD800 lone"), false);
    const auto back = FromJsonText(fixtureClass->JsonText());
    EXPECT_EQ(Utf8(back->mName), name);
    EXPECT_EQ(Utf8(back->mManufacturer), "\xEF\xBF\xBD lone");
}

TEST(FixtureClassJsonTest, OptionalMembers)
{
    struct Case {
        const char* name;
        std::string json;
        lxe::AddressType address;
        lxe::FixtureFlags flags;
        std::uint32_t compartments;
        const char* user;
        std::size_t history;
    };
    // Each case changes one member of the whole class, whose own values are Cell, flags 9, two
    // compartments, a user and one history entry. A member that is absent or has the wrong JSON
    // type falls back to Fixture, 0, an empty user or no history, and no exception is thrown.
    const Case kCases[] = {
        {"address absent", Without("AddressMode"), lxe::kAddressPerFixture, 9, 2, "ann@example.com", 1},
        {"address Fixture",
         With("AddressMode", "\"Fixture\""),
         lxe::kAddressPerFixture,
         9,
         2,
         "ann@example.com",
         1},
        {"address unknown",
         With("AddressMode", "\"Pixel\""),
         lxe::kAddressPerFixture,
         9,
         2,
         "ann@example.com",
         1},
        {"address not text", With("AddressMode", "1"), lxe::kAddressPerFixture, 9, 2, "ann@example.com", 1},
        {"flags rounded then masked",
         With("Flags", "31.6"),
         lxe::kAddressPerCell,
         0,
         2,
         "ann@example.com",
         1},
        {"flags 3", With("Flags", "3"), lxe::kAddressPerCell, 3, 2, "ann@example.com", 1},
        {"flags 255", With("Flags", "255"), lxe::kAddressPerCell, 31, 2, "ann@example.com", 1},
        {"flags as text", With("Flags", "\"3\""), lxe::kAddressPerCell, 0, 2, "ann@example.com", 1},
        {"flags absent", Without("Flags"), lxe::kAddressPerCell, 0, 2, "ann@example.com", 1},
        {"compartments with text after",
         With("NumComp", "\"12abc\""),
         lxe::kAddressPerCell,
         9,
         12,
         "ann@example.com",
         1},
        {"compartments empty", With("NumComp", "\"\""), lxe::kAddressPerCell, 9, 0, "ann@example.com", 1},
        {"compartments negative",
         With("NumComp", "\"-1\""),
         lxe::kAddressPerCell,
         9,
         0xFFFFFFFFu,
         "ann@example.com",
         1},
        {"user not text", With("UserName", "7"), lxe::kAddressPerCell, 9, 2, "", 1},
        {"history absent", Without("IdHistory"), lxe::kAddressPerCell, 9, 2, "ann@example.com", 0},
        {"history not an array",
         With("IdHistory", "\"x\""),
         lxe::kAddressPerCell,
         9,
         2,
         "ann@example.com",
         0},
        {"history entries that are no GUID text",
         With("IdHistory",
              std::string("[\"") + kOldClassId + "\", 5, \"{nonsense}\", \"" + kClassId + "\\u0000x\", \""
                  + kClassId + "\"]"),
         lxe::kAddressPerCell,
         9,
         2,
         "ann@example.com",
         2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto fixtureClass = FromJsonText(c.json);
        EXPECT_EQ(fixtureClass->mAddressType, c.address);
        EXPECT_EQ(fixtureClass->mFlags, c.flags);
        EXPECT_EQ(fixtureClass->mCompartments, c.compartments);
        EXPECT_EQ(fixtureClass->mUserName, c.user);
        EXPECT_EQ(fixtureClass->mIdHistory.size(), c.history);
    }
}

TEST(FixtureClassJsonTest, WrittenAddressAndCompartments)
{
    struct Case {
        std::uint32_t address;
        const char* text;
    };
    const Case kCases[] = {{1, "\"AddressMode\": \"Cell\""},
                           {2, "\"AddressMode\": \"Fixture\""},
                           {3, "\"AddressMode\": \"Cell\""}};
    // A count read from "-1" is written back as "-1", not as its unsigned value.
    const auto fixtureClass = FromJsonText(With("NumComp", "\"-1\""));
    EXPECT_NE(fixtureClass->JsonText().find("\"NumComp\": \"-1\""), std::string::npos);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.address);
        // The address types 1 and 3 are both written as Cell, and only 2 is written as Fixture.
        fixtureClass->mAddressType = lxe::AddressType(c.address);
        EXPECT_NE(fixtureClass->JsonText().find(c.text), std::string::npos);
    }
}

TEST(FixtureClassJsonTest, UnreadableJson)
{
    struct Case {
        const char* name;
        std::string json;
        const char* result;
    };
    // Texts that are not a JSON object end with int 0. A JSON object that lacks a required member,
    // or holds one of the wrong type, ends with XJson. Required are Id as an exact GUID text,
    // Manu, Name, NumComp as text and Attributes as an object.
    const Case kCases[] = {
        {"whole class", ClassJson(), "ok"},
        {"not JSON", "Spot 1", "0"},
        {"an array", "[1, 2]", "0"},
        {"empty", "", "0"},
        {"no Id", Without("Id"), "XJson"},
        {"Id not text", With("Id", "5"), "XJson"},
        {"Id no GUID", With("Id", "\"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FZ}\""), "XJson"},
        {"Id in parentheses", With("Id", "\"(0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9)\""), "XJson"},
        {"Id too long", With("Id", std::string("\"") + kClassId + "0\""), "XJson"},
        {"Id hides text behind a zero", With("Id", std::string("\"") + kClassId + "\\u0000\""), "XJson"},
        {"no Manu", Without("Manu"), "XJson"},
        {"no Name", Without("Name"), "XJson"},
        {"Name not text", With("Name", "[]"), "XJson"},
        {"no NumComp", Without("NumComp"), "XJson"},
        {"NumComp a number", With("NumComp", "2"), "XJson"},
        {"no Attributes", Without("Attributes"), "XJson"},
        {"Attributes not an object", With("Attributes", "[]"), "XJson"},
    };
    // Comparing the live-class count before and after shows that no failed read leaves a class
    // object alive.
    const unsigned int live = FixtureClass::GetLiveClassCount();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadJson(c.json), c.result);
    }
    EXPECT_EQ(FixtureClass::GetLiveClassCount(), live);
}

TEST(FixtureClassJsonTest, IdWithoutBracesIsAccepted)
{
    // substr(1, 36) drops the leading brace and keeps the 36 characters before the closing one.
    const std::string bare = std::string(kClassId).substr(1, 36);
    const auto fixtureClass = FromJsonText(With("Id", "\"" + bare + "\""));
    EXPECT_EQ(fixtureClass->mClassId, sys::ClassId(kClassId));
}

// The enciphered text is the JSON text plus 1 to 8 blanks, under Blowfish ECB
// with the program's key, in lower-case hexadecimal.
TEST(FixtureClassEncipheredTest, PaddingAndLength)
{
    const auto fixtureClass = FromJsonText(ClassJson());
    bool sawWhole = false;
    bool sawOneOver = false;
    // Each pass adds one character to the user name and so one byte to the JSON. Over eight passes
    // the length takes all eight remainders modulo 8, and the padding takes every value from 1 to
    // 8. sawWhole and sawOneOver prove that both ends were reached.
    for (int extra = 0; extra < 8; ++extra) {
        fixtureClass->mUserName = "ann" + std::string(static_cast<std::size_t>(extra), 'n') + "@example.com";
        const std::string json = fixtureClass->JsonText();
        const std::size_t padding = 8 - json.size() % 8;
        sawWhole = sawWhole || padding == 8;
        sawOneOver = sawOneOver || padding == 7;
        SCOPED_TRACE(json.size());
        const std::string hex = fixtureClass->AsEncryptedHex().utf8StdString();
        // Two digits per byte of the padded text. Example: a 1001-byte JSON gets 7 blanks, making
        // 1008 bytes and 2016 digits.
        EXPECT_EQ(hex.size(), 2 * (json.size() + padding));
        EXPECT_EQ(hex.size() % 16, 0u);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(Cipher(Unhex(hex), false), json + std::string(padding, ' '));
    }
    EXPECT_TRUE(sawWhole && sawOneOver);
}

TEST(FixtureClassEncipheredTest, ReadsBack)
{
    const auto source = FromJsonText(ClassJson());
    const CAF::String hex = source->AsEncryptedHex();
    std::string upper = hex.utf8StdString();
    std::transform(
        upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // Upper-case digits must read the same as the writer's lower-case ones. The third constructor
    // argument becomes the modification version.
    for (CAF::String const& text : {hex, CAF::String(upper)}) {
        const auto back = Adopt(new FixtureClass(lxe::kFixtureFormatEncipheredHex, text, 5));
        EXPECT_EQ(back->JsonText(), source->JsonText());
        EXPECT_EQ(back->mModificationVersion, 5u);
    }
    unsigned int format = 7;
    ICAFString* stored = nullptr;
    // The preset 7 must be overwritten with format 1, and the stored text must be the same hex as
    // AsEncryptedHex.
    EXPECT_EQ(source->AsDBRep(&format, &stored), S_OK);
    EXPECT_EQ(format, 1u);
    EXPECT_EQ(CAF::AdoptString(stored), hex);
}

TEST(FixtureClassEncipheredTest, UnreadableTexts)
{
    lxe::FixtureCipherKey otherKey = lxe::kDefaultFixtureCipherKey;
    // Flipping one bit of the key gives text that deciphers to garbage. The reader must refuse it
    // with int 0, like malformed hex.
    otherKey[0] ^= 1;
    // Pads with 1 to 8 blanks, as the writer does, so that Cipher gets whole blocks.
    const std::string json = ClassJson() + std::string(8 - ClassJson().size() % 8, ' ');
    struct Case {
        const char* name;
        std::string text;
        const char* result;
    };
    // Hex that is not made of whole 16-digit blocks, or holds a non-digit, ends with 0; thirty
    // zeros are only 15 bytes. "{}" padded to 8 bytes deciphers to valid JSON without the class's
    // members, so it ends with XJson instead.
    const Case kCases[] = {
        {"the class", Hex(Cipher(json, true)), "ok"},
        {"empty", "", "0"},
        {"one byte", "00", "0"},
        {"odd length", "000", "0"},
        {"not a digit", std::string(15, '0') + "g", "0"},
        {"blank inside", std::string(7, '0') + " " + std::string(8, '0'), "0"},
        {"not whole blocks", std::string(30, '0'), "0"},
        {"another key", Hex(Cipher(json, true, otherKey)), "0"},
        {"JSON without the class", Hex(Cipher("{}      ", true)), "XJson"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadEnciphered(CAF::String(c.text.c_str())), c.result);
    }
}

// The workspace file's records are decoded in their own buffer, sixteen
// digits at a time: every text must read as the stored form's text, digit by
// digit, reads it, whatever the case of the digits and wherever a character
// that is none stands.
TEST(FixtureClassEncipheredTest, RecordBytesReadAsTheText)
{
    const auto source = FromJsonText(ClassJson());
    const std::string hex = source->AsEncryptedHex().utf8StdString();
    std::string upper = hex;
    std::string mixed = hex;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i])));
        // The mixed text puts an upper-case digit at every third position.
        mixed[i] = i % 3 == 0 ? upper[i] : hex[i];
    }
    struct Case {
        std::string name;
        std::string text;
        const char* result;
    };
    std::vector<Case> cases = {{"lower", hex, "ok"}, {"upper", upper, "ok"}, {"mixed", mixed, "ok"}};
    const char kNoDigits[] = {'/', ':', '@', 'G', '`', 'g', ' ', '\x80', '\xC1', '\xE6'};
    // Each non-digit character is put in turn at the first two positions, on both sides of the
    // first 16-digit boundary, at the last digit before the final block, and at the very end.
    for (std::size_t at : {std::size_t(0), std::size_t(1), std::size_t(15), std::size_t(16), hex.size() - 17,
                           hex.size() - 1}) {
        for (char other : kNoDigits) {
            std::string text = mixed;
            text[at] = other;
            cases.push_back({"character " + std::to_string(static_cast<unsigned char>(other)) + " at "
                                 + std::to_string(at),
                             text, "0"});
        }
    }
    for (std::size_t at : {std::size_t(16), std::size_t(17), hex.size() - 16}) {
        std::string text = hex;
        // The zero ends the C string that the text reader is given. Cutting at 16 leaves one whole
        // block, at 17 one block and a digit, and at the last block all blocks but one. No result
        // is fixed for these cuts.
        text[at] = '\0';
        // The text ends there, wherever that leaves the record.
        cases.push_back({"zero byte at " + std::to_string(at), text, nullptr});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string textRead = ReadEnciphered(CAF::String(c.text.c_str()));
        if (c.result != nullptr) {
            EXPECT_EQ(textRead, c.result);
        }
        // The byte constructor gets the whole std::string, with the zero and what follows it,
        // while the text reader saw it cut. Both must end the same way, and any class the byte
        // reader builds must equal the source.
        std::string bytes = c.text;
        COMPtr<FixtureClass> back;
        EXPECT_EQ(ReadResult([&] { back = Adopt(new FixtureClass(bytes, 0)); }), textRead);
        if (back) {
            EXPECT_EQ(back->JsonText(), source->JsonText());
        }
    }
}

TEST(FixtureClassEncipheredTest, KeySetAtStartUp)
{
    lxe::FixtureCipherKey otherKey = lxe::kDefaultFixtureCipherKey;
    // Flips the top bit of the key's byte at index 31.
    otherKey[31] ^= 0x80;
    const auto source = FromJsonText(ClassJson());
    const CAF::String underDefault = source->AsEncryptedHex();
    // SetCipherKey changes the key for every later encipher and read. Both reads under the other
    // key therefore run before the default key is restored, and no check can fail before the
    // restore and leave other tests with the wrong key.
    FixtureClass::SetCipherKey(otherKey);
    const CAF::String underOther = source->AsEncryptedHex();
    const std::string readUnderOther = ReadEnciphered(underDefault);
    const std::string otherReadBack = ReadEnciphered(underOther);
    FixtureClass::SetCipherKey(lxe::kDefaultFixtureCipherKey);
    EXPECT_NE(underOther, underDefault);
    // Deciphering with the independent Blowfish under the other key yields the JSON's opening
    // brace, so the writer used the key that was set.
    EXPECT_EQ(Cipher(Unhex(underOther.utf8StdString()), false, otherKey).substr(0, 1), "{");
    EXPECT_EQ(readUnderOther, "0");
    EXPECT_EQ(otherReadBack, "ok");
    EXPECT_EQ(ReadEnciphered(underDefault), "ok");
}

TEST(FixtureClassJsonTest, WriteJsonReplacesTheFile)
{
    const auto fixtureClass = FromJsonText(ClassJson());
    // mkdtemp replaces the XXXXXX with a unique name and creates that folder.
    std::string pattern = (fs::temp_directory_path() / "ksjson-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    const fs::path path = folder / "Spot.json";
    // An old file longer than the JSON checks that the write replaces the whole file and does not
    // only overwrite its start.
    std::ofstream(path) << std::string(100000, 'x');
    EXPECT_TRUE(fixtureClass->WriteJSON(CAF::String(path.string())));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              fixtureClass->JsonText());
    // Writing into a folder that doesn't exist fails. A count of one entry shows that neither
    // write left a stray file beside Spot.json.
    EXPECT_FALSE(fixtureClass->WriteJSON(CAF::String((folder / "no" / "Spot.json").string())));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}

TEST(FixtureClassReportTest, ClassReport)
{
    const auto fixtureClass = FromJsonText(ClassJson());
    fixtureClass->mCategory.Set(CAF::String("Moving"), false);
    // The gel size 0x00040006 is reported as 6_4: the low 16 bits come before the high 16. The
    // weight shows the constructor's 1000 as 1.0 Kg, and the empty symbol still gets its line.
    fixtureClass->mGelSize = 0x00040006;
    fixtureClass->mPower = 575;
    fixtureClass->mImage = CAF::String("s.png");
    const std::string expected = std::string("Name: Spot 1\r\n") + "Manufacturer: Acme\r\n"
        + "Category: Moving\r\n" + "Uuid: " + kClassId + "\r\n" + "UuidHistory: " + kOldClassId + "\r\n"
        + "UserName: ann@example.com\r\n" + "Weight:1.0 Kg\r\n" + "Power:575\r\n" + "Image:s.png\r\n"
        + "Symbol:\r\n" + "GelSize: 6_4\r\n" + "NumModes: 1\r\n" + "---- Mode: 0\r\n" + "---- Name: Basic\r\n"
        + "Cell Count: 1\r\n" + "\t---Cell: 0\r\n" + "\tAttributes: "
        + fixtureClass->mDefn.GetAttributes(0, 0)->GetDefinedAttrsStr() + "\r\n" + "\t---\r\n";
    std::ostringstream report;
    fixtureClass->StreamAsText1(report);
    EXPECT_EQ(report.str(), expected);
    EXPECT_EQ(fixtureClass->AsText(), CAF::String(expected));
}

TEST(FixtureClassReportTest, ClassWithoutModesEndsWithTheirCount)
{
    const auto fixtureClass = Adopt(new FixtureClass(sys::ClassId(kClassId)));
    // Several history IDs are joined with a comma and a blank. With no modes, the report ends at
    // the mode count.
    fixtureClass->mIdHistory = {sys::ClassId(kOldClassId), sys::ClassId(kClassId)};
    const std::string report = fixtureClass->AsText().utf8StdString();
    EXPECT_NE(report.find(std::string("UuidHistory: ") + kOldClassId + ", " + kClassId + "\r\n"),
              std::string::npos);
    const std::string tail = "NumModes: 0\r\n";
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
}

TEST(FixtureClassReportTest, ShortReport)
{
    const auto fixtureClass = FromJsonText(ClassJson());
    // The short report prints the raw weight value 2500. The gel size this class has from JSON
    // prints as NA.
    fixtureClass->mWeight.SetValue(2500, true);
    std::ostringstream report;
    fixtureClass->StreamAsText(report);
    EXPECT_EQ(report.str(),
              std::string("[\r\nName = Spot 1\r\nManu = Acme\r\nCat = \r\nWeight = 2500\r\n")
                  + "Compartments = 2\r\nId = " + kClassId + "\r\nIdHistory = " + kOldClassId
                  + "\r\nUserName = ann@example.com\r\nGelSize = NA\r\nPower = 0\r\nImage = \r\n"
                  + "Symbol = \r\n]\r\n");
    std::ostringstream tabs;
    // StreamTabs returns its stream, so the calls can nest. 3 writes three tabs, while 0 and -2
    // add none.
    lxe::StreamTabs(lxe::StreamTabs(lxe::StreamTabs(tabs, 3), 0), -2);
    EXPECT_EQ(tabs.str(), "\t\t\t");
}

// Every flag word the class can hold is written as a number its own reader
// takes, and a number out of any integer range keeps the class readable.
TEST(FixtureClassJsonTest, FlagWordsBeyondTheIntegerRangeReadBack)
{
    struct Case {
        const char* name;
        std::string flags;
        lxe::FixtureFlags want;
    };
    // Each case's text replaces the flags member. The first is the form the writer gives when all
    // bits are set. Numbers out of range clamp: far above gives all ones, which the mask cuts to
    // 31, and far below gives 0. -1 gives 0 while -2 gives 31.
    const Case kCases[] = {
        {"all ones as written", "1.844674407370955162e+19", 31},
        {"far above", "1e30", 31},
        {"far below", "-1e400", 0},
        {"minus one rounds to zero", "-1", 0},
        {"minus two is all ones", "-2", 31},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FromJsonText(With("Flags", c.flags))->mFlags, c.want);
    }
    const auto allOnes = FromJsonText(ClassJson());
    // With all bits set, the writer emits a number that both the JSON reader and the enciphered
    // reader take as 31.
    allOnes->mFlags = ~lxe::FixtureFlags(0);
    EXPECT_EQ(FromJsonText(allOnes->JsonText())->mFlags, 31u);
    const auto back = Adopt(new FixtureClass(lxe::kFixtureFormatEncipheredHex, allOnes->AsEncryptedHex(), 0));
    EXPECT_EQ(back->mFlags, 31u);
}

// Macro steps keep their attribute type through both text forms, also types
// that have no table name.
TEST(FixtureClassJsonTest, MacroStepsOfAnyTypeReadBack)
{
    // The types include the largest 32-bit value. Each type must come back in order through both
    // the JSON form and the enciphered form.
    const std::uint32_t kTypes[] = {8, 112, 500, 501, 4000, 0xFFFFFFFFu};
    const auto source = FromJsonText(ClassJson());
    lxe::FixtureMacro macro;
    macro.SetName("Steps");
    for (std::uint32_t type : kTypes)
        macro.Add(lxe::AttributeState(type, 3));
    // The macro is added to mode 0 of the source before either text is made, so both texts carry
    // it.
    source->mDefn.GetMode(0)->AddMacro(macro);
    const auto fromJson = FromJsonText(source->JsonText());
    const auto fromHex = Adopt(new FixtureClass(lxe::kFixtureFormatEncipheredHex, source->AsEncryptedHex(), 0));
    for (const auto& back : {fromJson, fromHex}) {
        lxe::FixtureMacro const* read = back->mDefn.GetMode(0)->FindMacro(CAF::String("Steps"));
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetStates().size(), std::size(kTypes));
        for (std::size_t i = 0; i < std::size(kTypes); ++i)
            EXPECT_EQ(std::uint32_t(read->GetStates()[i].GetType()), kTypes[i]);
    }
}

} // namespace
