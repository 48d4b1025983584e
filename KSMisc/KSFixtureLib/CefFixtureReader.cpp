/*
 * Reads CEF fixture files one fixture at a time and turns each Fixture element into a fixture
 * class; it also loads the single class held in a binary or JSON file. Every CEF entry point goes
 * through ForEachFixture. It checks the whole file with CefXmlLoader::Check, rewinds, then streams
 * the Fixture elements through CefFixtureStream to an action. It maps the progress of both passes
 * onto one range, and a cancel request throws ReadCancelled, which is caught at the top of that
 * function. ConvertFixture wraps the converter so that one fixture's failure becomes a Conversion
 * outcome rather than ending the file. ErrorText then turns that outcome into the text kept in a
 * result or written to a report.
 */
#include "KSFixtureLib/CefFixtureReader.h"

#include "KSFixtureLib/CefFault.h"
#include "KSFixtureLib/CefFixtureStream.h"
#include "KSFixtureLib/CefImportText.h"
#include "KSFixtureLib/CefXmlLoader.h"
#include "KSFixtureLib/CefXmlValues.h"

#include "KSEngineBase/Fixture/Utf8Text.h"
#include "sys/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <iterator>
#include <new>
#include <ostream>
#include <sstream>

namespace lxe {

namespace {

// Refusal text for a memory shortage, used both by ForEachFixture and when reserving room in the
// caller's results.
constexpr char kNotEnoughMemory[] = "not enough memory to read the file";

// kConverted gives a class; kNoClass means the converter gave none or something else was thrown;
// kFault is a thrown std::string; kUnsupported is a thrown XCefFixtureConverter.
enum class Outcome { kConverted, kNoClass, kFault, kUnsupported };

// Defaults to kNoClass with a null class, so an early return from ConvertFixture reports "no
// class" without setting anything.
struct Conversion {
    Outcome outcome = Outcome::kNoClass;
    COMPtr<IFixtureClass> fixtureClass;
    std::string fault;
};

// Writes the reason only when the caller gave a place for it, and returns false so that callers
// can write `return Refuse(...)`.
bool Refuse(QString* error, QString const& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Thrown by the progress of a read that was asked to stop.
struct ReadCancelled {};

using FixtureAction = std::function<void(QDomElement&, QString const& source)>;

// Checks the whole file, then hands its Fixture elements to the action one by
// one, each with its text as the file has it; false, with the reason, for a
// file that cannot be opened or is refused. Progress counts both passes over
// the file. A read stopped by cancelled gives true.
bool ForEachFixture(QString const& path, FixtureAction const& action, QString* error = nullptr,
                    CefProgress const& progress = {}, std::function<bool()> const& cancelled = {})
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Refuse(error, file.errorString());
    // Throwing from inside a progress callback unwinds out of Check or the stream at once; the
    // throw is caught below and the read counts as successful.
    auto const stopIfCancelled = [&cancelled] {
        if (cancelled && cancelled())
            throw ReadCancelled();
    };
    // The first pass fills the lower half of the range: with total 1000 and done 400, the callback
    // reports 400 of 2000.
    CefProgress const first = [&](qint64 done, qint64 total) {
        if (progress)
            progress(done, 2 * total);
        stopIfCancelled();
    };
    // The second pass fills the upper half: with total 1000 and done 400, the callback reports
    // 1400 of 2000.
    CefProgress const second = [&](qint64 done, qint64 total) {
        if (progress)
            progress(total + done, 2 * total);
        stopIfCancelled();
    };
    // With neither progress nor cancel, no callback is passed, so the loader and the stream skip
    // the calls altogether.
    bool const watched = progress || cancelled;
    try {
        // The stream relies on the checks made here, so Check must pass first; seek(0) rewinds the
        // file that Check has read through.
        if (!CefXmlLoader::Check(file, error, watched ? first : CefProgress()) || !file.seek(0))
            return false;
        CefFixtureStream stream(file, watched ? second : CefProgress());
        // Each fixture's tree goes before the next one is read.
        for (;;) {
            // A null element means either the end of the file or an error; the two are told apart
            // after the loop.
            QDomElement fixture = stream.Next();
            if (fixture.isNull())
                break;
            // Checked before each action, so a cancel stops the read before the next fixture is
            // converted.
            stopIfCancelled();
            action(fixture, stream.Source());
        }
        // An error found after some fixtures were already handed to the action still gives false.
        if (stream.HasError())
            return Refuse(error, stream.ErrorText());
        // The stream reports only after each fixture, so without this final call the progress
        // could stop short of full.
        if (progress)
            progress(2 * file.size(), 2 * file.size());
        return true;
    } catch (ReadCancelled const&) {
        // Fixtures already handed to the action stand, and the stopped read returns true.
        return true;
    } catch (std::bad_alloc const&) {
        // Catches a memory shortage from either pass, including one rethrown by ConvertFixture,
        // and refuses the whole file.
        return Refuse(error, QString::fromLatin1(kNotEnoughMemory));
    }
}

// A class whose JSON does not read back could not be stored or uploaded.
void CheckJsonReadBack(FixtureClass const& fixtureClass)
{
    // Builds a class from the JSON and discards it; if the constructor throws, ConvertFixture's
    // catch-all records kNoClass.
    std::make_unique<FixtureClass>(fixtureClass.AsJson(), 0u);
}

// One fixture, whatever it throws but a shortage of memory: the file's other
// fixtures go on. Without a source the import text is not kept; without a
// report the class's text is not written.
Conversion ConvertFixture(QDomElement& fixture, QString const* source, std::ostream* report)
{
    Conversion result;
    // Takes the converter's output when the caller wants no report.
    std::ostringstream scratch;
    try {
        CefFixtureConverter converter(fixture, report ? *report : scratch);
        std::unique_ptr<FixtureClass> fixtureClass(converter.CreateClass());
        // The converter made no class, so the default kNoClass outcome is returned.
        if (!fixtureClass)
            return result;
        if (source)
            fixtureClass->UploadState().mImportText = CefImportText(fixture, *source);
        // If this throws, the unique_ptr deletes the class and the catch-all below sets kNoClass.
        CheckJsonReadBack(*fixtureClass);
        if (report)
            *report << ToUtf8(fixtureClass->AsText());
        // The class passes out of the unique_ptr into the Conversion only once every step has
        // succeeded.
        result.fixtureClass = fixtureClass.release();
        result.outcome = Outcome::kConverted;
    } catch (std::string const& text) {
        result.outcome = Outcome::kFault;
        result.fault = text;
    } catch (XCefFixtureConverter const&) {
        result.outcome = Outcome::kUnsupported;
    } catch (std::bad_alloc const&) {
        // Rethrown so that ForEachFixture refuses the whole file instead of recording a single
        // failed fixture.
        throw;
    } catch (...) {
        // A failed read-back (int, XJson) and the rest: no class.
        result.outcome = Outcome::kNoClass;
    }
    return result;
}

// faultPrefix is "Error: " for results and "" for report lines; a fault "bad channel" with "Error:
// " gives "Error: bad channel".
std::string ErrorText(Conversion const& conversion, char const* faultPrefix)
{
    switch (conversion.outcome) {
    case Outcome::kConverted: return "OK";
    case Outcome::kNoClass: return "ERROR";
    case Outcome::kFault: return faultPrefix + conversion.fault;
    case Outcome::kUnsupported: return "Unsupported Fixture";
    }
    // The switch covers all four outcomes, so this is reached only for a value outside the enum.
    return "ERROR";
}

// Loads the one class of a binary or JSON file into a new array.
std::unique_ptr<FixtureClassArray> LoadOne(FixtureClass* fixtureClass, QString const& path,
                                           std::ostream& report)
{
    // With no class the array stays empty and the report gets the line "path, ERROR".
    auto classes = std::make_unique<FixtureClassArray>();
    if (fixtureClass)
        classes->Add(fixtureClass);
    else
        report << path.toStdString() << ", ERROR\r\n" << std::flush;
    return classes;
}

} // namespace

// ---- CEF files

bool CEFFixtureReader::ProcessCefFixtureFile(QString const& path, std::vector<FixtureResult>& results)
{
    // Calls the overload with no error text and no progress.
    return ProcessCefFixtureFile(path, results, nullptr);
}

bool CEFFixtureReader::ProcessCefFixtureFile(QString const& path, std::vector<FixtureResult>& results,
                                             QString* error, CefProgress const& progress)
{
    // The remaining options keep their defaults: no cancel, and reports kept.
    CefReadOptions options;
    options.progress = progress;
    return ProcessCefFixtureFile(path, results, error, options);
}

bool CEFFixtureReader::ProcessCefFixtureFile(QString const& path, std::vector<FixtureResult>& results,
                                             QString* error, CefReadOptions const& options)
{
    // Nothing is appended unless the whole file reads. The results are moved,
    // never copied: memory peaks here.
    std::vector<FixtureResult> read;
    // Results are collected in a local vector first, so the caller's vector stays as it was when
    // the read fails.
    if (!ProcessCefFixtureFile(
            path, [&read](FixtureResult&& result) { read.push_back(std::move(result)); }, error, options))
        return false;
    try {
        // Reserving first means the moves below cannot throw midway; a shortage here leaves the
        // results unchanged.
        results.reserve(results.size() + read.size());
    } catch (std::bad_alloc const&) {
        return Refuse(error, QString::fromLatin1(kNotEnoughMemory));
    }
    std::move(read.begin(), read.end(), std::back_inserter(results));
    return true;
}

bool CEFFixtureReader::ProcessCefFixtureFile(QString const& path,
                                             std::function<void(FixtureResult&&)> const& take, QString* error,
                                             CefReadOptions const& options)
{
    // Import text is always kept here; the converter's report is kept only when keepReports is
    // set.
    return ForEachFixture(
        path,
        [&take, &options](QDomElement& fixture, QString const& source) {
            std::ostringstream report;
            Conversion const conversion =
                ConvertFixture(fixture, &source, options.keepReports ? &report : nullptr);
            // ok is true only for kConverted; every other outcome gives a null class and its error
            // text.
            take(FixtureResult(conversion.outcome == Outcome::kConverted,
                               conversion.fixtureClass.Get(),
                               report.str(),
                               ErrorText(conversion, "Error: ")));
        },
        error,
        options.progress,
        options.cancelled);
}

bool CEFFixtureReader::ProcessCefFixtureFile(QString const& path, std::ostream& report,
                                             FixtureClassArray& classes)
{
    // The report gets the path, then one line per fixture, for example "a.cef, OK\r\nERROR\r\n".
    report << path.toStdString() << ", ";
    unsigned int fixtures = 0;
    unsigned int converted = 0;
    bool faulted = false;
    bool const whole = ForEachFixture(path, [&](QDomElement& fixture, QString const&) {
        // No import text and no report are kept for this listing.
        Conversion const conversion = ConvertFixture(fixture, nullptr, nullptr);
        // Only fixtures that produced a class are added, and only those count as converted.
        if (conversion.fixtureClass) {
            classes.Add(conversion.fixtureClass.Get());
            ++converted;
        }
        // Only string faults and unsupported fixtures set this flag; a kNoClass fixture shows up
        // only through converted being less than fixtures.
        faulted =
            faulted || conversion.outcome == Outcome::kFault || conversion.outcome == Outcome::kUnsupported;
        report << ErrorText(conversion, "") << "\r\n" << std::flush;
        ++fixtures;
    });
    // True only when the file read through, no fixture faulted and all converted; a readable file
    // with no fixtures gives true.
    return whole && !faulted && converted == fixtures;
}

std::unique_ptr<FixtureClassArray> CEFFixtureReader::LoadFixtures(QString const& path)
{
    auto classes = std::make_unique<FixtureClassArray>();
    // The boolean result is dropped; the array holds whatever converted.
    ProcessCefFixtureFile(path, mReport, *classes);
    return classes;
}

// ---- statistics

bool CEFFixtureReader::ReportCefStatistics(QString const& path, CefStatistics& statistics,
                                           std::ostream& report)
{
    // Statistics build up in the caller's object across fixtures; a fixture whose converter throws
    // is skipped, and the return value reflects only the read.
    return ForEachFixture(path, [&](QDomElement& fixture, QString const&) {
        std::ostringstream scratch;
        try {
            CefFixtureConverter(fixture, scratch).GenerateCefStatistics(path, statistics, report);
        } catch (std::string const&) {
        } catch (XCefFixtureConverter const&) {
        }
    });
}

bool CEFFixtureReader::GetCategory(QString const& path, QString& category, std::ostream& /*report*/)
{
    bool found = false;
    ForEachFixture(path, [&](QDomElement& fixture, QString const&) {
        // Later fixtures are skipped, but the stream still reads the rest of the file.
        if (found)
            return;
        std::ostringstream scratch;
        try {
            category = CefFixtureConverter(fixture, scratch).GetCategory();
            found = true;
        } catch (std::string const&) {
        } catch (XCefFixtureConverter const&) {
        }
    });
    // Only whether a category was found is returned; whether the file read is not.
    return found;
}

bool CEFFixtureReader::IsSmokeHaze(QString const& path, bool& smokeHaze, std::ostream& /*report*/)
{
    smokeHaze = false;
    bool read = true;
    try {
        // Each fixture overwrites smokeHaze, so the last fixture decides: a haze fixture followed
        // by any other gives false.
        read = ForEachFixture(path, [&smokeHaze](QDomElement& fixture, QString const&) {
            QString category;
            bool throwsLight = false;
            for (QDomElement child = fixture.firstChildElement(); !child.isNull();
                 child = child.nextSiblingElement()) {
                if (child.tagName() == QLatin1String("Category")) {
                    // The Category element must hold exactly one child node.
                    CefCheck(child.childNodes().count() == 1);
                    category = child.firstChild().nodeValue();
                } else if (child.tagName() == QLatin1String("Aperture")) {
                    QDomElement const light = child.firstChildElement(QStringLiteral("ThrowsLight"));
                    CefCheck(!light.isNull());
                    // Only the exact text "True" counts as throwing light.
                    throwsLight = light.firstChild().nodeValue() == QLatin1String("True");
                }
            }
            // For example, category "Atmospheric Effects" with ThrowsLight "False" gives true.
            smokeHaze = !throwsLight && category == QLatin1String("Atmospheric Effects");
        });
    } catch (std::string const&) {
        // A fixture that does not read says nothing about the file.
        smokeHaze = false;
    }
    // A file that failed to read is never reported as smoke or haze.
    smokeHaze = smokeHaze && read;
    return read;
}

// ---- binary and JSON files

std::unique_ptr<FixtureClassArray> KSFIXFixtureReader::LoadFixtures(QString const& path)
{
    return LoadOne(LoadFixture(path), path, mReport);
}

FixtureClass* KSFIXFixtureReader::LoadFixture(QString const& path)
{
    // CefText converts the path to the string type that ReadKSFIX takes.
    return FixtureClass::ReadKSFIX(CefText(path));
}

std::unique_ptr<FixtureClassArray> JsonFixtureReader::LoadFixtures(QString const& path)
{
    return LoadOne(LoadFixture(path), path, mReport);
}

FixtureClass* JsonFixtureReader::LoadFixture(QString const& path)
{
    // A FIFO or a device would hold the read: only a file is read.
    std::string text;
    std::string reason;
    try {
        // The reason for a failure is dropped, and the caller gets null.
        if (!sys::ReadWholeFile(path.toStdString(), text, reason))
            return nullptr;
        // The caller receives the new class, with a count of 0 according to the header.
        return new FixtureClass(CAF::String(text), 0u);
    } catch (...) {
        // Any throw from reading or parsing gives null, which LoadOne reports as ERROR.
        return nullptr;
    }
}

} // namespace lxe
