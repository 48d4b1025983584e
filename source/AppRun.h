#pragma once

// The program's run between creating the Qt application and ending the
// process: the framework, the splash screen, the main window, the event loop
// and the shutdown that follows it.

#include "source/AppMainWindow.h"

class QApplication;

namespace velmora {

struct RunOptions {
    ShellOptions shell;
    // False where the framework is already running (the tests).
    bool startFramework = true;
};

// Sets the cipher of the fixture text form from the settings; must run before
// any thread reads or writes fixture text.
void ApplyFixtureCipherKey();

// The settings file holds the service account's password: only the user may read it.
void ProtectSettingsFile();

// Returns the event loop's exit code: 0 after the window was closed, 1 after a
// failed sign-in, which saves nothing.
int run(QApplication& application, RunOptions const& options = RunOptions());

} // namespace velmora
