#pragma once

// A box that waits for the program's own work to end: modal over the whole
// application, shown at once, and kept up when its bar reaches the end, until
// the work says it is done.

class QProgressDialog;
class QString;

void SetUpWaitBox(QProgressDialog& box, QString const& title);
