#pragma once

// lxe::FixtureResult: what became of one CEF fixture: its class (one
// reference held) or none, the converter's report, the error text ("OK" on
// success) and whether it converted. Results are kept by value.

#include "KSEngineBase/Fixture/IFixtureClass.h"
#include "util/COMPtr.h"

#include <string>

namespace lxe {

class FixtureResult {
public:
    FixtureResult(bool ok, IFixtureClass* fixtureClass, std::string report, std::string error);

    bool IsOk() const { return mOk; }
    // Null when the fixture did not convert.
    IFixtureClass* GetClass() const { return mClass.Get(); }
    std::string const& GetReport() const { return mReport; }
    std::string const& GetError() const { return mError; }

private:
    COMPtr<IFixtureClass> mClass;
    std::string mReport;
    std::string mError;
    bool mOk;
};

} // namespace lxe
