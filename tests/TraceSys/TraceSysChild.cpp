// A program that drives the trace system's C interface from its arguments, for
// the tests that look at the files it leaves:
//   setup:<a|b|ab|->               set up "TolmiraGroup"/"Velmora", a = app log, b = boot log
//   group:<name>:<0|1>             resolve with that default
//   trace:<name>:<severity>:<text> resolve (default on) and trace
//   traceid:<id>:<severity>:<text> trace to a raw id
//   enable:<name>:<0|1>            set the own bit
//   flag:<name>                    print "<name>=<effective flag>"
//   route:<group>:<file>           filter on the group, routed to <file>.txt
//   allpass:<file>                 all-pass filter routed to <file>.txt
//   callback:<group>               filter on the group, routed to a printing callback
//   threads:<threads>:<messages>   each thread traces to its own group "t<n>"

#include "TraceSys/TraceSysAPI.h"
#include "tests/TraceSys/ChildCommand.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using tracetest::SplitCommand;

unsigned int Resolve(const std::string& name, int enable = 1)
{
    bool* flag = nullptr;
    return TraceSysResolveGroup(name.c_str(), enable, &flag);
}

void PrintCallback(unsigned int groupId, unsigned int severity, const char* text)
{
    std::printf("cb %u %u %s\n", groupId, severity, text);
}

void Setup(const std::string& flags)
{
    const TraceSetup setup{nullptr,
                           "Velmora",
                           "TolmiraGroup",
                           nullptr,
                           flags.find('a') != std::string::npos,
                           flags.find('b') != std::string::npos};
    TraceSysSetup(&setup);
}

void RouteToFile(unsigned int filter, const std::string& file)
{
    unsigned int sink = 0;
    TraceSysCreateFileOutput(file.c_str(), &sink);
    TraceSysAddRoute(filter, sink);
}

void Threads(int threads, int messages)
{
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, messages] {
            const unsigned int group = Resolve("t" + std::to_string(t));
            for (int i = 0; i < messages; ++i)
                TraceSysTrace(group, 3, ("message " + std::to_string(i)).c_str());
        });
    for (std::thread& worker : workers)
        worker.join();
}

void Run(const std::string& command)
{
    const std::string verb = SplitCommand(command, 2)[0];
    if (verb == "setup") {
        Setup(SplitCommand(command, 2)[1]);
    } else if (verb == "group") {
        const auto f = SplitCommand(command, 3);
        Resolve(f[1], std::atoi(f[2].c_str()));
    } else if (verb == "trace" || verb == "traceid") {
        const auto f = SplitCommand(command, 4);
        const unsigned int id = verb == "trace" ? Resolve(f[1]) : static_cast<unsigned int>(std::stoul(f[1]));
        TraceSysTrace(id, static_cast<unsigned int>(std::stoul(f[2])), f[3].c_str());
    } else if (verb == "enable") {
        const auto f = SplitCommand(command, 3);
        TraceSysEnableGroup(Resolve(f[1]), std::atoi(f[2].c_str()));
    } else if (verb == "flag") {
        bool* flag = nullptr;
        const auto f = SplitCommand(command, 2);
        TraceSysResolveGroup(f[1].c_str(), 1, &flag);
        std::printf("%s=%d\n", f[1].c_str(), *flag ? 1 : 0);
    } else if (verb == "route" || verb == "callback") {
        const auto f = SplitCommand(command, 3);
        unsigned int filter = 0;
        TraceSysCreateTraceFilter(&filter);
        TraceSysAddFilterGroup(filter, Resolve(f[1]));
        if (verb == "route") {
            RouteToFile(filter, f[2]);
        } else {
            unsigned int sink = 0;
            TraceSysCreateFunctionOutput(PrintCallback, &sink);
            TraceSysAddRoute(filter, sink);
        }
    } else if (verb == "allpass") {
        unsigned int filter = 0;
        TraceSysCreateAllPassFilter(&filter);
        RouteToFile(filter, SplitCommand(command, 2)[1]);
    } else if (verb == "threads") {
        const auto f = SplitCommand(command, 3);
        Threads(std::atoi(f[1].c_str()), std::atoi(f[2].c_str()));
    } else {
        std::fprintf(stderr, "unknown command %s\n", command.c_str());
        std::exit(2);
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        Run(argv[i]);
    std::fflush(stdout);
    return 0;
}
