#pragma once

// The program's run between creating the Qt application and ending the
// process: the framework, the splash screen, the main window, the event loop
// and the shutdown that follows it.

#include "source/AppMainWindow.h"

#include <functional>
#include <memory>

class QApplication;

namespace sentry {
class SentryWrapper;
}

namespace velmora {

// Keeps freed heap in the process instead of handing it back at once: the
// fixture library panel frees and takes anew megabytes for every list of all
// modes, and where each page taken anew costs microseconds that doubles the
// wait. Up to 64 MB in each of two heap arenas. A setting the user made (glibc's
// environment variable or tunable) stands instead, and an allocator
// preloaded in glibc's place takes none of them.
void TuneHeap();
// A glibc malloc parameter (mallopt's) and the value TuneHeap gives it.
struct HeapParameter {
    int parameter;
    int value;
};
// Those TuneHeap sets, with the environment `variable` gives (std::getenv's answers).
std::vector<HeapParameter> HeapParametersToSet(std::function<char const*(char const*)> const& variable);
// From here on an exit() on any thread keeps the work and ends the process
// within a bound (ExitHandOver); called again where Qt made registries of
// its own, whose teardown at exit must come after it.
void HandExitsOver();
// The logs and trace.ini live under <application support>/TolmiraGroup/Velmora/.
void StartTracing();
// Null when crash reporting could not start; the failure is in the boot log.
std::unique_ptr<sentry::SentryWrapper> StartCrashReporting();
// Organisation, domain and name, which also name the settings store.
void NameApplication();

struct RunOptions {
    ShellOptions shell;
    // False where the framework is already running (the tests).
    bool startFramework = true;
    // Called with the main window once it is built, before it is shown.
    std::function<void(AppMainWindow&)> onWindow;
};

// Sets the cipher of the fixture text form from the settings; must run before
// any thread reads or writes fixture text.
void ApplyFixtureCipherKey();

// The settings file holds the service account's password: only the user may read it.
void ProtectSettingsFile();

// The exit code when the workspace could not be saved at an ending (the
// desktop session, a lost display): its content went to a recovery file.
constexpr int kWorkspaceUnsavedExitCode = 2;
// The same, but no place took a recovery file either: the changes are lost.
constexpr int kWorkspaceLostExitCode = 3;

// Whether SIGTERM, SIGINT, SIGHUP or an exit() on another thread asked the
// running program to end: long work stops at its next step and asks nothing more.
bool TerminationRequested();

// Returns the event loop's exit code: 0 after the window was closed, 1 after a
// failed sign-in, which saves nothing, kWorkspaceUnsavedExitCode or
// kWorkspaceLostExitCode after a failed save at the end (none where nothing
// changed since the file was read or saved). Recovery files of earlier runs
// are named at start.
int run(QApplication& application, RunOptions const& options = RunOptions());

} // namespace velmora
