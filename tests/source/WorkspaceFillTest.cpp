#include "ModelTestUtil.h"
#include "WorkspaceFileTestUtil.h"
#include "Support/WorkspaceReadHold.h"
#include "WorkspaceSaveUtil.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>

#include <functional>
#include <iterator>
#include <numeric>

// The start-up fill as the tree sees it: how the nodes of the workspace file
// come into the model, and what the model looks like to Qt meanwhile.

namespace {

using namespace ws_test;

// A tree that counts its layouts: each one walks every row of the model.
class LayoutCountingTree : public WorkspaceTree {
public:
    using WorkspaceTree::WorkspaceTree;
    void doItemsLayout() override
    {
        ++mLayouts;
        WorkspaceTree::doItemsLayout();
    }
    int Layouts() const { return mLayouts; }

private:
    int mLayouts = 0;
};

// The rows each insert under the workspace's root item brought, in order.
class RootInserts {
public:
    explicit RootInserts(TreeWorkSpaceModel& model)
    {
        QObject::connect(&model,
                         &QAbstractItemModel::rowsInserted,
                         &mContext,
                         [&model, this](QModelIndex const& parent, int first, int last) {
                             if (parent == model.GetRootItem()->index())
                                 mRows.push_back(last - first + 1);
                         });
    }
    std::vector<int> const& Rows() const { return mRows; }
    int Total() const { return std::accumulate(mRows.begin(), mRows.end(), 0); }

private:
    QObject mContext;
    std::vector<int> mRows;
};

// Lets the read go on at the first show of a box, and turns the event loop
// there until the read's end is announced, as a platform's show may.
class ReadEndsInTheShow : public QObject {
public:
    ReadEndsInTheShow(ReadHold& hold, bool const& ended) : mHold(hold), mEnded(ended)
    {
        qApp->installEventFilter(this);
    }
    ~ReadEndsInTheShow() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(watched) != nullptr && !mShown) {
            mShown = true;
            mHold.Release();
            EXPECT_TRUE(QTest::qWaitFor([this] { return mEnded; }, 60000));
        }
        return false;
    }

private:
    ReadHold& mHold;
    bool const& mEnded;
    bool mShown = false;
};

class WorkspaceFillTest : public ::testing::Test {
protected:
    // A shown tree over the workspace file, whose read holds after its first
    // `first` records: those are shown with the first paint.
    void ShowTreeHolding(ReadHold& hold, int first)
    {
        mTree = std::make_unique<LayoutCountingTree>(nullptr, mLibrary);
        mTree->resize(300, 600);
        mTree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mTree.get()));
        ASSERT_TRUE(hold.WaitHolding());
        QTRY_COMPARE_WITH_TIMEOUT(Model().Handover().FileRowCount(), first, 20000);
    }
    TreeWorkSpaceModel& Model() { return *mTree->mModel; }
    QStandardItem* Root() { return Model().GetRootItem(); }
    FixtureNode* Node(int row) { return dynamic_cast<FixtureNode*>(Root()->child(row)); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (FixtureNode* node : Model().GetFixtureNodes())
            names.push_back(fe_test::Utf8(node->GetEditFixture().mName));
        return names;
    }

    DataFolder mFolder;
    QNetworkAccessManager mManager;
    lxe::KSFixtureLib mLibrary{mManager};
    std::unique_ptr<LayoutCountingTree> mTree;
};

// The nodes still to come go into the model together when every one is
// needed at once: one insert for each run of rows that stand together (a
// node of the file built ahead, for an add, splits them), each node whole in
// the model, and the tree lays itself out once for each insert at most.
TEST_F(WorkspaceFillTest, TheNodesStillToComeGoIntoTheModelWithOneInsertPerRun)
{
    const std::vector<COMPtr<lxe::FixtureClass>> classes = StoreWorkspaceClasses(40);
    struct Case {
        const char* name;
        int ahead;
        std::vector<int> inserts;
    };
    const Case cases[] = {
        {"every node still to come", -1, {39}},
        {"one built ahead for an add", 20, {1, 19, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadHold hold(1);
        ShowTreeHolding(hold, 1);
        const model_test::WatchedModel watched(&Model());
        hold.Release();
        // No event runs from here to the fill's end: no slice builds a node.
        Model().Handover().JoinRead();
        const RootInserts inserts(Model());
        const int layouts = mTree->Layouts();
        if (c.ahead >= 0) {
            ASSERT_NE(Model().FindFixtureNode(classes[std::size_t(c.ahead)]->mClassId), nullptr);
        }
        EXPECT_EQ(Names(), StoredNames(classes));
        EXPECT_EQ(inserts.Rows(), c.inserts);
        QCoreApplication::processEvents();
        EXPECT_LE(mTree->Layouts() - layouts, int(c.inserts.size()));
        EXPECT_EQ(model_test::NodesOutsideModel(Model()), "");
        mTree.reset();
    }
}

// The fill puts the nodes of each slice into the model together: far fewer
// inserts than fixtures, and at most one layout of the tree, which walks
// every row, for each insert.
TEST_F(WorkspaceFillTest, TheFillLaysTheTreeOutOncePerSliceNotOncePerFixture)
{
    const std::vector<std::string> stored = StoredNames(StoreWorkspaceClasses(120));
    ReadHold hold(1);
    ShowTreeHolding(hold, 1);
    const RootInserts inserts(Model());
    const int layouts = mTree->Layouts();
    hold.Release();
    QTRY_COMPARE_WITH_TIMEOUT(Root()->rowCount(), 120, 20000);
    QCoreApplication::processEvents();
    EXPECT_EQ(inserts.Total(), 119);
    EXPECT_LE(inserts.Rows().size() * 2, 119u) << "rows inserted one at a time";
    EXPECT_LE(mTree->Layouts() - layouts, int(inserts.Rows().size()) + 1);
    EXPECT_EQ(Names(), stored);
    EXPECT_EQ(model_test::NodesOutsideModel(Model()), "");
}

// The fill's slices follow one another with the window's timers due between
// them: a timer due whenever a slice ends fires between any two inserts of
// the fill, also when every node is still to come at once. Each slice here
// builds one node, so the slices are as many as the nodes whatever the
// machine's speed.
TEST_F(WorkspaceFillTest, TheTimersDueFireBetweenTwoSlicesOfTheFill)
{
    constexpr int kFixtures = 40;
    const std::vector<std::string> stored = StoredNames(StoreWorkspaceClasses(kFixtures));
    ReadHold hold(1);
    ShowTreeHolding(hold, 1);
    Model().Handover().SetSliceBuildNs(0);
    hold.Release();
    // Every class is to come: the slices could follow one another at once.
    Model().Handover().JoinRead();
    int ticks = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    std::vector<int> ticksAtInsert;
    QObject context;
    QObject::connect(&Model(), &QAbstractItemModel::rowsInserted, &context, [&](QModelIndex const& parent) {
        if (parent == Root()->index())
            ticksAtInsert.push_back(ticks);
    });
    tick.start(1);
    QTRY_COMPARE_WITH_TIMEOUT(Root()->rowCount(), kFixtures, 60000);
    ASSERT_EQ(ticksAtInsert.size(), std::size_t(kFixtures - 1));
    for (std::size_t insert = 1; insert < ticksAtInsert.size(); ++insert)
        EXPECT_GT(ticksAtInsert[insert], ticksAtInsert[insert - 1]) << "insert " << insert;
    EXPECT_EQ(Names(), stored);
}

// The user's wait for the rest of the read ends with the read wherever that
// ends: inside the show of the box (which its first count does), or while
// the box waits. A box left open after the read's end would wait for Cancel.
TEST_F(WorkspaceFillTest, TheReadsWaitBoxClosesWhereverTheReadEnds)
{
    const std::vector<std::string> stored = StoredNames(StoreWorkspaceClasses(40));
    struct Case {
        const char* name;
        bool inTheShow;
    };
    const Case cases[] = {{"the read ends as the box shows", true}, {"the read ends while the box waits", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadHold hold(1);
        ShowTreeHolding(hold, 1);
        bool ended = false;
        QObject context;
        QObject::connect(&Model().Handover(), &WorkspaceReadHandover::ReadEnded, &context, [&ended] {
            ended = true;
        });
        std::unique_ptr<ReadEndsInTheShow> inTheShow;
        if (c.inTheShow)
            inTheShow = std::make_unique<ReadEndsInTheShow>(hold, ended);
        // Lets the read go on once the box waits; cancels a box still open a
        // minute after the read's end.
        bool leftOpen = false;
        QElapsedTimer sinceEnd;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            hold.Release();
            if (!ended)
                return;
            if (!sinceEnd.isValid())
                sinceEnd.start();
            if (sinceEnd.elapsed() > 60000) {
                leftOpen = true;
                box->cancel();
            }
        });
        poll.start(5);
        EXPECT_TRUE(Model().Handover().WaitWithBox(mTree.get()));
        EXPECT_TRUE(ended);
        EXPECT_FALSE(leftOpen) << "the box stayed open after the read's end";
        poll.stop();
        QTRY_COMPARE_WITH_TIMEOUT(Root()->rowCount(), 40, 20000);
        EXPECT_EQ(Names(), stored);
        mTree.reset();
    }
}

// Edits, adds and removals while the workspace fills keep the model sound
// for Qt's model tester and every node in it with a valid index, also after a
// row is inserted and removed at the top level (Qt then asks every persistent
// index for its parent). The fill keeps the file's order around them, and the
// save holds what the user sees.
TEST_F(WorkspaceFillTest, EditsAndAddsDuringTheFillKeepEveryNodeInTheModel)
{
    const std::vector<COMPtr<lxe::FixtureClass>> classes = StoreWorkspaceClasses(60);
    std::vector<std::string> expected = StoredNames(classes);
    const COMPtr<lxe::FixtureClass> fresh = ClassOf(*SampleFixture("New"));
    const COMPtr<lxe::FixtureClass> previewed = ClassOf(*SampleFixture("Previewed"));
    ReadHold hold(20);
    ShowTreeHolding(hold, 20);
    const model_test::WatchedModel watched(&Model());
    QItemSelectionModel& selection = *mTree->selectionModel();
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"a fixture shown renamed in its panel",
         [&] {
             Node(0)->GetEditFixture().mName = CAF::String("F0b");
             Node(0)->OnDataChanged();
             expected[0] = "F0b";
         }},
        {"a mode added to a fixture shown",
         [&] {
             Node(1)->GetEditFixture().mModes.Add(new Fe::Mode(CAF::String("Added")));
             Node(1)->OnDataChanged();
         }},
        // A preview, which gives way to the file's node when that comes,
        // unless the next add replaces it first.
        {"a library click on a fixture still in the reader",
         [&] { EXPECT_EQ(Model().AddOrSelect(classes[50].Get(), &selection, true), FileInsert::kAdded); }},
        {"a new fixture", [&] { Model().AddWsEntryAndSelect(fresh.Get(), &selection, false); }},
        {"a fixture shown deleted",
         [&] {
             mTree->deleteNode(Node(2));
             expected.erase(expected.begin() + 2);
         }},
        {"a preview of a fixture the file does not hold",
         [&] { EXPECT_EQ(Model().AddOrSelect(previewed.Get(), &selection, true), FileInsert::kAdded); }},
        {"every node expanded", [&] { mTree->expandAll(); }},
    };
    for (std::size_t index = 0; index < std::size(steps); ++index) {
        SCOPED_TRACE(steps[index].name);
        // The first steps come while the rest of the file is still read,
        // each later one after the next batch of the fill, or its end.
        if (index == 3)
            hold.Release();
        if (index >= 3) {
            // The count of the file's rows goes back to 0 once the fill has ended.
            const int shown = Model().Handover().FileRowCount();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return Model().Handover().FileRowCount() != shown || (shown == 0 && !Model().IsReading());
                },
                20000));
        }
        steps[index].act();
        Model().insertRow(1);
        Model().removeRow(1);
        EXPECT_EQ(model_test::NodesOutsideModel(Model()), "");
    }
    QTRY_VERIFY_WITH_TIMEOUT(!Model().IsReading() && Root()->rowCount() == 61, 20000);
    EXPECT_EQ(Names(), With(expected, {"New", "Previewed"}));
    EXPECT_EQ(model_test::NodesOutsideModel(Model()), "");
    EXPECT_TRUE(ws_test::SaveWorkspace(*mTree, mLibrary));
    EXPECT_EQ(SavedNames(), With(expected, {"New"}));
}

} // namespace
