#pragma once

// Running trace programs in child processes against a temporary data folder, and
// reading the files they leave.

#include <string>
#include <vector>

namespace tracetest {

// A fresh data folder ($XDG_DATA_HOME of the children), removed at the end.
class TempDataHome {
public:
    TempDataHome();
    ~TempDataHome();
    TempDataHome(const TempDataHome&) = delete;
    TempDataHome& operator=(const TempDataHome&) = delete;

    const std::string& Path() const { return mPath; }
    // <data>/TolmiraGroup/Velmora/ + relative
    std::string AppPath(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    std::string Read(const std::string& relative) const;
    void Write(const std::string& relative, const std::string& bytes) const;

private:
    std::string mPath;
};

struct ChildResult {
    int exitCode;
    std::string output;
};

// Runs the program with the arguments and XDG_DATA_HOME = dataHome; collects stdout.
// Each "NAME=value" of environment replaces or adds that variable. A child killed
// by a signal gives 128 + the signal number.
ChildResult RunChild(const std::string& program, const std::string& dataHome,
                     const std::vector<std::string>& args, const std::vector<std::string>& environment = {});

// Splits at CR LF; text after the last CR LF is returned as a last element.
std::vector<std::string> SplitCrLf(const std::string& text);

// The line without its leading "yyyy-mm-dd hh:mm:ss.00, ", or "BAD TIME: <line>".
std::string WithoutTime(const std::string& line);

} // namespace tracetest
