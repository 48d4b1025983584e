#pragma once

// Drives the modal dialog that an action opens: while open() runs, a poll
// waits for QApplication::activeModalWidget() and hands it to answer, which
// must close it. A watchdog rejects a dialog nobody answered and ends the wait
// when none appears, so a test fails instead of hanging.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace ks::test {

// True when a modal dialog showed and was handed to answer.
inline bool DriveModal(std::function<void()> const& open, std::function<void(QDialog&)> const& answer,
                       int timeoutMs = 5000)
{
    bool seen = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->isVisible()) {
            poll.stop();
            seen = true;
            answer(*dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                dialog->reject();
            }
            return;
        }
        if (clock.elapsed() > timeoutMs) {
            poll.stop();
            ADD_FAILURE() << "no modal dialog showed";
        }
    });
    poll.start(5);
    open();
    poll.stop();
    return seen;
}

} // namespace ks::test
