// The JSON readers of the fixture model (class, definition, modes, cells,
// attribute sets, attributes, value lists and ranges, macros and their states)
// against what the earlier readers made of the same texts. Each key of two
// small classes is removed, given every JSON kind, duplicated before and after
// itself, and (numbers and strings) given extreme numbers, non-ASCII and
// broken text; every array gets a non-object element; random mixes of these
// follow. What each text gives (which exception, or the class's record, its
// JSON text and what neither shows: attributes' own lists under a reference
// and the type index) is digested per key and kind of change, and compared
// with the digests the earlier readers gave, kept in ClassJsonReadResults.h.
//
// After a change of what the readers or writers are meant to give, write the
// file anew: KS_WRITE_JSON_READ_RESULTS=<path of ClassJsonReadResults.h>.

#include "KSEngineBase/Fixture/FixtureClass.h"

#include "CAF/Client/Errors/CAFX.h"
#include "ClassJsonReadResults.h"
#include "FixtureClassTestUtil.h"
#include "json++/cjj.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace class_json_read {
namespace {

using namespace fixture_test;

// A JSON text as a tree that may hold what a parsed tree cannot: repeated
// keys, and numbers and strings kept as their exact tokens.
struct Node {
    // Only the field that kind names is read by Text: token for kToken, members for kObject,
    // elements for kArray. A default Node is a token with empty text.
    enum Kind { kToken, kObject, kArray } kind = kToken;
    std::string token;
    // Pairs in a vector rather than a map, so members keep their order and one key can appear
    // twice, which the repeated and mixed changes rely on.
    std::vector<std::pair<std::string, Node>> members;
    std::vector<Node> elements;
};

// Escapes only the double quote and the backslash, each by a backslash before it; every other
// byte, control and non-ASCII bytes included, goes through as it is.
std::string Quoted(std::string const& bytes)
{
    std::string text = "\"";
    for (char c : bytes) {
        if (c == '"' || c == '\\')
            text += '\\';
        text += c;
    }
    return text + "\"";
}

// Object members are taken in the order kv_map yields them and array elements in order; strings
// are requoted with Quoted.
Node FromTree(jsonxx::Value const& value)
{
    Node node;
    if (value.is<jsonxx::Object>()) {
        node.kind = Node::kObject;
        for (auto const& [key, member] : value.get<jsonxx::Object>().kv_map())
            node.members.emplace_back(key, FromTree(*member));
    } else if (value.is<jsonxx::Array>()) {
        node.kind = Node::kArray;
        for (jsonxx::Value const* element : value.get<jsonxx::Array>().values())
            node.elements.push_back(FromTree(*element));
    } else if (value.is<jsonxx::String>()) {
        node.token = Quoted(value.get<jsonxx::String>());
    } else if (value.is<jsonxx::Number>()) {
        std::ostringstream number;
        // Precision 21 keeps every digit of the double, so the parsed 19.6 of the class text is
        // reprinted with its binary rounding showing (19.6000000000000014211) rather than as 19.6,
        // and that reprinted token is what FromJson reads.
        number.precision(21);
        number << value.get<jsonxx::Number>();
        node.token = number.str();
    } else {
        // Anything that is neither object, array, string nor number becomes true or false when it
        // is a boolean, and null otherwise.
        node.token = value.is<jsonxx::Boolean>() ? (value.get<jsonxx::Boolean>() ? "true" : "false") : "null";
    }
    return node;
}

std::string Text(Node const& node)
{
    std::string text;
    // The first member or element opens the bracket while text is still empty and later ones add a
    // comma; when there are none, text stays empty and {} or [] is returned.
    switch (node.kind) {
    case Node::kToken: return node.token;
    case Node::kObject:
        for (auto const& [key, member] : node.members)
            text += (text.empty() ? "{" : ", ") + Quoted(key) + ": " + Text(member);
        return text.empty() ? "{}" : text + "}";
    case Node::kArray:
        for (Node const& element : node.elements)
            text += (text.empty() ? "[" : ", ") + Text(element);
        return text.empty() ? "[]" : text + "]";
    }
    return text;
}

// The token goes into the text unchecked, so it may be any bytes, including ones that are not
// valid JSON.
Node Token(std::string const& token)
{
    Node node;
    node.token = token;
    return node;
}

// ---- the two classes whose keys are changed

constexpr char kClassText[] = R"({
  "Id": "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}",
  "IdHistory": ["{11111111-2222-3333-4444-555555555555}", "no guid", 5, "{22222222-3333-4444-5555-666666666666}"],
  "UserName": "ann@example.com", "Flags": 9, "OriginalData": "<cef/>", "Manu": "Acme", "Name": "Spot 1",
  "AddressMode": "Cell", "NumComp": "2",
  "Attributes": {
    "Attributes": [
      {"Name": "Gobos", "Values": [
        {"DmxLo": 0, "DmxHi": 9, "Description": "Open", "Colour": "#ff0000", "CefCommand": 54, "Invert": false},
        {"DmxLo": 10, "DmxHi": 19.6, "Description": "Dots", "Invert": true}]},
      {"Name": "Colours", "Values": [{"DmxLo": 0, "DmxHi": 127, "Description": "Red", "Colour": "#FF0000"}]},
      {"Name": "Gobos", "Values": []}],
    "Modes1": [
      {"name": "Basic", "dmxchannels": 12,
       "FixtureMacros": [{"Name": "Home", "AttrStates": [{"TypeName": "Pan", "Value": 50},
                                                         {"TypeName": "Tilt", "Value": 100.5}]},
                         {"Name": "Home", "AttrStates": []}],
       "compartments": [
         {"cellname": "Master", "hidden": false, "attributes": {"Name": "Set", "Attributes": [
           {"Type": 1, "NumberChans": 1, "Course": 0, "Fine": 0, "AttrName": "Dim", "DmxLo": 5, "DmxHi": 250},
           {"Type": 8, "NumberChans": 2, "Course": 1, "Fine": 2, "Values": {"AttrRef": "Gobos"}},
           {"Type": 9, "NumberChans": 1, "Course": 3, "Fine": 0, "Values": {"AttrRef": "Missing", "Name": "Own",
                                                                           "Values": []}},
           {"Type": 41, "NumberChans": 1, "Course": 4, "Fine": 0, "TypeName": "Strobe",
            "Values": {"Name": "Strobe", "Values": [{"DmxLo": 0, "DmxHi": 255, "Description": "Fast",
                                                     "CefCommand": 3}]}},
           {"Type": 1, "NumberChans": 1, "Course": 6, "Fine": 0}]}},
         {"cellname": "Pixel 1", "attributes": {"Name": "", "Attributes": [
           {"Type": 14, "NumberChans": 1, "Course": 5, "Fine": 0}]}}]},
      {"name": "Second", "compartments": []}]}})";

// The older form of a definition: attribute sets, each a mode of one cell.
constexpr char kSetsClassText[] = R"({
  "Id": "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", "Manu": "Acme", "Name": "Old", "NumComp": "1",
  "Attributes": {
    "Attributes": [{"Name": "Colours", "Values": [{"DmxLo": 0, "DmxHi": 127, "Description": "Red"}]}],
    "Modes": [{"Name": "Set 1", "Attributes": [{"Type": 2, "NumberChans": 1, "Course": 0, "Fine": 0,
                                                "Values": {"AttrRef": "Colours"}}]},
              {"Name": "Set 2", "Attributes": []}],
    "Modes1": [{"name": "Unused", "compartments": []}]}})";

// A parse failure is recorded by EXPECT_TRUE but not stopped on; FromTree then converts whatever
// value holds.
Node Parsed(char const* text)
{
    jsonxx::Value value;
    EXPECT_TRUE(value.parse(std::string(text)));
    return FromTree(value);
}

// ---- what a text gives

std::uint64_t Fnv(std::uint64_t hash, void const* data, std::size_t size)
{
    // One FNV-1a step per byte: xor the byte into the hash, then multiply by the 64-bit FNV prime.
    // Starting from a running digest lets callers chain many texts, and the result depends on
    // their order.
    auto const* bytes = static_cast<unsigned char const*>(data);
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

std::uint64_t Fnv(std::uint64_t hash, std::string const& text)
{
    // The size plus one takes in the terminating NUL, which marks where each text ends, so
    // chaining "ab" then "c" gives a different hash from "a" then "bc".
    return Fnv(hash, text.data(), text.size() + 1);
}

// What the record and the JSON text leave out.
std::string Unwritten(lxe::FixtureDefn const& defn)
{
    // For every attribute of every cell of every mode, appends with no separators: 1 or 0 for
    // whether a lookup by its own type finds this very attribute, whether its own list has a body
    // and its count, whether that list shares a body with the list named by its values reference,
    // the own list's record when it has a body, and o or - for whether its owner is the set
    // holding it.
    std::string text;
    for (unsigned int m = 0; m < defn.GetModeCount(); ++m) {
        lxe::FixtureModeDefn const& mode = *defn.GetMode(m);
        for (unsigned int c = 0; c < mode.GetCellCount(); ++c) {
            lxe::FixtureAttributes const& set = *mode.GetCell(c)->GetAttributeSet();
            for (unsigned int a = 0; a < set.GetCount(); ++a) {
                lxe::FixtureAttribute const& attribute = *set.GetAt(a);
                lxe::AttributeValuesList const& own = attribute.GetOwnValues();
                lxe::AttributeValuesList const* named = defn.LookupAttributeValues(attribute.GetValuesRef());
                text += std::to_string(set.GetAttr(attribute.GetType()) == &attribute);
                text += std::to_string(own.HasBody()) + std::to_string(own.GetCount());
                // With no list under that name, 0 is written and SharesBodyWith is not called.
                text += std::to_string(named != nullptr && own.SharesBodyWith(*named));
                if (own.HasBody()) {
                    const Bytes body = Written(*own.GetRep());
                    text.append(body.begin(), body.end());
                }
                text += attribute.GetOwner() == &set ? "o" : "-";
            }
        }
    }
    return text;
}

// Each text goes to a new class. Success yields ok, the class record, its JSON text and Unwritten,
// so a difference in any of them changes the digest. Handlers are tried in order, and each failure
// gives only its kind, except a std::exception, whose what() text becomes part of the outcome.
std::string Outcome(std::string const& text)
{
    try {
        const auto fixtureClass = Adopt(new lxe::FixtureClass(sys::ClassId()));
        fixtureClass->FromJson(text);
        const Bytes record = ClassRecord(*fixtureClass, false);
        return "ok" + std::string(record.begin(), record.end()) + fixtureClass->JsonText()
            + Unwritten(fixtureClass->mDefn);
    } catch (jsonxx::cjj::XJson const&) {
        return "XJson";
    } catch (int code) {
        return "int " + std::to_string(code);
    } catch (CAF::XCAF const&) {
        return "XCAF";
    } catch (std::exception const& error) {
        return std::string("std ") + error.what();
    }
}

// ---- the changes

const std::vector<std::string> kKinds = {"7", "\"x\"", "true", "null", "[]", "{}", "[{}]", "[7]"};

// Tried only where the original value is a number token; each entry is a raw token, so values such
// as 1e5000 and -0 reach the reader exactly as written.
const std::vector<std::string> kNumbers = {"0.5",
                                           "-0.5",
                                           "0.49999999999999994",
                                           "255.5",
                                           "65535.5",
                                           "65536",
                                           "4294967295.5",
                                           "4294967296",
                                           "-2147483648.5",
                                           "-2147483649",
                                           "1e19",
                                           "1.8446744073709552e19",
                                           "-9.3e18",
                                           "1e300",
                                           "-1e300",
                                           "1e-300",
                                           "1e5000",
                                           "-1e5000",
                                           "-0",
                                           "31.6",
                                           "255",
                                           "-1"};

// Tried only where the original value is a string token. Each entry is a whole token with its
// quotes, inserted unescaped, and the last is quoted with apostrophes. The second entry is split
// into two literals because a \x escape would take the hex digit d that follows into the same
// byte.
const std::vector<std::string> kStrings = {"\"\"",
                                           "\"\xC3\x9Cn\xC3\xAF c\xC3\xB8"
                                           "d\xC3\xA9 \xE2\x9C\x93\"",
                                           "\"\xF0\x9D\x84\x9E\"",
                                           "\"\\u00e9\"",
                                           "\"\\ud800\"",
                                           "\"\\udfff\"",
                                           "\"a\\u0000b\"",
                                           "\"\xC3\x28\"",
                                           "\"\xFF\xFE\"",
                                           "\"\xC0\xAF\"",
                                           "\"\xED\xA0\x80\"",
                                           "\"{11111111-2222-3333-4444-555555555555}\"",
                                           "\"11111111-2222-3333-4444-555555555555\"",
                                           "\"{11111111-2222-3333-4444-55555555555}\"",
                                           "\"Fixture\"",
                                           "\"Cell\"",
                                           "\"12abc\"",
                                           "\"-1\"",
                                           "\" 42\"",
                                           "\"99999999999\"",
                                           "\"#00ff00\"",
                                           "\"#zzzzzz\"",
                                           "\"#123\"",
                                           "\"Pan\"",
                                           "\"Gobos\"",
                                           "\"Colours\"",
                                           "\"a MASTER cell\"",
                                           "'single'"};

// Judged by the first character only, a minus sign or a digit; Replace asks this of the original
// value, never of a substituted one.
bool IsNumberToken(Node const& node)
{
    return node.kind == Node::kToken && !node.token.empty()
        && (node.token[0] == '-' || (node.token[0] >= '0' && node.token[0] <= '9'));
}

bool IsStringToken(Node const& node)
{
    return node.kind == Node::kToken && !node.token.empty() && node.token[0] == '"';
}

// The digest of every change of one kind at one place, in order.
using Digests = std::map<std::string, std::uint64_t>;

// Keeps its own copy of the tree and changes it in place. After every change Note prints the whole
// tree and folds the Outcome of that text into a digest, and each change is undone before the
// next, so every noted text differs from the original by one change.
class Changes {
public:
    explicit Changes(Node const& root) : mRoot(root) {}

    // Call once per object: mDigests is kept, so a second call would fold every outcome into the
    // existing digests again.
    Digests All(std::string const& name)
    {
        Visit(mRoot, name);
        return mDigests;
    }

private:
    void Note(std::string const& place, std::string const& kind)
    {
        // try_emplace sets the FNV-1a offset basis only when the key is new; later notes under the
        // same key chain into it. The key class.Flags repeated, for instance, folds in two texts,
        // and class.Flags kinds folds in eight.
        std::uint64_t& digest = mDigests.try_emplace(place + " " + kind, 0xcbf29ce484222325ull).first->second;
        digest = Fnv(digest, Outcome(Text(mRoot)));
    }

    // Tokens have no children, so only objects and arrays are walked deeper.
    void Visit(Node& node, std::string const& place)
    {
        if (node.kind == Node::kObject)
            VisitMembers(node, place);
        if (node.kind == Node::kArray)
            VisitElements(node, place);
    }

    void VisitMembers(Node& node, std::string const& place)
    {
        // Each member in turn is removed, preceded by a "dup" copy, followed by a 7 copy, replaced
        // by each kind and typed token, then put back and its own value visited. Each step returns
        // the member list to its original length, so i stays on the same key.
        for (std::size_t i = 0; i < node.members.size(); ++i) {
            // Key and value are copied because the erase and inserts below move the vector's
            // elements and would leave references into it dangling.
            const std::string key = node.members[i].first;
            const std::string where = place + "." + key;
            const Node kept = node.members[i].second;
            node.members.erase(node.members.begin() + long(i));
            Note(where, "removed");
            node.members.insert(node.members.begin() + long(i), {key, Token("\"dup\"")});
            node.members.insert(node.members.begin() + long(i) + 1, {key, kept});
            Note(where, "repeated");
            node.members[i].second = kept;
            node.members[i + 1].second = Token("7");
            Note(where, "repeated");
            node.members.erase(node.members.begin() + long(i) + 1);
            // The original value decides whether numbers and strings are tried, since value itself
            // is overwritten by each kind first.
            Replace(node.members[i].second, kept, where);
            node.members[i].second = kept;
            // Deeper places are changed only after this member is restored, so each nested change
            // sits in an otherwise unchanged text.
            Visit(node.members[i].second, where);
        }
    }

    void Replace(Node& value, Node const& kept, std::string const& where)
    {
        for (std::string const& token : kKinds) {
            value = Token(token);
            Note(where, "kinds");
        }
        if (IsNumberToken(kept)) {
            for (std::string const& token : kNumbers) {
                value = Token(token);
                Note(where, "numbers");
            }
        }
        if (IsStringToken(kept)) {
            for (std::string const& token : kStrings) {
                value = Token(token);
                Note(where, "strings");
            }
        }
    }

    void VisitElements(Node& node, std::string const& place)
    {
        // An extra 7 and then an extra {} at the end are each noted under this array's own place,
        // before each element is replaced with null and then visited; an empty array gets only
        // these two cases.
        node.elements.push_back(Token("7"));
        Note(place, "elements");
        // A default Node is an empty token; switching its kind to object makes it print as {}.
        node.elements.back() = Node();
        node.elements.back().kind = Node::kObject;
        Note(place, "elements");
        node.elements.pop_back();
        for (std::size_t i = 0; i < node.elements.size(); ++i) {
            const std::string where = place + "[" + std::to_string(i) + "]";
            const Node kept = node.elements[i];
            node.elements[i] = Token("null");
            Note(where, "element");
            node.elements[i] = kept;
            Visit(node.elements[i], where);
        }
    }

    // A copy, so the tree passed to the constructor is never changed.
    Node mRoot;
    Digests mDigests;
};

// Every place of a tree, the path to it from the root.
void Places(Node& node, std::vector<Node*>& places)
{
    // Pre-order: the node first, then each member and element depth first. Any later insert or
    // erase in these vectors invalidates the pointers, so Mixed collects them anew after every
    // change.
    places.push_back(&node);
    for (auto& member : node.members)
        Places(member.second, places);
    for (Node& element : node.elements)
        Places(element, places);
}

// Three to six changes at random places, in batches of 50 texts.
Digests Mixed()
{
    // A fixed seed and std::mt19937, whose sequence the standard fixes, give the same texts on
    // every run, which the stored digests rely on; any change in the number or order of draws
    // changes every later text.
    std::mt19937 random(20261214);
    // The pool holds every kind, number and string, 8 + 22 + 28 = 58 tokens, drawn without regard
    // to the value they replace.
    std::vector<std::string> tokens = kKinds;
    tokens.insert(tokens.end(), kNumbers.begin(), kNumbers.end());
    tokens.insert(tokens.end(), kStrings.begin(), kStrings.end());
    Digests digests;
    // 20 batches of 50 texts each, 1000 texts in all, with one digest per batch named mixed 0 to
    // mixed 19.
    for (int batch = 0; batch < 20; ++batch) {
        std::uint64_t& digest = digests["mixed " + std::to_string(batch)];
        digest = 0xcbf29ce484222325ull;
        for (int n = 0; n < 50; ++n) {
            // About one text in four starts from the older sets form.
            Node root = Parsed(random() % 4 == 0 ? kSetsClassText : kClassText);
            const unsigned changes = 3 + random() % 4;
            for (unsigned c = 0; c < changes; ++c) {
                std::vector<Node*> places;
                Places(root, places);
                Node& place = *places[random() % places.size()];
                // For an object with members, one draw in three appends a copy of a member and
                // then replaces the earlier one with a token, so the key appears twice with the
                // kept value last.
                if (place.kind == Node::kObject && !place.members.empty() && random() % 3 == 0) {
                    const std::size_t i = random() % place.members.size();
                    place.members.push_back(place.members[i]);
                    place.members[i].second = Token(tokens[random() % tokens.size()]);
                } else if (&place != &root) {
                    place = Token(tokens[random() % tokens.size()]);
                }
            }
            digest = Fnv(digest, Outcome(Text(root)));
        }
    }
    return digests;
}

Digests Current()
{
    // The class, sets and mixed prefixes keep the three key sets apart, so insert never meets a
    // key that is already there.
    Digests digests = Changes(Parsed(kClassText)).All("class");
    Digests sets = Changes(Parsed(kSetsClassText)).All("sets");
    digests.insert(sets.begin(), sets.end());
    Digests mixed = Mixed();
    digests.insert(mixed.begin(), mixed.end());
    return digests;
}

void WriteResults(Digests const& digests, char const* path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The file is a header that defines kJsonReadResults in fixture_test, the array the test reads
    // back, with entries in the map's key order.
    out << "#pragma once\n\n// What the earlier JSON readers gave, digested per place and kind of change\n"
           "// (ClassJsonReadTest.cpp writes it).\n\n#include <cstdint>\n\n"
           "namespace fixture_test {\n\nstruct JsonReadResult {\n    char const* change;\n"
           "    std::uint64_t digest;\n};\n\n// clang-format off\ninline constexpr JsonReadResult "
           "kJsonReadResults[] = {\n";
    for (auto const& [change, digest] : digests) {
        char hex[24];
        // 16 zero-padded hex digits between 0x and an ull suffix make 21 characters, which with
        // the NUL fit in 24.
        std::snprintf(hex, sizeof hex, "0x%016llxull", static_cast<unsigned long long>(digest));
        out << "    {" << Quoted(change) << ", " << hex << "},\n";
    }
    out << "};\n// clang-format on\n\n} // namespace fixture_test\n";
}

TEST(ClassJsonReadTest, GivesWhatTheEarlierReadersGave)
{
    const Digests digests = Current();
    // With the variable set, the results are written to its path and the test is skipped, so
    // nothing is compared in that run.
    if (char const* path = std::getenv("KS_WRITE_JSON_READ_RESULTS")) {
        WriteResults(digests, path);
        GTEST_SKIP() << "results written to " << path;
    }
    std::map<std::string, std::uint64_t> expected;
    for (JsonReadResult const& result : kJsonReadResults)
        expected[result.change] = result.digest;
    // The size check catches stored keys that are no longer produced; the loop catches new keys
    // and changed digests.
    EXPECT_EQ(digests.size(), expected.size());
    for (auto const& [change, digest] : digests) {
        const auto found = expected.find(change);
        if (found == expected.end())
            ADD_FAILURE() << change << ": no earlier result";
        else
            EXPECT_EQ(digest, found->second) << change;
    }
}

} // namespace
} // namespace class_json_read
