// Arbitrary text read as a fixture class's JSON, as .json files, the cloud and
// the import supply it. The only failures allowed are the documented ones (the
// integer 0, jsonxx::cjj::XJson, CAF::XCAF); nothing may crash, leak or reach
// an assertion. A class that reads must give the same class back from its
// JSON and its enciphered text, and the same definition from its .ksfix bytes
// (which name modes that have no names).
#include "CAF/CAFCore/CafCore.h"
#include "CAF/Client/Errors/CAFX.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "MacWin/my_windows.h"
#include "json++/cjj.h"
#include "util/COMPtr.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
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
    static const bool started = StartFramework();
    (void)started;
    const COMPtr<lxe::FixtureClass> fixtureClass = Read(std::string(reinterpret_cast<char const*>(data), size));
    if (!fixtureClass.IsValid())
        return 0;
    const std::string json = fixtureClass->JsonText();
    std::ostringstream report;
    fixtureClass->StreamAsText1(report);
    fixtureClass->mDefn.IntegrityCheck(report);

    const COMPtr<lxe::FixtureClass> fromJson = Read(json);
    Check(fromJson.IsValid() && fromJson->JsonText() == json);
    const COMPtr<lxe::FixtureClass> fromHex(
        new lxe::FixtureClass(lxe::kFixtureFormatEncipheredHex, fixtureClass->AsEncryptedHex(), 0));
    Check(fromHex->JsonText() == json);
    const std::vector<unsigned char> file = fixtureClass->AsKSFIX();
    const COMPtr<lxe::FixtureClass> fromFile(lxe::FixtureClass::ReadKSFIX(file.data(), file.size()));
    Check(fromFile.IsValid() && fromFile->mDefn == fixtureClass->mDefn);
    Check(fromFile->mClassId == fixtureClass->mClassId && fromFile->mIdHistory == fixtureClass->mIdHistory);
    return 0;
}
