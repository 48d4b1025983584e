// Converting a CEF file of many fixtures (three modes each) into fixture
// classes, against reading the same file into a QDomDocument alone; and a
// file of twice the fixtures against the first, to show that the conversion
// grows linearly; and one fixture declaring 40,000 wheels of which its 400
// modes use one, which costs little more than its parse when only the used
// wheels are visited.
#include "FrameworkBenchMain.h"

#include "KSFixtureLib/CefFixtureReader.h"

#include <QDomDocument>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

QString Channel(char const* name, QString const& commands)
{
    return QStringLiteral("<Channel Name=\"%1\" Type=\"8Bit\">%2</Channel>")
        .arg(QLatin1String(name), commands);
}

// Extra attributes follow a space, so with no extra the element ends in " />".
QString Level(char const* command, int start, int end, QString const& extra = {})
{
    return QStringLiteral("<%1 StartLevel=\"%2\" EndLevel=\"%3\" %4/>")
        .arg(QLatin1String(command))
        .arg(start)
        .arg(end)
        .arg(extra);
}

// The gobo channel splits 0–255 into four ranges, one per slot: slot 1 gives 0–63 and slot 4 gives
// 192–255, each setting wheel 1 to that slot's position.
QString Mode(int number)
{
    QString gobo;
    for (int slot = 1; slot <= 4; ++slot) {
        gobo += Level("SetWheelPosition",
                      (slot - 1) * 64,
                      slot * 64 - 1,
                      QStringLiteral("WheelIndex=\"1\" ToStartLevelPosition=\"%1\" ToEndLevelPosition=\"%1\"")
                          .arg(slot));
    }
    QStringList const channels = {
        Channel("Dimmer", Level("SetLightIntensityLevel", 0, 255)),
        Channel("Red", Level("SetRedLightLevel", 0, 255)),
        Channel("Green", Level("SetGreenLightLevel", 0, 255)),
        Channel("Blue", Level("SetBlueLightLevel", 0, 255)),
        Channel("Pan", Level("Pan", 0, 255)),
        Channel("Tilt", Level("Tilt", 0, 255)),
        Channel("Shutter", Level("SetShutterClosed", 0, 31) + Level("SetShutterOpen", 32, 63)),
        Channel("Strobe",
                Level("SetShutterStrobe",
                      0,
                      255,
                      QStringLiteral(R"(ToStartLevelRate="1.5" ToEndLevelRate="0.5")"))),
        Channel("Gobo", gobo),
        Channel("Focus", Level("SetFocusLevel", 0, 255)),
        Channel("Reset", Level("ResetAll", 200, 255)),
        Channel("Effect", Level("Sparkle", 0, 255)),
    };
    // DmxChannels is the list's size, 12, so the declared count matches the layout.
    return QStringLiteral(
               "<DmxMode Name=\"Mode %1\" DmxChannels=\"%2\"><ChannelLayout>%3</ChannelLayout></DmxMode>")
        .arg(number)
        .arg(channels.size())
        .arg(channels.join(QString()));
}

QByteArray Library(int fixtures)
{
    // The three modes are built once and pasted into every fixture, so the file grows by identical
    // fixtures.
    QString const modes = Mode(1) + Mode(2) + Mode(3);
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Library>");
    for (int i = 0; i < fixtures; ++i) {
        // The identifier's first group is i in hex padded to 8 digits (i = 255 gives "000000ff"),
        // so every identifier differs; wheel 1's four slots are the positions the gobo channel
        // sets.
        text += QStringLiteral("<Fixture Identifier=\"{%1-1111-2222-3333-444444444444}\" Version=\"1\" "
                               "Brand=\"Acme\" Name=\"Spot %2\"><Class>Moving Head</Class>"
                               "<Aperture><ThrowsLight>True</ThrowsLight><CellCount>1</CellCount></Aperture>"
                               "<Wheel Index=\"1\"><Slots><Open/><Open/><Open/><Open/></Slots></Wheel>")
                    .arg(i, 8, 16, QLatin1Char('0'))
                    .arg(i)
            + modes + QStringLiteral("</Fixture>");
    }
    return (text + QStringLiteral("</Library>")).toUtf8();
}

// The generated files live for the whole run.
QString const& FileOf(int fixtures)
{
    // Static, so each file is written once and reused by every repetition and by both BM_Convert
    // and BM_DomOnly, and writing is never timed.
    static QTemporaryDir const dir;
    static std::map<int, QString> files;
    // operator[] inserts an empty path for a new count; an empty path means the file is not yet
    // written.
    QString& path = files[fixtures];
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("library%1.xml").arg(fixtures));
        QFile file(path);
        // A missing or partial file would make every measurement meaningless, so the run stops.
        if (!file.open(QIODevice::WriteOnly) || file.write(Library(fixtures)) < 0)
            std::abort();
    }
    return path;
}

void BM_Convert(benchmark::State& state)
{
    QString const& path = FileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Built inside the loop, so allocating and freeing the results is part of each iteration.
        std::vector<lxe::FixtureResult> results;
        // A failed read or a last fixture that did not convert ends the benchmark with an error
        // instead of timing a failure.
        if (!lxe::CEFFixtureReader::ProcessCefFixtureFile(path, results) || !results.back().IsOk())
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(results.data());
    }
}

QString const& ManyWheelsFile()
{
    static QTemporaryDir const dir;
    static QString const path = [] {
        // Only wheel 1 has slots and only it is named by the modes' WheelIndex; wheels 2 to 40,000
        // are empty and unused.
        QString wheels = QStringLiteral("<Wheel Index=\"1\"><Slots><Open/><Open/><Open/><Open/></Slots></Wheel>");
        for (int index = 2; index <= 40000; ++index)
            wheels += QStringLiteral("<Wheel Index=\"%1\"><Slots/></Wheel>").arg(index);
        QString modes;
        // 400 copies of the twelve-channel mode, each pointing at wheel 1.
        for (int mode = 1; mode <= 400; ++mode)
            modes += Mode(mode);
        QString const text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Library>"
                                            "<Fixture Identifier=\"{00000001-1111-2222-3333-444444444444}\" "
                                            "Version=\"1\" Brand=\"Acme\" Name=\"Wheels\"><Class>Moving Head</Class>"
                                            "<Aperture><ThrowsLight>True</ThrowsLight><CellCount>1</CellCount></Aperture>")
            + wheels + modes + QStringLiteral("</Fixture></Library>");
        QString const file = dir.filePath(QStringLiteral("wheels.xml"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
            std::abort();
        return file;
    }();
    return path;
}

void BM_ManyWheels(benchmark::State& state)
{
    QString const& path = ManyWheelsFile();
    for (auto _ : state) {
        std::vector<lxe::FixtureResult> results;
        if (!lxe::CEFFixtureReader::ProcessCefFixtureFile(path, results) || !results.back().IsOk())
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(results.data());
    }
}

void BM_DomOnly(benchmark::State& state)
{
    QString const& path = FileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QFile file(path);
        QDomDocument document;
        // Opening and parsing only, the baseline that the conversion at 500 fixtures is set
        // against.
        if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document);
    }
}

} // namespace

// Each Arg becomes state.range(0); the reporter below divides the 1,000 time by the 500 time.
BENCHMARK(BM_Convert)->Name("BM_CefFile/ours")->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
// Only 500, the size matched against BM_CefFile/ours at 500.
BENCHMARK(BM_DomOnly)->Name("BM_CefFile/dom")->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyWheels)->Name("BM_CefFile/many_wheels")->Unit(benchmark::kMillisecond);

namespace {

// Adds the conversion's growth from 500 to 1,000 fixtures (2 is linear).
class GrowthReporter : public ks::bench::RatioReporter {
public:
    using RatioReporter::RatioReporter;

    void ReportRuns(std::vector<Run> const& runs) override
    {
        // Only median aggregates of the conversion are kept, keyed by the argument string ("500"
        // or "1000"); without repetitions there are no aggregates and nothing is stored.
        for (Run const& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"
                && run.run_name.function_name == "BM_CefFile/ours")
                mTimes[run.run_name.args] = run.GetAdjustedCPUTime();
        RatioReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        RatioReporter::Finalize();
        // mTimes["500"] inserts zero when absent, so the guard skips the print and avoids dividing
        // by zero; 40 ms and 82 ms would print 2.05.
        if (mTimes["500"] > 0)
            std::printf("growth BM_CefFile/ours: 1000 / 500 = %.2f\n", mTimes["1000"] / mTimes["500"]);
        // Flushes so the growth line is not left in the buffer after the library's own output.
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> mTimes;
};

} // namespace

int main(int argc, char** argv)
{
    // GrowthReporter replaces the default reporter so the growth line follows the ratios.
    return RunFrameworkBenchmarks<GrowthReporter>(argc, argv);
}
