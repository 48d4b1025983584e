/*
 * Runs a trace program as a child process with its own data folder and environment, collects its
 * standard output, and gives helpers to split and normalise the log files it writes. TempDataHome
 * makes the folder that becomes the child's XDG_DATA_HOME and reads and writes files below the
 * application's subfolder there. RunChild builds argv and envp from strings, spawns the program
 * with stdout sent into a pipe, reads the pipe to its end and then reaps the child. SplitCrLf and
 * WithoutTime turn a log's text into lines without their leading times.
 */
#include "tests/TraceSys/ChildRun.h"

#include <boost/filesystem.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tracetest {

TempDataHome::TempDataHome()
{
    std::string pattern = (boost::filesystem::temp_directory_path() / "tracetest-XXXXXX").string();
    // mkdtemp replaces the X characters in place and creates the folder; the stored path ends in a
    // slash so relative names can be appended directly.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    mPath = pattern + "/";
}

TempDataHome::~TempDataHome()
{
    // The error_code overload keeps removal failures from throwing out of the destructor.
    boost::system::error_code ec;
    boost::filesystem::remove_all(mPath, ec);
}

std::string TempDataHome::AppPath(const std::string& relative) const
{
    return mPath + "TolmiraGroup/Velmora/" + relative;
}

bool TempDataHome::Exists(const std::string& relative) const
{
    return boost::filesystem::exists(AppPath(relative));
}

std::string TempDataHome::Read(const std::string& relative) const
{
    // A missing file leaves the stream unopened, and the result is an empty string.
    std::ifstream in(AppPath(relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void TempDataHome::Write(const std::string& relative, const std::string& bytes) const
{
    // Missing parent folders are created first; an existing file is truncated and overwritten.
    boost::filesystem::create_directories(boost::filesystem::path(AppPath(relative)).parent_path());
    std::ofstream(AppPath(relative), std::ios::binary | std::ios::trunc) << bytes;
}

namespace {

std::string VariableName(const std::string& entry)
{
    // An entry without '=' gives the whole entry as its name.
    return entry.substr(0, entry.find('='));
}

std::vector<std::string> ChildEnvironment(const std::string& dataHome, std::vector<std::string> settings)
{
    // The data folder goes first in the settings, so it replaces any XDG_DATA_HOME the parent
    // inherited. Each inherited variable named in the settings is dropped, and the settings are
    // appended after the rest.
    settings.insert(settings.begin(), "XDG_DATA_HOME=" + dataHome);
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string name = VariableName(*entry);
        const bool replaced = std::any_of(
            settings.begin(), settings.end(), [&](const std::string& s) { return VariableName(s) == name; });
        if (!replaced)
            env.emplace_back(*entry);
    }
    env.insert(env.end(), settings.begin(), settings.end());
    return env;
}

// The pointers point into the strings, so the vector must stay alive and unchanged until the
// spawn. The trailing null ends the list, as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::string ReadAll(int fd)
{
    std::string output;
    char buffer[4096];
    ssize_t n;
    // The loop stops at end of file (0) or on an error (-1). End of file comes only once every
    // write end of the pipe is closed.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(n));
    return output;
}

} // namespace

ChildResult RunChild(const std::string& program, const std::string& dataHome,
                     const std::vector<std::string>& args, const std::vector<std::string>& environment)
{
    // The program path doubles as argv[0]; posix_spawn does not search PATH, so it must be a path
    // the process can reach.
    std::vector<std::string> argTexts{program};
    argTexts.insert(argTexts.end(), args.begin(), args.end());
    std::vector<std::string> envTexts = ChildEnvironment(dataHome, environment);
    std::vector<char*> argv = Pointers(argTexts);
    std::vector<char*> envp = Pointers(envTexts);

    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end and the read end is closed; stderr stays
    // the parent's.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("posix_spawn failed");
    }
    // The parent closed its own write end above, so the read sees end of file when the child
    // exits. Reading everything before waitpid keeps a child with large output from blocking on a
    // full pipe.
    ChildResult result{-1, ReadAll(pipeFds[0])};
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A normal exit gives its status. A child killed by signal 9 gives 128 + 9 = 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    // For example, "a\r\nb" gives "a" and "b", "a\r\n" gives only "a", and empty text gives no
    // lines.
    for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

std::string WithoutTime(const std::string& line)
{
    // 'd' stands for any digit; the two decimals are always zeros.
    const std::string pattern = "dddd-dd-dd dd:dd:dd.00, ";
    if (line.size() < pattern.size())
        return "BAD TIME: " + line;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Each 'd' position must hold a digit and every other position must match exactly. For
        // example, a line with a valid time followed by "INFO, g, x" returns "INFO, g, x".
        const bool ok = pattern[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0
                                          : line[i] == pattern[i];
        if (!ok)
            return "BAD TIME: " + line;
    }
    return line.substr(pattern.size());
}

} // namespace tracetest
