// Reading CEF files of the shapes a hostile or odd file takes, each at 8, 16
// and 32 million characters of its long part: the check alone, where the
// long part is judged (BM_CefCheck_*), and the whole read as Upload Cef does
// it, the check and the fixture-by-fixture read with the conversion
// (BM_CefRead_*). Each gives its CPU, its CPU in user mode (without the
// kernel's share, mostly first touches of fresh memory, which weighs on a
// virtual machine), the longest wall time between two progress reports (the
// window's longest pause), the resident peak above the size before the read
// and the growth of both CPU times from 8 to 32 million characters (4 is
// linear). The long part is one comment, processing instruction or CDATA
// section (after the root, inside a fixture, before the root, in the document
// type's internal subset, between two fixtures), many processing instructions
// or small elements between two fixtures, or the notation declarations of a
// UTF-16 document type. A document type at the bounds of declared
// attributes gives the longest pause their judging takes.

#include "FrameworkBenchMain.h"

#include "KSFixtureLib/CefFixtureReader.h"
#include "KSFixtureLib/ProcessLimits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTextCodec>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The sizes are in millions of characters.
constexpr int kMillion = 1000 * 1000;

QString Fixture(int index, QString const& inside = {})
{
    return QStringLiteral(
               "<Fixture Identifier=\"{%1-1111-2222-3333-444444444444}\" Version=\"1\" Brand=\"Acme\" "
               "Name=\"Dimmer %2\"><Class>Conventional</Class><Aperture><ThrowsLight>True</ThrowsLight>"
               "<CellCount>1</CellCount></Aperture>%3<DmxMode Name=\"Standard\" DmxChannels=\"1\">"
               "<ChannelLayout><Channel Name=\"Dimmer\" Type=\"8Bit\"><SetWhiteLightLevel "
               "StartLevel=\"0\" EndLevel=\"255\"/></Channel></ChannelLayout></DmxMode></Fixture>")
        .arg(index, 8, 16, QLatin1Char('0'))
        .arg(index)
        .arg(inside);
}

QString Library(QString const& prolog, QString const& children, QString const& after = {})
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + prolog + QStringLiteral("<Library>")
        + children + QStringLiteral("</Library>") + after;
}

// Pieces repeated to the given number of characters.
QString Repeated(QString const& piece, int characters)
{
    return piece.repeated(std::max(1, characters / piece.size()));
}

// Notation and element declarations below the bound of the text before the
// root element, their notations below the bound of a document type's nodes.
QString Declarations(int characters)
{
    return Repeated(QStringLiteral("<!NOTATION n SYSTEM 'x'>")
                        + QStringLiteral("<!ELEMENT Library ANY>").repeated(5),
                    characters - 4096);
}

struct Shape {
    char const* name;
    std::function<QByteArray(int characters)> file;
};

std::vector<Shape> const& Shapes()
{
    static std::vector<Shape> const shapes = {
        {"epilog_comment",
         [](int n) { return Library({}, Fixture(0), "<!--" + QString(n, 'c') + "-->").toUtf8(); }},
        {"fixture_comment",
         [](int n) { return Library({}, Fixture(0, "<!--" + QString(n, 'c') + "-->")).toUtf8(); }},
        {"fixture_instruction",
         [](int n) { return Library({}, Fixture(0, "<?note " + QString(n, 'p') + "?>")).toUtf8(); }},
        {"fixture_cdata",
         [](int n) {
             return Library({}, Fixture(0, "<Notes><![CDATA[" + QString(n, 'd') + "]]></Notes>")).toUtf8();
         }},
        {"prolog_comment",
         [](int n) { return Library("<!--" + QString(n, 'c') + "-->", Fixture(0)).toUtf8(); }},
        {"doctype_comment",
         [](int n) {
             return Library("<!DOCTYPE Library [<!--" + QString(n, 'c') + "-->]>", Fixture(0)).toUtf8();
         }},
        {"between_comment",
         [](int n) {
             return Library({}, Fixture(0) + "<!--" + QString(n, 'c') + "-->" + Fixture(1)).toUtf8();
         }},
        {"between_instructions",
         [](int n) {
             return Library({}, Fixture(0) + Repeated(QStringLiteral("<?pi x?>\n"), n) + Fixture(1)).toUtf8();
         }},
        {"between_elements",
         [](int n) {
             return Library({}, Fixture(0) + Repeated(QStringLiteral("x<P/>"), n) + Fixture(1)).toUtf8();
         }},
        {"utf16_doctype",
         [](int n) {
             QString const text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE Library ["
                 + Declarations(n) + "]><Library>" + Fixture(0) + "</Library>";
             return QTextCodec::codecForName("UTF-16LE")->fromUnicode(text);
         }},
        // The root's attribute given twice, which only the DOM reader takes:
        // it judges the document type too.
        {"dom_doctype",
         [](int n) {
             return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE Library [" + Declarations(n)
                     + "]><Library A='1' A='1'>" + Fixture(0) + "</Library>")
                 .toUtf8();
         }},
    };
    return shapes;
}

QString const& FileOf(std::size_t shape, int characters)
{
    static QTemporaryDir const dir;
    static std::map<std::pair<std::size_t, int>, QString> files;
    QString& path = files[{shape, characters}];
    if (path.isEmpty()) {
        path = dir.filePath(
            QStringLiteral("%1-%2.cef").arg(QLatin1String(Shapes()[shape].name)).arg(characters));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(Shapes()[shape].file(characters)) < 0)
            std::abort();
    }
    return path;
}

// The process's CPU time in user mode: the CPU time without the kernel's
// share, most of it first touches of fresh memory.
double UserMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec) * 1e3 + double(usage.ru_utime.tv_usec) / 1e3;
}

// Times the gaps between the progress reports of each run of the action,
// and takes the resident peak above the size before it (VmHWM, reset first).
void Timed(benchmark::State& state,
           std::function<bool(lxe::CefProgress const&, QString& error)> const& action)
{
    double longest = 0;
    int reports = 0;
    long peakKiB = 0;
    double const userBefore = UserMilliseconds();
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";
        long const startKiB = ks::test::StatusKiB("VmRSS:");
        QElapsedTimer sinceReport;
        sinceReport.start();
        lxe::CefProgress const progress = [&](qint64, qint64) {
            longest = std::max(longest, double(sinceReport.nsecsElapsed()) / 1e6);
            sinceReport.restart();
            ++reports;
        };
        QString error;
        if (!action(progress, error))
            state.SkipWithError(qPrintable(error));
        peakKiB = std::max(peakKiB, ks::test::StatusKiB("VmHWM:") - startKiB);
    }
    state.counters["user_ms"] =
        benchmark::Counter(UserMilliseconds() - userBefore, benchmark::Counter::kAvgIterations);
    state.counters["longest_step_ms"] = longest;
    state.counters["peak_mb"] = double(peakKiB) / 1024;
    state.counters["progress_reports"] = benchmark::Counter(reports, benchmark::Counter::kAvgIterations);
}

// Reads the file as Upload Cef does.
void Read(benchmark::State& state, QString const& path, std::size_t fixtures)
{
    Timed(state, [&](lxe::CefProgress const& progress, QString& error) {
        lxe::CefReadOptions options;
        options.keepReports = false;
        options.progress = progress;
        std::vector<lxe::FixtureResult> results;
        bool const read = lxe::CEFFixtureReader::ProcessCefFixtureFile(path, results, &error, options);
        if (read && (results.size() != fixtures || !results.back().IsOk()))
            error = QStringLiteral("the fixtures did not convert");
        return read && error.isEmpty();
    });
}

// The check alone, the first of the read's two passes.
void Check(benchmark::State& state, QString const& path)
{
    Timed(state, [&](lxe::CefProgress const& progress, QString& error) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && lxe::CefXmlLoader::Check(file, &error, progress);
    });
}

void BM_Read(benchmark::State& state, std::size_t shape)
{
    std::string const name = Shapes()[shape].name;
    Read(state, FileOf(shape, int(state.range(0)) * kMillion), name.rfind("between", 0) == 0 ? 2 : 1);
}

void BM_Check(benchmark::State& state, std::size_t shape)
{
    Check(state, FileOf(shape, int(state.range(0)) * kMillion));
}

// 2,048 attribute declarations, 1,024 of them with a default value, each
// attribute-list declaration of its own; the root names them all.
void BM_DeclarationBounds(benchmark::State& state)
{
    static QTemporaryDir const dir;
    static QString const path = [] {
        QString declarations;
        for (int i = 0; i < lxe::CefXmlLoader::kMaxDeclaredAttributes; ++i)
            declarations += QStringLiteral("<!ATTLIST Library a%1 CDATA %2>")
                                .arg(i)
                                .arg(i < lxe::CefXmlLoader::kMaxDeclaredDefaults ? "'x'" : "#IMPLIED");
        QString const file = dir.filePath(QStringLiteral("declarations.cef"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)
            || out.write(Library("<!DOCTYPE Library [" + declarations + "]>", Fixture(0)).toUtf8()) < 0)
            std::abort();
        return file;
    }();
    Read(state, path, 1);
}

void RegisterShapes()
{
    for (std::size_t shape = 0; shape < Shapes().size(); ++shape) {
        std::string const name = Shapes()[shape].name;
        for (auto const& [kind, run] : {std::pair{"Check", BM_Check}, std::pair{"Read", BM_Read}}) {
            benchmark::RegisterBenchmark(
                ("BM_Cef" + std::string(kind) + "_" + name + "/ours").c_str(), run, shape)
                ->Arg(8)
                ->Arg(16)
                ->Arg(32)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
}

} // namespace

BENCHMARK(BM_DeclarationBounds)
    ->Name("BM_CefDeclarationBounds/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

namespace {

// Adds each shape's growth of CPU time from 8 to 32 M characters.
class GrowthReporter : public ks::bench::RatioReporter {
public:
    using RatioReporter::RatioReporter;

    void ReportRuns(std::vector<Run> const& runs) override
    {
        for (Run const& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            mTimes[run.run_name.function_name][run.run_name.args] = run.GetAdjustedCPUTime();
            auto const user = run.counters.find("user_ms");
            if (user != run.counters.end())
                mUserTimes[run.run_name.function_name][run.run_name.args] = user->second.value;
        }
        RatioReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        RatioReporter::Finalize();
        for (auto& [name, times] : mTimes) {
            auto& user = mUserTimes[name];
            if (times["8"] > 0 && user["8"] > 0)
                std::printf("growth %s: 32M / 8M = %.2f, in user mode %.2f (4 is linear)\n",
                            name.c_str(),
                            times["32"] / times["8"],
                            user["32"] / user["8"]);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::map<std::string, double>> mTimes;
    std::map<std::string, std::map<std::string, double>> mUserTimes;
};

} // namespace

int main(int argc, char** argv)
{
    RegisterShapes();
    return RunFrameworkBenchmarks<GrowthReporter>(argc, argv);
}
