// Opening the fixture panel: its manufacturer list holds every cached cloud
// manufacturer. Opening it with 5,000 names runs against opening it with 50
// (at most 5x: ratio at least 0.2), which holds only when the names go into
// the list in one batch.
#include "WidgetBenchMain.h"

#include "KSFixtureLib/KSFixtureLib.h"
#include "source/FeFixture.h"
#include "source/Views/FixtureWidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QNetworkAccessManager>

#include <memory>

namespace {

struct Library {
    explicit Library(int manufacturers)
    {
        for (int i = 0; i < manufacturers; ++i)
            library.AddManufacturerNameToCache(QString("Manufacturer %1").arg(i, 5, 10, QChar('0')));
    }
    QNetworkAccessManager manager;
    lxe::KSFixtureLib library{manager};
};

void OpenFixturePanel(benchmark::State& state, int manufacturers)
{
    Library cache(manufacturers);
    Fe::Fixture fixture("bench@example.com");
    fixture.mName = CAF::String("Spot");
    fixture.mManufacturer = CAF::String("Manufacturer 00007");
    fixture.mModes.Add(new Fe::Mode(CAF::String("Mode 1")));
    for (auto _ : state) {
        FixtureWidget panel(fixture, cache.library, false, nullptr);
        benchmark::DoNotOptimize(panel.minimumSizeHint());
    }
}

void BM_OpenLarge(benchmark::State& state)
{
    OpenFixturePanel(state, 5000);
}

void BM_OpenSmall(benchmark::State& state)
{
    OpenFixturePanel(state, 50);
}

} // namespace

BENCHMARK(BM_OpenLarge)->Name("BM_FixturePanelOpen/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSmall)->Name("BM_FixturePanelOpen/50_manufacturers")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
