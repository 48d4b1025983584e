/*
 * Makes a progress dialog application-modal and shown at once, never closing or resetting itself.
 */
#include "source/WaitBox.h"

#include <QProgressDialog>

void SetUpWaitBox(QProgressDialog& box, QString const& title)
{
    box.setWindowTitle(title);
    box.setWindowModality(Qt::ApplicationModal);
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.setMinimumDuration(0);
}
