#pragma once

// The settings store warns through spdlog's default logger, whose own output
// is the terminal. Routed, each warning also goes to the trace group "app"
// (AppLog.txt), and each about a stored value to a target, the window's
// Status Output, on the GUI thread; warnings from before a target is set wait
// for it. A key outside the table or read as another type is the program's
// own doing: the log only.

#include <functional>
#include <string>

class SettingWarnings {
public:
    using Target = std::function<void(const std::string&)>;

    // Adds the routing sink to the default logger; a second call adds nothing.
    static void Route();
    // GUI thread. An empty target detaches; warnings then wait again.
    static void SetTarget(Target target);
};
