// Arbitrary bytes read as a .ksfix file or fixture drag data. Nothing may
// crash, leak, throw or reach an assertion; a class that reads must report on
// itself and write out as a file that reads back to the same class.
#include "CAF/CAFCore/CafCore.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "MacWin/my_windows.h"
#include "util/COMPtr.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

void StopFramework()
{
    CAFCore::CleanupCAFCore();
    CoUninitialize();
}

bool StartFramework()
{
    CoInitialize(0);
    CAFCore::InitCAFCore();
    std::atexit(StopFramework);
    return true;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static const bool started = StartFramework();
    (void)started;
    const COMPtr<lxe::FixtureClass> fixtureClass(lxe::FixtureClass::ReadKSFIX(data, size));
    if (!fixtureClass.IsValid())
        return 0;
    std::ostringstream report;
    fixtureClass->StreamAsText1(report);
    fixtureClass->mDefn.IntegrityCheck(report);
    const std::vector<unsigned char> file = fixtureClass->AsKSFIX();
    const COMPtr<lxe::FixtureClass> back(lxe::FixtureClass::ReadKSFIX(file.data(), file.size()));
    Check(back.IsValid());
    Check(back->AsKSFIX() == file);
    Check(back->JsonText() == fixtureClass->JsonText());
    return 0;
}
