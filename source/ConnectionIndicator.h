#pragma once

// ConnectionIndicator: a 10 x 10 dot in the fixture library panel's status
// bar, green while the selected server's sync thread reaches the server and
// red otherwise.

#include <QWidget>

class ConnectionIndicator : public QWidget {
public:
    explicit ConnectionIndicator(QWidget* parent = nullptr);

    // Repaints at once, and only when the state changes.
    void SetConnectionActive(bool active);
    bool IsConnectionActive() const { return mActive; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool mActive = false;
};
