#pragma once

// OutputWindow: the "Status Output" view, the whole message log of the run in
// a text view with a Clear button. Every entry starts on a line of its own.

#include <QString>
#include <QWidget>

#include <memory>
#include <string>

class QTextDocument;

namespace Ui {
class OutputWindow;
}

class OutputWindow : public QWidget {
    Q_OBJECT

public:
    explicit OutputWindow(QWidget* parent);
    ~OutputWindow() override;

    void SetText(const QString& text);
    void AppendText(const QString& text);
    // UTF-8 text; bytes that are not UTF-8 show as replacement characters.
    void AppendText(const std::string& text);
    void Clear();

public slots:
    void OnCmClear();

private:
    std::unique_ptr<Ui::OutputWindow> mUi;
    QTextDocument* mDocument; // a child of this window
    bool mFollowing = true;
};
