// The fixture editor's per-edit work. Growth is compared with the smaller size
// done as often as the sizes differ, so a ratio near 1 is linear: the
// integrity check of 64 modes of 32 cells x 16 attributes against 8 modes done
// 8 times (at most 10x the time for 8x the modes: ratio at least 0.8), and an
// auto-offset repack of 256 ranges against 32 ranges done 8 times (likewise).
// The nearest named colour runs against a plain scan over the 1,566 colours'
// precomputed Y, U and V (at most 4x: ratio at least 0.25).
#include "EditorBenchFixture.h"
#include "RatioMain.h"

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

namespace {

constexpr int kQueries = 64;
constexpr int kSmallModes = 8;
constexpr int kLargeModes = 64;
constexpr int kSmallRanges = 32;
constexpr int kLargeRanges = 256;

void CheckRepeatedly(benchmark::State& state, int modes, int times)
{
    const std::unique_ptr<Fe::Fixture> fixture = ks::bench::LargeEditorFixture(modes);
    if (!fixture->IntegrityCheck())
        state.SkipWithError("the fixture fails its check");
    for (auto _ : state) {
        for (int i = 0; i < times; ++i)
            benchmark::DoNotOptimize(fixture->IntegrityCheck());
    }
}

void BM_CheckLarge(benchmark::State& state)
{
    CheckRepeatedly(state, kLargeModes, 1);
}

void BM_CheckSmallRepeated(benchmark::State& state)
{
    CheckRepeatedly(state, kSmallModes, kLargeModes / kSmallModes);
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
void RepackRepeatedly(benchmark::State& state, int ranges, int times)
{
    Fe::AttributeValuesList list;
    list.mHighValue = 65535;
    for (int r = 0; r < ranges; ++r)
        list.mRanges.push_back(
            lxe::AttrValueRange(std::uint16_t(r * 200), std::uint16_t(r * 200 + 99), lxe::kNoCommand));
    AttributeValuesTableModel model(list, nullptr);
    const QModelIndex end = model.index(0, AttributeValuesTableModel::kRangeEnd);
    int width = 100;
    for (auto _ : state) {
        for (int i = 0; i < times; ++i) {
            width = width == 100 ? 101 : 100;
            if (!model.setData(end, width, Qt::EditRole))
                state.SkipWithError("the repack was refused");
        }
    }
}

void BM_RepackLarge(benchmark::State& state)
{
    RepackRepeatedly(state, kLargeRanges, 1);
}

void BM_RepackSmallRepeated(benchmark::State& state)
{
    RepackRepeatedly(state, kSmallRanges, kLargeRanges / kSmallRanges);
}

} // namespace

BENCHMARK(BM_CheckLarge)->Name("BM_EditorCheckGrowth/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckSmallRepeated)->Name("BM_EditorCheckGrowth/8modes_x8")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestColourOurs)->Name("BM_NearestColour/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestColourScan)->Name("BM_NearestColour/scan")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepackLarge)->Name("BM_AutoOffsetGrowth/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepackSmallRepeated)->Name("BM_AutoOffsetGrowth/32ranges_x8")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return ks::bench::RunWithRatios(argc, argv);
}
