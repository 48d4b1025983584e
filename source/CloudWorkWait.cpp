/*
 * Blocks in a modal progress box until the connection's pending work is done, polling it, and
 * abandons whatever remains when the box is stopped or closed.
 */
#include "source/CloudWorkWait.h"

#include "KSFixtureLib/CloudDBInterface.h"
#include "source/WaitBox.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kPollMs = 50;

QString Tr(char const* text)
{
    return QCoreApplication::translate("CloudWorkWait", text);
}

} // namespace

void FinishCloudWork(lxe::CloudDB& cloud, QWidget* parent)
{
    if (!cloud.HasPendingWork())
        return;
    // At least 1, so the bar has a range even when the count reads 0 while work is still pending.
    const int total = std::max(1, cloud.PendingCount());
    QProgressDialog box(Tr("Waiting for the cloud transfer to end before the connection changes..."),
                        Tr("Stop"),
                        0,
                        total,
                        parent);
    SetUpWaitBox(box, Tr("Finishing Cloud Transfer"));
    box.setValue(0);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &box, [&box, &cloud, total] {
        if (!cloud.HasPendingWork())
            box.accept();
        else
            box.setValue(total - std::min(total, cloud.PendingCount()));
    });
    poll.start(kPollMs);
    box.exec();
    if (cloud.HasPendingWork())
        cloud.Abandon("the connection is being replaced");
}
