// Arbitrary text read as a fixture class's JSON, as .json files, the cloud and
// the import supply it. The only failures allowed are the documented ones (the
// integer 0, jsonxx::cjj::XJson, CAF::XCAF); nothing may crash, leak or reach
// an assertion. A class that reads must give the same class back from its
// JSON and its enciphered text, and its identity back from its .ksfix bytes
// (whose record names modes that have no names and carries no names of
// attribute sets).
#include "CAF/Client/Errors/CAFX.h"
#include "FuzzFramework.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "json++/cjj.h"
#include "util/COMPtr.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

COMPtr<lxe::FixtureClass> Read(std::string const& json)
{
    try {
        return COMPtr<lxe::FixtureClass>(new lxe::FixtureClass(CAF::String(json), 0));
    } catch (int) {
    } catch (jsonxx::cjj::XJson const&) {
    } catch (CAF::XCAF const&) {
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzing::StartFrameworkOnce();
    const COMPtr<lxe::FixtureClass> fixtureClass =
        Read(std::string(reinterpret_cast<char const*>(data), size));
    if (!fixtureClass.IsValid())
        return 0;
    const std::string json = fixtureClass->JsonText();
    std::ostringstream report;
    fixtureClass->StreamAsText1(report);
    fixtureClass->mDefn.IntegrityCheck(report);

    const COMPtr<lxe::FixtureClass> fromJson = Read(json);
    fuzzing::Check(fromJson.IsValid() && fromJson->JsonText() == json);
    const COMPtr<lxe::FixtureClass> fromHex(
        new lxe::FixtureClass(lxe::kFixtureFormatEncipheredHex, fixtureClass->AsEncryptedHex(), 0));
    fuzzing::Check(fromHex->JsonText() == json);
    const std::vector<unsigned char> file = fixtureClass->AsKSFIX();
    const COMPtr<lxe::FixtureClass> fromFile(lxe::FixtureClass::ReadKSFIX(file.data(), file.size()));
    fuzzing::Check(fromFile.IsValid());
    fuzzing::Check(fromFile->mClassId == fixtureClass->mClassId);
    fuzzing::Check(fromFile->mIdHistory == fixtureClass->mIdHistory);
    return 0;
}
