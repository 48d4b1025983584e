#include "json++/jsonxx.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <random>
#include <string>
#include <vector>

namespace {

using jsonxx::Array;
using jsonxx::Object;

std::string Hex(unsigned value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = kDigits[value & 15];
    return text;
}

Array ValueLists(std::mt19937& random)
{
    Array lists;
    for (int w = 0; w < 4; ++w) {
        Array ranges;
        for (int r = 0; r < 16; ++r) {
            Object range;
            range << "Low" << r * 16 << "High" << r * 16 + 15
                  << "Name" << "Colour " + std::to_string(random() % 1000)
                  << "Colour" << "#" + Hex(random() & 0xFFFFFF, 6) << "Command" << random() % 89;
            ranges << range;
        }
        Object list;
        list << "Name" << "Wheel " + std::to_string(w + 1) << "Ranges" << ranges;
        lists << list;
    }
    return lists;
}

Object Attribute(std::mt19937& random, int channel)
{
    Object attribute;
    attribute << "Type" << random() % 200 << "Coarse" << channel << "Fine" << channel + 1
              << "Low" << 0 << "High" << 65535 << "Default" << random() % 256
              << "Scale" << (random() % 1000) / 8.0;
    return attribute;
}

Array Modes(std::mt19937& random)
{
    Array modes;
    for (int m = 0; m < 4; ++m) {
        Array cells;
        int channel = 0;
        for (int c = 0; c < 8; ++c) {
            Array attributes;
            for (int a = 0; a < 8; ++a, channel += 2)
                attributes << Attribute(random, channel);
            Object cell;
            cell << "Name" << "Cell " + std::to_string(c + 1) << "Hidden" << false
                 << "Attributes" << attributes;
            cells << cell;
        }
        Object mode;
        mode << "Name" << "Mode " + std::to_string(m + 1) << "Channels" << channel
             << "Cells" << cells << "Macros" << Array();
        modes << mode;
    }
    return modes;
}

// A stored fixture class of about 50 KB: 4 modes x 8 cells x 8 attributes and
// 4 value lists x 16 ranges, in the writer's own layout. Deterministic.
std::string FixtureText(unsigned seed)
{
    std::mt19937 random(seed);
    Object fixture;
    fixture << "GUID" << "{" + Hex(random(), 8) + "-0000-4000-8000-" + Hex(seed, 12) + "}"
            << "Manufacturer" << "Acme Lighting" << "Name" << "Spot " + std::to_string(seed)
            << "Owner" << "editor@example.com" << "Flags" << 0
            << "ValueLists" << ValueLists(random) << "Modes" << Modes(random);
    return fixture.json();
}

const std::vector<std::string>& Corpus()
{
    static const std::vector<std::string> sCorpus = [] {
        std::vector<std::string> corpus;
        for (unsigned seed = 1; seed <= 16; ++seed)
            corpus.push_back(FixtureText(seed));
        return corpus;
    }();
    return sCorpus;
}

int64_t CorpusBytes()
{
    int64_t bytes = 0;
    for (const std::string& text : Corpus())
        bytes += static_cast<int64_t>(text.size());
    return bytes;
}

void Account(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
    state.counters["doc_kb"] = static_cast<double>(CorpusBytes()) / Corpus().size() / 1024;
}

// ---- parsing ----

void BM_ParseOurs(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& text : Corpus()) {
            Object object;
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
            if (document.Parse(text.c_str()).HasParseError())
                state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(document);
        }
    Account(state);
}

// ---- writing, with tab indentation where the library offers it ----

void BM_WriteOurs(benchmark::State& state)
{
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
BENCHMARK(BM_WriteOurs)->Name("BM_Write/ours");
BENCHMARK(BM_WriteNlohmann)->Name("BM_Write/nlohmann");
BENCHMARK(BM_WriteRapidJson)->Name("BM_Write/rapidjson");

BENCHMARK_MAIN();
