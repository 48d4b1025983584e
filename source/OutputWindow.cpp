#include "source/OutputWindow.h"

#include "ui_OutputWindow.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

OutputWindow::OutputWindow(QWidget* parent) : QWidget(parent), mUi(std::make_unique<Ui::OutputWindow>())
{
    mUi->setupUi(this);
    mDocument = new QTextDocument(this);
    mUi->mOutputTextView->setDocument(mDocument);
    connect(mUi->mClearBtn, &QPushButton::clicked, this, &OutputWindow::OnCmClear);
    // The newest message stays in view unless the user scrolled up to read an
    // older one; the text is laid out later than it is added, so the bar's
    // range, not the moment of adding, decides.
    QScrollBar* bar = mUi->mOutputTextView->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        mFollowing = value == bar->maximum();
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (mFollowing)
            bar->setValue(maximum);
    });
}

OutputWindow::~OutputWindow() = default;

void OutputWindow::SetText(const QString& text)
{
    mDocument->setPlainText(text);
}

void OutputWindow::AppendText(const QString& text)
{
    QTextCursor cursor(mDocument);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\r\n"));
    cursor.insertText(text);
}

void OutputWindow::AppendText(const std::string& text)
{
    AppendText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

void OutputWindow::Clear()
{
    mDocument->clear();
}

void OutputWindow::OnCmClear()
{
    Clear();
}
