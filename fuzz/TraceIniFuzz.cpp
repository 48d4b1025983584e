// Arbitrary bytes read as trace.ini into a fresh group tree, written back and
// read again into another. Nothing may crash; no name past the bounds becomes
// a group; what is written reads back to the same groups and own bits, and is
// then written again byte for byte.
#include "FuzzFramework.h"

#include "TraceSys/TraceConfig.h"
#include "TraceSys/TraceGroups.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

using cj::tracesys::TraceGroups;
using fuzzing::Check;

std::string const& Folder()
{
    static const fuzzing::TempFolder folder("trace-ini-fuzz");
    return folder.Path();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, bool> OwnBits(const TraceGroups& groups)
{
    std::map<std::string, bool> bits;
    for (std::uint32_t id = 0; id < groups.GetNumberGroups(); ++id)
        bits[groups.GetGroupNameByIndex(id)] = groups.IsGroupEnabledByIndex(id);
    return bits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    const std::string input = Folder() + "/input.ini";
    const std::string written = Folder() + "/written.ini";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
    }
    TraceGroups first;
    cj::tracesys::ReadTraceConfig(input, first);
    Check(first.GetNumberGroups() <= cj::tracesys::kMaxGroups);
    for (std::uint32_t id = 0; id < first.GetNumberGroups(); ++id)
        Check(first.GetGroupNameByIndex(id).size() <= 256);
    Check(cj::tracesys::WriteTraceConfig(written, first));
    const std::string text = ReadFile(written);

    TraceGroups second;
    Check(cj::tracesys::ReadTraceConfig(written, second) == 0);
    Check(OwnBits(second) == OwnBits(first));
    Check(cj::tracesys::WriteTraceConfig(written, second));
    Check(ReadFile(written) == text);
    return 0;
}
