/*
 * Checks the output window: the layout of its form, that its text document is destroyed along with
 * it, and how AppendText, SetText, Clear and the Clear button change the text it shows. Each case
 * in AppendSetAndClear is a list of steps run on a fresh window, after which the view's plain text
 * is compared with the expected string.
 */
#include "source/OutputWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Finds the text view by its object name; this gives null if the form has no widget of that name.
QTextEdit* View(OutputWindow& window)
{
    return window.findChild<QTextEdit*>("mOutputTextView");
}

TEST(OutputWindowTest, Form)
{
    OutputWindow window(nullptr);
    EXPECT_EQ(window.objectName(), "OutputWindow");
    EXPECT_EQ(window.size(), QSize(540, 120));
    EXPECT_EQ(window.windowTitle(), "Form");

    auto* grid = qobject_cast<QGridLayout*>(window.layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->objectName(), "gridLayout");
    QTextEdit* view = View(window);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), view);
    EXPECT_FALSE(view->isReadOnly());

    auto* row = qobject_cast<QHBoxLayout*>(grid->itemAtPosition(1, 0)->layout());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->objectName(), "horizontalLayout");
    ASSERT_EQ(row->count(), 2);
    auto* button = qobject_cast<QPushButton*>(row->itemAt(0)->widget());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName(), "mClearBtn");
    EXPECT_EQ(button->text(), "Clear");
    QSpacerItem* spacer = row->itemAt(1)->spacerItem();
    ASSERT_NE(spacer, nullptr);
    EXPECT_EQ(spacer->sizeHint(), QSize(40, 20));
    EXPECT_EQ(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
}

TEST(OutputWindowTest, TheLogDocumentGoesWithTheWindow)
{
    auto window = std::make_unique<OutputWindow>(nullptr);
    // A QPointer becomes null when its object is destroyed, so this checks that the document is
    // destroyed along with the window.
    QPointer<QTextDocument> document = View(*window)->document();
    ASSERT_FALSE(document.isNull());
    window.reset();
    EXPECT_TRUE(document.isNull());
}

TEST(OutputWindowTest, AppendSetAndClear)
{
    using Step = std::function<void(OutputWindow&)>;
    // There are two appenders, one for std::string and one for QString, so that both AppendText
    // overloads are used.
    const auto append = [](std::string text) {
        return Step([text](OutputWindow& w) { w.AppendText(text); });
    };
    const auto appendQ = [](QString text) { return Step([text](OutputWindow& w) { w.AppendText(text); }); };
    const Step clear = [](OutputWindow& w) { w.Clear(); };
    const Step clickClear = [](OutputWindow& w) {
        QTest::mouseClick(w.findChild<QPushButton*>("mClearBtn"), Qt::LeftButton);
    };
    const Step setText = [](OutputWindow& w) { w.SetText("first\nsecond"); };

    struct Case {
        const char* name;
        std::vector<Step> steps;
        QString shown;
    };
    // Every appended entry is put after a line break, so a single "one" shows as "\none". Text
    // given as std::string is decoded as UTF-8, and the byte 0xFF shows as U+FFFD. SetText's text
    // has no leading break. After a clear, the next entry again begins with a break.
    const Case kCases[] = {
        {"nothing yet", {}, ""},
        {"the first entry stands on the second line", {append("one")}, "\none"},
        {"each entry on a line of its own", {append("one"), appendQ("two"), append("")}, "\none\ntwo\n"},
        {"an entry with line breaks keeps them", {append("a\nb")}, "\na\nb"},
        {"UTF-8 text",
         {append("Gr\xC3\xBC\xC3\x9F"
                 "e \xE2\x98\x83")},
         QString::fromUtf8("\nGrüße ☃")},
        {"bytes that are not UTF-8",
         {append("a\xFF"
                 "b")},
         QString("\na") + QChar(0xFFFD) + "b"},
        {"clear empties, the next entry again after an empty line", {append("x"), clear, append("y")}, "\ny"},
        {"the Clear button", {append("x"), clickClear, append("y")}, "\ny"},
        {"set text replaces everything", {append("x"), setText}, "first\nsecond"},
        {"append after set text", {setText, append("third")}, "first\nsecond\nthird"},
    };
    // Each case gets its own window, and SCOPED_TRACE names the case in any failure.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OutputWindow window(nullptr);
        for (const Step& step : c.steps)
            step(window);
        EXPECT_EQ(View(window)->toPlainText(), c.shown);
    }
}

} // namespace
