// The workspace store against the work it cannot avoid: reading and writing a
// workspace file of 200 fixtures against decoding and encoding the same 200
// classes alone (the file, its framing and the store's array are the
// overhead), and the composite's index over a workspace of 200 classes
// against the workspace store's own index.
#include "RatioMain.h"

#include "CAF/CAFCore/CafCore.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/CompositeFixtureStore.h"
#include "KSFixtureLib/MemBasedFixtureStore.h"
#include "MacWin/my_windows.h"
#include "util/COMPtr.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFixtures = 200;

// One cell of eight 8-bit attributes; the first names the wheel.
std::string CellJson(int cell)
{
    std::string attributes;
    for (int a = 0; a < 8; ++a) {
        const int channel = cell * 8 + a;
        attributes += (a ? "," : "") + std::string(R"({"Type": )") + std::to_string(a + 1)
            + R"(, "NumberChans": 1, "Course": )" + std::to_string(channel) + R"(, "Fine": 0, "AttrName": "A)"
            + std::to_string(a) + (a == 0 ? R"(", "Values": {"AttrRef": "Wheel"}})" : R"("})");
    }
    return R"({"cellname": "Cell )" + std::to_string(cell + 1)
        + R"(", "hidden": false, "attributes": {"Name": "", "Attributes": [)" + attributes + "]}}";
}

// Three modes of four cells and a wheel of sixteen slots.
std::string FixtureJson(int number)
{
    std::string ranges;
    for (int r = 0; r < 16; ++r)
        ranges += (r ? "," : "") + std::string(R"({"DmxLo": )") + std::to_string(r * 16) + R"(, "DmxHi": )"
            + std::to_string(r * 16 + 15) + R"(, "Description": "Slot )" + std::to_string(r)
            + R"(", "Colour": "#ff8000", "CefCommand": 89, "Invert": false})";
    std::string cells;
    for (int c = 0; c < 4; ++c)
        cells += (c ? "," : "") + CellJson(c);
    std::string modes;
    for (int m = 0; m < 3; ++m)
        modes += (m ? "," : "") + std::string(R"({"name": "Mode )") + std::to_string(m + 1)
            + R"(", "dmxchannels": 0, "compartments": [)" + cells + "]}";
    char guid[64];
    std::snprintf(guid, sizeof guid, "{%08X-0000-4000-8000-000000000000}", number);
    return std::string(R"({"Id": ")") + guid
        + R"(", "IdHistory": [], "UserName": "ann@example.com", "Flags": 0,)" + R"( "Manu": "Maker )"
        + std::to_string(number % 17) + R"(", "Name": "Fixture )" + std::to_string(number)
        + R"(", "AddressMode": "Fixture", "NumComp": "1", "Attributes": {"Attributes": [{"Name": "Wheel",)"
        + R"( "Values": [)" + ranges + R"(]}], "Modes1": [)" + modes + "]}}";
}

lxe::MemBasedFixtureStore& Workspace()
{
    static lxe::MemBasedFixtureStore sStore;
    if (sStore.GetClasses().GetCount() == 0) {
        for (int i = 0; i < kFixtures; ++i)
            sStore.Add(
                COMPtr<lxe::FixtureClass>(new lxe::FixtureClass(CAF::String(FixtureJson(i)), 0)).Get());
    }
    return sStore;
}

std::vector<std::string> const& StoredTexts()
{
    static const std::vector<std::string> sTexts = [] {
        std::vector<std::string> texts;
        for (IFixtureClass* fixtureClass : Workspace().GetClasses())
            texts.push_back(dynamic_cast<lxe::FixtureClass*>(fixtureClass)->AsEncryptedHex().utf8StdString());
        return texts;
    }();
    return sTexts;
}

CAF::String const& WorkspacePath()
{
    static const CAF::String sPath(
        (std::filesystem::temp_directory_path() / ("workspace-bench-" + std::to_string(::getpid()) + ".db"))
            .string());
    return sPath;
}

void BM_ReadOurs(benchmark::State& state)
{
    if (!Workspace().Write(WorkspacePath()))
        state.SkipWithError("write failed");
    for (auto _ : state) {
        lxe::MemBasedFixtureStore store;
        if (!store.Read(WorkspacePath()) || store.GetClasses().GetCount() != kFixtures)
            state.SkipWithError("read failed");
    }
}

void BM_ReadClassesAlone(benchmark::State& state)
{
    StoredTexts();
    for (auto _ : state) {
        for (std::string const& text : StoredTexts()) {
            const COMPtr<lxe::FixtureClass> fixtureClass(
                new lxe::FixtureClass(lxe::kFixtureFormatEncipheredHex, CAF::String(text.c_str()), 0));
            benchmark::DoNotOptimize(fixtureClass.Get());
        }
    }
}

void BM_WriteOurs(benchmark::State& state)
{
    Workspace();
    for (auto _ : state) {
        if (!Workspace().Write(WorkspacePath()))
            state.SkipWithError("write failed");
    }
    state.counters["file_kb"] =
        static_cast<double>(std::filesystem::file_size(WorkspacePath().c_str())) / 1024;
}

void BM_WriteClassesAlone(benchmark::State& state)
{
    Workspace();
    for (auto _ : state) {
        for (IFixtureClass* fixtureClass : Workspace().GetClasses()) {
            const CAF::String text = dynamic_cast<lxe::FixtureClass*>(fixtureClass)->AsEncryptedHex();
            benchmark::DoNotOptimize(text.A);
        }
    }
}

void BM_CompositeIndexOurs(benchmark::State& state)
{
    lxe::CompositeFixtureStore composite;
    composite.SetChildStore(lxe::kLocalStore, &Workspace());
    for (auto _ : state)
        benchmark::DoNotOptimize(composite.GetIndex());
}

void BM_CompositeIndexWorkspaceAlone(benchmark::State& state)
{
    Workspace();
    for (auto _ : state)
        benchmark::DoNotOptimize(Workspace().GetIndex());
}

} // namespace

BENCHMARK(BM_ReadOurs)->Name("BM_WorkspaceRead200/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadClassesAlone)->Name("BM_WorkspaceRead200/classes_alone")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteOurs)->Name("BM_WorkspaceWrite200/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteClassesAlone)->Name("BM_WorkspaceWrite200/classes_alone")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeIndexOurs)->Name("BM_CompositeIndex200/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompositeIndexWorkspaceAlone)
    ->Name("BM_CompositeIndex200/workspace_alone")
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    CoInitialize(0);
    CAFCore::InitCAFCore();
    const int result = ks::bench::RunWithRatios(argc, argv);
    std::filesystem::remove(std::string(WorkspacePath().c_str()));
    Workspace().GetClasses().DeleteRange(0, Workspace().GetClasses().Count());
    Workspace().GetClasses().SetCount(0);
    CAFCore::CleanupCAFCore();
    CoUninitialize();
    return result;
}
