// Arbitrary bytes as a CEF file on disk, through the whole import: the check,
// the fixture-by-fixture reader and every conversion. A small document that
// both readers accept must give the same Fixture trees as Qt's whole-document
// DOM. An input starting "BIG:" becomes the rest, a long element the import
// skips, and the rest again; both halves must give the same results (nothing
// carries over from one fixture to the next). The element is sized so that
// such an input stays well within the run's -timeout under ASan; a file above
// the old 32 MiB cap is FixtureStreamTest's.

#include "FuzzFramework.h"
#include "KSFixtureLib/CefColourMap.h"
#include "KSFixtureLib/CefFixtureReader.h"
#include "KSFixtureLib/CefFixtureStream.h"
#include "KSFixtureLib/CefXmlLoader.h"
#include "KSFixtureLib/DomElementText.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kCompareBytes = 64 * 1024;
constexpr int kPaddingBytes = 256 * 1024;

void CompareWithWholeDom(QByteArray xml)
{
    QDomDocument whole;
    if (!whole.setContent(xml))
        return;
    QBuffer buffer(&xml);
    buffer.open(QIODevice::ReadOnly);
    if (!lxe::CefXmlLoader::Check(buffer))
        return;
    buffer.seek(0);
    lxe::CefFixtureStream stream(buffer);
    QDomElement fixture = whole.documentElement().firstChildElement(QStringLiteral("Fixture"));
    for (QDomElement streamed = stream.Next(); !streamed.isNull(); streamed = stream.Next()) {
        fuzzing::Check(!fixture.isNull() && cef_test::SavedElement(streamed) == cef_test::SavedElement(fixture));
        fixture = fixture.nextSiblingElement(QStringLiteral("Fixture"));
    }
    fuzzing::Check(fixture.isNull() && !stream.HasError());
}

QString const& FilePath()
{
    static fuzzing::TempFolder const folder("cef-file-fuzz");
    static QString const path = QString::fromStdString(folder.Path()) + QStringLiteral("/input.cef");
    return path;
}

bool Write(QByteArray const& bytes)
{
    QFile file(FilePath());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool SameResult(lxe::FixtureResult const& a, lxe::FixtureResult const& b)
{
    return a.IsOk() == b.IsOk() && a.GetError() == b.GetError() && a.GetReport() == b.GetReport();
}

void ReadFile(bool big)
{
    std::vector<lxe::FixtureResult> results;
    QString error;
    qint64 lastDone = 0;
    lxe::CefProgress const progress = [&lastDone](qint64 done, qint64 total) {
        fuzzing::Check(done >= lastDone && done <= total);
        lastDone = done;
    };
    bool const read = lxe::CEFFixtureReader::ProcessCefFixtureFile(FilePath(), results, &error, progress);
    fuzzing::Check(read ? error.isEmpty() : !error.isEmpty() && results.empty());
    if (!read || !big)
        return;
    fuzzing::Check(results.size() % 2 == 0);
    std::size_t const half = results.size() / 2;
    for (std::size_t i = 0; i < half; ++i)
        fuzzing::Check(SameResult(results[i], results[half + i]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzing::StartFrameworkOnce();
    lxe::CefColourMap::smColourMap = {
        {QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}")), QStringLiteral("#ff0000")}};
    QByteArray input(reinterpret_cast<char const*>(data), int(size));
    bool const big = input.startsWith("BIG:");
    if (big) {
        QByteArray const body = input.mid(4);
        input = "<Library>" + body + "<Padding>" + QByteArray(kPaddingBytes, 'p') + "</Padding>" + body
            + "</Library>";
    } else if (input.size() <= kCompareBytes) {
        CompareWithWholeDom(input);
    }
    if (Write(input))
        ReadFile(big);
    return 0;
}
