#pragma once

// When the program is ended without a chance to ask (SIGTERM, SIGINT, SIGHUP,
// a lost display) and the workspace cannot be saved, its content goes to a
// recovery file of its own, readable by the user alone: beside the workspace,
// else in the data root, else in the home folder, else in the temporary
// folder. Each start finds them there (and where the settings remember them)
// and tells of them in the Status Output, the first time in a box too, until
// the user has moved or deleted them.

#include <QString>

class QWidget;

namespace lxe {
class KSFixtureLib;
class MessageLog;
}

namespace velmora {

// Writes the classes the library's workspace store holds to a new recovery
// file and, unless the settings are out of reach (the process is exiting),
// remembers it there; its path, or empty when no place took it. A start
// finds it in its folder either way.
QString WriteWorkspaceRecovery(lxe::KSFixtureLib& library, bool remember = true);

// What the user is told about the recovery file just written (its path from
// WriteWorkspaceRecovery; empty when none was).
QString RecoveryWrittenText(QString const& path);

// Tells of the recovery files found in one message to the log (the window's
// Status Output), with their count, their folders and the newest by name, and
// of those not told of before in a box over the window once the event loop
// runs; forgets the others.
void ReportWorkspaceRecovery(lxe::MessageLog& log, QWidget& window);

} // namespace velmora
