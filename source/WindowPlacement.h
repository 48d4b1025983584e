#pragma once

// WindowPlacement: the size and place of the main window. The window is sized
// and centred once, at its first placement, within the free area of the
// screen it is on, with room for the window manager's frame: an assumed one
// until the window is framed, then, once, the real one. From then on the size
// is the user's: docks that come, go or move change only the central area's
// minimum height, which gives way first, so that the window's minimum with
// its docks stays within the window's height and, with its frame, within the
// free area of its screen. Owned by the window.

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QTimer>

class QMainWindow;
class QScreen;
class QWidget;

class WindowPlacement : public QObject {
public:
    // The central area keeps centralMinimumHeight where the room allows.
    WindowPlacement(QMainWindow& window, int centralMinimumHeight);

    // The window's first size: room for its panels, within the available
    // area with the frame around it.
    static QSize FirstSize(QSize const& available, QMargins const& frame = QMargins());
    // A window the program opens at a size of its own: that size, within the
    // free area of the screen with an assumed frame around it, centred there.
    static void FitOnScreen(QWidget& window, QSize const& wanted, QScreen* screen);

    // Sizes and centres the window within the available area, the frame around it.
    void PlaceFirst(QRect const& available, QMargins const& frame);
    // The same on the screen the window is on, with the assumed frame.
    void PlaceFirst();
    // A dock came, went or moved: the central area gives up height until the
    // window's minimum fits its height and the screen. The window's size is
    // left alone; the user's resizing calls it too.
    void KeepMinimumWithinRoom();
    // The frame taken for the window's: the real one once the window is framed.
    QMargins Frame() const { return mFrame; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect Available() const;
    int DocksToComeHeight() const;
    int GivenHeight() const;
    int MinimumHeightWithCentral(int centralMinimum);
    void FitToFrame();
    bool IsPlaced(QRect const& available, QMargins const& frame) const;
    void PollFrame();

    static constexpr int kFramePolls = 100;

    QMainWindow& mWindow;
    const int mCentralMinimumHeight;
    // The area of the first placement, the room of a window not shown.
    QRect mFirstAvailable;
    QMargins mFrame;
    QSize mPlacedSize;
    bool mFramed = false;
    // Within KeepMinimumWithinRoom, whose layout may resize the window.
    bool mKeeping = false;
    QTimer mFramePoll;
    int mFramePolls = 0;
};
