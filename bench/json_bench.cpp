// Our JSON reader and writer against nlohmann-json and RapidJSON on the same
// fixture-shaped documents: parsing from memory and from a stream, and writing
// with tab indentation. scripts/bench.sh turns the medians into ratios.
//
// The documents are fair to every reader: members come in a shuffled order
// (our objects keep keys sorted, so sorted text would favour us), and besides
// DMX integers they hold decimals written with 19 significant digits, as our
// writer stores numbers that have no short binary form.

#include "RatioMain.h"

#include "json++/jsonxx.h"
#include "sys/HexDigit.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using jsonxx::Array;
using jsonxx::Number;
using jsonxx::Object;
using jsonxx::Value;

// Like the other hex writer but in uppercase through sys::HexDigitChar: Hex(0xABC, 6) gives
// "000ABC". Bits above 4 x digits are dropped.
std::string Hex(unsigned value, int digits)
{
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = sys::HexDigitChar(value & 15, sys::HexCase::Upper);
    return text;
}

// A decimal with a few digits, as a double: most have no exact binary form,
// so their text takes 19 significant digits.
Number Decimal(std::mt19937& random, unsigned range, double unit)
{
    // Draws an integer below range and scales it by unit. Decimal(random, 40000, 0.001) yields 0
    // to 39.999 in steps of a thousandth; 1234 x 0.001 lands on a double near 1.234 whose 19-digit
    // text is not "1.234".
    return static_cast<double>(random() % range) * unit;
}

Object Physical(std::mt19937& random)
{
    Object physical;
    // Power is drawn as an integer below 1500, so it is written without a fraction; the sizes and
    // angles are decimals.
    physical << "Weight" << Decimal(random, 40000, 0.001) << "Power" << random() % 1500 << "Width"
             << Decimal(random, 1000, 0.01) << "Height" << Decimal(random, 1000, 0.01) << "Depth"
             << Decimal(random, 1000, 0.01) << "BeamAngle" << Decimal(random, 600, 0.1) << "FieldAngle"
             << Decimal(random, 600, 0.1);
    return physical;
}

// Four lists of 16 ranges each, splitting 0..255 into bands of 16: range r covers r*16 to r*16+15.
Array ValueLists(std::mt19937& random)
{
    Array lists;
    for (int w = 0; w < 4; ++w) {
        Array ranges;
        for (int r = 0; r < 16; ++r) {
            Object range;
            range << "Low" << r * 16 << "High" << r * 16 + 15 << "Name"
                  << "Colour " + std::to_string(random() % 1000) << "Colour"
                  << "#" + Hex(random() & 0xFFFFFF, 6) << "Command" << random() % 89;
            ranges << range;
        }
        Object list;
        list << "Name"
             << "Wheel " + std::to_string(w + 1) << "Ranges" << ranges;
        lists << list;
    }
    return lists;
}

Object Attribute(std::mt19937& random, int channel)
{
    Object attribute;
    // Type is below 200, Default below 256, and Scale is a decimal from 0 to 99.999; Coarse and
    // Fine are the channel pair passed in.
    attribute << "Type" << random() % 200 << "Coarse" << channel << "Fine" << channel + 1 << "Low" << 0
              << "High" << 65535 << "Default" << random() % 256 << "Scale" << Decimal(random, 100000, 0.001);
    return attribute;
}

Array Modes(std::mt19937& random)
{
    Array modes;
    for (int m = 0; m < 4; ++m) {
        Array cells;
        // The channel restarts at 0 for each mode and grows by two per attribute across all its
        // cells, so attribute n of a mode gets coarse 2n and fine 2n+1.
        int channel = 0;
        for (int c = 0; c < 8; ++c) {
            Array attributes;
            for (int a = 0; a < 8; ++a, channel += 2)
                attributes << Attribute(random, channel);
            Object cell;
            cell << "Name"
                 << "Cell " + std::to_string(c + 1) << "Hidden" << false << "Attributes" << attributes;
            cells << cell;
        }
        Object mode;
        mode << "Name"
             << "Mode " + std::to_string(m + 1) << "Channels" << channel << "Cells" << cells << "Macros"
             << Array();
        modes << mode;
    }
    return modes;
}

// A fixture class of about 50 KB: physical data, 4 modes x 8 cells x 8
// attributes and 4 value lists x 16 ranges. Deterministic for a seed.
Object Fixture(unsigned seed)
{
    // One generator serves the whole fixture, drawn in the order GUID, physical data, value lists,
    // modes, so the same seed gives the same tree.
    std::mt19937 random(seed);
    Object fixture;
    fixture << "GUID"
            << "{" + Hex(random(), 8) + "-0000-4000-8000-" + Hex(seed, 12) + "}"
            << "Manufacturer"
            << "Acme Lighting"
            << "Name"
            << "Spot " + std::to_string(seed) << "Owner"
            << "editor@example.com"
            << "Flags" << 0 << "Physical" << Physical(random) << "ValueLists" << ValueLists(random) << "Modes"
            << Modes(random);
    return fixture;
}

// Writes a tree in the tab-indented layout, every object's members in a
// shuffled order, numbers as "%.19Lg" gives them.
class ShuffledWriter {
public:
    // Corpus seeds each writer with its fixture's seed, so both the content and the member order
    // are reproducible.
    explicit ShuffledWriter(unsigned seed) : mRandom(seed) {}

    std::string text(const Object& root)
    {
        // Clearing the buffer lets one writer produce several texts; the generator is not reset,
        // though, so a second text gets a different member order.
        mOut.clear();
        object(root, 0);
        mOut += '\n';
        return mOut;
    }

private:
    void indent(int depth) { mOut.append(static_cast<size_t>(depth), '\t'); }

    void value(const Value& value, int depth)
    {
        char buffer[64];
        switch (value.type()) {
        case Value::NUMBER_:
            // %.19Lg prints up to 19 significant digits and drops trailing zeros, so 65535 prints
            // as "65535" while a decimal like 1.234 shows its binary expansion to 19 digits.
            std::snprintf(buffer, sizeof buffer, "%.19Lg", value.get<Number>());
            mOut += buffer;
            break;
        // Strings are put between quotes as they are. The generated names, colours, ids and e-mail
        // hold no quote or backslash, so the text stays valid JSON.
        case Value::STRING_: mOut += '"' + value.get<jsonxx::String>() + '"'; break;
        case Value::BOOL_: mOut += value.get<bool>() ? "true" : "false"; break;
        case Value::ARRAY_: array(value.get<Array>(), depth); break;
        case Value::OBJECT_: object(value.get<Object>(), depth); break;
        default: mOut += "null"; break;
        }
    }

    void array(const Array& array, int depth)
    {
        mOut += "[\n";
        for (size_t i = 0; i < array.size(); ++i) {
            indent(depth + 1);
            value(*array.values()[i], depth + 1);
            // A comma follows each element but the last; the closing bracket goes on its own line
            // at the parent's depth.
            mOut += i + 1 < array.size() ? ",\n" : "\n";
        }
        indent(depth);
        mOut += ']';
    }

    void object(const Object& object, int depth)
    {
        // Pointers into the object's sorted map are shuffled, not the map itself. Each shuffle
        // draws from the same generator, so the order of an object depends on every object written
        // before it.
        std::vector<const Object::container::value_type*> members;
        for (const Object::container::value_type& member : object.kv_map())
            members.push_back(&member);
        std::shuffle(members.begin(), members.end(), mRandom);
        mOut += "{\n";
        for (size_t i = 0; i < members.size(); ++i) {
            indent(depth + 1);
            mOut += '"' + members[i]->first + "\": ";
            value(*members[i]->second, depth + 1);
            mOut += i + 1 < members.size() ? ",\n" : "\n";
        }
        indent(depth);
        mOut += '}';
    }

    std::mt19937 mRandom;
    std::string mOut;
};

const std::vector<std::string>& Corpus()
{
    static const std::vector<std::string> sCorpus = [] {
        std::vector<std::string> corpus;
        // Sixteen documents, built once on first use. Every benchmark walks all of them per
        // iteration.
        for (unsigned seed = 1; seed <= 16; ++seed)
            corpus.push_back(ShuffledWriter(seed).text(Fixture(seed)));
        return corpus;
    }();
    return sCorpus;
}

int64_t CorpusBytes()
{
    // Recomputed on each call; Account calls it only after timing.
    int64_t bytes = 0;
    for (const std::string& text : Corpus())
        bytes += static_cast<int64_t>(text.size());
    return bytes;
}

void Account(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
    // The mean document size in KiB: 16 documents totalling 800 KiB would give 50.
    state.counters["doc_kb"] = static_cast<double>(CorpusBytes()) / Corpus().size() / 1024;
}

// ---- parsing from memory ----

void BM_ParseOurs(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& text : Corpus()) {
            Object object;
            // parse returns false on malformed text; that marks the run as failed.
            if (!object.parse(text))
                state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(object);
        }
    Account(state);
}

void BM_ParseNlohmann(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& text : Corpus()) {
            // nlohmann reports a malformed text by throwing, so no flag is tested here.
            nlohmann::json document = nlohmann::json::parse(text);
            benchmark::DoNotOptimize(document);
        }
    Account(state);
}

void BM_ParseRapidJson(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& text : Corpus()) {
            rapidjson::Document document;
            // Parse reads up to the terminating NUL, which c_str provides.
            if (document.Parse(text.c_str()).HasParseError())
                state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(document);
        }
    Account(state);
}

// ---- parsing from a stream ----

void BM_ParseStreamOurs(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& text : Corpus()) {
            // Constructing the istringstream copies the text, so every stream benchmark includes
            // the same copy.
            std::istringstream input(text);
            Object object;
            if (!object.parse(input))
                state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(object);
        }
    Account(state);
}

void BM_ParseStreamNlohmann(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& text : Corpus()) {
            std::istringstream input(text);
            nlohmann::json document = nlohmann::json::parse(input);
            benchmark::DoNotOptimize(document);
        }
    Account(state);
}

// RapidJSON's read stream over a std::istream's buffer, a block at a time:
// what a competent user writes instead of IStreamWrapper's call per character.
class BlockReadStream {
public:
    using Ch = char;

    // The first block is filled at once, so Peek works before any Take.
    explicit BlockReadStream(std::istream& input) : mBuffer(input.rdbuf()) { Fill(); }

    // At end of input it returns '\0', which RapidJSON's readers take as the end of the stream.
    Ch Peek() const { return mNext < mEnd ? *mNext : '\0'; }
    Ch Take()
    {
        const Ch c = Peek();
        // Taking the last character of a block refills it. A refill that gets nothing leaves mNext
        // equal to mEnd, so Peek returns '\0' from then on.
        if (mNext < mEnd && ++mNext == mEnd)
            Fill();
        // Counted on every Take, including takes past the end.
        ++mTaken;
        return c;
    }
    size_t Tell() const { return mTaken; }

    // RapidJSON's stream concept asks for these write members; ParseStream without in-situ parsing
    // does not write, so they do nothing.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

private:
    void Fill()
    {
        // sgetn fetches up to 65,536 characters; a result of zero or less leaves an empty block,
        // which marks the end.
        const std::streamsize got = mBuffer->sgetn(mBlock, sizeof mBlock);
        mNext = mBlock;
        mEnd = mBlock + (got > 0 ? got : 0);
    }

    std::streambuf* mBuffer;
    // The block is held inline, so each wrapper built in the benchmark loop puts 64 KiB on the
    // stack.
    char mBlock[65536];
    const char* mNext = mBlock;
    const char* mEnd = mBlock;
    size_t mTaken = 0;
};

void BM_ParseStreamRapidJson(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& text : Corpus()) {
            std::istringstream input(text);
            BlockReadStream wrapper(input);
            rapidjson::Document document;
            if (document.ParseStream(wrapper).HasParseError())
                state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(document);
        }
    Account(state);
}

// ---- writing, with tab indentation where the library offers it ----

void BM_WriteOurs(benchmark::State& state)
{
    // Trees are parsed before the loop, so only writing is timed; json() writes the library's own
    // layout.
    std::vector<Object> trees(Corpus().size());
    for (size_t i = 0; i < trees.size(); ++i)
        trees[i].parse(Corpus()[i]);
    for (auto _ : state)
        for (const Object& tree : trees)
            benchmark::DoNotOptimize(tree.json());
    Account(state);
}

void BM_WriteNlohmann(benchmark::State& state)
{
    std::vector<nlohmann::json> trees;
    for (const std::string& text : Corpus())
        trees.push_back(nlohmann::json::parse(text));
    for (auto _ : state)
        for (const nlohmann::json& tree : trees)
            benchmark::DoNotOptimize(tree.dump(1, '\t'));
    Account(state);
}

void BM_WriteRapidJson(benchmark::State& state)
{
    std::vector<rapidjson::Document> trees(Corpus().size());
    for (size_t i = 0; i < trees.size(); ++i)
        trees[i].Parse(Corpus()[i].c_str());
    for (auto _ : state)
        for (const rapidjson::Document& tree : trees) {
            rapidjson::StringBuffer buffer;
            rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
            // One tab per level here as well, so all three writers emit the same indentation.
            writer.SetIndent('\t', 1);
            tree.Accept(writer);
            benchmark::DoNotOptimize(buffer.GetString());
        }
    Account(state);
}

} // namespace

BENCHMARK(BM_ParseOurs)->Name("BM_Parse/ours");
BENCHMARK(BM_ParseNlohmann)->Name("BM_Parse/nlohmann");
BENCHMARK(BM_ParseRapidJson)->Name("BM_Parse/rapidjson");
BENCHMARK(BM_ParseStreamOurs)->Name("BM_ParseStream/ours");
BENCHMARK(BM_ParseStreamNlohmann)->Name("BM_ParseStream/nlohmann");
BENCHMARK(BM_ParseStreamRapidJson)->Name("BM_ParseStream/rapidjson");
BENCHMARK(BM_WriteOurs)->Name("BM_Write/ours");
BENCHMARK(BM_WriteNlohmann)->Name("BM_Write/nlohmann");
BENCHMARK(BM_WriteRapidJson)->Name("BM_Write/rapidjson");

int main(int argc, char** argv)
{
    return ks::bench::RunWithRatios(argc, argv);
}
