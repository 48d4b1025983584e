// Fixture classes from their enciphered text, as the library loads its stores:
// ours (hexadecimal, Blowfish, JSON and the class built from it) against the
// same texts hex-decoded and deciphered by nettle and parsed into a RapidJSON
// DOM. Then the stages of our decoding on their own (what remains of the whole
// is the hexadecimal decoding and the class's own set-up), and the .ksfix round
// trip and the integrity check of a 5,000-attribute definition.
#include "FrameworkBenchMain.h"
#include "ReferenceDecode.h"

#include "CAF/CAFCore/CafCore.h"
#include "KSEngineBase/Fixture/FixtureCipherKey.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "MacWin/my_windows.h"
#include "json++/jsonxx.h"
#include "util/BinaryBlob.h"
#include "util/BlowFish.h"
#include "util/COMPtr.h"

#include <rapidjson/document.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using jsonxx::Array;
using jsonxx::Object;

// Number of fixtures in each corpus; the seeds run from 1 to this count, and Account divides the
// total text by it to report the mean text per fixture.
constexpr int kFixtures = 1000;
constexpr int kWheels = 4;
constexpr int kRanges = 16;

// Writes the low 4 x digits bits of value as zero-padded lowercase hexadecimal, filling from the
// rightmost position; higher bits are dropped. Hex(0xABC, 6) gives "000abc", and Hex(0x12345, 4)
// gives "2345".
std::string Hex(unsigned value, int digits)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(static_cast<std::size_t>(digits), '0');
    // After each digit the value moves right by four bits, so the next position to the left gets
    // the next nibble.
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 15];
    return text;
}

// Builds kWheels value lists of kRanges ranges that split 0..255 into bands of 16: range r covers
// r*16 to r*16+15, so range 3 is 48..63 and range 15 ends at 255.
Array Wheels(std::mt19937& random)
{
    Array wheels;
    for (int w = 0; w < kWheels; ++w) {
        Array ranges;
        for (int r = 0; r < kRanges; ++r) {
            Object range;
            // The random draws advance the generator shared with the cells and the id. Masking
            // with 0xFFFFFF keeps 24 bits, exactly what six hex digits hold, and % 89 gives
            // commands 0..88.
            range << "DmxLo" << r * 16 << "DmxHi" << r * 16 + 15 << "Description"
                  << "Slot " + std::to_string(random() % 1000) << "Colour"
                  << "#" + Hex(random() & 0xFFFFFF, 6) << "CefCommand" << random() % 89 << "Invert" << false;
            ranges << range;
        }
        Object wheel;
        wheel << "Name"
              << "Wheel " + std::to_string(w + 1) << "Values" << ranges;
        wheels << wheel;
    }
    return wheels;
}

// Eight attribute types per cell, 16-bit each; every fourth names a wheel.
Object Cell(std::mt19937& random, int cell, int attributes)
{
    Array list;
    for (int a = 0; a < attributes; ++a) {
        // Each attribute takes two channels, coarse then fine, numbered across the whole mode, so
        // cells never overlap. With 8 attributes, cell 2's attribute 3 gets (2*8+3)*2 = 38 and
        // fine 39.
        const int channel = (cell * attributes + a) * 2;
        Object values;
        // Attributes 0, 4, 8 and so on refer to a wheel by name, and a/4 % kWheels cycles through
        // Wheel 1..4. With 8 attributes only Wheel 1 (a=0) and Wheel 2 (a=4) are named; the rest
        // get an empty name and no values.
        if (a % 4 == 0)
            values << "AttrRef"
                   << "Wheel " + std::to_string(a / 4 % kWheels + 1);
        else
            values << "Name"
                   << ""
                   << "Values" << Array();
        Object attribute;
        // DmxLo..DmxHi spans 0..65535, the full range of a 16-bit coarse/fine pair. Type runs from
        // 1 to attributes, so the types within a cell are distinct.
        attribute << "Type" << a + 1 << "NumberChans" << 2 << "Course" << channel << "Fine" << channel + 1
                  << "DmxLo" << 0 << "DmxHi" << 65535 << "AttrName"
                  << "Attr " + std::to_string(random() % 100) << "Values" << values;
        list << attribute;
    }
    Object set;
    set << "Name"
        << ""
        << "Attributes" << list;
    Object object;
    object << "cellname"
           << "Cell " + std::to_string(cell + 1) << "hidden" << false << "attributes" << set;
    return object;
}

// Deterministic for a seed. The single generator is drawn first by the cells of every mode, then
// by the wheels, then by the id, so reordering these calls changes every text.
std::string FixtureJson(unsigned seed, int modes, int cells, int attributes)
{
    std::mt19937 random(seed);
    Array modeList;
    for (int m = 0; m < modes; ++m) {
        Array cellList;
        for (int c = 0; c < cells; ++c)
            cellList << Cell(random, c, attributes);
        Object mode;
        mode << "name"
             << "Mode " + std::to_string(m + 1) << "dmxchannels" << 0 << "FixtureMacros" << Array()
             << "compartments" << cellList;
        modeList << mode;
    }
    Object defn;
    defn << "Attributes" << Wheels(random) << "Modes1" << modeList;
    Object fixture;
    // The id joins 8 random hex digits with the seed as 12 digits, so ids of different seeds
    // differ in their last group; seed 7 ends in "-000000000007}".
    fixture << "Id"
            << "{" + Hex(random(), 8) + "-0000-4000-8000-" + Hex(seed, 12) + "}"
            << "IdHistory" << Array() << "UserName"
            << "editor@example.com"
            << "Flags" << 0 << "Manu"
            << "Acme Lighting"
            << "Name"
            << "Spot " + std::to_string(seed) << "AddressMode"
            << "Fixture"
            << "NumComp"
            << "1"
            << "Attributes" << defn;
    return fixture.json();
}

COMPtr<lxe::FixtureClass> ClassOf(std::string const& json)
{
    // Builds a class straight from plain JSON text. Both stored texts and the large definition
    // start here.
    return COMPtr<lxe::FixtureClass>(new lxe::FixtureClass(CAF::String(json), 0));
}

// The stored texts of 1,000 fixtures of 4 modes x 8 cells x 8 attributes and
// 4 wheels x 16 ranges.
std::vector<std::string> const& StoredTexts()
{
    // Built once, on first use. Each text is what the class itself writes out with AsEncryptedHex,
    // so the decoders read the same form the class produces.
    static const std::vector<std::string> sTexts = [] {
        std::vector<std::string> texts;
        for (unsigned seed = 1; seed <= kFixtures; ++seed)
            texts.push_back(ClassOf(FixtureJson(seed, 4, 8, 8))->AsEncryptedHex().utf8StdString());
        return texts;
    }();
    return sTexts;
}

void Account(benchmark::State& state)
{
    std::int64_t bytes = 0;
    for (std::string const& text : StoredTexts())
        bytes += static_cast<std::int64_t>(text.size());
    // Bytes processed counts the whole stored corpus once per iteration, which lets the decoders
    // be compared by throughput. The text_kb counter is the mean stored text per fixture in KiB.
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["text_kb"] = static_cast<double>(bytes) / kFixtures / 1024;
}

void BM_DecodeOurs(benchmark::State& state)
{
    // Warm-up call, so the 1,000 builds and encipherings are not in the first timed iteration.
    StoredTexts();
    for (auto _ : state) {
        for (std::string const& text : StoredTexts()) {
            const COMPtr<lxe::FixtureClass> fixtureClass(
                new lxe::FixtureClass(lxe::kFixtureFormatEncipheredHex, CAF::String(text.c_str()), 0));
            benchmark::DoNotOptimize(fixtureClass.Get());
        }
    }
    Account(state);
}

void BM_DecodeRapidJson(benchmark::State& state)
{
    // Made once, outside the loop, so its setup is not timed.
    ks::bench::ReferenceDecoder decoder;
    StoredTexts();
    for (auto _ : state) {
        for (std::string const& text : StoredTexts()) {
            rapidjson::Document document;
            // A text the reference cannot decode marks the run as failed instead of reporting a
            // time for it.
            if (!decoder.Decode(text, document))
                state.SkipWithError("decoding failed");
            benchmark::DoNotOptimize(document);
        }
    }
    Account(state);
}

// ---- the stages of our decoding, each on its own

// The stored text as the framework string the stores hand over.
void BM_StageText(benchmark::State& state)
{
    StoredTexts();
    for (auto _ : state) {
        for (std::string const& text : StoredTexts()) {
            // Only the conversion from std::string to the framework string is measured here;
            // DoNotOptimize on its member keeps the conversion from being dropped.
            const CAF::String stored(text.c_str());
            benchmark::DoNotOptimize(stored.A);
        }
    }
    Account(state);
}

void BM_StageCipher(benchmark::State& state)
{
    // The key schedule is set up once, and the hex texts are turned into blobs before the loop, so
    // only deciphering is timed.
    const utl::BlowFish cipher(lxe::kDefaultFixtureCipherKey.data(), lxe::kDefaultFixtureCipherKey.size());
    std::vector<utl::BinaryBlob> blocks;
    for (std::string const& text : StoredTexts())
        blocks.push_back(utl::BinaryBlob::FromHex(text.c_str()));
    for (auto _ : state) {
        for (utl::BinaryBlob& blob : blocks) {
            // Decrypt works in place over the blob, in ECB mode, block by block.
            cipher.Decrypt(blob.begin(), blob.size(), utl::BlowFish::ECB);
            benchmark::DoNotOptimize(blob.begin());
        }
    }
    Account(state);
}

std::vector<std::string> const& PlainTexts()
{
    // Same seeds and shapes as StoredTexts: the generated JSON that the stored texts' classes were
    // built from.
    static const std::vector<std::string> sTexts = [] {
        std::vector<std::string> texts;
        for (unsigned seed = 1; seed <= kFixtures; ++seed)
            texts.push_back(FixtureJson(seed, 4, 8, 8));
        return texts;
    }();
    return sTexts;
}

void BM_StageParse(benchmark::State& state)
{
    PlainTexts();
    for (auto _ : state) {
        for (std::string const& text : PlainTexts()) {
            Object json;
            if (!json.parse(text))
                state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(json);
        }
    }
}

void BM_StageBuild(benchmark::State& state)
{
    // The trees are parsed ahead of time, so the loop times only building a class from an already
    // parsed tree.
    std::vector<Object> trees(kFixtures);
    for (int i = 0; i < kFixtures; ++i)
        trees[static_cast<std::size_t>(i)].parse(PlainTexts()[static_cast<std::size_t>(i)]);
    for (auto _ : state) {
        for (Object const& tree : trees) {
            const COMPtr<lxe::FixtureClass> fixtureClass(new lxe::FixtureClass(sys::ClassId()));
            fixtureClass->FromJson(tree);
            benchmark::DoNotOptimize(fixtureClass.Get());
        }
    }
}

// ---- a 5,000-attribute definition: 5 modes x 125 cells x 8 attributes

COMPtr<lxe::FixtureClass> const& LargeClass()
{
    // Seed 7 with 5 modes x 125 cells x 8 attributes gives 5,000 attributes. It is built once and
    // shared by both Definition5000 benchmarks; they call it before their loops so that building
    // it is not timed.
    static const COMPtr<lxe::FixtureClass> sClass = ClassOf(FixtureJson(7, 5, 125, 8));
    return sClass;
}

void BM_KsfixRoundTrip(benchmark::State& state)
{
    // The process id in the name keeps concurrent runs from writing the same file; the file is
    // removed after the loop.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fixture-bench-" + std::to_string(::getpid()) + ".ksfix");
    const CAF::String file(path.string());
    LargeClass();
    for (auto _ : state) {
        // Each iteration writes the whole definition and then reads it back, so the time is the
        // sum of both.
        if (!LargeClass()->WriteKSFIX(file))
            state.SkipWithError("write failed");
        const COMPtr<lxe::FixtureClass> back(lxe::FixtureClass::ReadKSFIX(file));
        if (!back.IsValid())
            state.SkipWithError("read failed");
    }
    std::filesystem::remove(path);
}

void BM_IntegrityCheck(benchmark::State& state)
{
    LargeClass();
    for (auto _ : state) {
        // A fresh stream on every iteration keeps reports from piling up across iterations.
        std::ostringstream report;
        if (!LargeClass()->mDefn.IntegrityCheck(report))
            state.SkipWithError("integrity check failed");
        benchmark::DoNotOptimize(report);
    }
}

} // namespace

BENCHMARK(BM_DecodeOurs)->Name("BM_DecodeEnciphered/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRapidJson)->Name("BM_DecodeEnciphered/rapidjson")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageText)->Name("BM_DecodeStage/text")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageCipher)->Name("BM_DecodeStage/cipher")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageParse)->Name("BM_DecodeStage/parse")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageBuild)->Name("BM_DecodeStage/build")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KsfixRoundTrip)->Name("BM_Definition5000/ksfix_write_read")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegrityCheck)->Name("BM_Definition5000/integrity_check")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunFrameworkBenchmarks(argc, argv);
}
