// The fixture editor's per-edit work: the integrity check of an editable
// fixture, whose time must grow linearly with the modes (64 against 8 modes of
// 32 cells x 16 attributes: at most 10x); the nearest named colour against a
// plain scan over the 1,566 colours' precomputed Y, U and V (at most 4x); and
// an auto-offset repack through the value-range table, 256 against 32 ranges
// (at most 10x).
#include "RatioReporter.h"

#include "source/AttributeValuesTableModel.h"
#include "source/ColourNames.h"
#include "source/FixtureEditorDataStructures.h"
#include "source/colourutil.h"

#include <benchmark/benchmark.h>

#include <QColor>
#include <QString>

#include <memory>
#include <random>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kCells = 32;
constexpr int kAttributes = 16;
constexpr int kQueries = 64;

// Every attribute on its own channel, 512 per mode: the check passes and its
// overlap test runs over every mode.
std::unique_ptr<Fe::Fixture> LargeFixture(int modes)
{
    auto fixture = std::make_unique<Fe::Fixture>("bench@example.com");
    fixture->mName = CAF::String("Bench");
    fixture->mManufacturer = CAF::String("Acme");
    for (int m = 0; m < modes; ++m) {
        auto* mode = new Fe::Mode(CAF::String("Mode"));
        for (int c = 0; c < kCells; ++c) {
            auto* cell = new Fe::Cell(CAF::String("Cell"), 0);
            for (int a = 0; a < kAttributes; ++a) {
                // Attribute 5 and up: no wheel types among them.
                Fe::Attribute attribute(std::uint32_t(256 + a));
                attribute.mCoarse = c * kAttributes + a;
                cell->mAttributes.push_back(attribute);
            }
            mode->AddCell(cell);
        }
        fixture->mModes.Add(mode);
    }
    return fixture;
}

void BM_IntegrityCheck(benchmark::State& state)
{
    const std::unique_ptr<Fe::Fixture> fixture = LargeFixture(int(state.range(0)));
    if (!fixture->IntegrityCheck())
        state.SkipWithError("the fixture fails its check");
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture->IntegrityCheck());
}

std::vector<QColor> const& Queries()
{
    static const std::vector<QColor> sQueries = [] {
        std::mt19937 random(7);
        std::vector<QColor> queries;
        for (int i = 0; i < kQueries; ++i)
            queries.emplace_back(int(random() % 256), int(random() % 256), int(random() % 256));
        return queries;
    }();
    return sQueries;
}

void BM_NearestColourOurs(benchmark::State& state)
{
    ColourUtil const* util = ColourUtil::instance();
    QString name;
    bool found = false;
    for (auto _ : state) {
        for (QColor const& colour : Queries()) {
            util->nearestColour(colour, &found, name);
            benchmark::DoNotOptimize(name);
        }
    }
}

struct ScanEntry {
    double y, u, v;
};

// The reference: the least squared distance over a flat array.
void BM_NearestColourScan(benchmark::State& state)
{
    std::vector<ScanEntry> table;
    for (ColourName const& row : kColourNames) {
        ScanEntry entry{};
        RGBtoYUV(QColor(QString::fromLatin1(row.code.c_str())), &entry.y, &entry.u, &entry.v);
        table.push_back(entry);
    }
    for (auto _ : state) {
        for (QColor const& colour : Queries()) {
            ScanEntry wanted{};
            RGBtoYUV(colour, &wanted.y, &wanted.u, &wanted.v);
            std::size_t best = 0;
            double bestDistance = -1;
            for (std::size_t i = 0; i < table.size(); ++i) {
                const double dy = table[i].y - wanted.y;
                const double du = table[i].u - wanted.u;
                const double dv = table[i].v - wanted.v;
                const double distance = dy * dy + du * du + dv * dv;
                if (bestDistance < 0 || distance < bestDistance) {
                    best = i;
                    bestDistance = distance;
                }
            }
            benchmark::DoNotOptimize(best);
        }
    }
}

// Widening the first range repacks every range after it.
void BM_AutoOffsetRepack(benchmark::State& state)
{
    Fe::AttributeValuesList list;
    list.mHighValue = 65535;
    for (int r = 0; r < int(state.range(0)); ++r)
        list.mRanges.push_back(
            lxe::AttrValueRange(std::uint16_t(r * 200), std::uint16_t(r * 200 + 99), lxe::kNoCommand));
    AttributeValuesTableModel model(list, nullptr);
    const QModelIndex end = model.index(0, AttributeValuesTableModel::kRangeEnd);
    int width = 100;
    for (auto _ : state) {
        width = width == 100 ? 101 : 100;
        if (!model.setData(end, width, Qt::EditRole))
            state.SkipWithError("the repack was refused");
    }
}

} // namespace

BENCHMARK(BM_IntegrityCheck)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_NearestColourOurs)->Name("BM_NearestColour/ours")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_NearestColourScan)->Name("BM_NearestColour/scan")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_AutoOffsetRepack)->Arg(32)->Arg(256)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(isatty(STDOUT_FILENO) ? RatioReporter::OO_Defaults : RatioReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Growth: 8 times the modes may take at most 10 times as long.
    reporter.PrintRatio("BM_IntegrityCheck/64/repeats:5", "BM_IntegrityCheck/8/repeats:5");
    // Ours against the plain scan: at most 4.
    reporter.PrintRatio("BM_NearestColour/ours/repeats:5", "BM_NearestColour/scan/repeats:5");
    // Growth: 8 times the ranges may take at most 10 times as long.
    reporter.PrintRatio("BM_AutoOffsetRepack/256/repeats:5", "BM_AutoOffsetRepack/32/repeats:5");
    benchmark::Shutdown();
    return 0;
}
