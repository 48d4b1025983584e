// Arbitrary bytes read as a .ksfix file or fixture drag data. Nothing may
// crash, leak, throw or reach an assertion; a class that reads must report on
// itself and write out as a file that reads back to the same class.
#include "FuzzFramework.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "util/COMPtr.h"

#include <cstdint>
#include <sstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzing::StartFrameworkOnce();
    const COMPtr<lxe::FixtureClass> fixtureClass(lxe::FixtureClass::ReadKSFIX(data, size));
    if (!fixtureClass.IsValid())
        return 0;
    std::ostringstream report;
    fixtureClass->StreamAsText1(report);
    fixtureClass->mDefn.IntegrityCheck(report);
    const std::vector<unsigned char> file = fixtureClass->AsKSFIX();
    const COMPtr<lxe::FixtureClass> back(lxe::FixtureClass::ReadKSFIX(file.data(), file.size()));
    fuzzing::Check(back.IsValid());
    fuzzing::Check(back->AsKSFIX() == file);
    fuzzing::Check(back->JsonText() == fixtureClass->JsonText());
    return 0;
}
