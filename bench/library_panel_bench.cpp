// The fixture library panel, shown, over 80,000 modes of 4,000 manufacturers
// in the three stores (workspace, selected server's cache, production cache),
// each against the store work it cannot avoid: building the panel against the
// manufacturer index alone (at most 1.5x: ratio at least 0.67); loading "All
// Manufacturers" against the composite index alone (at most 3x: ratio at least
// 0.33); one fixture search keystroke over those 80,000 rows against that load
// (at most 0.3x: ratio at least 3.3); the drag payload of a fixture against
// writing its record alone (at most 1.2x: ratio at least 0.83). Wall time of
// "All Manufacturers" selected under the 3-character minimum, of the third
// character that then shows its rows, of the load and of a keystroke: each
// under 100 ms. Every step includes the events it posts (the list's layout).
#include "WidgetBenchMain.h"

#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/CAFCore/Persist/IBinStreamClasses.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/LocalDBTestUtil.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "source/FixtureListView.h"
#include "source/fixturelibrarydialog.h"
#include "utils/Settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kModesPerFixture = 4;
// About five fixtures per manufacturer, as in the servers' libraries.
constexpr int kManufacturers = 4000;
// 80,000 modes: 4,000 fixtures in the workspace and 8,000 in each cache.
constexpr int kLocalFixtures = 4000;
constexpr int kCachedFixtures = 8000;
constexpr std::size_t kModes = std::size_t(kModesPerFixture) * (kLocalFixtures + 2 * kCachedFixtures);

using localdb_test::AttrDesc;

lxe::FixtureDefn Definition()
{
    std::vector<localdb_test::ModeDesc> modes;
    for (int m = 0; m < kModesPerFixture; ++m) {
        std::vector<AttrDesc> cell;
        for (unsigned short c = 0; c < 4 * (m + 1); ++c)
            cell.push_back(AttrDesc{1, 1, c, 0, "Dim"});
        modes.push_back({"Mode", 0, {cell}});
    }
    return localdb_test::MakeDefn(modes);
}

std::string ManufacturerName(int m)
{
    return "Maker " + std::to_string(m);
}

COMPtr<lxe::FixtureClass> Fixture(int number, int manufacturer, lxe::FixtureDefn const& defn)
{
    const std::string name = "Fixture " + std::to_string(number);
    return COMPtr<lxe::FixtureClass>(
        new lxe::FixtureClass(sys::ClassId(sys::ClassId::Generate),
                              {},
                              0,
                              "bench@example.com",
                              CAF::String(name.c_str()),
                              CAF::String(ManufacturerName(manufacturer).c_str()),
                              defn));
}

void FillCache(lxe::LocalFixtureDB& cache, int firstNumber, lxe::FixtureDefn const& defn)
{
    for (int m = 0; m < kManufacturers; ++m)
        cache.AppendManufacturer(m + 1, CAF::String(ManufacturerName(m).c_str()));
    for (int f = 0; f < kCachedFixtures; ++f) {
        const int manufacturer = f % kManufacturers;
        const COMPtr<lxe::FixtureClass> fixtureClass = Fixture(firstNumber + f, manufacturer, defn);
        cache.AppendFixtureClass(f + 1, fixtureClass->mName.Str());
        cache.AddFixture(localdb_test::RowOf(*fixtureClass, f + 1, manufacturer + 1));
    }
}

struct Library {
    Library()
    {
        qputenv("XDG_DATA_HOME", folder.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        GlobalSettings::setValue<int>("FixtureCloudServerIndex", 1);
        for (char const* key : {"ProductionFixturesEnabled", "CloudFixturesEnabled", "LocalFixturesEnabled"})
            GlobalSettings::setValue<bool>(key, true);
        const lxe::FixtureDefn defn = Definition();
        library.Connect(QStringLiteral("bench.example.com"), CAF::String(), CAF::String());
        library.ConnectProduction(QStringLiteral("production.example.com"), CAF::String(), CAF::String());
        library.SwitchStore(lxe::kProductionStore, true);
        FillCache(*library.GetCloudDB(), kLocalFixtures, defn);
        FillCache(*dynamic_cast<lxe::LocalFixtureDB*>(
                      library.GetCompositeStore().GetChildStore(lxe::kProductionStore)),
                  kLocalFixtures + kCachedFixtures,
                  defn);
        for (int f = 0; f < kLocalFixtures; ++f)
            library.AddLocalFixture(Fixture(f, f % kManufacturers, defn).Get());
        const std::size_t modes = library.GetCompositeStore().GetIndex().size();
        if (modes != kModes)
            std::fprintf(stderr, "expected %zu modes, the stores hold %zu\n", kModes, modes);
    }

    QTemporaryDir folder;
    QNetworkAccessManager manager;
    lxe::KSFixtureLib library{manager};
};

// Built on first use, gone before the framework and the application.
std::unique_ptr<Library> gLibrary;
std::unique_ptr<FixtureLibraryDialog> gPanel;

Library& TheLibrary()
{
    if (!gLibrary)
        gLibrary = std::make_unique<Library>();
    return *gLibrary;
}

// A shown panel with "All Manufacturers" selected and every mode loaded.
FixtureLibraryDialog& AllManufacturersPanel()
{
    if (!gPanel) {
        gPanel = std::make_unique<FixtureLibraryDialog>(true, &TheLibrary().library, nullptr);
        gPanel->resize(619, 600);
        gPanel->show();
        auto* manufacturers = gPanel->findChild<QListView*>("manufacturerListView");
        manufacturers->setCurrentIndex(manufacturers->model()->index(0, 0));
        gPanel->findChild<QLineEdit*>("fixtureSearchEdit")->setText(QStringLiteral("Fixture"));
        QApplication::processEvents();
    }
    return *gPanel;
}

// The rows the fixture list shows.
int ShownRows(FixtureLibraryDialog& panel)
{
    return panel.findChild<QListView*>("fixtureListView")->model()->rowCount();
}

void BM_PanelConstructionOurs(benchmark::State& state)
{
    lxe::KSFixtureLib& library = TheLibrary().library;
    for (auto _ : state) {
        auto panel = std::make_unique<FixtureLibraryDialog>(false, &library, nullptr);
        benchmark::DoNotOptimize(panel.get());
        state.PauseTiming();
        panel.reset();
        state.ResumeTiming();
    }
}

void BM_PanelConstructionManufacturerIndex(benchmark::State& state)
{
    lxe::KSFixtureLib& library = TheLibrary().library;
    for (auto _ : state)
        benchmark::DoNotOptimize(library.mFixtureStore->GetManufacturerIndex());
}

void BM_AllManufacturersOurs(benchmark::State& state)
{
    FixtureLibraryDialog& panel = AllManufacturersPanel();
    for (auto _ : state) {
        panel.LoadFixturesForManufacturer(FixtureLibraryDialog::kAllManufacturers);
        QApplication::processEvents();
    }
    if (ShownRows(panel) != int(kModes))
        state.SkipWithError("not every mode shows");
}

// "All Manufacturers" chosen with fewer than 3 characters typed: no row shows.
void BM_UnderMinimum(benchmark::State& state)
{
    FixtureLibraryDialog& panel = AllManufacturersPanel();
    auto* edit = panel.findChild<QLineEdit*>("fixtureSearchEdit");
    for (auto _ : state) {
        state.PauseTiming();
        edit->setText(QStringLiteral("Fi"));
        QApplication::processEvents();
        state.ResumeTiming();
        panel.LoadFixturesForManufacturer(panel.GetSelectedManufacturer());
        QApplication::processEvents();
    }
    if (ShownRows(panel) != 0)
        state.SkipWithError("rows show under the minimum");
}

// Then the third character: every matching row shows.
void BM_ThirdCharacter(benchmark::State& state)
{
    FixtureLibraryDialog& panel = AllManufacturersPanel();
    auto* edit = panel.findChild<QLineEdit*>("fixtureSearchEdit");
    for (auto _ : state) {
        state.PauseTiming();
        edit->setText(QStringLiteral("Fi"));
        panel.LoadFixturesForManufacturer(panel.GetSelectedManufacturer());
        QApplication::processEvents();
        state.ResumeTiming();
        edit->setText(QStringLiteral("Fix"));
        QApplication::processEvents();
    }
    if (ShownRows(panel) != int(kModes))
        state.SkipWithError("not every mode shows");
}

void BM_AllManufacturersIndex(benchmark::State& state)
{
    lxe::KSFixtureLib& library = TheLibrary().library;
    for (auto _ : state)
        benchmark::DoNotOptimize(library.GetCompositeStore().GetIndex());
}

void BM_KeystrokeOurs(benchmark::State& state)
{
    FixtureLibraryDialog& panel = AllManufacturersPanel();
    auto* edit = panel.findChild<QLineEdit*>("fixtureSearchEdit");
    edit->setText(QStringLiteral("Fixture"));
    panel.LoadFixturesForManufacturer(FixtureLibraryDialog::kAllManufacturers);
    QApplication::processEvents();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        edit->setText(longer ? QStringLiteral("Fixture 1") : QStringLiteral("Fixture "));
        QApplication::processEvents();
    }
}

void BM_KeystrokeLoad(benchmark::State& state)
{
    BM_AllManufacturersOurs(state);
}

void BM_DragPayloadOurs(benchmark::State& state)
{
    const COMPtr<lxe::FixtureClass> fixtureClass = Fixture(0, 0, Definition());
    for (auto _ : state)
        benchmark::DoNotOptimize(FixtureListView::DragPayload(*fixtureClass));
}

using OutStreamClass =
    ObjectFactoryClassObjectAccessor<IBinOutStreamClass, StaticTypeIdClass<CAFCore::kBinOutStreamClassId>>;

void BM_DragPayloadWrite(benchmark::State& state)
{
    const COMPtr<lxe::FixtureClass> fixtureClass = Fixture(0, 0, Definition());
    for (auto _ : state) {
        IBinOutStream* stream = nullptr;
        OutStreamClass::Get()->CreateGrowableMemStream(9192, &stream);
        CAF::OutStream out(stream);
        stream->Release();
        fixtureClass->Write(stream, false);
        benchmark::DoNotOptimize(out->StreamState());
    }
}

} // namespace

BENCHMARK(BM_PanelConstructionOurs)->Name("BM_PanelConstruction/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelConstructionManufacturerIndex)
    ->Name("BM_PanelConstruction/manufacturer_index")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllManufacturersOurs)->Name("BM_AllManufacturersLoad/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllManufacturersIndex)
    ->Name("BM_AllManufacturersLoad/composite_index")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnderMinimum)->Name("BM_AllManufacturersUnderMinimum")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThirdCharacter)->Name("BM_AllManufacturersThirdCharacter")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeystrokeOurs)->Name("BM_FilterKeystroke/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeLoad)->Name("BM_FilterKeystroke/all_manufacturers_load")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragPayloadOurs)->Name("BM_DragPayload/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragPayloadWrite)->Name("BM_DragPayload/record_write")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, [] {
        gPanel.reset();
        gLibrary.reset();
    });
}
