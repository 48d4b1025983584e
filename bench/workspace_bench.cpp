// The workspace file of realistic fixtures (RealisticFixture.h) against the
// work it cannot avoid, in wall time:
// - reading 1,000 and 10,000 fixtures against decoding their enciphered texts
//   alone with nettle's hexadecimal and Blowfish and RapidJSON (at most 2x:
//   ratio at least 0.5), and against the floor of that decoding: a table
//   hexadecimal decoder, our own cipher and RapidJSON;
// - saving 1,000 against RapidJSON's writer giving the same classes' JSON text
//   plus writing it with one fsync (at most 2x: ratio at least 0.5);
// - the read's peak memory at 10,000 over the memory its classes keep
//   (counter peak_over_classes, at most 1.5), measured in a fresh process;
// - the composite's index over 1,000 workspace classes against the workspace
//   store's own index.
#include "RatioMain.h"
#include "RealisticFixture.h"
#include "ReferenceDecode.h"

#include "CAF/CAFCore/CafCore.h"
#include "KSFixtureLib/CompositeFixtureStore.h"
#include "KSFixtureLib/MemBasedFixtureStore.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "MacWin/my_windows.h"
#include "util/COMPtr.h"

#include "KSFixtureLib/ProcessLimits.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Distinct classes; the larger workspace repeats them.
constexpr int kDistinct = 1000;
constexpr int kMakers = 50;

// The one store of the kDistinct realistic classes that StoredTexts, Documents and the write and
// index benchmarks all share. It is filled on its first call, and again on any later call that
// finds it empty.
lxe::MemBasedFixtureStore& Workspace()
{
    static lxe::MemBasedFixtureStore sStore;
    if (sStore.GetClasses().GetCount() == 0) {
        for (int i = 0; i < kDistinct; ++i)
            sStore.Add(ks::bench::RealisticFixture(i, kMakers).Get());
    }
    return sStore;
}

std::vector<std::string> const& StoredTexts()
{
    // Built once. Entry i is the enciphered hex text of the store's class i, so a workspace of any
    // size takes fixture i's text from entry i % kDistinct.
    static const std::vector<std::string> sTexts = [] {
        std::vector<std::string> texts;
        for (IFixtureClass* fixtureClass : Workspace().GetClasses())
            texts.push_back(dynamic_cast<lxe::FixtureClass*>(fixtureClass)->AsEncryptedHex().utf8StdString());
        return texts;
    }();
    return sTexts;
}

std::string TempPath(std::string const& name)
{
    // The process id keeps two runs at once from sharing files. The read child's pid differs after
    // exec, so it is handed its path rather than building one.
    return (std::filesystem::temp_directory_path()
            / ("workspace-bench-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

// The workspace file of count fixtures, written once.
CAF::String const& WorkspacePath(int count)
{
    // Each count's file is written once per process. The reference returned stays valid, because
    // inserting into a std::map moves no existing entry.
    static std::map<int, CAF::String> sPaths;
    auto found = sPaths.find(count);
    if (found != sPaths.end())
        return found->second;
    const std::string path = TempPath(std::to_string(count) + ".db");
    std::ofstream out(path, std::ios::binary);
    // Writes a 32-bit value lowest byte first. For example, 1000 (0x3E8) goes out as E8 03 00 00.
    const auto put = [&out](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            out.put(static_cast<char>((value >> shift) & 0xFF));
    };
    // The header is the version, then the record count. Each record is then a 32-bit length
    // followed by that many bytes of text, with no separator.
    put(lxe::WorkspaceFile::kVersion);
    put(static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        // For example, with 10,000 fixtures, fixture 1,500 repeats text 500.
        std::string const& text = StoredTexts()[static_cast<std::size_t>(i % kDistinct)];
        put(static_cast<std::uint32_t>(text.size()));
        out << text;
    }
    return sPaths.emplace(count, CAF::String(path)).first->second;
}

void Account(benchmark::State& state, int count)
{
    // The bytes a read of count fixtures must decode. bytes_processed is iterations times this
    // sum, and text_kb is the mean KiB per fixture.
    std::int64_t bytes = 0;
    for (int i = 0; i < count; ++i)
        bytes += static_cast<std::int64_t>(StoredTexts()[static_cast<std::size_t>(i % kDistinct)].size());
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["text_kb"] = static_cast<double>(bytes) / count / 1024;
}

void BM_ReadOurs(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CAF::String const& path = WorkspacePath(count);
    for (auto _ : state) {
        lxe::MemBasedFixtureStore store;
        // A read that succeeds but yields a different class count is failed too.
        if (!store.Read(path) || store.GetClasses().GetCount() != unsigned(count))
            state.SkipWithError("read failed");
        // Emptying the store is kept off the clock, so only the read is timed. The empty store is
        // then destroyed on the clock.
        state.PauseTiming();
        store.GetClasses().DeleteRange(0, store.GetClasses().Count());
        store.GetClasses().SetCount(0);
        state.ResumeTiming();
    }
    Account(state, count);
}

template <class Decoder>
void BM_ReadRapidJson(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Decoder decoder;
    // Builds the texts before the clock runs.
    StoredTexts();
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            std::string const& text = StoredTexts()[static_cast<std::size_t>(i % kDistinct)];
            // A fresh document for each text, as the read builds one class per record.
            rapidjson::Document document;
            if (!decoder.Decode(text, document))
                state.SkipWithError("decoding failed");
            benchmark::DoNotOptimize(document);
        }
    }
    Account(state, count);
}

void BM_WriteOurs(benchmark::State& state)
{
    const CAF::String path(TempPath("write.db"));
    // Builds the store before the clock runs.
    Workspace();
    for (auto _ : state) {
        if (!Workspace().Write(path))
            state.SkipWithError("write failed");
    }
    // The size of the last file written, in MiB.
    state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(path.c_str())) / (1 << 20);
    std::filesystem::remove(path.c_str());
}

// The same classes as RapidJSON documents, built before the clock runs.
std::vector<rapidjson::Document> const& Documents()
{
    static const std::vector<rapidjson::Document> sDocuments = [] {
        std::vector<rapidjson::Document> documents(kDistinct);
        for (int i = 0; i < kDistinct; ++i) {
            auto const* fixtureClass = dynamic_cast<lxe::FixtureClass*>(Workspace().GetClasses()[unsigned(i)]);
            // Parsed here, once, so the timed loop only serialises and writes.
            documents[std::size_t(i)].Parse(fixtureClass->JsonText().c_str());
        }
        return documents;
    }();
    return sDocuments;
}

void BM_WriteRapidJson(benchmark::State& state)
{
    const std::string path = TempPath("rapidjson.json");
    Documents();
    for (auto _ : state) {
        // Each iteration truncates and rewrites the whole file, then ends with the single fsync
        // that the comparison allows.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (rapidjson::Document const& document : Documents()) {
            rapidjson::StringBuffer text;
            rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(text);
            writer.SetIndent('\t', 1);
            document.Accept(writer);
            if (::write(fd, text.GetString(), text.GetSize()) != static_cast<ssize_t>(text.GetSize()))
                state.SkipWithError("write failed");
        }
        ::fsync(fd);
        ::close(fd);
    }
    std::filesystem::remove(path);
}

// Given as the first argument, this makes main run ReadPeakChild instead of the benchmarks.
constexpr char kReadPeakChild[] = "--read-peak-child";

// The read child: reads the workspace file and writes its figures in KiB, the
// peak (VmHWM, reset first) and what stays once the classes are read, both
// over its start.
int ReadPeakChild(char const* path)
{
    CoInitialize(0);
    CAFCore::InitCAFCore();
    // Writing 5 to clear_refs resets the process's VmHWM to its current resident size, so the peak
    // read below is the read's own.
    std::ofstream("/proc/self/clear_refs") << "5";
    // Taken after the reset, so both figures count only what the process gained over its start.
    const long start = ks::test::StatusKiB("VmRSS:");
    bool read = false;
    {
        lxe::MemBasedFixtureStore store;
        read = store.Read(CAF::String(std::string(path)));
        // The first figure is the peak over the start. The second is what stays resident while the
        // store still holds the classes.
        if (read)
            std::printf(
                "%ld %ld\n", ks::test::StatusKiB("VmHWM:") - start, ks::test::StatusKiB("VmRSS:") - start);
        // The classes go while CAFCore is still set up.
        store.GetClasses().DeleteRange(0, store.GetClasses().Count());
        store.GetClasses().SetCount(0);
    }
    CAFCore::CleanupCAFCore();
    CoUninitialize();
    // The parent treats any nonzero status as the child giving no figures.
    return read ? 0 : 1;
}

// In a fresh process, this program run again as the read child: a forked one
// inherits the parent's heap, freed but resident, which the read reuses
// instead of growing the process.
void BM_ReadPeakMemory(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // The parent writes the file before forking, so the child only reads it.
    WorkspacePath(count);
    // Built here from the parent's pid, the same name WorkspacePath gave the file.
    const std::string path = TempPath(std::to_string(count) + ".db");
    for (auto _ : state) {
        int pipes[2];
        if (::pipe(pipes) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const pid_t child = ::fork();
        // The child sends its stdout into the pipe and replaces itself with a new run of this
        // program, starting from a new heap. _exit(127) runs only if execl fails.
        if (child == 0) {
            ::dup2(pipes[1], STDOUT_FILENO);
            ::close(pipes[0]);
            ::close(pipes[1]);
            ::execl("/proc/self/exe", "workspace_bench", kReadPeakChild, path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipes[1]);
        // Blocks until the child writes its line or closes the pipe.
        FILE* output = ::fdopen(pipes[0], "r");
        long figures[2] = {0, 0};
        const int got = std::fscanf(output, "%ld %ld", &figures[0], &figures[1]);
        std::fclose(output);
        int status = -1;
        ::waitpid(child, &status, 0);
        // Fewer than two numbers, a failed exit or a nonpositive classes figure skips the
        // benchmark. The classes figure is the divisor below.
        if (got != 2 || status != 0 || figures[1] <= 0) {
            state.SkipWithError("the child gave no figures");
            break;
        }
        state.counters["peak_mb"] = static_cast<double>(figures[0]) / 1024;
        state.counters["classes_mb"] = static_cast<double>(figures[1]) / 1024;
        // For example, a 150 MiB peak over 120 MiB of classes gives 1.25, within the 1.5 allowed.
        state.counters["peak_over_classes"] = static_cast<double>(figures[0]) / static_cast<double>(figures[1]);
    }
}

void BM_CompositeIndexOurs(benchmark::State& state)
{
    lxe::CompositeFixtureStore composite;
    // The workspace is its only child store, so the gap to workspace_alone is the composite's own
    // cost.
    composite.SetChildStore(lxe::kLocalStore, &Workspace());
    for (auto _ : state)
        benchmark::DoNotOptimize(composite.GetIndex());
}

void BM_CompositeIndexWorkspaceAlone(benchmark::State& state)
{
    // Builds the store before the clock runs.
    Workspace();
    for (auto _ : state)
        benchmark::DoNotOptimize(Workspace().GetIndex());
}

} // namespace

// One run in one child, at 10,000 fixtures.
BENCHMARK(BM_ReadPeakMemory)->Name("BM_WorkspaceReadPeakMemory")->Arg(10000)->Iterations(1)->Repetitions(1);
BENCHMARK(BM_ReadOurs)->Name("BM_WorkspaceRead/ours")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ReadRapidJson, ks::bench::ReferenceDecoder)
    ->Name("BM_WorkspaceRead/hex_nettle_rapidjson")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_ReadRapidJson, ks::bench::FloorDecoder)
    ->Name("BM_WorkspaceRead/table_hex_ours_cipher_rapidjson")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WriteOurs)->Name("BM_WorkspaceSave1000/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteRapidJson)
    ->Name("BM_WorkspaceSave1000/rapidjson_writer_fsync")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CompositeIndexOurs)->Name("BM_CompositeIndex1000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompositeIndexWorkspaceAlone)
    ->Name("BM_CompositeIndex1000/workspace_alone")
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Checked before any setup, since the child does its own CoInitialize and CAFCore setup.
    if (argc == 3 && std::strcmp(argv[1], kReadPeakChild) == 0)
        return ReadPeakChild(argv[2]);
    CoInitialize(0);
    CAFCore::InitCAFCore();
    const int result = ks::bench::RunWithRatios<ks::bench::WallTimeRatioReporter>(argc, argv);
    // Removes the files WorkspacePath wrote. The save benchmarks remove their own files.
    for (int count : {1000, 10000})
        std::filesystem::remove(TempPath(std::to_string(count) + ".db"));
    // Deletes the shared store's classes while CAFCore is still set up, rather than leaving them
    // to the static's destructor after main.
    Workspace().GetClasses().DeleteRange(0, Workspace().GetClasses().Count());
    Workspace().GetClasses().SetCount(0);
    CAFCore::CleanupCAFCore();
    CoUninitialize();
    return result;
}
