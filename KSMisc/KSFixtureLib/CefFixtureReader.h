#pragma once

// The fixture file readers. lxe::CEFFixtureReader reads a CEF file and
// converts every Fixture element on its own: a fixture that fails is recorded
// with its reason and the others still convert. The binary and JSON readers
// load the one class of a .ksfix or .json file. Every reader gives its classes
// in an array that holds one reference each.

#include "KSFixtureLib/CefFixtureConverter.h"
#include "KSFixtureLib/CefFixtureResult.h"
#include "KSFixtureLib/CefXmlLoader.h"

#include "util/COMArray.h"

#include <QString>

#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

namespace lxe {

using FixtureClassArray = utl::InterfaceArray<IFixtureClass>;

// How an upload reads a CEF file.
struct CefReadOptions {
    // Over both passes of the file.
    CefProgress progress;
    // Asked at each progress step and before each fixture: true stops the
    // read there, keeping the fixtures converted so far.
    std::function<bool()> cancelled;
    // The converter's report of each fixture, which an upload does not need.
    bool keepReports = true;
};

class FixtureReader {
public:
    explicit FixtureReader(std::ostream& report) : mReport(report) {}
    virtual ~FixtureReader() = default;

    virtual std::unique_ptr<FixtureClassArray> LoadFixtures(QString const& path) = 0;

protected:
    std::ostream& mReport;
};

class CEFFixtureReader : public FixtureReader {
public:
    using FixtureReader::FixtureReader;

    // Appends one result per Fixture element; false, with nothing appended,
    // when the file cannot be opened or is refused (CefXmlLoader::Check).
    static bool ProcessCefFixtureFile(QString const& path, std::vector<FixtureResult>& results);
    // The same, with the reason of a refusal and progress over the file.
    static bool ProcessCefFixtureFile(QString const& path, std::vector<FixtureResult>& results,
                                      QString* error, CefProgress const& progress = {});
    // The same with the options; a cancelled read returns true with the
    // fixtures before the point where it stopped.
    static bool ProcessCefFixtureFile(QString const& path, std::vector<FixtureResult>& results,
                                      QString* error, CefReadOptions const& options);
    // The same, handing each result to take as soon as its fixture is read,
    // so that the caller keeps only what it needs of each; when the answer is
    // false the caller drops what it was given.
    static bool ProcessCefFixtureFile(QString const& path, std::function<void(FixtureResult&&)> const& take,
                                      QString* error, CefReadOptions const& options);
    // Writes the path and one line per fixture; true only when all converted.
    static bool ProcessCefFixtureFile(QString const& path, std::ostream& report, FixtureClassArray& classes);

    std::unique_ptr<FixtureClassArray> LoadFixtures(QString const& path) override;

    // ---- statistics over CEF files
    static bool ReportCefStatistics(QString const& path, CefStatistics& statistics, std::ostream& report);
    // The category of the first fixture that reads.
    static bool GetCategory(QString const& path, QString& category, std::ostream& report);
    static bool IsSmokeHaze(QString const& path, bool& smokeHaze, std::ostream& report);
};

class KSFIXFixtureReader : public FixtureReader {
public:
    using FixtureReader::FixtureReader;

    // Empty, with a line on the report, when the file does not read.
    std::unique_ptr<FixtureClassArray> LoadFixtures(QString const& path) override;
    // A new class (count 0), or null.
    static FixtureClass* LoadFixture(QString const& path);
};

class JsonFixtureReader : public FixtureReader {
public:
    using FixtureReader::FixtureReader;

    // Empty, with a line on the report, when the file does not read.
    std::unique_ptr<FixtureClassArray> LoadFixtures(QString const& path) override;
    // A new class (count 0), or null.
    static FixtureClass* LoadFixture(QString const& path);
};

} // namespace lxe
