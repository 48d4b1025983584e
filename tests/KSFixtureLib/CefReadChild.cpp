// Reads a CEF file in a process of its own, for the tests that need one and
// for measuring: a test of memory shortage gives an address-space limit, the
// process's size once started plus the headroom given in KiB (0: no limit);
// a test of the import texts runs it under several hash seeds; "upload" reads
// as Upload Cef does, without the converter's reports. Prints
// "read <fixtures>" and each fixture's import text on a line of its own (its
// line breaks written as "\\n"; empty when it did not convert), or
// "refused: <reason>". A shortage that escapes the reader ends the process by
// std::terminate.
//   CefReadChild <file> <headroom KiB> [upload]

#include "KSFixtureLib/CefFixtureReader.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool LimitAddressSpace(unsigned long long headroomKiB)
{
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    if (!(statm >> pages))
        return false;
    rlimit limit{};
    limit.rlim_cur = pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) + headroomKiB * 1024;
    limit.rlim_max = limit.rlim_cur;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "upload") == 0))
        return 2;
    // Output needs no memory once the limit is set.
    static char output[1 << 16];
    std::setvbuf(stdout, output, _IOFBF, sizeof output);
    static std::string const kNone;
    QString const path = QString::fromLocal8Bit(argv[1]);
    unsigned long long const headroom = std::strtoull(argv[2], nullptr, 10);
    if (headroom > 0 && !LimitAddressSpace(headroom))
        return 3;
    std::vector<lxe::FixtureResult> results;
    QString error;
    lxe::CefReadOptions options;
    options.keepReports = argc == 3;
    if (!lxe::CEFFixtureReader::ProcessCefFixtureFile(path, results, &error, options)) {
        std::printf("refused: %s\n", error.toUtf8().constData());
        return 0;
    }
    std::printf("read %zu\n", results.size());
    for (lxe::FixtureResult const& result : results) {
        IFixtureClass* fixtureClass = result.GetClass();
        std::string const& text = fixtureClass ? fixtureClass->UploadState().mImportText : kNone;
        for (char const c : text) {
            if (c == '\n')
                std::fputs("\\n", stdout);
            else
                std::putchar(c);
        }
        std::putchar('\n');
    }
    return 0;
}
