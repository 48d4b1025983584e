#include "source/OutputWindow.h"

#include "ui_OutputWindow.h"

#include <QTextCursor>
#include <QTextDocument>

OutputWindow::OutputWindow(QWidget* parent) : QWidget(parent), mUi(std::make_unique<Ui::OutputWindow>())
{
    mUi->setupUi(this);
    mDocument = new QTextDocument(this);
    mUi->mOutputTextView->setDocument(mDocument);
    connect(mUi->mClearBtn, &QPushButton::clicked, this, &OutputWindow::OnCmClear);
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
