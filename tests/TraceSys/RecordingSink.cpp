/*
 * Sends every trace message to a function sink that stores message texts in a process-wide list,
 * with the route set up once on first use.
 */
#include "tests/TraceSys/RecordingSink.h"

#include "TraceSys/TraceSysAPI.h"

namespace tracetest {
namespace {

std::vector<std::string>& Received()
{
    static std::vector<std::string> sReceived;
    return sReceived;
}

void Receive(unsigned int, unsigned int, const char* text)
{
    Received().push_back(text);
}

} // namespace

const std::vector<std::string>& RecordEveryMessage()
{
    // The lambda runs only on the first call, so repeated calls add no second route.
    static const bool sRouted = [] {
        unsigned int filter = 0;
        unsigned int sink = 0;
        TraceSysCreateAllPassFilter(&filter);
        TraceSysCreateFunctionOutput(Receive, &sink);
        TraceSysAddRoute(filter, sink);
        return true;
    }();
    (void)sRouted;
    return Received();
}

} // namespace tracetest
