#include "source/WindowPlacement.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

// Until the window manager has framed a window its frame is unknown: room is
// kept for a usual title bar and border.
const QMargins kAssumedFrame(8, 40, 8, 8);
// The tree beside the widest panel, the cell panel's table with every column whole.
const QSize kRoomForPanels(1180, 780);
// How often, and how many times, a shown window's frame is looked at until it is known.
constexpr int kFramePollMs = 50;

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
    mFramePoll.setInterval(kFramePollMs);
    connect(&mFramePoll, &QTimer::timeout, this, &WindowPlacement::PollFrame);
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

// The panels scroll within the central area, so it gives up height first:
// as far as the window's height and the screen require, with room kept for
// the docks that may come below (hidden or floating ones). The window's own
// minimum is set apart from its layout's, which would otherwise grow the
// window as a dock came: it is what the docks need with the central area at
// its smallest, so the user can make the window that small too.
void WindowPlacement::KeepMinimumWithinRoom()
{
    const QRect available = Available();
    QWidget* central = mWindow.centralWidget();
    if (!available.isValid() || central == nullptr || mKeeping)
        return;
    mKeeping = true;
    const int roomHeight = available.height() - mFrame.top() - mFrame.bottom();
    const int floor = MinimumHeightWithCentral(0);
    const int excess = MinimumHeightWithCentral(mCentralMinimumHeight) + DocksToComeHeight()
        - std::min(roomHeight, GivenHeight());
    central->setMinimumHeight(std::max(0, mCentralMinimumHeight - std::max(0, excess)));
    // Only the height is the window's own; the layout keeps setting the width.
    mWindow.setMinimumSize(0, floor);
    mWindow.layout()->invalidate();
    mWindow.layout()->activate();
    // Laid out now: the requests these changes posted would only start this again.
    QCoreApplication::removePostedEvents(&mWindow, QEvent::LayoutRequest);
    // Not shown yet, the window is still as placed: a dock that came meanwhile does not grow it.
    if (!mWindow.isVisible() && mWindow.height() > roomHeight) {
        mWindow.resize(mWindow.width(), std::max(roomHeight, mWindow.minimumHeight()));
        mPlacedSize = mWindow.size();
    }
    mKeeping = false;
}

// The window's minimum height from its layout, with that central minimum
// (0: the central area's own, a scroll area's).
int WindowPlacement::MinimumHeightWithCentral(int centralMinimum)
{
    mWindow.centralWidget()->setMinimumHeight(centralMinimum);
    mWindow.layout()->invalidate();
    return mWindow.minimumSizeHint().height();
}

// The height the user gave a shown window: a maximised one's is the height
// it is restored to.
int WindowPlacement::GivenHeight() const
{
    if (!mWindow.isVisible())
        return INT_MAX;
    if ((mWindow.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0
        && mWindow.normalGeometry().isValid())
        return std::min(mWindow.height(), mWindow.normalGeometry().height());
    return mWindow.height();
}

int WindowPlacement::DocksToComeHeight() const
{
    const int separator =
        mWindow.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, &mWindow);
    int height = 0;
    for (QDockWidget* dock : mWindow.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if ((dock->isHidden() || dock->isFloating()) && dock->isAreaAllowed(Qt::BottomDockWidgetArea))
            height += dock->minimumSizeHint().height() + separator;
    return height;
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &mWindow)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    // The window manager may frame the window after its last move: asked for a while.
    case QEvent::Show:
        if (!mFramed) {
            mFramePolls = 0;
            mFramePoll.start();
        }
        break;
    case QEvent::Move:
        if (!mFramed && mWindow.isVisible())
            FitToFrame();
        break;
    // Docks came, went or moved (laid out already, the window's minimum
    // being its own), or the user sized the window: its height is the room
    // of its docks from then on.
    case QEvent::LayoutRequest: KeepMinimumWithinRoom(); break;
    case QEvent::Resize:
        if (!mWindow.isVisible())
            break;
        if (mFramed)
            KeepMinimumWithinRoom();
        else
            FitToFrame();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlacement::PollFrame()
{
    if (!mFramed && mWindow.isVisible())
        FitToFrame();
    if (mFramed || ++mFramePolls >= kFramePolls)
        mFramePoll.stop();
}

// Once the window manager has framed the window, its real frame replaces the
// assumed one, and the window is placed again with it (a taller frame would
// not fit, a smaller one would leave a strip of the free area unused) unless
// the user has sized it meanwhile (maximised it, or dragged an edge).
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
    if (shown == nullptr || sizedByUser || IsPlaced(shown->availableGeometry(), margins)) {
        KeepMinimumWithinRoom();
        return;
    }
    const QRect available = shown->availableGeometry();
    QTimer::singleShot(0, this, [this, available, margins] { PlaceFirst(available, margins); });
}

// Where the first placement with that frame would put the window.
bool WindowPlacement::IsPlaced(QRect const& available, QMargins const& frame) const
{
    const QSize size = FirstSize(available.size(), frame).expandedTo(mWindow.minimumSize());
    return mWindow.size() == size
        && mWindow.frameGeometry().topLeft()
        == CentredFrameCorner(available.marginsRemoved(frame), size, frame);
}
