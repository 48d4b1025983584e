#include "source/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// Until the window manager has framed a window its frame is unknown: room is
// kept for a usual title bar and border.
const QMargins kAssumedFrame(8, 40, 8, 8);
// The tree beside the widest panel, the cell panel's table with every column whole.
const QSize kRoomForPanels(1180, 780);

// Where the inner rectangle of that size, centred in the room, puts the frame's corner.
QPoint CentredFrameCorner(QRect const& room, QSize const& size, QMargins const& frame)
{
    QRect place(QPoint(), size);
    place.moveCenter(room.center());
    return place.topLeft() - QPoint(frame.left(), frame.top());
}

} // namespace

WindowPlacement::WindowPlacement(QMainWindow& window, int centralMinimumHeight)
    : QObject(&window), mWindow(window), mCentralMinimumHeight(centralMinimumHeight), mFrame(kAssumedFrame)
{
    window.installEventFilter(this);
}

QSize WindowPlacement::FirstSize(QSize const& available, QMargins const& frame)
{
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    return kRoomForPanels.boundedTo(room);
}

void WindowPlacement::FitOnScreen(QWidget& window, QSize const& wanted, QScreen* screen)
{
    if (screen == nullptr) {
        window.resize(wanted);
        return;
    }
    const QRect room = screen->availableGeometry().marginsRemoved(kAssumedFrame);
    const QSize size = wanted.boundedTo(room.size()).expandedTo(window.minimumSize());
    window.resize(size);
    window.move(CentredFrameCorner(room, size, kAssumedFrame));
}

void WindowPlacement::PlaceFirst(QRect const& available, QMargins const& frame)
{
    mFirstAvailable = available;
    mFrame = frame;
    KeepMinimumWithinRoom();
    mPlacedSize = FirstSize(available.size(), frame).expandedTo(mWindow.minimumSize());
    mWindow.resize(mPlacedSize);
    mWindow.move(CentredFrameCorner(available.marginsRemoved(frame), mPlacedSize, frame));
}

void WindowPlacement::PlaceFirst()
{
    QScreen* screen = mWindow.screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr)
        PlaceFirst(screen->availableGeometry(), kAssumedFrame);
}

// Where the window shows, the screen it is on, which the user may change.
QRect WindowPlacement::Available() const
{
    if (mWindow.isVisible())
        if (QScreen* screen = mWindow.screen())
            return screen->availableGeometry();
    return mFirstAvailable;
}

// The panels scroll within the central area, so it gives up height first.
void WindowPlacement::KeepMinimumWithinRoom()
{
    const QRect available = Available();
    QWidget* central = mWindow.centralWidget();
    if (!available.isValid() || central == nullptr)
        return;
    const int roomHeight = available.height() - mFrame.top() - mFrame.bottom();
    central->setMinimumHeight(mCentralMinimumHeight);
    mWindow.layout()->activate();
    const int excess = mWindow.minimumSizeHint().height() - roomHeight;
    if (excess <= 0)
        return;
    central->setMinimumHeight(std::max(0, mCentralMinimumHeight - excess));
    mWindow.layout()->activate();
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &mWindow && !mFramed && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && mWindow.isVisible())
        FitToFrame();
    return QObject::eventFilter(watched, event);
}

// Once the window manager has framed the window, its real frame replaces the
// assumed one; the window is placed again only where its frame does not fit
// and the user has not sized it meanwhile (maximised it, or dragged an edge).
void WindowPlacement::FitToFrame()
{
    const QRect frame = mWindow.frameGeometry();
    const QRect inner = mWindow.geometry();
    const QMargins margins(inner.left() - frame.left(),
                           inner.top() - frame.top(),
                           frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    if (margins.isNull())
        return;
    mFramed = true;
    mFrame = margins;
    QScreen* shown = mWindow.screen();
    const bool sizedByUser = (mWindow.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0
        || mWindow.size() != mPlacedSize;
    if (shown == nullptr || sizedByUser || shown->availableGeometry().contains(frame)) {
        KeepMinimumWithinRoom();
        return;
    }
    const QRect available = shown->availableGeometry();
    QTimer::singleShot(0, this, [this, available, margins] { PlaceFirst(available, margins); });
}
