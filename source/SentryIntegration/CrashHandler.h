#pragma once

// The crash client's fatal-signal side. On a segmentation fault, bus error,
// illegal instruction, floating-point error or abort it writes one report (the
// signal, the fixed header, tags, user, breadcrumbs, attachments and the
// backtrace) from texts prepared beforehand, then lets the process die by the
// same signal. The alternate signal stack belongs to the thread that installs,
// so a stack overflow on another thread ends the process without a report.

#include <string>
#include <vector>

namespace crash {

struct Attachment {
    std::string path;
    std::string copyName; // unique within a report
};

// The parts of every report that are fixed while the client runs.
struct ReportSetup {
    std::string reportsDir;
    std::string header; // whole lines
    std::vector<Attachment> attachments;
};

// False, changing nothing, when handlers are installed already or cannot be.
bool InstallCrashHandler(ReportSetup setup);
// Restores the handlers and the alternate stack found at installation.
void UninstallCrashHandler();

// The changing parts, each a whole pre-formatted text of complete lines; the
// breadcrumbs keep the latest ones.
void PublishTags(std::string text);
void PublishUser(std::string text);
void PublishBreadcrumb(std::string text);

// A report for a captured event: its first line, then the common parts (no backtrace).
// Callers serialise it with their publishing.
bool WriteEventReport(const std::string& firstLine);

} // namespace crash
