#pragma once

// EditorPanelHost: the main window's editor area, showing one panel at a time.
// A panel is often replaced from inside one of its own signals (a double-click
// that opens a child), so the old panel is only cut loose at once and deleted
// when control is back in the event loop.

#include "FixtureEditorWidget.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

class EditorPanelHost : public QWidget {
    Q_OBJECT

public:
    explicit EditorPanelHost(QWidget* parent = nullptr);

    // Takes the panel over; nullptr only clears. The previous panel loses
    // every connection of its signals, is hidden and deleted later.
    void SetPanel(FixtureEditorWidget* panel);
    FixtureEditorWidget* Panel() const { return mPanel.data(); }

private:
    void Retire(FixtureEditorWidget* panel);

    QVBoxLayout* mLayout;
    QPointer<FixtureEditorWidget> mPanel;
};
