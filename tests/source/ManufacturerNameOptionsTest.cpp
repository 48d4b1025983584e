/*
 * Checks the manufacturer-name dialog: its form, the names it offers from the fixture library's
 * cache, sharing another combo box's list, and what confirmManufacturerName returns and writes
 * back when the user accepts or cancels. Before each test the fixture puts three names into the
 * library cache out of order, so the combo box's order can be checked. The modal cases pass
 * confirmManufacturerName to DriveModal together with a callback that acts on the dialog once it
 * is shown, and they assert that DriveModal itself succeeded. The minimise-and-restore case needs
 * a real desktop, so it runs a disabled test in a child there and compares the one line that child
 * reports.
 */
#include "source/ManufacturerNameOptions.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "Support/DesktopChild.h"
#include "Support/ModalDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Returns the combo's item texts in row order, so a whole list can be checked in one expectation;
// an empty combo gives an empty list.
QStringList Items(QComboBox const& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

class ManufacturerNameOptionsTest : public ::testing::Test {
protected:
    ManufacturerNameOptionsTest()
    {
        // The names are added as Zeta, Acme, Beam, and the dialog is expected to list them as
        // Acme, Beam, Zeta, so the test shows that it sorts them rather than keeping the cache's
        // order.
        for (char const* name : {"Zeta", "Acme", "Beam"})
            mLibrary.AddManufacturerNameToCache(QString::fromUtf8(name));
    }

    QNetworkAccessManager mManager;
    // Declared after mManager, which it is built from, so the manager is constructed first and
    // destroyed last.
    lxe::KSFixtureLib mLibrary{mManager};
};

TEST_F(ManufacturerNameOptionsTest, FormAndCachedNamesInOrder)
{
    ManufacturerNameOptions dialog(mLibrary, nullptr);
    EXPECT_EQ(dialog.objectName(), "ManufacturerNameOptions");
    // These are the form's own size and title; confirmManufacturerName shows the dialog under
    // "Manufacturer Name" instead (see OkWritesTheTypedNameBack).
    EXPECT_EQ(dialog.size(), QSize(369, 79));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    EXPECT_EQ(dialog.findChild<QLabel*>("label")->text(), "Manufacturer");
    QComboBox* combo = dialog.findChild<QComboBox*>("cbManufacturers");
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(Items(*combo), QStringList({"Acme", "Beam", "Zeta"}));
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

TEST_F(ManufacturerNameOptionsTest, SourceComboSharesItsList)
{
    QComboBox source;
    source.addItems({"One", "Two"});
    // Given a third argument, the dialog's combo uses that combo's model, so it shows "One" and
    // "Two" and none of the cached names.
    ManufacturerNameOptions dialog(mLibrary, nullptr, &source);
    EXPECT_EQ(dialog.comboBox()->model(), source.model());
    EXPECT_EQ(Items(*dialog.comboBox()), QStringList({"One", "Two"}));
}

TEST_F(ManufacturerNameOptionsTest, OkWritesTheTypedNameBack)
{
    ManufacturerNameOptions dialog(mLibrary, nullptr);
    QString name = "Nobody";
    bool accepted = false;
    QString titleSeen;
    QString presetSeen;
    // DriveModal runs the first lambda, which blocks inside the dialog, and calls the second with
    // the dialog once it is shown.
    ASSERT_TRUE(
        ks::test::DriveModal([&] { accepted = dialog.confirmManufacturerName(name); },
                             [&](QDialog& shown) {
                                 titleSeen = shown.windowTitle();
                                 auto* combo = shown.findChild<QComboBox*>("cbManufacturers");
                                 // The combo starts out showing the name passed in, "Nobody", even
                                 // though that name is not in the cache.
                                 presetSeen = combo->currentText();
                                 combo->setCurrentText("Brand New");
                                 shown.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                             }));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(titleSeen, "Manufacturer Name");
    EXPECT_EQ(presetSeen, "Nobody");
    // On Ok, the combo's text is written into the QString passed by reference, and the call
    // returns true.
    EXPECT_EQ(name, "Brand New");
}

TEST_F(ManufacturerNameOptionsTest, TypingReplacesTheProposedNameAndReturnAccepts)
{
    ManufacturerNameOptions dialog(mLibrary, nullptr);
    QString name = "Old Name";
    bool accepted = false;
    ASSERT_TRUE(ks::test::DriveModal([&] { accepted = dialog.confirmManufacturerName(name); },
                                     [](QDialog& shown) {
                                         // The dialog gives focus to the combo's editor with the
                                         // proposed name selected, so the typed text replaces "Old
                                         // Name" instead of being added to it.
                                         QWidget* focus = shown.focusWidget();
                                         ASSERT_NE(focus, nullptr);
                                         QTest::keyClicks(focus, "New Maker");
                                         // Return accepts the dialog just as Ok does, so the typed
                                         // name is written back.
                                         QTest::keyClick(focus, Qt::Key_Return);
                                     }));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(name, "New Maker");
}

TEST_F(ManufacturerNameOptionsTest, CancelLeavesTheNameAlone)
{
    ManufacturerNameOptions dialog(mLibrary, nullptr);
    QString name = "Nobody";
    // Starts as true, so the false checked below can only come from the call.
    bool accepted = true;
    ASSERT_TRUE(ks::test::DriveModal(
        [&] { accepted = dialog.confirmManufacturerName(name); },
        [](QDialog& shown) {
            shown.findChild<QComboBox*>("cbManufacturers")->setCurrentText("Other");
            shown.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        }));
    EXPECT_FALSE(accepted);
    // On Cancel the text typed into the combo is thrown away and the reference keeps its value.
    EXPECT_EQ(name, "Nobody");
}

// Minimised and restored by the window manager, the dialog keeps what was
// typed: only its first show selects the proposed name. Only a real desktop
// restores a window, so the case runs in a child on one (below).
TEST_F(ManufacturerNameOptionsTest, TheTypedNameSurvivesTheDialogMinimisedAndRestored)
{
    // Runs the disabled test below in a desktop child, by its full gtest name; the child reports
    // its result back as text.
    const ks::test::DesktopRun run =
        ks::test::RunOnDesktop(QStringLiteral("ManufacturerNameOptionsTest.DISABLED_DesktopChild"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.report.toStdString(), "accepted: Brand New\n");
}

TEST_F(ManufacturerNameOptionsTest, DISABLED_DesktopChild)
{
    // Under a normal run this test only skips, so it does nothing outside the desktop child.
    if (!ks::test::IsDesktopChild())
        GTEST_SKIP() << "runs in the desktop child of TheTypedNameSurvivesTheDialogMinimisedAndRestored";
    // Without a window to open from: one blocked by the dialog, given the
    // focus as the dialog is minimised, would hand it back to the dialog.
    ManufacturerNameOptions dialog(mLibrary, nullptr);
    QString name = QStringLiteral("Old Maker");
    bool accepted = false;
    const auto type = [](char const* text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, QString::fromLatin1(text));
    };
    ASSERT_TRUE(ks::test::DriveModal(
        [&] { accepted = dialog.confirmManufacturerName(name); },
        [&](QDialog& shown) {
            // Without a window manager framing the dialog, minimising and restoring could not go
            // through one, so the case fails here rather than carrying on.
            ASSERT_TRUE(QTest::qWaitFor([&] { return shown.isActiveWindow() && ks::test::IsFramed(shown); }))
                << "no window manager framed the dialog";
            type("Brand");
            shown.showMinimized();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.windowHandle()->isExposed(); }))
                << "not minimised";
            // If restoring selected the proposed name again, " New" would replace "Brand" and the
            // report would not read "Brand New".
            shown.showNormal();
            ASSERT_TRUE(QTest::qWaitFor([&] { return shown.windowHandle()->isExposed(); })) << "not restored";
            shown.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
            type(" New");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        },
        30000));
    // When everything works this reports "accepted: Brand New", the line the parent test expects.
    ks::test::ReportToParent(QStringLiteral("%1: %2").arg(accepted ? "accepted" : "refused", name));
}

} // namespace
