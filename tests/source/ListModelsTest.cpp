// The fixture panel's lists of modes and wheels and the mode panel's list of
// cells: what they show, and changes made inside their announcements.

#include "FeTestUtil.h"
#include "ModelTestUtil.h"

#include "source/AttributeValuesListModel.h"
#include "source/CellsModel.h"
#include "source/FixtureModesModel.h"

#include <gtest/gtest.h>

using namespace fe_test;
using model_test::Log;

namespace {

QStringList Shown(QAbstractItemModel const& model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, 0).data().toString();
    return texts;
}

} // namespace

// Each insert asks for row 0, yet the fixture's one mode "Basic" stays first, so the new modes
// land at rows 1 and 2.
TEST(ListModels, ModesGoLastAndComeOutByRow)
{
    std::unique_ptr<Fe::Fixture> fixture = FixtureWithMode();
    FixtureModesModel model(*fixture, nullptr);
    model_test::WatchedModel watch(&model);
    model_test::SignalLog log(&model);

    EXPECT_TRUE(model.insertMode(0, new Fe::Mode(CAF::String("Extended"))));
    EXPECT_TRUE(model.insertMode(0, new Fe::Mode(CAF::String("Compact"))));
    // Announced where they really went: at the end.
    EXPECT_EQ(log.Take(), (Log{"inserted 1-1", "inserted 2-2"}));
    EXPECT_EQ(Shown(model), (QStringList{"Basic", "Extended", "Compact"}));
    // The mode rows return no value for the edit role.
    EXPECT_FALSE(model.index(0, 0).data(Qt::EditRole).isValid());

    EXPECT_TRUE(model.removeMode(1));
    // After one removal two rows remain, so 2 is past the end; like -1 and 7, it fails and logs
    // nothing.
    for (int row : {-1, 2, 7})
        EXPECT_FALSE(model.removeMode(row)) << row;
    EXPECT_EQ(log.Take(), Log{"removed 1-1"});
    EXPECT_EQ(Shown(model), (QStringList{"Basic", "Compact"}));
}

TEST(ListModels, WheelsAreAddedAndRemovedThroughTheList)
{
    Fe::Fixture fixture("ann@example.com");
    fixture.Add(Wheel("Wheel 1"));
    AttributeValuesListModel model(fixture, nullptr);
    model_test::WatchedModel watch(&model);
    model_test::SignalLog log(&model);

    // AddWheel returns the row the wheel landed on: Wheel 1 holds row 0, so Wheel 2 lands at 1 and
    // Gobos at 2.
    EXPECT_EQ(model.AddWheel(Wheel("Wheel 2")), 1);
    EXPECT_EQ(model.AddWheel(Wheel("Gobos")), 2);
    EXPECT_EQ(log.Take(), (Log{"inserted 1-1", "inserted 2-2"}));
    EXPECT_EQ(Shown(model), (QStringList{"Wheel 1", "Wheel 2", "Gobos"}));

    // Two rows go as one block, logged as 0-1; the repeat fails because only one row is left, and
    // a negative start or zero count fails too.
    EXPECT_TRUE(model.removeRows(0, 2));
    EXPECT_FALSE(model.removeRows(0, 2));
    EXPECT_FALSE(model.removeRows(-1, 1));
    EXPECT_FALSE(model.removeRows(0, 0));
    EXPECT_EQ(log.Take(), Log{"removed 0-1"});
    EXPECT_EQ(Shown(model), QStringList{"Gobos"});
    // The removal reaches the fixture itself, not only the list.
    EXPECT_EQ(fixture.GetAttributeValueListCount(), 1);
}

TEST(ListModels, CellsAreNumberedByPosition)
{
    Fe::Mode mode(CAF::String("Basic"));
    mode.AddCell(new Fe::Cell(CAF::String("Master"), 0));
    CellsModel model(mode, nullptr);
    model_test::WatchedModel watch(&model);
    model_test::SignalLog log(&model);

    EXPECT_TRUE(model.insertCell(0, new Fe::Cell(CAF::String("Pixel"), 0)));
    EXPECT_TRUE(model.insertCell(0, new Fe::Cell(CAF::String("Pixel"), 0)));
    EXPECT_EQ(log.Take(), (Log{"inserted 1-1", "inserted 2-2"}));
    EXPECT_EQ(Shown(model), (QStringList{"Cell 1", "Cell 2", "Cell 3"}));
    // The third cell's own index matches its row, 2, though both inserts asked for row 0.
    EXPECT_EQ(mode.GetCell(2)->mIndex, 2u);

    EXPECT_TRUE(model.removeCell(2));
    // Removing the last row renumbers nothing, so it is announced as a plain removal.
    EXPECT_EQ(log.Take(), Log{"removed 2-2"});
    // The rows after a removed one show new numbers.
    EXPECT_TRUE(model.removeCell(0));
    EXPECT_FALSE(model.removeCell(1));
    EXPECT_FALSE(model.removeCell(-1));
    // Removing row 0 renumbered every later row, so the views were reset instead; row 1 then
    // failed with one row left.
    EXPECT_EQ(log.Take(), Log{"reset"});
    EXPECT_EQ(Shown(model), QStringList{"Cell 1"});
    EXPECT_EQ(Utf8(mode.GetCell(0)->mName), "Pixel");
    // The surviving cell's stored index is renumbered to its new row.
    EXPECT_EQ(mode.GetCell(0)->mIndex, 0u);
}
