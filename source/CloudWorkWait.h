#pragma once

// Before a server connection is replaced or closed, the work it still carries
// (a transfer, removals waiting for their answers) is finished or ended with
// a message, never dropped: a modal progress box waits for it, and its Stop
// button ends it at once.

class QWidget;

namespace lxe {
class CloudDB;
}

// Returns at once when the connection has nothing pending.
void FinishCloudWork(lxe::CloudDB& cloud, QWidget* parent);
