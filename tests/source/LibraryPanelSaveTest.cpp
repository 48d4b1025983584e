// The library panel lists the workspace as its start-up read and its saves
// leave it: the read's end costs the window what a small workspace's does; a
// save of nothing changed leaves the panel alone, and one that changed
// something inserts, removes or changes the rows of what it changed, and only
// those, while keeping what the user chose, typed and searched, also what was
// chosen while the write was under way.

#include "WindowDriver.h"
#include "WorkspaceTestUtil.h"

#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/CompositeFixtureStore.h"
#include "KSFixtureLib/WorkspaceFixtureIds.h"
#include "KSFixtureLib/LocalDBTestUtil.h"
#include "ModelTestUtil.h"
#include "Support/AllocationCount.h"
#include "Support/ModalDriver.h"
#include "Support/WorkspaceReadHold.h"
#include "source/FixtureListModel.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

class LibraryPanelSaveTest : public window_test::WindowTest {
protected:
    FixtureLibraryDialog& Panel() const { return *mWindow->GetFixtureLibraryPanel(); }
    QListView& Makers() const { return *Panel().findChild<QListView*>(QStringLiteral("manufacturerListView")); }
    QListView& Modes() const { return *Panel().findChild<FixtureListView*>(QStringLiteral("fixtureListView")); }
    QString EditText(char const* name) const { return Panel().findChild<QLineEdit*>(QString::fromLatin1(name))->text(); }

    static std::vector<std::string> Rows(QListView const& view)
    {
        std::vector<std::string> rows;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            rows.push_back(view.model()->index(row, 0).data().toString().toStdString());
        return rows;
    }

    void Choose(QListView& view, QString const& text)
    {
        const QModelIndexList hits =
            view.model()->match(view.model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        ASSERT_EQ(hits.size(), 1) << text.toStdString();
        view.setCurrentIndex(hits.front());
    }

    static COMPtr<lxe::FixtureClass> ClassOf(char const* name, char const* manufacturer)
    {
        auto fixture = ws_test::SampleFixture(name);
        fixture->mManufacturer = CAF::String(manufacturer);
        return ws_test::ClassOf(*fixture);
    }

    QLineEdit& Edit(char const* name) const { return *Panel().findChild<QLineEdit*>(QString::fromLatin1(name)); }

    FixtureNode* Node(char const* name) const
    {
        for (FixtureNode* node : Fixtures()) {
            if (node->GetEditFixture().mName == CAF::String(name))
                return node;
        }
        ADD_FAILURE() << "no fixture " << name;
        return nullptr;
    }

    static void Change(FixtureNode* node, std::function<void(Fe::Fixture&)> const& edit)
    {
        ASSERT_NE(node, nullptr);
        edit(node->GetEditFixture());
        node->OnDataChanged();
    }

    // The modes every store lists now whose text holds the pattern, as a
    // panel built anew would list them for "All Manufacturers".
    std::vector<std::string> ListedAnew(QString const& pattern) const
    {
        std::vector<std::string> rows;
        for (lxe::FixtureIndexEntry const& entry : mWindow->GetFixtureLibrary().GetCompositeStore().GetIndex()) {
            if (entry.GetRep()->GetName().contains(pattern, Qt::CaseInsensitive))
                rows.push_back(entry.GetRep()->GetName().toStdString());
        }
        return rows;
    }

    // Every row's fixture id opens a class of the row's name.
    void ExpectRowsOpenTheirClasses() const
    {
        for (int row = 0; row < Modes().model()->rowCount(); ++row) {
            const QModelIndex index = Modes().model()->index(row, 0);
            const COMPtr<IFixtureClass> shown = mWindow->GetFixtureLibrary().GetClass(
                lxe::FixtureId(index.data(kFixtureIdRole).toULongLong()));
            ASSERT_TRUE(shown.IsValid()) << index.data().toString().toStdString();
            EXPECT_TRUE(index.data().toString().startsWith(lxe::ToQString(lxe::LightNameOf(shown.Get())) + " ("))
                << index.data().toString().toStdString();
        }
    }
};

// The rows a list's views were told of as inserted, removed or changed,
// and whether it was ever reset or laid out anew.
class RowsTouched {
public:
    explicit RowsTouched(QAbstractItemModel* model)
    {
        const auto count = [this](QModelIndex const&, int first, int last) { mRows += last - first + 1; };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &mContext, count);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &mContext, count);
        QObject::connect(model, &QAbstractItemModel::dataChanged, &mContext,
                         [this](QModelIndex const& from, QModelIndex const& to) { mRows += to.row() - from.row() + 1; });
        QObject::connect(model, &QAbstractItemModel::modelReset, &mContext, [this] { ++mWhole; });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &mContext, [this] { ++mWhole; });
    }
    int Rows() const { return mRows; }
    int Whole() const { return mWhole; }

private:
    QObject mContext;
    int mRows = 0;
    int mWhole = 0;
};

// At the end of the start-up read the panel lists the workspace from the
// index the read's thread made: what the window does there, from the read's
// end until the panel has listed it, is the same for ten times the fixtures.
TEST_F(LibraryPanelSaveTest, TheReadsEndListsTheWorkspaceForTheSameWorkWhateverItsSize)
{
    if (!ks::test::AllocationCount::Available())
        GTEST_SKIP() << "allocations are counted under a sanitizer only";
    const auto allocationsAtTheEnd = [this](int fixtures) {
        std::vector<COMPtr<lxe::FixtureClass>> made;
        for (int index = 0; index < fixtures; ++index)
            made.push_back(ClassOf(("F" + std::to_string(index)).c_str(), index % 2 == 0 ? "Acme" : "Brite"));
        StoreWorkspaceFile(made);
        // Held after the last record, once the panel is built.
        ws_test::ReadHold hold(static_cast<std::uint32_t>(fixtures));
        Open();
        EXPECT_TRUE(hold.WaitHolding());
        std::optional<ks::test::AllocationCount> count;
        long long counted = -1;
        QObject context;
        QObject::connect(&Model(), &TreeWorkSpaceModel::ReadAdvanced, &context, [&] {
            if (!Model().IsReading())
                count.emplace(ks::test::AllocationCount::Threads::kThisOne);
        });
        // Connected after the window: it runs once the panel has listed the workspace.
        QObject::connect(&Model(), &TreeWorkSpaceModel::ReadEnded, &context, [&] {
            counted = count ? count->Allocations() : 0;
            count.reset();
        });
        hold.Release();
        EXPECT_TRUE(shell_test::WaitFor([&] { return counted >= 0; }, 60000));
        EXPECT_EQ(LibraryDiffers(), "");
        Close();
        return counted;
    };
    const long long small = allocationsAtTheEnd(30);
    const long long large = allocationsAtTheEnd(300);
    EXPECT_LT(large - small, 27) << small << " allocations for 30 fixtures, " << large << " for 300";
}

// Each save that leaves the classes as the file holds them lists nothing
// anew: neither list is reset. A change is listed after its save.
TEST_F(LibraryPanelSaveTest, ASaveOfNothingChangedLeavesThePanelAlone)
{
    Open();
    AddFixture(ClassOf("Kept", "Acme").Get());
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    Choose(Makers(), QStringLiteral("Acme"));
    ASSERT_EQ(Rows(Modes()), std::vector<std::string>{"Kept (Chn = 4)"});

    QSignalSpy makersReset(Makers().model(), &QAbstractItemModel::modelReset);
    QSignalSpy modesReset(Modes().model(), &QAbstractItemModel::modelReset);
    for (int save = 0; save < 2; ++save)
        ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    EXPECT_EQ(makersReset.count(), 0);
    EXPECT_EQ(modesReset.count(), 0);

    FixtureNode* fixture = Fixtures().front();
    fixture->GetEditFixture().mName = CAF::String("Renamed");
    fixture->OnDataChanged();
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    EXPECT_EQ(Makers().currentIndex().data().toString(), "Acme");
    EXPECT_EQ(Rows(Modes()), std::vector<std::string>{"Renamed (Chn = 4)"});
}

// Saves while no manufacturer was ever chosen: there is no fixture list to
// follow, the manufacturers are followed rather than listed anew, and the one
// chosen next lists the fixtures as saved.
TEST_F(LibraryPanelSaveTest, SavesBeforeAManufacturerIsChosen)
{
    Open();
    AddFixture(ClassOf("First", "Acme").Get());
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    QSignalSpy makersReset(Makers().model(), &QAbstractItemModel::modelReset);
    Change(Node("First"), [](Fe::Fixture& fixture) { fixture.mName = CAF::String("Renamed"); });
    AddFixture(ClassOf("Second", "Acme").Get());
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    EXPECT_EQ(makersReset.count(), 0);
    Choose(Makers(), QStringLiteral("Acme"));
    EXPECT_EQ(Rows(Modes()), (std::vector<std::string>{"Renamed (Chn = 4)", "Second (Chn = 4)"}));
}

// A similar-mode search made and a fixture chosen while a save of a new
// manufacturer's fixture is written survive the save's end, although the new
// manufacturer, listed first, moves the searched one's id; the new fixture is
// listed once the search ends.
TEST_F(LibraryPanelSaveTest, ASearchMadeDuringASaveSurvivesItsEnd)
{
    Open();
    const COMPtr<lxe::FixtureClass> cached = ClassOf("Cached", "Acme");
    CacheInLibrary({cached, ClassOf("Other", "Acme")});
    AddFixture(ClassOf("Saved", "Aardvark").Get());

    ASSERT_TRUE(mWindow->OnSaveWorkspace());
    Panel().SetFilterRule(cached->mDefn);
    Choose(Makers(), QStringLiteral("Acme"));
    Choose(Modes(), QStringLiteral("Cached (Chn = 4)"));
    ASSERT_TRUE(mWindow->IsSavingWorkspace()) << "the search was not made during the save";
    const std::vector<std::string> found = Rows(Modes());
    ASSERT_FALSE(found.empty());
    ASSERT_TRUE(shell_test::WaitFor([this] { return !mWindow->IsSavingWorkspace(); }, 60000));

    EXPECT_EQ(EditText("manufacturerSearchEdit"), "Search results:");
    EXPECT_EQ(EditText("fixtureSearchEdit"), "Search results:");
    EXPECT_EQ(Rows(Makers()), std::vector<std::string>{"Acme"});
    EXPECT_EQ(Makers().currentIndex().data().toString(), "Acme");
    EXPECT_EQ(Rows(Modes()), found);
    EXPECT_EQ(Modes().currentIndex().data().toString(), "Cached (Chn = 4)");

    Panel().findChild<QLineEdit*>(QStringLiteral("manufacturerSearchEdit"))->clear();
    EXPECT_EQ(Rows(Makers()), (std::vector<std::string>{"All Manufacturers", "Aardvark", "Acme"}));
    // The edits' clear buttons fade in and out; a fade frees itself on the animation timer only.
    QTest::qWait(250);
}

// With "All Manufacturers" chosen, a search typed and a row chosen, each
// save lists its change by touching the rows of the fixtures it changed and
// nothing else: the search, the chosen row and where the list stands stay.
TEST_F(LibraryPanelSaveTest, ASaveTouchesOnlyTheRowsOfWhatItChanged)
{
    struct Case {
        char const* name;
        std::function<void(COMPtr<lxe::FixtureClass> const& cached)> change;
        int fixtureRows;
        int makerRows;
        std::vector<std::string> makersAfter;
    };
    const std::vector<std::string> makers = {"All Manufacturers", "Acme", "Beta"};
    const Case cases[] = {
        {"a rename",
         [this](auto const&) {
             Change(Node("Wash"), [](Fe::Fixture& fixture) { fixture.mName = CAF::String("Wash XL"); });
         },
         1,
         0,
         makers},
        {"a new manufacturer",
         [this](auto const&) {
             Change(Node("Beam"), [](Fe::Fixture& fixture) { fixture.mManufacturer = CAF::String("Aardvark"); });
         },
         1,
         1,
         {"All Manufacturers", "Aardvark", "Acme", "Beta"}},
        {"a fixture deleted",
         [this](auto const&) {
             FixtureNode* wash = Node("Wash");
             EXPECT_TRUE(ks::test::DriveModal(
                 [&] { EXPECT_TRUE(ContextMenu(wash, "Delete Fixture")); },
                 [](QDialog& box) { static_cast<QMessageBox&>(box).button(QMessageBox::Yes)->click(); },
                 60000));
         },
         1,
         0,
         makers},
        {"a cached fixture added by a drop",
         [this](COMPtr<lxe::FixtureClass> const& cached) {
             QMimeData data;
             data.setData(QStringLiteral("kestravo/fixture"), FixtureListView::DragPayload(*cached));
             shell_test::DropOn(*Tree().viewport(), data, Tree().viewport()->rect().center());
         },
         // The workspace's copy comes beside the cache's.
         1,
         0,
         makers},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case from an empty workspace.
        QFile::remove(lxe::ToQString(lxe::KSFixtureLib::getSharedStoragePath()));
        Open();
        const COMPtr<lxe::FixtureClass> cached = ClassOf("Cached", "Acme");
        CacheInLibrary({cached, ClassOf("Other", "Acme")});
        for (char const* name : {"Spot", "Wash"})
            AddFixture(ClassOf(name, "Acme").Get());
        for (char const* name : {"Beam", "Strobe"})
            AddFixture(ClassOf(name, "Beta").Get());
        for (int n = 0; n < 30; ++n)
            AddFixture(ClassOf(("Filler " + std::to_string(n)).c_str(), "Acme").Get());
        ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
        Choose(Makers(), QStringLiteral("All Manufacturers"));
        Edit("fixtureSearchEdit").setText(QStringLiteral("chn"));
        Choose(Modes(), QStringLiteral("Strobe (Chn = 4)"));
        Modes().verticalScrollBar()->setValue(Modes().verticalScrollBar()->maximum() / 2);
        const int scrolled = Modes().verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0) << "the list does not scroll";

        RowsTouched modesTouched(Modes().model());
        RowsTouched makersTouched(Makers().model());
        model_test::QtWarnings warnings;
        const QAbstractItemModelTester modesTester(Modes().model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        const QAbstractItemModelTester makersTester(Makers().model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        c.change(cached);
        ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
        for (QString const& line : model_test::QtWarnings::Lines())
            EXPECT_FALSE(line.contains(QLatin1String("FAIL!"))) << line.toStdString();

        EXPECT_EQ(Rows(Modes()), ListedAnew(QStringLiteral("chn")));
        ExpectRowsOpenTheirClasses();
        EXPECT_EQ(Rows(Makers()), c.makersAfter);
        EXPECT_EQ(modesTouched.Rows(), c.fixtureRows);
        EXPECT_EQ(modesTouched.Whole(), 0);
        EXPECT_EQ(makersTouched.Rows(), c.makerRows);
        EXPECT_EQ(makersTouched.Whole(), 0);
        EXPECT_EQ(Edit("fixtureSearchEdit").text(), "chn");
        EXPECT_EQ(Makers().currentIndex().data().toString(), "All Manufacturers");
        EXPECT_EQ(Modes().currentIndex().data().toString(), "Strobe (Chn = 4)");
        EXPECT_TRUE(Modes().selectionModel()->isSelected(Modes().currentIndex()));
        EXPECT_EQ(Modes().verticalScrollBar()->value(), scrolled);
        Close();
    }
    QTest::qWait(250);
}

// A save of more fixtures than one slice tells: the panel follows it a
// slice of fixtures at a time, each between two events of the window, and
// lists in the end what a panel built anew lists, without a reset.
TEST_F(LibraryPanelSaveTest, ASaveOfManyFixturesIsListedASliceAtATime)
{
    constexpr int kFixtures = 2100;
    Open();
    for (int n = 0; n < kFixtures; ++n)
        AddFixture(ClassOf(("Fixture " + std::to_string(n)).c_str(), "Acme").Get());
    lxe::KSFixtureLib& library = mWindow->GetFixtureLibrary();
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    ASSERT_TRUE(shell_test::WaitFor([&] { return !library.HasUntoldWorkspaceChanges(); }, 60000));
    Choose(Makers(), QStringLiteral("All Manufacturers"));
    Edit("fixtureSearchEdit").setText(QStringLiteral("chn"));
    const int rowsPerFixture = Modes().model()->rowCount() / kFixtures;
    ASSERT_GT(rowsPerFixture, 0);

    RowsTouched touched(Modes().model());
    // The rows touched between two turns of the event loop, at most.
    int before = 0;
    int most = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        most = std::max(most, touched.Rows() - before);
        before = touched.Rows();
    });
    turns.start(0);
    for (FixtureNode* node : Fixtures())
        Change(node, [](Fe::Fixture& fixture) { fixture.mName = CAF::String(fixture.mName.utf8StdString() + " renamed"); });
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    ASSERT_TRUE(shell_test::WaitFor([&] { return !library.HasUntoldWorkspaceChanges(); }, 60000));
    QCoreApplication::processEvents();

    EXPECT_EQ(touched.Rows(), kFixtures * rowsPerFixture);
    EXPECT_LE(most, int(lxe::WorkspaceFixtureIds::kToldAtOnce) * rowsPerFixture);
    EXPECT_EQ(touched.Whole(), 0);
    EXPECT_EQ(Rows(Modes()), ListedAnew(QStringLiteral("chn")));
    ExpectRowsOpenTheirClasses();
}

// The save ends while the fixture search holds fewer characters than the
// list shows rows for: the rows it changed are changed all the same, and the
// next character shows them as they are now.
TEST_F(LibraryPanelSaveTest, ASaveLandingWhileTheUserTypesIsListed)
{
    Open();
    for (char const* name : {"Spot", "Wash", "Beam"})
        AddFixture(ClassOf(name, "Acme").Get());
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    Choose(Makers(), QStringLiteral("All Manufacturers"));
    Edit("fixtureSearchEdit").setText(QStringLiteral("chn"));
    Change(Node("Wash"), [](Fe::Fixture& fixture) { fixture.mName = CAF::String("Washer"); });

    QSignalSpy reset(Modes().model(), &QAbstractItemModel::modelReset);
    ASSERT_TRUE(mWindow->OnSaveWorkspace());
    ASSERT_TRUE(mWindow->IsSavingWorkspace());
    Edit("fixtureSearchEdit").clear();
    QTest::keyClicks(&Edit("fixtureSearchEdit"), QStringLiteral("Wa"));
    ASSERT_TRUE(mWindow->IsSavingWorkspace()) << "the save ended before the typing";
    ASSERT_TRUE(shell_test::WaitFor([this] { return !mWindow->IsSavingWorkspace(); }, 60000));
    EXPECT_EQ(reset.count(), 0);
    QTest::keyClicks(&Edit("fixtureSearchEdit"), QStringLiteral("s"));

    EXPECT_EQ(Edit("fixtureSearchEdit").text(), "Was");
    EXPECT_EQ(Rows(Modes()), std::vector<std::string>{"Washer (Chn = 4)"});
    ExpectRowsOpenTheirClasses();
    QTest::qWait(250);
}

// A sync writes the selected server's cache while a save is written: the
// composite's kept index is patched for both, and the panel lists both
// changes, touching their rows only.
TEST_F(LibraryPanelSaveTest, ASyncAndASaveAtOnceAreBothListed)
{
    Open();
    const COMPtr<lxe::FixtureClass> other = ClassOf("Other", "Acme");
    CacheInLibrary({ClassOf("Cached", "Acme"), other});
    for (char const* name : {"Spot", "Wash"})
        AddFixture(ClassOf(name, "Acme").Get());
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    Choose(Makers(), QStringLiteral("Acme"));
    Choose(Modes(), QStringLiteral("Spot (Chn = 4)"));
    Change(Node("Wash"), [](Fe::Fixture& fixture) { fixture.mName = CAF::String("Wash XL"); });

    RowsTouched modesTouched(Modes().model());
    ASSERT_TRUE(mWindow->OnSaveWorkspace());
    auto renamed = ws_test::SampleFixture("Other II");
    renamed->mManufacturer = CAF::String("Acme");
    renamed->mGuid = lxe::ClassIdOf(other.Get());
    const COMPtr<lxe::FixtureClass> synced = ws_test::ClassOf(*renamed);
    lxe::LocalFixtureDB& cache = *mWindow->GetFixtureLibrary().GetCloudDB();
    ASSERT_TRUE(cache.UpdateFixture(localdb_test::RowOf(*synced, 2, 90)));
    // As the panel's upkeep does while a sync writes.
    mWindow->GetFixtureLibrary().GetCompositeStore().FollowChildren();
    ASSERT_TRUE(mWindow->IsSavingWorkspace()) << "the sync was not written during the save";
    ASSERT_TRUE(shell_test::WaitFor([this] { return !mWindow->IsSavingWorkspace(); }, 60000));

    EXPECT_EQ(Rows(Modes()),
              (std::vector<std::string>{"Spot (Chn = 4)", "Wash XL (Chn = 4)", "Cached (Chn = 4)", "Other II (Chn = 4)"}));
    ExpectRowsOpenTheirClasses();
    EXPECT_EQ(modesTouched.Rows(), 2);
    EXPECT_EQ(modesTouched.Whole(), 0);
    EXPECT_EQ(Modes().currentIndex().data().toString(), "Spot (Chn = 4)");
    QTest::qWait(250);
}

} // namespace
