// The framework's binary stream against QDataStream, writing and reading the
// same fields: n shared objects of the persistable test class (each written a
// second time as a back-reference) and n strings. Prints the CPU time per
// object at 10^4 and 10^5 objects, the growth between the two (1 is linear),
// and QDataStream's time over ours at each size.
#include "CAF/CAFCore/CafCore.h"
#include "CAF/CAFCore/Persist/BinOutStreamImpl.h"
#include "CAF/CAFCore/Persist/IBinStreamClasses.h"
#include "CAF/CAFCore/Persist/MemStreams.h"
#include "MacWin/my_windows.h"
#include "RatioMain.h"
#include "Support/PersistTestNode.h"

#include <QByteArray>
#include <QDataStream>
#include <QHash>
#include <QString>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using persisttest::TestNode;

// Tags below this value are back-references carrying index + 1, and tags at or above it start a
// new object as kTag + index. For example, the first node is written as kTag + 0, and its second
// mention is written as 1, which ReadQtNode maps back to read[0].
constexpr std::uint32_t kTag = 0x80000001u;

std::string NameOf(std::size_t i)
{
    // Each index gives a distinct name, so no two strings are equal and neither side can share
    // them.
    return "Fixture " + std::to_string(i) + " \xC3\xA9";
}

// The same objects and strings for both sides.
struct Data {
    // Fills four parallel vectors, so index i ties together a node, its text, and their QString
    // copies. The QString conversions happen here, outside any timed loop.
    explicit Data(std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            const std::string name = NameOf(i);
            nodes.emplace_back(
                new TestNode(persisttest::kStaticNodeClass, static_cast<unsigned int>(i), CAF::String(name)));
            strings.emplace_back(name + " text");
            qnames.push_back(QString::fromStdString(name));
            qstrings.push_back(QString::fromStdString(name + " text"));
        }
    }
    std::vector<COMPtr<TestNode>> nodes;
    std::vector<CAF::String> strings;
    std::vector<QString> qnames;
    std::vector<QString> qstrings;
};

Data const& DataOf(std::size_t n)
{
    // Each size is built once, on its first request, and then shared by all four benchmarks.
    // DataOf is called before each timed loop, so building the data is never timed.
    static std::map<std::size_t, std::unique_ptr<Data>> cache;
    auto& data = cache[n];
    if (!data)
        data = std::make_unique<Data>(n);
    return *data;
}

void WriteOurs(IBinOutStream* out, Data const& data)
{
    for (std::size_t i = 0; i < data.nodes.size(); ++i) {
        out->WriteSharedObject(data.nodes[i]);
        out->WriteADIString(data.strings[i].GetADIStringINoAddRef());
    }
    // The second pass repeats the same nodes in the same order. WriteQt mirrors this at 191, and
    // both readers expect it.
    for (COMPtr<TestNode> const& node : data.nodes)
        out->WriteSharedObject(node);
}

// The record our stream writes, field by field, sharing by a hash as ours does.
void WriteQt(QDataStream& out, Data const& data)
{
    QHash<TestNode const*, quint32> written;
    auto writeNode = [&](TestNode const* node, std::size_t i) {
        const auto found = written.constFind(node);
        if (found != written.constEnd()) {
            // A node already seen is written as its index + 1. For example, index 0 is written as
            // 1, which stays below kTag.
            out << quint32(*found + 1);
            return;
        }
        // The index is the number of nodes written so far. ReadQtNode gets the same numbering by
        // appending to read in the same order.
        const quint32 index = static_cast<quint32>(written.size());
        written.insert(node, index);
        // The field order is tag, class id, a constant 1, number, name and two zeros. ReadQtNode
        // reads them back in this order into version, children and trailer.
        out << quint32(kTag + index) << quint32(node->mClassId) << quint32(1) << quint32(node->mNumber)
            << data.qnames[i] << quint32(0) << quint32(0);
    };
    for (std::size_t i = 0; i < data.nodes.size(); ++i) {
        writeNode(data.nodes[i], i);
        out << data.qstrings[i];
    }
    for (std::size_t i = 0; i < data.nodes.size(); ++i)
        writeNode(data.nodes[i], i);
}

void BM_WriteOurs(benchmark::State& state)
{
    Data const& data = DataOf(static_cast<std::size_t>(state.range(0)));
    IBinOutStreamClass* streams =
        ObjectFactoryClassObjectAccessor<IBinOutStreamClass,
                                         StaticTypeIdClass<CAFCore::kBinOutStreamClassId>>::Get();
    for (auto _ : state) {
        IBinOutStream* out = nullptr;
        // Uses the same 9192-byte starting size that BM_WriteQt reserves, so both sides begin
        // growing from the same capacity.
        streams->CreateGrowableMemStream(9192, &out);
        WriteOurs(out, data);
        // The stream is released inside the loop, so each iteration writes into a new buffer.
        out->Release();
    }
    state.counters["objects"] = static_cast<double>(data.nodes.size());
}

void BM_WriteQt(benchmark::State& state)
{
    Data const& data = DataOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        QByteArray bytes;
        bytes.reserve(9192);
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        WriteQt(out, data);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["objects"] = static_cast<double>(data.nodes.size());
}

void BM_ReadOurs(benchmark::State& state)
{
    Data const& data = DataOf(static_cast<std::size_t>(state.range(0)));
    std::stringbuf buffer;
    {
        // The closing scope ends this stream's lifetime before its bytes are copied out of the
        // buffer at 232. The input is written once, outside the timed loop.
        COMPtr<IBinOutStream> out(new CAFCore::BinOutStreamImpl(&buffer, false, false));
        WriteOurs(out, data);
    }
    const std::string bytes = buffer.str();
    for (auto _ : state) {
        COMPtr<IBinInStream> in(
            new CAFCore::CAFBinInMemStream(bytes.data(), static_cast<unsigned int>(bytes.size())));
        // Keeps every object from the first pass alive for the whole iteration, as read does in
        // BM_ReadQt.
        std::vector<COMPtr<IUnknown>> objects;
        objects.reserve(data.nodes.size());
        for (std::size_t i = 0; i < data.nodes.size(); ++i) {
            COMPtr<IUnknown> object;
            in->ReadSharedObject(object.Receive());
            objects.push_back(object);
            ICAFString* text = nullptr;
            in->ReadADIString(&text);
            CAF::AdoptString(text);
        }
        for (std::size_t i = 0; i < data.nodes.size(); ++i) {
            COMPtr<IUnknown> object;
            in->ReadSharedObject(object.Receive());
            benchmark::DoNotOptimize(object.Get());
        }
    }
    state.counters["objects"] = static_cast<double>(data.nodes.size());
}

struct QtNode {
    quint32 mClassId = 0;
    quint32 mNumber = 0;
    QString mName;
};

// Objects are made on the heap and found again by index, as ours are.
std::shared_ptr<QtNode> ReadQtNode(QDataStream& in, std::vector<std::shared_ptr<QtNode>>& read)
{
    quint32 tag = 0;
    in >> tag;
    // Any tag below kTag is treated as a back-reference. A tag of 0 wraps to the largest quint32,
    // fails the bound check and yields nullptr, as does any index past what has been read.
    if (tag < kTag)
        return tag - 1 < read.size() ? read[tag - 1] : nullptr;
    auto node = std::make_shared<QtNode>();
    quint32 version = 0;
    quint32 children = 0;
    quint32 trailer = 0;
    in >> node->mClassId >> version >> node->mNumber >> node->mName >> children >> trailer;
    // Appending gives this node the index written.size() had when WriteQt inserted it, so
    // back-references resolve to it.
    read.push_back(node);
    return node;
}

void BM_ReadQt(benchmark::State& state)
{
    Data const& data = DataOf(static_cast<std::size_t>(state.range(0)));
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        WriteQt(out, data);
    }
    for (auto _ : state) {
        // Each iteration starts a new stream at the beginning of the same bytes.
        QDataStream in(bytes);
        in.setByteOrder(QDataStream::LittleEndian);
        std::vector<std::shared_ptr<QtNode>> read;
        read.reserve(data.nodes.size());
        for (std::size_t i = 0; i < data.nodes.size(); ++i) {
            ReadQtNode(in, read);
            QString text;
            in >> text;
        }
        for (std::size_t i = 0; i < data.nodes.size(); ++i)
            benchmark::DoNotOptimize(ReadQtNode(in, read).get());
    }
    state.counters["objects"] = static_cast<double>(data.nodes.size());
}

void Sizes(benchmark::internal::Benchmark* b)
{
    // PerObjectReporter::Finalize looks results up by the suffixes "/10000" and "/100000", so it
    // depends on exactly these two arguments.
    b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_WriteOurs)->Name("BM_PersistWrite/ours")->Apply(Sizes);
BENCHMARK(BM_WriteQt)->Name("BM_PersistWrite/qdatastream")->Apply(Sizes);
BENCHMARK(BM_ReadOurs)->Name("BM_PersistRead/ours")->Apply(Sizes);
BENCHMARK(BM_ReadQt)->Name("BM_PersistRead/qdatastream")->Apply(Sizes);

// Adds the CPU time per object at both sizes and the growth between them.
class PerObjectReporter : public ks::bench::RatioReporter {
public:
    using RatioReporter::RatioReporter;

    void ReportRuns(std::vector<Run> const& runs) override
    {
        for (Run const& run : runs) {
            const auto objects = run.counters.find("objects");
            // Only the median aggregate is kept, and it exists only when repetitions are
            // requested. Without repetitions, mNanos stays empty and Finalize prints zeros.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median && objects != run.counters.end() && objects->second.value > 0) {
                // The CPU time is in run.time_unit, milliseconds here, and dividing by the unit
                // multiplier turns it into seconds. For example, 12 ms for 10000 objects gives
                // 0.012 * 1e9 / 10000 = 1200 ns.
                const double seconds =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                // Keys are the function name and the argument, for example
                // "BM_PersistRead/ours/100000", which is the form Finalize builds.
                mNanos[run.run_name.function_name + "/" + run.run_name.args] =
                    seconds * 1e9 / objects->second.value;
            }
        }
        RatioReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        RatioReporter::Finalize();
        std::printf("\nCPU time per object (median of the repetitions):\n");
        for (char const* group : {"BM_PersistWrite", "BM_PersistRead"}) {
            for (char const* impl : {"ours", "qdatastream"}) {
                const std::string name = std::string(group) + "/" + impl;
                // operator[] inserts 0.0 for a missing run. The growth then prints 0 instead of
                // dividing by zero.
                const double small = mNanos[name + "/10000"];
                const double large = mNanos[name + "/100000"];
                std::printf("  %s: %.1f ns at 10^4, %.1f ns at 10^5, growth %.2f\n",
                            name.c_str(),
                            small,
                            large,
                            small > 0 ? large / small : 0.0);
            }
        }
        std::fflush(stdout);
    }

private:
    // Holds nanoseconds per object, keyed by benchmark name and size, and is filled only from
    // median runs.
    std::map<std::string, double> mNanos;
};

} // namespace

int main(int argc, char** argv)
{
    // Both sides grow buffers of up to 12 MB. With glibc's adaptive limits the
    // first benchmark would pay for fresh mapped pages that later ones reuse;
    // fixed limits give every benchmark the same heap.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    // A high trim limit keeps freed memory in the heap instead of returning it to the system
    // between benchmarks.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // Startup runs in order: COM first, then the CAF core, then the test classes, all before any
    // benchmark builds TestNode objects. Cleanup runs in the reverse order after the benchmarks
    // finish.
    CoInitialize(0);
    CAFCore::InitCAFCore();
    persisttest::RegisterTestClasses();
    // Runs all registered benchmarks through PerObjectReporter and returns their status as the
    // exit code.
    const int result = ks::bench::RunWithRatios<PerObjectReporter>(argc, argv);
    CAFCore::CleanupCAFCore();
    CoUninitialize();
    return result;
}
