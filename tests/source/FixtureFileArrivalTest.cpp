// Fixture files arriving in the real window while a precise timer weighs
// the window's own work inside each of its pauses: a large valid fixture of
// thousands of modes, and three hundred small files dropped at once on a
// workspace of a thousand fixtures.
// What can be made off the window's thread is (the file's read, its decoding,
// the editable copy and its check), the nodes below a fixture are built when
// they are needed, and many files come in slices between events.

#include "Support/LongestGap.h"
#include "Support/ManyModesFixture.h"
#include "WindowDriver.h"
#include "WorkspaceTestUtil.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using Fe::ToCafString;

// The modes of the large fixture: 18,000 take 52 MB; this many keep the test short.
constexpr int kLargeModes = 6000;
constexpr int kWorkspaceFixtures = 1000;
constexpr int kDroppedFiles = 300;
constexpr int kArrivalWaitMs = 180000;

// The window's own work inside any one pause from the drop on, which a
// machine's load does not stretch: under what a user notices, where work
// left in one event would take far longer.
class Arrival {
public:
    void ExpectTheWindowAnswered() const
    {
        const double workedMs = mGap.CpuMs();
        EXPECT_LT(workedMs, ks::test::LongestGap::kNoticedCpuMs)
            << "the window worked " << workedMs << " ms in one pause of the arrival";
    }

private:
    mutable ks::test::LongestGap mGap;
};

class FixtureFileArrivalTest : public window_test::WindowTest {
protected:
    void Drop(QStringList const& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (QString const& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        shell_test::DropOn(*Tree().viewport(), data, Tree().viewport()->rect().center());
    }

    int Rows() const { return Model().GetRootItem()->rowCount(); }
};

// Its node comes as one row, selected with its panel shown, and the nodes
// below it wait until the tree is expanded.
TEST_F(FixtureFileArrivalTest, ALargeFixtureArrivesWhileTheWindowAnswers)
{
    const QString path = DataPath(QStringLiteral("many.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(ks::test::ManyModesJson(kLargeModes)));
    }
    Open();
    ASSERT_TRUE(shell_test::WaitFor([&] { return !Model().IsReading(); }, 60000));
    const Arrival arrival;
    Drop({path});
    ASSERT_TRUE(shell_test::WaitFor([&] { return Rows() == 1; }, kArrivalWaitMs));
    arrival.ExpectTheWindowAnswered();
    Settle();
    auto* node = dynamic_cast<FixtureNode*>(Model().GetRootItem()->child(0));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(), "Many Modes 1, Giant");
    EXPECT_EQ(mWindow->GetSelectedTreeItem(), node);
    EXPECT_EQ(node->ReadEditFixture().GetModeCount(), unsigned(kLargeModes));
    EXPECT_FALSE(node->ChildNodesBuilt());
    EXPECT_TRUE(Model().hasChildren(node->index()));
}

// The files come in the order dropped, each said to be added, the last one selected.
TEST_F(FixtureFileArrivalTest, ThreeHundredSmallFilesArriveWhileTheWindowAnswers)
{
    std::vector<COMPtr<lxe::FixtureClass>> stored;
    for (int number = 1; number <= kWorkspaceFixtures; ++number)
        stored.push_back(ws_test::CheckedClass(("Stored " + std::to_string(number)).c_str()));
    StoreWorkspaceFile(stored);
    QStringList paths;
    for (int number = 1; number <= kDroppedFiles; ++number) {
        const COMPtr<lxe::FixtureClass> dropped = ws_test::CheckedClass(("Dropped " + std::to_string(number)).c_str());
        const bool json = number % 2 == 0;
        paths << DataPath(QStringLiteral("dropped-%1.%2").arg(number).arg(json ? "json" : "ksfix"));
        ASSERT_TRUE(json ? dropped->WriteJSON(ToCafString(paths.back())) : dropped->WriteKSFIX(ToCafString(paths.back())));
    }
    Open();
    ASSERT_TRUE(shell_test::WaitFor([&] { return !Model().IsReading() && Rows() == kWorkspaceFixtures; }, 120000));
    Settle();
    const Arrival arrival;
    Drop(paths);
    ASSERT_TRUE(shell_test::WaitFor([&] { return Rows() == kWorkspaceFixtures + kDroppedFiles; }, kArrivalWaitMs));
    ASSERT_TRUE(shell_test::WaitFor([&] { return !Model().FileReads().Busy(); }, kArrivalWaitMs));
    arrival.ExpectTheWindowAnswered();
    Settle();
    const std::vector<FixtureNode*> nodes = Fixtures();
    for (int number = 1; number <= kDroppedFiles; ++number)
        EXPECT_EQ(nodes[std::size_t(kWorkspaceFixtures + number - 1)]->text().toStdString(),
                  "Dropped " + std::to_string(number) + ", Acme");
    EXPECT_EQ(mWindow->GetSelectedTreeItem(), nodes.back());
    EXPECT_TRUE(shell_test::LogText(*mWindow).contains("Added to the workspace: " + paths.back()));
}

} // namespace
