// Reads a CEF file in a process of its own, for the tests that need one and
// for measuring: a test of memory shortage gives an address-space limit, the
// process's size once started plus the headroom given in KiB (0: no limit);
// a test of the import texts runs it under several hash seeds. "results"
// keeps every result, without the converter's reports; "upload" reads as
// Upload Cef does, keeping each converted fixture compressed, then builds
// each again whole, one at a time, as the upload sends them. Prints
// "read <fixtures>" and each fixture's import text on a line of its own (its
// line breaks written as "\\n"; empty when it did not convert; "upload"
// gives the converted ones only), or "refused: <reason>"; an upload that
// runs short of memory while it builds the fixtures again ends with "not
// sent: not enough memory, <fixtures not sent>". A shortage that escapes the
// reader ends the process by std::terminate. The peak resident size goes to
// the standard error as "peak <KiB>". A colour map (KSColourMap.bin) gives
// the colours of the file's filters, as the program's does. "check" only
// checks the file, printing "taken" or "refused: <reason>" and the work of
// Qt's readers (ReaderWork) as "work stream <characters> dom <characters>
// readers <readers> reports <progress reports> longest <characters>".
//   CefReadChild <file> <headroom KiB> [reports|results|upload [colour map]|check]

#include "KSFixtureLib/CefColourMap.h"
#include "KSFixtureLib/CefFixtureReader.h"
#include "KSFixtureLib/CefUploadSource.h"

#include "CAF/CAFCore/CafCore.h"
#include "MacWin/my_windows.h"

#include "CefReaderWork.h"
#include "ProcessLimits.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

void PrintLine(std::string const& text)
{
    for (char const c : text) {
        if (c == '\n')
            std::fputs("\\n", stdout);
        else
            std::putchar(c);
    }
    std::putchar('\n');
}

// As Upload Cef reads and sends: only the fixture on its way exists whole.
int Upload(QString const& path)
{
    lxe::CefUploadSource fixtures;
    std::size_t read = 0;
    auto const take = [&](lxe::FixtureResult&& result) {
        ++read;
        if (auto* fixtureClass = dynamic_cast<lxe::FixtureClass*>(result.GetClass()))
            fixtures.Add(lxe::CefUploadFixture(*fixtureClass));
    };
    QString error;
    lxe::CefReadOptions options;
    options.keepReports = false;
    if (!lxe::CEFFixtureReader::ProcessCefFixtureFile(path, take, &error, options)) {
        std::printf("refused: %s\n", error.toUtf8().constData());
        return 0;
    }
    std::printf("read %zu\n", read);
    try {
        for (COMPtr<IFixtureClass> sent = fixtures.Next(); sent; sent = fixtures.Next())
            PrintLine(sent->UploadState().mImportText);
    } catch (std::bad_alloc const&) {
        std::printf("not sent: not enough memory, %u\n", fixtures.Remaining());
    }
    return 0;
}

int CheckOnly(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 5;
    cef_test::ReaderWork work;
    QString error;
    if (lxe::CefXmlLoader::Check(file, &error, work.Progress(), work.Judged()))
        std::printf("taken\n");
    else
        std::printf("refused: %s\n", error.toUtf8().constData());
    std::printf("work stream %lld dom %lld readers %d reports %d longest %lld\n",
                work.StreamCharacters(),
                work.DomCharacters(),
                work.Readers(),
                work.Reports(),
                work.LongestStep());
    return 0;
}

int Read(QString const& path, bool keepReports)
{
    static std::string const kNone;
    std::vector<lxe::FixtureResult> results;
    QString error;
    lxe::CefReadOptions options;
    options.keepReports = keepReports;
    if (!lxe::CEFFixtureReader::ProcessCefFixtureFile(path, results, &error, options)) {
        std::printf("refused: %s\n", error.toUtf8().constData());
        return 0;
    }
    std::printf("read %zu\n", results.size());
    for (lxe::FixtureResult const& result : results) {
        IFixtureClass* fixtureClass = result.GetClass();
        PrintLine(fixtureClass ? fixtureClass->UploadState().mImportText : kNone);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    char const* const mode = argc > 3 ? argv[3] : "reports";
    bool const upload = std::strcmp(mode, "upload") == 0;
    bool const check = std::strcmp(mode, "check") == 0;
    if (argc < 3 || argc > 5
        || !(upload || check || std::strcmp(mode, "results") == 0 || std::strcmp(mode, "reports") == 0))
        return 2;
    if (argc == 5 && !lxe::CefColourMap::ReadColourMap(QString::fromLocal8Bit(argv[4])))
        return 4;
    // Output needs no memory once the limit is set.
    static char output[1 << 16];
    std::setvbuf(stdout, output, _IOFBF, sizeof output);
    QString const path = QString::fromLocal8Bit(argv[1]);
    unsigned long long const headroom = std::strtoull(argv[2], nullptr, 10);
    if (headroom > 0 && !ks::test::LimitAddressSpace(headroom * 1024))
        return 3;
    if (upload) {
        // The upload keeps each class's record in the framework's stream.
        CoInitialize(0);
        CAFCore::InitCAFCore();
    }
    int const result = upload ? Upload(path)
        : check               ? CheckOnly(path)
                              : Read(path, std::strcmp(mode, "reports") == 0);
    std::fprintf(stderr, "peak %ld\n", ks::test::StatusKiB("VmHWM:"));
    return result;
}
