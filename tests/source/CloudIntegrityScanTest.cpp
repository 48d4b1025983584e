// The cloud integrity scan and its dialog: batches, ranges, the open-file
// limit, Stop, classes that vanish, classes of several modes, and a tick that
// comes while a command waits in the manufacturer dialog.

#include "CloudCommandsTestUtil.h"

#include "source/CloudCommands.h"
#include "source/CloudIntegrityScan.h"
#include "source/GlobalPrivilege.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

namespace {

using namespace cloud_cmd_test;
using upload_test::Message;

// Values written into the scan dialog's widgets. beforeStart runs after they are set and just
// before Start is clicked.
struct DialogChoice {
    bool scanAll = true;
    int start = 0;
    int end = 0;
    bool openFailed = false;
    bool limitOpen = true;
    int limit = 10;
    std::function<void()> beforeStart;
};

class CloudIntegrityScanTest : public ::testing::Test {
protected:
    // Scans run as an administrator. TearDown restores the limited default for whatever comes
    // next.
    void SetUp() override { privilege::gGlobalPrivilege = privilege::kAdministrator; }
    void TearDown() override { privilege::gGlobalPrivilege = privilege::kLimitedUser; }

    void AddClasses(int count, bool passing)
    {
        for (int n = 0; n < count; ++n) {
            // Passing fixtures are named "Pass n". Failing ones come from FixtureWithMode.
            auto fixture = passing ? Fixture(QStringLiteral("Pass %1").arg(n).toUtf8().constData(), "Acme")
                                   : fe_test::FixtureWithMode();
            host.library.AddLocalFixture(ws_test::ClassOf(*fixture).Get());
        }
        // Switching to the local store after adding makes the scan's index include the new
        // classes.
        host.library.SwitchStore(lxe::kLocalStore, true);
    }
    // Starts the scan through its dialog; the count label is kept.
    void Start(DialogChoice const& choice)
    {
        // DriveModal runs Run(), which shows the dialog. The count label is read before any widget
        // changes, then Start is clicked.
        const bool shown = ks::test::DriveModal(
            [this] { scan.Run(); },
            [&](QDialog& dialog) {
                countLabel = dialog.findChild<QLabel*>(QStringLiteral("countLabel"))->text().toStdString();
                dialog.findChild<QCheckBox*>(QStringLiteral("scanAllCheckBox"))->setChecked(choice.scanAll);
                dialog.findChild<QSpinBox*>(QStringLiteral("startSpinBox"))->setValue(choice.start);
                dialog.findChild<QSpinBox*>(QStringLiteral("endSpinBox"))->setValue(choice.end);
                dialog.findChild<QCheckBox*>(QStringLiteral("openFailedCheckBox"))
                    ->setChecked(choice.openFailed);
                dialog.findChild<QCheckBox*>(QStringLiteral("limitOpenCheckBox"))
                    ->setChecked(choice.limitOpen);
                dialog.findChild<QSpinBox*>(QStringLiteral("limitOpenSpinBox"))->setValue(choice.limit);
                if (choice.beforeStart)
                    choice.beforeStart();
                dialog.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
            });
        EXPECT_TRUE(shown);
    }
    int Nodes() { return int(host.tree->mModel->GetFixtureNodes().size()); }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (Message const& message : host.log.messages)
            texts.push_back(message.text);
        return texts;
    }

    FakeHost host;
    // Declared after host, so the scan is built on a host that already exists.
    CloudIntegrityScan scan{host};
    std::string countLabel;
};

TEST_F(CloudIntegrityScanTest, AllEntriesGoInTicksOfTwenty)
{
    AddClasses(45, true);
    Start({});
    EXPECT_EQ(countLabel, "(45)");
    ASSERT_TRUE(scan.IsRunning());
    EXPECT_FALSE(host.bar.isHidden());
    EXPECT_FALSE(host.stop.isHidden());
    QSignalSpy progress(&host.bar, &QProgressBar::valueChanged);
    QSignalSpy finished(&scan, &CloudIntegrityScan::Finished);
    ASSERT_TRUE(finished.wait(10000));
    std::vector<int> values;
    for (QList<QVariant> const& arguments : progress)
        values.push_back(arguments.at(0).toInt());
    // 45 entries in ticks of 20 give progress values 20, 40 and then the remainder, 45.
    EXPECT_EQ(values, (std::vector<int>{20, 40, 45}));
    EXPECT_EQ(host.bar.maximum(), 45);
    EXPECT_EQ(host.log.messages, (std::vector<Message>{{"0 out of 45 failed.", true, true}}));
    EXPECT_TRUE(host.bar.isHidden());
    EXPECT_TRUE(host.stop.isHidden());
    EXPECT_FALSE(host.activity.IsProgressBarTaken());
}

TEST_F(CloudIntegrityScanTest, ARangeChecksExactlyItsEntries)
{
    AddClasses(45, false);
    // Range 10 to 15 inclusive is 6 entries. All fail, so six messages plus the summary make 7,
    // and the bar ends at 16, one past the range end.
    Start({false, 10, 15, false, true, 10, {}});
    QSignalSpy finished(&scan, &CloudIntegrityScan::Finished);
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_EQ(host.log.messages.size(), 7u);
    EXPECT_EQ(host.log.messages.back(), (Message{"6 out of 6 failed.", true, true}));
    EXPECT_EQ(host.bar.value(), 16);
    EXPECT_EQ(Nodes(), 0) << "failures open only when asked";
}

TEST_F(CloudIntegrityScanTest, TheOpenFileLimitStopsTheScan)
{
    AddClasses(10, false);
    // With opening on and a limit of 2, two failures open before the limit notice ends the scan.
    Start({true, 0, 0, true, true, 2, {}});
    QSignalSpy finished(&scan, &CloudIntegrityScan::Finished);
    ASSERT_TRUE(finished.wait(10000));
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(host.log.messages[2],
              (Message{"Reached limit of open files, stopping, fix current open and rerun", true, true}));
    EXPECT_EQ(Nodes(), 2);
    EXPECT_FALSE(host.tree->mModel->GetFixtureNodes()[0]->IsTemporary());
    EXPECT_TRUE(host.bar.isHidden()) << "the bar goes however the scan ends";
    EXPECT_TRUE(host.stop.isHidden());
    EXPECT_FALSE(scan.IsRunning());
}

TEST_F(CloudIntegrityScanTest, StopEndsTheScanSilently)
{
    AddClasses(45, true);
    Start({});
    // Stop sets the host's cancel flag right after the start, so the scan ends with no summary
    // message.
    host.stop.pressed();
    QSignalSpy finished(&scan, &CloudIntegrityScan::Finished);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(host.log.messages.empty());
    EXPECT_TRUE(host.bar.isHidden());
    EXPECT_TRUE(host.stop.isHidden());
}

TEST_F(CloudIntegrityScanTest, AVanishedClassIsReportedAndSkipped)
{
    AddClasses(3, true);
    DialogChoice choice;
    // Class 1 is detached after the dialog is filled but before Start, so the index still lists
    // it. It is reported as skipped and the summary counts 2.
    choice.beforeStart = [this] {
        static_cast<lxe::MemBasedFixtureStore*>(
            host.library.GetCompositeStore().GetChildStore(lxe::kLocalStore))
            ->GetClasses()
            .Detach(1u);
    };
    Start(choice);
    QSignalSpy finished(&scan, &CloudIntegrityScan::Finished);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(host.log.messages,
              (std::vector<Message>{
                  {"Integrity check: \"Pass 1 (Chn = 4)\" is no longer in the library, skipped", true, false},
                  {"0 out of 2 failed.", true, true}}));
}

TEST_F(CloudIntegrityScanTest, AClassOfFourModesIsCheckedAndOpenedOnce)
{
    auto fixture = fe_test::FixtureWithMode();
    // One class with four modes gives four index entries. The label shows 1 and only one node
    // opens, so the scan works per class.
    for (char const* name : {"Two", "Three", "Four"})
        fixture->mModes.Add(new Fe::Mode(CAF::String(name)));
    host.library.AddLocalFixture(ws_test::ClassOf(*fixture).Get());
    host.library.SwitchStore(lxe::kLocalStore, true);
    ASSERT_EQ(host.library.mFixtureStore->GetIndex().size(), 4u);
    Start({true, 0, 0, true, false, 10, {}});
    QSignalSpy finished(&scan, &CloudIntegrityScan::Finished);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(countLabel, "(1)");
    ASSERT_EQ(host.log.messages.size(), 2u);
    EXPECT_EQ(host.log.messages[1], (Message{"1 out of 1 failed.", true, true}));
    EXPECT_EQ(Nodes(), 1);
}

// The workspace is one of the stores scanned: its failing fixture opens where it is.
TEST_F(CloudIntegrityScanTest, AFailingWorkspaceFixtureIsSelectedNotOpenedTwice)
{
    const COMPtr<lxe::FixtureClass> failing = ws_test::ClassOf(*fe_test::FixtureWithMode());
    host.library.AddLocalFixture(failing.Get());
    host.library.SwitchStore(lxe::kLocalStore, true);
    // The failing class is already open in the workspace. The scan selects that node instead of
    // opening a second one.
    FixtureNode* open = host.tree->mModel->AddWsEntryAndSelect(failing.Get(), nullptr, false);
    Start({true, 0, 0, true, false, 10, {}});
    QSignalSpy finished(&scan, &CloudIntegrityScan::Finished);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(host.log.messages.back(), (Message{"1 out of 1 failed.", true, true}));
    EXPECT_EQ(Nodes(), 1);
    EXPECT_EQ(host.tree->selectionModel()->selectedRows(), QModelIndexList{open->index()});
}

TEST_F(CloudIntegrityScanTest, AnEmptyIndexOrARefusedDialogDoesNothing)
{
    // With no classes, Run returns without showing the dialog. A rejected dialog also leaves
    // nothing running or shown.
    scan.Run();
    EXPECT_FALSE(scan.IsRunning());
    AddClasses(2, true);
    EXPECT_TRUE(ks::test::DriveModal([this] { scan.Run(); }, [](QDialog& dialog) { dialog.reject(); }));
    EXPECT_FALSE(scan.IsRunning());
    EXPECT_TRUE(host.bar.isHidden());
    EXPECT_TRUE(host.log.messages.empty());
}

TEST_F(CloudIntegrityScanTest, TheDialogRefusesABackwardRange)
{
    CloudIntegrityCheckOptions options;
    options.totalCount = 30;
    CloudIntegrityCheckDialog dialog(options, nullptr);
    auto* scanAll = dialog.findChild<QCheckBox*>(QStringLiteral("scanAllCheckBox"));
    auto* range = dialog.findChild<QWidget*>(QStringLiteral("rangeWidget"));
    auto* end = dialog.findChild<QSpinBox*>(QStringLiteral("endSpinBox"));
    EXPECT_FALSE(range->isEnabled());
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("limitWidget"))->isEnabled());
    scanAll->setChecked(false);
    EXPECT_TRUE(range->isEnabled());
    // The end of the range starts at the last index, totalCount - 1, which is 29 here.
    EXPECT_EQ(end->value(), 29);
    dialog.findChild<QSpinBox*>(QStringLiteral("startSpinBox"))->setValue(12);
    // A start of 12 after an end of 11 is refused, and the dialog marks the range in red.
    end->setValue(11);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "the dialog stays open";
    EXPECT_EQ(range->styleSheet(), QStringLiteral("background-color:red;"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("errorLabel"))->text(),
              QStringLiteral("<font color='red'>Start of range greater than end of range </font>"));
    end->setValue(12);
    // An equal start and end is a valid one-entry range. The options then hold position 12,
    // rangeEnd 12 and the default batch size of 20.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(options.scanRange);
    EXPECT_EQ(options.position, 12);
    EXPECT_EQ(options.rangeEnd, 12);
    EXPECT_EQ(options.batchSize, 20);

    // What a user sees.
    CloudIntegrityCheckOptions fresh;
    fresh.totalCount = 1234;
    CloudIntegrityCheckDialog shown(fresh, nullptr);
    shown.show();
    // The screenshot is saved only when the variable names a folder.
    const QString file = qEnvironmentVariable("KS_SCREENSHOT_DIR");
    if (!file.isEmpty())
        shown.grab().save(file + QStringLiteral("/CloudIntegrityCheckDialog.png"));
}

// A command waits in the manufacturer dialog for a temporary fixture, which
// opening a failed class would replace: the scan waits until the dialog is
// done, and the command's fixture is sent whole.
TEST_F(CloudIntegrityScanTest, ATickWhileTheManufacturerDialogIsOpenLeavesTheWorkspaceAlone)
{
    cloud_test::LoopbackServer selected;
    const int acme = selected.model.AddManufacturer(QStringLiteral("Acme"));
    for (int n = 0; n < 3; ++n)
        Seed(selected.model, *fe_test::FixtureWithMode(), acme);
    host.email = QStringLiteral("admin@example.com");
    host.Connect(selected);
    CloudCommands commands(host);
    Start({true, 0, 0, true, false, 10, {}});
    ASSERT_TRUE(scan.IsRunning());

    FixtureNode* temporary = host.AddNode(*Fixture("Spot", "Nameless Co"), true);
    ASSERT_TRUE(temporary->IsTemporary());
    int nodesDuringDialog = -1;
    // The prompt runs its own modal dialog, which DriveModal below answers after letting the scan
    // tick.
    host.confirm = [&](QString& name) {
        name = QStringLiteral("Acme");
        QDialog dialog;
        return dialog.exec() == QDialog::Accepted;
    };
    EXPECT_TRUE(ks::test::DriveModal([&] { commands.OnCmTransferToCloud(); },
                                     [&](QDialog& dialog) {
                                         // Several of the scan's ticks come while the dialog is up.
                                         cloud_test::WaitFor([] { return false; }, 100);
                                         nodesDuringDialog = Nodes();
                                         dialog.accept();
                                     }));
    EXPECT_EQ(nodesDuringDialog, 1) << "no failed class opened while the dialog was up";
    ASSERT_TRUE(host.cloud->IsBusy());
    ASSERT_TRUE(cloud_test::WaitFor([&] { return host.finished == 1; }, 10000));
    EXPECT_EQ(UploadRequests(selected.server).size(), 3u);
    selected.server.ClearLog();
    QSignalSpy finished(&scan, &CloudIntegrityScan::Finished);
    // The scan may already be done by now. It is waited on only while it is still running.
    ASSERT_TRUE(scan.IsRunning() ? finished.wait(10000) : true);
    EXPECT_EQ(Nodes(), 3) << "the scan opened its failures afterwards, replacing the temporary node";
}

} // namespace
