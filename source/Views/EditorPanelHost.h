#pragma once

// EditorPanelHost: the main window's editor area, showing one panel at a time.
// The panel scrolls where the area is smaller than the panel's minimum, so
// that on a small screen every list and button keeps its size.
// A panel is often replaced from inside one of its own signals (a double-click
// that opens a child), so the old panel is only cut loose at once and deleted
// when control is back in the event loop. A panel is never replaced while one
// of its dialogs exists: the dialog's loop would run the deletion under it.

#include "FixtureEditorWidget.h"

#include <QPointer>
#include <QWidget>

class QDialog;
class QScrollArea;
class QVBoxLayout;

class EditorPanelHost : public QWidget {
    Q_OBJECT

public:
    explicit EditorPanelHost(QWidget* parent = nullptr);

    // Takes the panel over; nullptr only clears. The previous panel loses
    // every connection of its signals, is hidden and deleted later; while it
    // has a dialog, the new panel waits until that dialog is gone.
    void SetPanel(FixtureEditorWidget* panel);
    // The panel shown, which is the previous one while a swap waits.
    FixtureEditorWidget* Panel() const { return mPanel.data(); }
    // What the panel edits is going away: it is hidden and its open dialogs
    // are cancelled; a host keeps it until they are gone.
    static void Abandon(FixtureEditorWidget* panel);

private:
    QDialog* PanelDialog() const;
    void Show(FixtureEditorWidget* panel);
    void ShowWaiting();
    void Retire(FixtureEditorWidget* panel);

    QScrollArea* mScrollArea;
    // The scrolled widget, which holds the panel.
    QWidget* mPanelHolder;
    QVBoxLayout* mLayout;
    QPointer<FixtureEditorWidget> mPanel;
    QPointer<FixtureEditorWidget> mWaiting;
    bool mSwapWaits = false;
};
