/*
 * Shows the state as a filled, antialiased circle across the widget's fixed 10 x 10 area.
 */
#include "source/ConnectionIndicator.h"

#include <QPainter>

ConnectionIndicator::ConnectionIndicator(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(10, 10);
    setMaximumSize(10, 10);
}

void ConnectionIndicator::SetConnectionActive(bool active)
{
    if (active == mActive)
        return;
    mActive = active;
    // repaint draws at once, where update would only schedule the paint.
    repaint();
}

void ConnectionIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QBrush brush = painter.brush();
    brush.setStyle(Qt::SolidPattern);
    brush.setColor(mActive ? Qt::green : Qt::red);
    painter.setBrush(brush);
    painter.drawEllipse(rect());
}
