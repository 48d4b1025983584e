// Arbitrary bytes read as a .ksfix file or fixture drag data. Nothing may
// crash, leak, throw or reach an assertion; a class that reads must report on
// itself and write out as a file that reads back to the same identity. Older
// definition records keep modes unnamed where the current one names them, so
// from the second file on, files and classes must stay the same. No file may
// enter a GUID into the process-wide table.
#include "FuzzFramework.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "util/COMPtr.h"

#include <cstdint>
#include <sstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzing::StartFrameworkOnce();
    static const unsigned int atStart = fuzzing::GivenDynIds();
    const COMPtr<lxe::FixtureClass> fixtureClass(lxe::FixtureClass::ReadKSFIX(data, size));
    fuzzing::CheckFewDynIdsGiven(atStart);
    if (!fixtureClass.IsValid())
        return 0;
    std::ostringstream report;
    fixtureClass->StreamAsText1(report);
    fixtureClass->mDefn.IntegrityCheck(report);
    const std::vector<unsigned char> file = fixtureClass->AsKSFIX();
    const COMPtr<lxe::FixtureClass> back(lxe::FixtureClass::ReadKSFIX(file.data(), file.size()));
    fuzzing::Check(back.IsValid());
    fuzzing::Check(back->mClassId == fixtureClass->mClassId && back->mIdHistory == fixtureClass->mIdHistory);
    const std::vector<unsigned char> again = back->AsKSFIX();
    const COMPtr<lxe::FixtureClass> stable(lxe::FixtureClass::ReadKSFIX(again.data(), again.size()));
    fuzzing::Check(stable.IsValid());
    fuzzing::Check(stable->AsKSFIX() == again);
    fuzzing::Check(stable->JsonText() == back->JsonText());
    return 0;
}
