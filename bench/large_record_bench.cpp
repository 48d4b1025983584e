// Records as large as the readers accept. A fixture definition of about 7 MB
// from a cache, in three shapes (many modes, one mode of many attributes, a
// small class with a large import text), read into a class, against RapidJSON
// parsing the same text into its DOM: what reading that many bytes of JSON
// costs. And a .ksfix of about 40 MB whose object map lists 10 million empty
// class names, against reading its bytes as words through the same stream.
#include "FrameworkBenchMain.h"

#include "CAF/CAFCore/Persist/MemStreamBuf.h"
#include "CAF/CAFCore/Stream/BinIStream.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "json++/jsonxx.h"
#include "util/COMPtr.h"

#include <rapidjson/document.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using jsonxx::Array;
using jsonxx::Object;

// Decimal megabytes: each shape's text is built to about 7,000,000 bytes.
constexpr std::size_t kDefinitionBytes = 7 * 1000 * 1000;
// Each empty name is one zero word, so the names add 4 × 10,000,000 = 40,000,000 bytes to the
// file.
constexpr std::uint32_t kEmptyNames = 10 * 1000 * 1000;

// Type cycles through 1 to 40 and Course through 0 to 511 by index, so index 41 gives Type 2 and
// Course 41.
Object Attribute(int index)
{
    Object values;
    values << "Name"
           << "List " + std::to_string(index) << "Values"
           << (Array() << (Object() << "DmxLo" << 0 << "DmxHi" << 255 << "Description"
                                    << "Full range " + std::to_string(index) << "Colour"
                                    << "#ff8000"
                                    << "CefCommand" << 89 << "Invert" << false));
    Object attribute;
    attribute << "Type" << index % 40 + 1 << "NumberChans" << 1 << "Course" << index % 512 << "Fine" << 0
              << "DmxLo" << 0 << "DmxHi" << 255 << "AttrName"
              << "Attribute " + std::to_string(index) << "Values" << values;
    return attribute;
}

// Attributes are numbered c * attributes + a, so they are distinct within a mode: with 8 cells of
// 8, cell 2's attribute 3 is number 19, and the numbers run 0 to 63.
Object Mode(int number, int cells, int attributes)
{
    Array cellList;
    for (int c = 0; c < cells; ++c) {
        Array list;
        for (int a = 0; a < attributes; ++a)
            list << Attribute(c * attributes + a);
        Object set;
        set << "Name"
            << ""
            << "Attributes" << list;
        cellList << (Object() << "cellname"
                              << "Cell " + std::to_string(c + 1) << "hidden" << false << "attributes" << set);
    }
    Object mode;
    mode << "name"
         << "Mode " + std::to_string(number) << "dmxchannels" << 0 << "FixtureMacros" << Array()
         << "compartments" << cellList;
    return mode;
}

// OriginalData is written only when importText is non-empty, so the mode-only shapes carry no
// import text.
std::string Definition(Array const& modes, std::string const& importText)
{
    Object defn;
    defn << "Attributes" << Array() << "Modes1" << modes;
    Object fixture;
    fixture << "Id"
            << "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"
            << "IdHistory" << Array() << "UserName"
            << "admin@example.com"
            << "Flags" << 0 << "Manu"
            << "Acme"
            << "Name"
            << "Large"
            << "AddressMode"
            << "Fixture"
            << "NumComp"
            << "1"
            << "Attributes" << defn;
    if (!importText.empty())
        fixture << "OriginalData" << importText;
    return fixture.json();
}

// Adds modes made by make until the text reaches the size.
template <class Make>
std::string DefinitionOfSize(Make make)
{
    Array modes;
    // Step is the size of a whole definition holding one mode, so it counts the fixed fields
    // around the modes once for every mode.
    std::size_t const step = Definition(Array() << make(1), {}).size();
    // The size is checked before each mode is added, so the loop adds ceil(7,000,000 / step)
    // modes; with a step of 70,000 bytes that is 100.
    for (int number = 1; modes.size() * step < kDefinitionBytes; ++number)
        modes << make(number);
    return Definition(modes, {});
}

std::string const& DefinitionText(int shape)
{
    // Built on the first call, and all three shapes are built together whichever shape asked, so
    // the cost lands before any timed loop.
    static std::vector<std::string> const sTexts = [] {
        std::string importText;
        // The loop stops at the first length of at least 7,000,000, so the text overshoots by less
        // than one repeated line.
        while (importText.size() < kDefinitionBytes)
            importText += "<Channel Name=\"Dimmer\" Type=\"8Bit\"><SetWhiteLightLevel StartLevel=\"0\" "
                          "EndLevel=\"255\"/></Channel>\n";
        return std::vector<std::string>{
            DefinitionOfSize([](int number) { return Mode(number, 8, 8); }),
            DefinitionOfSize([](int number) { return Mode(number, 1, 4000); }),
            Definition(Array() << Mode(1, 1, 8), importText),
        };
    }();
    // Shape must be 0, 1 or 2, the arguments Shapes registers.
    return sTexts[static_cast<std::size_t>(shape)];
}

void Shapes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("shape")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
}

void BM_DefinitionOurs(benchmark::State& state)
{
    std::string const& text = DefinitionText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The CAF::String copy of the text is made inside the timed loop, so its cost counts
        // toward ours.
        COMPtr<lxe::FixtureClass> const fixtureClass(new lxe::FixtureClass(CAF::String(text), 0));
        benchmark::DoNotOptimize(fixtureClass.Get());
    }
    // Both readers report the same bytes per iteration, so their throughputs compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_DefinitionRapidJson(benchmark::State& state)
{
    std::string const& text = DefinitionText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        if (document.HasParseError())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void PutWord(std::vector<unsigned char>& bytes, std::uint32_t word)
{
    unsigned char raw[sizeof word];
    // Copying through memcpy appends the word in host byte order without an aligned or type-punned
    // store.
    std::memcpy(raw, &word, sizeof word);
    bytes.insert(bytes.end(), raw, raw + sizeof word);
}

// A small class's .ksfix with an object map after its record that lists no
// objects and the empty names.
std::vector<unsigned char> const& EmptyNamesFile()
{
    // Built once, on first use, and shared by both empty-name benchmarks.
    static std::vector<unsigned char> const sBytes = [] {
        COMPtr<lxe::FixtureClass> const small(
            new lxe::FixtureClass(CAF::String(Definition(Array() << Mode(1, 1, 2), {})), 0));
        std::vector<unsigned char> bytes = small->AsKSFIX();
        auto const objectMap = static_cast<std::uint32_t>(bytes.size());
        // Writes the record's length, where the appended words begin, into the 4 bytes at offset
        // 12.
        std::memcpy(bytes.data() + 12, &objectMap, sizeof objectMap);
        PutWord(bytes, 1u);
        PutWord(bytes, 0u);
        PutWord(bytes, 0u);
        PutWord(bytes, kEmptyNames);
        // Unsigned wraparound gives 4,294,967,296 − 10,000,000 = 4,284,967,296.
        PutWord(bytes, 0u - kEmptyNames);
        // The empty names follow as 10,000,000 zero words.
        bytes.resize(bytes.size() + std::size_t(kEmptyNames) * 4, 0);
        return bytes;
    }();
    return sBytes;
}

void BM_EmptyNamesOurs(benchmark::State& state)
{
    std::vector<unsigned char> const& bytes = EmptyNamesFile();
    for (auto _ : state) {
        // Taking the result in a unique_ptr deletes it each iteration, so freeing the class is
        // timed with the reading.
        std::unique_ptr<lxe::FixtureClass> const read(lxe::FixtureClass::ReadKSFIX(bytes.data(), bytes.size()));
        benchmark::DoNotOptimize(read.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// The file's bytes read as words through the stream the reader uses.
void BM_EmptyNamesStreamWords(benchmark::State& state)
{
    std::vector<unsigned char> const& bytes = EmptyNamesFile();
    for (auto _ : state) {
        // A new buffer and stream each iteration start reading at byte 0 again.
        CAFCore::MemInBuf buffer(bytes.data(), bytes.size());
        CAFCore::BinIStream in(&buffer, false);
        std::uint32_t sum = 0;
        // Only whole words are read; a tail shorter than 4 bytes is skipped.
        for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4)
            sum += in.readWord32();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

} // namespace

// Apply(Shapes) registers one run for each of shapes 0, 1 and 2, timed in milliseconds.
BENCHMARK(BM_DefinitionOurs)->Name("BM_Definition7MB/ours")->Apply(Shapes);
BENCHMARK(BM_DefinitionRapidJson)->Name("BM_Definition7MB/rapidjson")->Apply(Shapes);
BENCHMARK(BM_EmptyNamesOurs)->Name("BM_Ksfix10MEmptyNames/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyNamesStreamWords)->Name("BM_Ksfix10MEmptyNames/stream_words")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunFrameworkBenchmarks(argc, argv);
}
