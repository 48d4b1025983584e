// The fixture library panel, shown, over 80,000 modes of 4,000 manufacturers
// in the three stores (workspace, selected server's cache, production cache),
// each against the store work it cannot avoid: building the panel against the
// manufacturer index alone (at most 1.5x: ratio at least 0.67); choosing "All
// Manufacturers" against the composite index alone (at most 3x: ratio at least
// 0.33); one more character typed into the fixture search over those 80,000
// rows against that choice (at most 0.3x: ratio at least 3.3); the drag
// payload of a fixture against writing its record alone (at most 1.2x: ratio
// at least 0.83). Each step the user waits for on the GUI thread must end
// within 100 ms of wall time: "All Manufacturers" chosen with a search typed
// (every mode shows) and under the 3-character minimum (none shows), the
// third character, one more character and one erased (also from a pattern
// with a wildcard), "All Manufacturers" chosen while a sync writes (a batch
// of 20 fixtures stored in the selected server's cache before each choice)
// and right after syncs of 5,000, 10,000 and 20,000 fixtures stored on a
// thread of their own while the window's event loop runs (against the same
// choice with the cache's index read whole); the closing lines give each one's median wall
// time and spread over the runs against that limit. Every step includes the events it
// posts (the list's layout).
//
// A fixture as large as the cache takes (about 7 MB stored, in four shapes:
// many modes, pixel modes, many wheels, long value lists) clicked in the panel
// and opened as the main window opens it (the preview node in the workspace
// tree, its panel shown), against reading its stored text with SQLite alone
// and decoding it with the floor of ReferenceDecode.h: the window's thread's
// CPU at most 1.25x what the bytes cost (ratio at least 0.8), the decoding
// being on the panel's own thread; the wall time is the wait until the
// preview shows.
// Our own decoder as the reference would hide its own cost.
#include "LimitReporter.h"
#include "ReferenceDecode.h"
#include "WidgetBenchMain.h"

#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/CAFCore/Persist/IBinStreamClasses.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/LocalDBBatch.h"
#include "KSFixtureLib/LocalDBConnections.h"
#include "KSFixtureLib/LocalDBTestUtil.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "Support/LargeDefinition.h"
#include "source/AppRun.h"
#include "source/FixtureListView.h"
#include "source/Views/EditorPanelHost.h"
#include "source/Views/RegisterEditorPanels.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceTree.h"
#include "source/fixturelibrarydialog.h"
#include "utils/Settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

QLineEdit* FixtureSearch(FixtureLibraryDialog& panel)
{
    return panel.findChild<QLineEdit*>("fixtureSearchEdit");
}

// The fixture search text, with the events it posts handled.
void Type(FixtureLibraryDialog& panel, QString const& text)
{
    FixtureSearch(panel)->setText(text);
    QApplication::processEvents();
}

// Chooses a row of the manufacturer list as a click does.
void ChooseManufacturer(FixtureLibraryDialog& panel, int row)
{
    auto* manufacturers = panel.findChild<QListView*>("manufacturerListView");
    manufacturers->setCurrentIndex(manufacturers->model()->index(row, 0));
    QApplication::processEvents();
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

// "All Manufacturers" chosen after another manufacturer, with a search that
// every mode passes.
void BM_AllManufacturersOurs(benchmark::State& state)
{
    FixtureLibraryDialog& panel = AllManufacturersPanel();
    Type(panel, QStringLiteral("Fixture"));
    for (auto _ : state) {
        state.PauseTiming();
        ChooseManufacturer(panel, 1);
        state.ResumeTiming();
        ChooseManufacturer(panel, 0);
    }
    if (ShownRows(panel) != int(kModes))
        state.SkipWithError("not every mode shows");
}

// "All Manufacturers" chosen with fewer than 3 characters typed: no row shows.
void BM_UnderMinimum(benchmark::State& state)
{
    FixtureLibraryDialog& panel = AllManufacturersPanel();
    Type(panel, QStringLiteral("Fi"));
    for (auto _ : state) {
        state.PauseTiming();
        ChooseManufacturer(panel, 1);
        state.ResumeTiming();
        ChooseManufacturer(panel, 0);
    }
    if (ShownRows(panel) != 0)
        state.SkipWithError("rows show under the minimum");
}

// Then the third character: every matching row shows.
void BM_ThirdCharacter(benchmark::State& state)
{
    FixtureLibraryDialog& panel = AllManufacturersPanel();
    for (auto _ : state) {
        state.PauseTiming();
        Type(panel, QStringLiteral("Fi"));
        ChooseManufacturer(panel, 1);
        ChooseManufacturer(panel, 0);
        state.ResumeTiming();
        Type(panel, QStringLiteral("Fix"));
    }
    if (ShownRows(panel) != int(kModes))
        state.SkipWithError("not every mode shows");
}

// What a sync writes between two choices: one batch of 20 of the selected
// server's fixtures stored anew, in one transaction.
void SyncBatch()
{
    constexpr int kBatch = 20;
    static int next = 0;
    static const lxe::FixtureDefn defn = Definition();
    lxe::LocalFixtureDB& cache = *TheLibrary().library.GetCloudDB();
    lxe::LocalDBBatch batch(cache);
    for (int k = 0; k < kBatch; ++k, next = (next + 1) % kCachedFixtures) {
        const int manufacturer = next % kManufacturers;
        cache.UpdateFixture(localdb_test::RowOf(
            *Fixture(kLocalFixtures + next, manufacturer, defn), next + 1, manufacturer + 1));
    }
    batch.Commit();
}

// "All Manufacturers" chosen after another manufacturer while a sync writes
// the cache: the composite index is not the one kept at the last choice.
void BM_AllManufacturersDuringSync(benchmark::State& state)
{
    FixtureLibraryDialog& panel = AllManufacturersPanel();
    Type(panel, QStringLiteral("Fixture"));
    for (auto _ : state) {
        state.PauseTiming();
        ChooseManufacturer(panel, 1);
        SyncBatch();
        state.ResumeTiming();
        ChooseManufacturer(panel, 0);
    }
    if (ShownRows(panel) != int(kModes))
        state.SkipWithError("not every mode shows");
}

// What a sync of that many of the selected server's fixtures writes (the
// cache holds 8,000: a larger sync writes some again) between two choices:
// batches of 20 stored on a thread of their own, as the sync thread stores
// them, while the window's event loop runs, as it does between the sync's
// batches.
void LargeSync(int fixtures)
{
    std::atomic<bool> done{false};
    std::thread sync([fixtures, &done] {
        for (int b = 0; b < fixtures / 20; ++b)
            SyncBatch();
        lxe::LocalDBConnections::ReleaseThisThread();
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &done] {
        if (done)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    sync.join();
}

// "All Manufacturers" chosen right after such a sync, with the index kept and
// followed during the sync ("ours"), against the same choice with the
// selected server's index read whole ("full_read").
void AllManufacturersAfterLargeSync(benchmark::State& state, bool fullRead, int fixtures)
{
    FixtureLibraryDialog& panel = AllManufacturersPanel();
    Type(panel, QStringLiteral("Fixture"));
    lxe::CompositeFixtureStore& composite = TheLibrary().library.GetCompositeStore();
    for (auto _ : state) {
        state.PauseTiming();
        ChooseManufacturer(panel, 1);
        LargeSync(fixtures);
        if (fullRead)
            composite.SetChildStore(lxe::kCloudStore, composite.GetChildStore(lxe::kCloudStore));
        state.ResumeTiming();
        ChooseManufacturer(panel, 0);
    }
    if (ShownRows(panel) != int(kModes))
        state.SkipWithError("not every mode shows");
}

template <int kFixtures>
void BM_AfterLargeSyncOurs(benchmark::State& state)
{
    AllManufacturersAfterLargeSync(state, false, kFixtures);
}

template <int kFixtures>
void BM_AfterLargeSyncFullRead(benchmark::State& state)
{
    AllManufacturersAfterLargeSync(state, true, kFixtures);
}

// The composite index alone after each batch.
void BM_CompositeIndexDuringSync(benchmark::State& state)
{
    lxe::KSFixtureLib& library = TheLibrary().library;
    for (auto _ : state) {
        state.PauseTiming();
        SyncBatch();
        state.ResumeTiming();
        benchmark::DoNotOptimize(library.GetCompositeStore().GetIndex());
    }
}

void BM_AllManufacturersIndex(benchmark::State& state)
{
    lxe::KSFixtureLib& library = TheLibrary().library;
    for (auto _ : state)
        benchmark::DoNotOptimize(library.GetCompositeStore().GetIndex());
}

// Every mode shows as "Fixture " and a ninth of them as "Fixture 1" (1, 10 to
// 19, 100 to 199 and so on), spread over the whole list.
void Keystroke(benchmark::State& state, QString const& from, QString const& to, int shown)
{
    FixtureLibraryDialog& panel = AllManufacturersPanel();
    Type(panel, QStringLiteral("Fixture"));
    ChooseManufacturer(panel, 1);
    ChooseManufacturer(panel, 0);
    for (auto _ : state) {
        state.PauseTiming();
        Type(panel, from);
        state.ResumeTiming();
        Type(panel, to);
    }
    if (ShownRows(panel) != shown)
        state.SkipWithError("the search shows other rows");
}

constexpr int kFixtures = kLocalFixtures + 2 * kCachedFixtures;
// Fixture numbers 1, 10-19, 100-199, 1000-1999 and 10000-19999 of 0 to 19999.
constexpr int kOneFixtures = 1 + 10 + 100 + 1000 + 10000;

void BM_KeystrokeOurs(benchmark::State& state)
{
    Keystroke(state, QStringLiteral("Fixture "), QStringLiteral("Fixture 1"), kOneFixtures * kModesPerFixture);
}

void BM_Backspace(benchmark::State& state)
{
    Keystroke(state, QStringLiteral("Fixture 1"), QStringLiteral("Fixture "), kFixtures * kModesPerFixture);
}

// The same erased character in a pattern with a wildcard, which every row's
// text goes through the regular-expression engine for.
void BM_WildcardBackspace(benchmark::State& state)
{
    Keystroke(state, QStringLiteral("Fix?ure 1"), QStringLiteral("Fix?ure "), kFixtures * kModesPerFixture);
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

// ---- a large fixture opened from the panel

constexpr std::size_t kLargeStoredBytes = 7 * 1000 * 1000;
constexpr ks::test::LargeShape kLargeShapes[] = {ks::test::LargeShape::kManyModes,
                                                 ks::test::LargeShape::kPixelModes,
                                                 ks::test::LargeShape::kManyWheels,
                                                 ks::test::LargeShape::kLongLists};

// The selected server's cache holds one large fixture of each shape, "Large
// 1" to "Large 4" of "Giant"; the panel, the workspace tree and the panel
// host stand where the main window has them, and a click goes where the
// window sends it.
struct LargeOpening {
    LargeOpening()
    {
        qputenv("XDG_DATA_HOME", folder.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        GlobalSettings::setValue<int>("FixtureCloudServerIndex", 1);
        for (char const* key : {"ProductionFixturesEnabled", "CloudFixturesEnabled", "LocalFixturesEnabled"})
            GlobalSettings::setValue<bool>(key, true);
        RegisterEditorPanels();
        library.Connect(QStringLiteral("large.example.com"), CAF::String(), CAF::String());
        cachePath = lxe::KSFixtureLib::BuildLocalDBFileName(QStringLiteral("large.example.com"));
        lxe::LocalFixtureDB& cache = *library.GetCloudDB();
        cache.AppendManufacturer(1, CAF::String("Giant"));
        int id = 0;
        for (ks::test::LargeShape shape : kLargeShapes) {
            ++id;
            const COMPtr<lxe::FixtureClass> large = ks::test::LargeClass(shape, kLargeStoredBytes, id);
            cache.AppendFixtureClass(id, large->mName.Str());
            cache.AddFixture(localdb_test::RowOf(*large, id, 1));
        }
        tree = std::make_unique<WorkspaceTree>(nullptr, library);
        panel = std::make_unique<FixtureLibraryDialog>(false, &library, nullptr);
        QObject::connect(
            panel.get(), &FixtureLibraryDialog::FixtureSelected, [this](lxe::FixtureClass* large) {
                EditorPanelHost::Abandon(host.Panel());
                host.SetPanel(nullptr);
                tree->mModel->AddOrSelect(large, tree->selectionModel(), true);
            });
        QObject::connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, [this] {
            auto* node = dynamic_cast<ViewAbleWorkspaceNode*>(
                tree->mModel->itemFromIndex(tree->selectionModel()->currentIndex()));
            host.SetPanel(node != nullptr ? node->CreateView(&host) : nullptr);
        });
        for (QWidget* widget : {static_cast<QWidget*>(tree.get()),
                                static_cast<QWidget*>(panel.get()),
                                static_cast<QWidget*>(&host)}) {
            widget->resize(600, 600);
            widget->show();
        }
        auto* manufacturers = panel->findChild<QListView*>("manufacturerListView");
        QAbstractItemModel* makers = manufacturers->model();
        const QModelIndexList giant =
            makers->match(makers->index(0, 0), Qt::DisplayRole, QStringLiteral("Giant"), 1, Qt::MatchExactly);
        if (!giant.isEmpty())
            manufacturers->setCurrentIndex(giant.front());
        QApplication::processEvents();
    }

    ~LargeOpening()
    {
        host.SetPanel(nullptr);
        panel.reset();
        tree.reset();
    }

    QTemporaryDir folder;
    QString cachePath;
    QNetworkAccessManager manager;
    lxe::KSFixtureLib library{manager};
    EditorPanelHost host;
    std::unique_ptr<WorkspaceTree> tree;
    std::unique_ptr<FixtureLibraryDialog> panel;
};

std::unique_ptr<LargeOpening> gLargeOpening;

LargeOpening& TheLargeOpening()
{
    if (!gLargeOpening)
        gLargeOpening = std::make_unique<LargeOpening>();
    return *gLargeOpening;
}

// A click on the fixture's row, with the events it posts handled, until the
// preview shows: the CPU is the window's thread's, the wall time the user's
// wait for the preview.
void BM_OpenLargeOurs(benchmark::State& state)
{
    LargeOpening& opening = TheLargeOpening();
    auto* fixtures = opening.panel->findChild<FixtureListView*>("fixtureListView");
    const QString start = QStringLiteral("Large %1 (").arg(state.range(0) + 1);
    QAbstractItemModel* model = fixtures->model();
    const QModelIndexList rows =
        model->match(model->index(0, 0), Qt::DisplayRole, start, 1, Qt::MatchStartsWith);
    if (rows.isEmpty()) {
        state.SkipWithError("the fixture is not listed");
        return;
    }
    fixtures->scrollTo(rows.front());
    QApplication::processEvents();
    const QPoint point = fixtures->visualRect(rows.front()).center();
    for (auto _ : state) {
        QTest::mouseClick(fixtures->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        while (opening.panel->SelectionPending())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
    }
    const std::vector<FixtureNode*> nodes = opening.tree->mModel->GetFixtureNodes();
    if (nodes.size() != 1 || !nodes.front()->IsTemporary() || opening.host.Panel() == nullptr)
        state.SkipWithError("no preview was shown");
}

// The stored text read with SQLite's own interface and decoded by the floor.
void BM_OpenLargeReadAndDecode(benchmark::State& state)
{
    const QString path = TheLargeOpening().cachePath;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, "select data from fixture where id = ?", -1, &statement, nullptr)
               != SQLITE_OK) {
        state.SkipWithError("the cache does not open");
        sqlite3_close(db);
        return;
    }
    ks::bench::FloorDecoder decoder;
    for (auto _ : state) {
        sqlite3_bind_int64(statement, 1, state.range(0) + 1);
        if (sqlite3_step(statement) != SQLITE_ROW) {
            state.SkipWithError("no row");
            break;
        }
        std::string text(static_cast<char const*>(sqlite3_column_blob(statement, 0)),
                         std::size_t(sqlite3_column_bytes(statement, 0)));
        sqlite3_reset(statement);
        rapidjson::Document document;
        if (!decoder.Decode(text, document)) {
            state.SkipWithError("the stored text does not decode");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

void LargeShapes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("shape")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_PanelConstructionOurs)->Name("BM_PanelConstruction/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelConstructionManufacturerIndex)
    ->Name("BM_PanelConstruction/manufacturer_index")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllManufacturersOurs)->Name("BM_AllManufacturersLoad/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllManufacturersIndex)
    ->Name("BM_AllManufacturersLoad/composite_index")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllManufacturersDuringSync)
    ->Name("BM_AllManufacturersDuringSync")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_AfterLargeSyncOurs, 5000)
    ->Name("BM_AllManufacturersAfterSync5000/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_AfterLargeSyncFullRead, 5000)
    ->Name("BM_AllManufacturersAfterSync5000/full_read")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_AfterLargeSyncOurs, 10000)
    ->Name("BM_AllManufacturersAfterSync10000/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_AfterLargeSyncFullRead, 10000)
    ->Name("BM_AllManufacturersAfterSync10000/full_read")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_AfterLargeSyncOurs, 20000)
    ->Name("BM_AllManufacturersAfterSync20000/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_AfterLargeSyncFullRead, 20000)
    ->Name("BM_AllManufacturersAfterSync20000/full_read")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_CompositeIndexDuringSync)
    ->Name("BM_CompositeIndexDuringSync")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_UnderMinimum)->Name("BM_AllManufacturersUnderMinimum")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThirdCharacter)->Name("BM_AllManufacturersThirdCharacter")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeystrokeOurs)->Name("BM_FilterKeystroke/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeLoad)->Name("BM_FilterKeystroke/all_manufacturers_load")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Backspace)->Name("BM_FilterBackspace")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WildcardBackspace)->Name("BM_WildcardBackspace")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DragPayloadOurs)->Name("BM_DragPayload/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragPayloadWrite)->Name("BM_DragPayload/record_write")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenLargeOurs)->Name("BM_OpenLarge/ours")->Apply(LargeShapes);
BENCHMARK(BM_OpenLargeReadAndDecode)->Name("BM_OpenLarge/read_and_floor_decode")->Apply(LargeShapes);

// The steps the user waits for, in wall time.
struct PanelLimits {
    static constexpr bool kBusy = false;
    static constexpr char const* kLimited[] = {"BM_AllManufacturersLoad/ours",
                                               "BM_AllManufacturersDuringSync",
                                               "BM_AllManufacturersAfterSync5000/ours",
                                               "BM_AllManufacturersAfterSync10000/ours",
                                               "BM_AllManufacturersAfterSync20000/ours",
                                               "BM_AllManufacturersUnderMinimum",
                                               "BM_AllManufacturersThirdCharacter",
                                               "BM_FilterKeystroke/ours",
                                               "BM_FilterBackspace",
                                               "BM_WildcardBackspace"};
};

} // namespace

int main(int argc, char** argv)
{
    // As the program does.
    velmora::TuneHeap();
    return RunWidgetBenchmarks<ks::bench::LimitReporter<PanelLimits>>(argc, argv, [] {
        gLargeOpening.reset();
        gPanel.reset();
        gLibrary.reset();
    });
}
