/*
 * Builds one fixture's result, moving the report and error strings in rather than copying them.
 */
#include "KSFixtureLib/CefFixtureResult.h"

#include <utility>

namespace lxe {

FixtureResult::FixtureResult(bool ok, IFixtureClass* fixtureClass, std::string report, std::string error)
    : mClass(fixtureClass), mReport(std::move(report)), mError(std::move(error)), mOk(ok)
{
}

} // namespace lxe
