#pragma once

// The session end (SIGTERM, SIGINT) cannot ask: when the workspace cannot be
// saved then, its content goes to a recovery file beside the workspace, else
// in the data root or the temporary folder. The settings remember it, and
// each start names it in the Status Output, the first time in a box too,
// until the user has moved or deleted it.

#include <QString>

class AppMainWindow;

namespace lxe {
class KSFixtureLib;
}

namespace velmora {

// Writes the classes the library's workspace store holds to a new recovery
// file and remembers it; its path, or empty when no place took it.
QString WriteWorkspaceRecovery(lxe::KSFixtureLib& library);

// Names every remembered recovery file that is still there in the window's
// Status Output, and those not named before in a box once the event loop
// runs; forgets the others.
void ReportWorkspaceRecovery(AppMainWindow& window);

} // namespace velmora
