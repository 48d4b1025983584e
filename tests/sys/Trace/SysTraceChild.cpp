// A program that traces through the front end as the application does, driven by
// its arguments, for the tests that look at the files it leaves:
//   start                          the application's start-up sequence
//   start:<a|b|ab|->               the same with a = application log, b = boot log
//   root:<folder/>                 the root of the files, set before start
//   msg:<group>:<severity>:<text>  the caller pattern on a group
//   instance:<group>:<text>        the caller pattern with an instance message
//   long:<group>:<length>          a text of that many 'x'
//   child:<parent>:<name>          a group with a parent, known as "<parent>.<name>"
//   enabled:<group>                print "<group>=<IsEnabled>"
//   enable:<group>:<0|1>           the group's own switch
//   printf:<text>                  sys::trace::printf
//   threads:<threads>:<messages>:<own|shared>
//   locale:<name>                  the process's C and C++ locales, as a Qt application sets them
//   numbers:<group>                1234567 and 1234.5 through the stream, 1234.5 through printf
// Groups are the static ones by name, else created on first mention.

#include "sys/Trace/Trace.h"
#include "tests/TraceSys/ChildCommand.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using tracetest::SplitCommand;

using sys::trace::Group;

std::map<std::string, Group*>& Groups()
{
    namespace g = sys::trace::groups;
    static auto* const groups = new std::map<std::string, Group*>{{"Global", &g::global},
                                                                  {"syslib", &g::sys},
                                                                  {"utillib", &g::util},
                                                                  {"caflib", &g::caf},
                                                                  {"netlib", &g::netlib},
                                                                  {"module", &g::module},
                                                                  {"app", &g::app},
                                                                  {"bootlog", &g::bootlog}};
    return *groups;
}

Group& Find(const std::string& name)
{
    Group*& group = Groups()[name];
    if (group == nullptr)
        group = new Group(name.c_str(), true);
    return *group;
}

void Trace(Group& group, sys::trace::Severity severity, const std::string& text)
{
    if (!group.IsEnabled())
        return;
    const std::lock_guard<Group> lock(group);
    group.GetStream() << text << '\0';
    group.TraceMsg(severity);
}

void Start(const std::string& logs)
{
    sys::trace::SetApplicationName("Velmora");
    sys::trace::SetCompanyName("TolmiraGroup");
    sys::trace::EnableAppLog(logs.find('a') != std::string::npos);
    sys::trace::EnableBootLog(logs.find('b') != std::string::npos);
    sys::trace::Start();
}

void Threads(int threads, int messages, bool shared)
{
    for (int t = 0; t < threads; ++t)
        Find("t" + std::to_string(t));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, messages, shared] {
            const std::string prefix = "t" + std::to_string(t);
            Group& group = shared ? sys::trace::groups::module : Find(prefix);
            for (int i = 0; i < messages; ++i)
                Trace(group, sys::trace::Info, prefix + " message " + std::to_string(i));
        });
    for (std::thread& worker : workers)
        worker.join();
}

sys::trace::Severity ToSeverity(const std::string& text)
{
    return static_cast<sys::trace::Severity>(std::atoi(text.c_str()));
}

void Run(const std::string& command)
{
    const std::string verb = SplitCommand(command, 2)[0];
    if (verb == "start") {
        const std::string logs = SplitCommand(command, 2)[1];
        Start(command == "start" ? "ab" : logs);
    } else if (verb == "root") {
        sys::trace::SetRootLogPath(SplitCommand(command, 2)[1].c_str());
    } else if (verb == "msg") {
        const auto f = SplitCommand(command, 4);
        Trace(Find(f[1]), ToSeverity(f[2]), f[3]);
    } else if (verb == "instance") {
        const auto f = SplitCommand(command, 3);
        Group& group = Find(f[1]);
        const std::lock_guard<Group> lock(group);
        group.GetStream() << f[2] << '\0';
        group.TraceInstanceMsg(sys::trace::Info, 7);
    } else if (verb == "long") {
        const auto f = SplitCommand(command, 3);
        Trace(Find(f[1]), sys::trace::Info, std::string(std::stoul(f[2]), 'x'));
    } else if (verb == "child") {
        const auto f = SplitCommand(command, 3);
        Groups()[f[1] + "." + f[2]] = new Group(Find(f[1]), f[2].c_str(), true);
    } else if (verb == "enabled") {
        const std::string name = SplitCommand(command, 2)[1];
        std::printf("%s=%d\n", name.c_str(), Find(name).IsEnabled() ? 1 : 0);
    } else if (verb == "enable") {
        const auto f = SplitCommand(command, 3);
        Find(f[1]).Enable(f[2] == "1");
    } else if (verb == "printf") {
        sys::trace::printf("%s", SplitCommand(command, 2)[1].c_str());
    } else if (verb == "locale") {
        const std::string name = SplitCommand(command, 2)[1];
        if (std::setlocale(LC_ALL, name.c_str()) == nullptr)
            std::exit(3);
        std::locale::global(std::locale(name));
    } else if (verb == "numbers") {
        Group& group = Find(SplitCommand(command, 2)[1]);
        const std::lock_guard<Group> lock(group);
        group.GetStream() << 1234567 << ' ' << 1234.5 << '\0';
        group.TraceMsg(sys::trace::Info);
        sys::trace::printf("%.1f", 1234.5);
    } else if (verb == "threads") {
        const auto f = SplitCommand(command, 4);
        Threads(std::atoi(f[1].c_str()), std::atoi(f[2].c_str()), f[3] == "shared");
    } else {
        std::fprintf(stderr, "unknown command %s\n", command.c_str());
        std::exit(2);
    }
}

} // namespace

void TraceAtExit()
{
    Trace(sys::trace::groups::module, sys::trace::Info, "traced at exit");
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        Run(argv[i]);
    std::fflush(stdout);
    return 0;
}
