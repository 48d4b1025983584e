// The cell panel's attribute table: what it shows, the edit rules per column,
// the fields that follow, and its signals, under QAbstractItemModelTester.

#include "FeTestUtil.h"
#include "ModelTestUtil.h"

#include "source/CellAttributesModel.h"

#include <gtest/gtest.h>

#include <functional>

using namespace fe_test;
using model_test::Log;

namespace {

using Column = CellAttributesModel::Column;

// The table over a cell, watched by the tester, with its signals logged.
class Table {
public:
    // Copies each attribute into the array the model edits. The tests expect the model's edits to
    // show up in mAttributes and mOnState, so the model works on these members in place rather
    // than on copies.
    explicit Table(std::vector<Fe::Attribute> const& attributes)
    {
        for (Fe::Attribute const& attribute : attributes)
            mAttributes.push_back(attribute);
        // Built only after the array is filled, so the model starts with one row per attribute.
        mModel = std::make_unique<CellAttributesModel>(mAttributes, mOnState, nullptr);
        // The watcher and the log attach after the model is built, so its construction never
        // appears in a Log. The log records row signals in forms such as "changed 0,0-0,7" and
        // "inserted 2-2".
        mWatch = std::make_unique<model_test::WatchedModel>(mModel.get());
        mLog = std::make_unique<model_test::SignalLog>(mModel.get());
        // The model's own two signals are logged by name in the same stream, so tests can check
        // their order against the row signals. An accepted edit logs NumChannelsChanged, then the
        // change, then AttributeTypeChanged.
        QObject::connect(mModel.get(), &CellAttributesModel::NumChannelsChanged, mModel.get(), [this] {
            mLog->Add("NumChannelsChanged");
        });
        QObject::connect(mModel.get(), &CellAttributesModel::AttributeTypeChanged, mModel.get(), [this] {
            mLog->Add("AttributeTypeChanged");
        });
    }

    // Edits through the edit role only, as a view's editor would. Returns whether the model took
    // the value.
    bool Set(int row, int column, QVariant const& value)
    {
        return mModel->setData(mModel->index(row, column), value, Qt::EditRole);
    }
    // The display text, which can differ from what is stored: a coarse stored as 0 is shown as 1.
    QVariant Shown(int row, int column) const { return mModel->index(row, column).data(Qt::DisplayRole); }

    // The array and the map are declared before mModel, so they exist before the model is built
    // over them and are destroyed only after it.
    Fe::AttributeEntryArray mAttributes;
    CellAttributesModel::OnStateMap mOnState;
    std::unique_ptr<CellAttributesModel> mModel;
    std::unique_ptr<model_test::WatchedModel> mWatch;
    std::unique_ptr<model_test::SignalLog> mLog;
};

// Appends one value range per pair, each labelled "r", after any ranges the attribute already has.
Fe::Attribute WithRanges(Fe::Attribute attribute, std::vector<std::pair<int, int>> const& bounds)
{
    for (auto const& [lo, hi] : bounds)
        attribute.mValues.mRanges.push_back(
            lxe::AttrValueRange(std::uint16_t(lo), std::uint16_t(hi), CAF::String("r")));
    return attribute;
}

// Gives a wheel name. Only wheel types (2 and 44 in these tests) keep it through a type change.
Fe::Attribute WithWheel(Fe::Attribute attribute, char const* wheel)
{
    attribute.mWheelRef = CAF::String(wheel);
    return attribute;
}

// Sets the range and the own high value to the end but leaves the own low value as it is. For
// example, (0, 65535) gives the 16-bit span that sixteen uses.
Fe::Attribute WithRange(Fe::Attribute attribute, int start, int end)
{
    attribute.mRangeStart = start;
    attribute.mRangeEnd = end;
    attribute.mValues.mHighValue = std::uint16_t(end);
    return attribute;
}

// The fields an edit may touch, as one line of text.
std::string State(Fe::Attribute const& a)
{
    // Each listed range is appended as " lo-hi" after the own range. So "own 0-255 0-255" reads as
    // an own span of 0..255 plus one listed range of 0-255.
    std::string ranges;
    for (lxe::AttrValueRange const& range : a.mValues.mRanges)
        ranges += " " + std::to_string(range.GetDmxLo()) + "-" + std::to_string(range.GetDmxHi());
    // An unedited Channels(3, 1, 4) reads "type 3 count 1 ch 4/-1 range 0-255 own 0-255 desc ''
    // wheel ''". Here 4/-1 are the stored coarse and fine, and -1 means none.
    return "type " + std::to_string(a.mType) + " count " + std::to_string(a.mNumChannels) + " ch "
        + std::to_string(a.mCoarse) + "/" + std::to_string(a.mFine) + " range "
        + std::to_string(a.mRangeStart) + "-" + std::to_string(a.mRangeEnd) + " own "
        + std::to_string(a.mValues.mLowValue) + "-" + std::to_string(a.mValues.mHighValue) + ranges
        + " desc '" + Utf8(a.mDescription) + "' wheel '" + Utf8(a.mWheelRef) + "'";
}

} // namespace

TEST(CellAttributesModel, ShowsOneRowPerAttribute)
{
    // Two channels stored at 0 and 1 are shown as coarse 1 and fine 2, one above their stored
    // indexes.
    Fe::Attribute pan = Channels(3, 2, 0, 1);
    pan.mDescription = CAF::String("Pan");
    Table table({pan, WithWheel(Channels(2, 1, -1), "Colours")});
    EXPECT_EQ(table.mModel->rowCount(), 2);
    EXPECT_EQ(table.mModel->columnCount(), 8);
    // The expected display of row 0, indexed by column.
    const QVariant kRow0[] = {"Pan", "Pan", 2, 1, 2, 0, 255, ""};
    for (int column = 0; column < 8; ++column)
        EXPECT_EQ(table.Shown(0, column), kRow0[column]) << column;
    // The type column's edit role holds the number of the type, while its display holds the type's
    // name.
    EXPECT_EQ(table.mModel->index(1, Column::kAttribute).data(Qt::EditRole), QVariant(2u));
    EXPECT_EQ(table.Shown(1, Column::kAttribute), QVariant("Color Wheel"));
    // A coarse of -1 (none) is shown as 0.
    EXPECT_EQ(table.Shown(1, Column::kCoarse), QVariant(0));
    EXPECT_EQ(table.Shown(1, Column::kWheel), QVariant("Colours"));
    EXPECT_FALSE(table.mModel->index(0, 0).data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(table.mModel->headerData(3, Qt::Horizontal), QVariant("Coarse"));
    EXPECT_EQ(table.mModel->headerData(7, Qt::Horizontal), QVariant("Wheel"));
    EXPECT_FALSE(table.mModel->headerData(0, Qt::Vertical).isValid());
}

TEST(CellAttributesModel, OnlyWheelRowsEditTheirWheel)
{
    // Of these two rows, only the type 44 row has a wheel. Its wheel cell is editable and the type
    // 3 row's is not, while the other columns are editable on every row.
    Table table({Channels(3, 1, 0), Channels(44, 1, 1)});
    const Qt::ItemFlags all = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    EXPECT_EQ(table.mModel->flags(table.mModel->index(0, Column::kWheel)), all & ~Qt::ItemIsEditable);
    EXPECT_EQ(table.mModel->flags(table.mModel->index(1, Column::kWheel)), all);
    EXPECT_EQ(table.mModel->flags(table.mModel->index(0, Column::kCoarse)), all);
    // An invalid index has no flags and no wheel.
    EXPECT_EQ(table.mModel->flags(QModelIndex()), Qt::NoItemFlags);
    EXPECT_TRUE(table.mModel->HasWheelForIndex(table.mModel->index(1, 0)));
    EXPECT_FALSE(table.mModel->HasWheelForIndex(QModelIndex()));
}

TEST(CellAttributesModel, EditRules)
{
    struct Case {
        const char* name;
        std::vector<Fe::Attribute> cell;
        int column;
        QVariant value;
        bool accepted;
        std::string after; // of row 0
    };
    // A type 2 wheel row, so type changes can test whether the wheel name survives.
    const Fe::Attribute wheel = WithWheel(Channels(2, 1, 0), "Colours");
    // Two channels over 0..65535 with three listed ranges. Going back to one channel keeps only
    // the range that fits in 0..255.
    const Fe::Attribute sixteen =
        WithRanges(WithRange(Channels(3, 2, 0, 1), 0, 65535), {{0, 255}, {256, 1023}, {1024, 65535}});
    // Channel numbers are typed as shown and stored one lower: coarse 5 stores 4, 512 stores 511,
    // 513 is refused, and 0 or below stores -1. A coarse on a count 0 attribute raises its count
    // to 1. A fine of 3 stores 2 and raises the count from 1 to 2, while a fine of 0 clears it and
    // keeps the count. When going to two channels, a free coarse+1 becomes the fine (4 → 5). In
    // the "taken" case 5 is used, and the fine becomes 10 rather than the free 6. At 511, fine
    // stays -1.
    const Case kCases[] = {
        {"a wheel turned into pan loses its wheel",
         {wheel},
         Column::kAttribute,
         3u,
         true,
         "type 3 count 1 ch 0/-1 range 0-255 own 0-255 desc '' wheel ''"},
        {"a wheel turned into another wheel keeps it",
         {wheel},
         Column::kAttribute,
         44,
         true,
         "type 44 count 1 ch 0/-1 range 0-255 own 0-255 desc '' wheel 'Colours'"},
        {"a type that is no number",
         {wheel},
         Column::kAttribute,
         "Pan",
         false,
         "type 2 count 1 ch 0/-1 range 0-255 own 0-255 desc '' wheel 'Colours'"},
        {"description",
         {Channels(1, 1, 0)},
         Column::kDescription,
         "Dimmer",
         true,
         "type 1 count 1 ch 0/-1 range 0-255 own 0-255 desc 'Dimmer' wheel ''"},
        {"two channels, next channel free",
         {Channels(3, 1, 4), Channels(1, 1, 7)},
         Column::kNumChannels,
         2,
         true,
         "type 3 count 2 ch 4/5 range 0-65535 own 0-65535 desc '' wheel ''"},
        {"two channels, next channel taken",
         {Channels(3, 1, 4), Channels(1, 1, 5), Channels(4, 2, 8, 9)},
         Column::kNumChannels,
         2,
         true,
         "type 3 count 2 ch 4/10 range 0-65535 own 0-65535 desc '' wheel ''"},
        {"two channels past the last channel",
         {Channels(3, 1, 511)},
         Column::kNumChannels,
         2,
         true,
         "type 3 count 2 ch 511/-1 range 0-65535 own 0-65535 desc '' wheel ''"},
        {"two channels without a coarse",
         {Channels(3, 1, -1)},
         Column::kNumChannels,
         2,
         true,
         "type 3 count 2 ch -1/-1 range 0-65535 own 0-65535 desc '' wheel ''"},
        {"back to one channel",
         {sixteen},
         Column::kNumChannels,
         1,
         true,
         "type 3 count 1 ch 0/-1 range 0-255 own 0-255 0-255 desc '' wheel ''"},
        {"no channels",
         {Channels(3, 1, 4)},
         Column::kNumChannels,
         0,
         true,
         "type 3 count 0 ch 4/-1 range 0-255 own 0-255 desc '' wheel ''"},
        {"three channels",
         {Channels(3, 1, 4)},
         Column::kNumChannels,
         3,
         false,
         "type 3 count 1 ch 4/-1 range 0-255 own 0-255 desc '' wheel ''"},
        {"a count that is no number",
         {Channels(3, 1, 4)},
         Column::kNumChannels,
         "two",
         false,
         "type 3 count 1 ch 4/-1 range 0-255 own 0-255 desc '' wheel ''"},
        {"coarse shown 5",
         {Channels(3, 1, 0)},
         Column::kCoarse,
         5,
         true,
         "type 3 count 1 ch 4/-1 range 0-255 own 0-255 desc '' wheel ''"},
        {"coarse 0 is none",
         {Channels(3, 1, 4)},
         Column::kCoarse,
         0,
         true,
         "type 3 count 1 ch -1/-1 range 0-255 own 0-255 desc '' wheel ''"},
        {"coarse below 0 is none",
         {Channels(3, 1, 4)},
         Column::kCoarse,
         -3,
         true,
         "type 3 count 1 ch -1/-1 range 0-255 own 0-255 desc '' wheel ''"},
        {"coarse gives a channel count",
         {Channels(3, 0, -1)},
         Column::kCoarse,
         1,
         true,
         "type 3 count 1 ch 0/-1 range 0-255 own 0-255 desc '' wheel ''"},
        {"coarse 512 is the last channel",
         {Channels(3, 1, 0)},
         Column::kCoarse,
         512,
         true,
         "type 3 count 1 ch 511/-1 range 0-255 own 0-255 desc '' wheel ''"},
        {"coarse 513 is refused and changes nothing",
         {Channels(3, 0, -1)},
         Column::kCoarse,
         513,
         false,
         "type 3 count 0 ch -1/-1 range 0-255 own 0-255 desc '' wheel ''"},
        {"coarse that is no number",
         {Channels(3, 1, 0)},
         Column::kCoarse,
         "x",
         false,
         "type 3 count 1 ch 0/-1 range 0-255 own 0-255 desc '' wheel ''"},
        {"fine 3 makes two channels",
         {Channels(3, 1, 0)},
         Column::kFine,
         3,
         true,
         "type 3 count 2 ch 0/2 range 0-255 own 0-255 desc '' wheel ''"},
        {"fine 0 is none, the count stays",
         {Channels(3, 2, 0, 1)},
         Column::kFine,
         0,
         true,
         "type 3 count 2 ch 0/-1 range 0-255 own 0-255 desc '' wheel ''"},
        {"fine 513 is refused and changes nothing",
         {Channels(3, 1, 0)},
         Column::kFine,
         513,
         false,
         "type 3 count 1 ch 0/-1 range 0-255 own 0-255 desc '' wheel ''"},
        {"start is capped at 255 and drops lower ranges",
         {WithRanges(Channels(3, 1, 0), {{0, 9}, {255, 255}})},
         Column::kRangeStart,
         300,
         true,
         "type 3 count 1 ch 0/-1 range 255-255 own 255-255 255-255 desc '' wheel ''"},
        {"start of a 16-bit attribute",
         {WithRange(Channels(3, 2, 0, 1), 0, 65535)},
         Column::kRangeStart,
         70000,
         true,
         "type 3 count 2 ch 0/1 range 65535-65535 own 65535-65535 desc '' wheel ''"},
        {"start below 0",
         {WithRange(Channels(3, 1, 0), 10, 255)},
         Column::kRangeStart,
         -4,
         true,
         "type 3 count 1 ch 0/-1 range 0-255 own 0-255 desc '' wheel ''"},
        {"start without channels",
         {Channels(3, 0, 0)},
         Column::kRangeStart,
         10,
         false,
         "type 3 count 0 ch 0/-1 range 0-255 own 0-255 desc '' wheel ''"},
        {"end drops higher ranges",
         {WithRanges(Channels(3, 1, 0), {{0, 9}, {10, 200}})},
         Column::kRangeEnd,
         100,
         true,
         "type 3 count 1 ch 0/-1 range 0-100 own 0-100 0-9 desc '' wheel ''"},
        {"end without channels",
         {Channels(3, 0, 0)},
         Column::kRangeEnd,
         10,
         false,
         "type 3 count 0 ch 0/-1 range 0-255 own 0-255 desc '' wheel ''"},
        {"an end below the start is accepted",
         {WithRange(Channels(3, 1, 0), 100, 255)},
         Column::kRangeEnd,
         50,
         true,
         "type 3 count 1 ch 0/-1 range 100-50 own 0-50 desc '' wheel ''"},
        {"wheel",
         {Channels(2, 1, 0)},
         Column::kWheel,
         "Gobos",
         true,
         "type 2 count 1 ch 0/-1 range 0-255 own 0-255 desc '' wheel 'Gobos'"},
        {"the value shown already",
         {Channels(3, 1, 4)},
         Column::kCoarse,
         5,
         false,
         "type 3 count 1 ch 4/-1 range 0-255 own 0-255 desc '' wheel ''"},
    };
    // Every case builds a fresh table, so no log or edit carries over to the next case.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Table table(c.cell);
        // Range edits clamp the start to 0..255 for one channel (300 → 255) or 0..65535 for two
        // (70000 → 65535), and raise it to 0 from below. Listed ranges outside the new start or
        // end are dropped. An end below the start is accepted, leaving own 0-50.
        EXPECT_EQ(table.Set(0, c.column, c.value), c.accepted);
        EXPECT_EQ(State(table.mAttributes[0]), c.after);
        // Every accepted edit logs the same three entries, with the change spanning all eight
        // columns of row 0. A refused edit, including one that repeats the value already shown,
        // logs nothing.
        const Log expected =
            c.accepted ? Log{"NumChannelsChanged", "changed 0,0-0,7", "AttributeTypeChanged"} : Log{};
        EXPECT_EQ(table.mLog->Take(), expected);
    }
}

TEST(CellAttributesModel, OnlyEditsOfExistingRowsInTheEditRoleApply)
{
    Table table({Channels(3, 1, 0)});
    // A display-role edit is refused even on a valid cell, and so is any edit at an invalid index.
    // Coarse stays 0 and nothing is logged.
    EXPECT_FALSE(table.mModel->setData(table.mModel->index(0, Column::kCoarse), 7, Qt::DisplayRole));
    EXPECT_FALSE(table.mModel->setData(QModelIndex(), 7, Qt::EditRole));
    EXPECT_EQ(table.mAttributes[0].mCoarse, 0);
    EXPECT_EQ(table.mLog->Take(), Log{});
}

TEST(CellAttributesModel, AddingAndDeletingRows)
{
    Table table({Channels(3, 1, 0), Channels(4, 1, 1)});
    // ON states keyed by type. They are set after the model was built, yet deletion still sees
    // them, because the model works on this map in place.
    table.mOnState = {{3, 10}, {4, 20}};

    // The new attribute is appended as row 2, followed by a single NumChannelsChanged.
    table.mModel->AddAttrEntry(Channels(1, 1, 2));
    EXPECT_EQ(table.mLog->Take(), (Log{"inserted 2-2", "NumChannelsChanged"}));
    EXPECT_EQ(table.mAttributes[2].mType, 1u);

    // Deleting row 0 drops the type 3 row and its ON state, keeps type 4's, and moves the type 4
    // row up to row 0.
    EXPECT_TRUE(table.mModel->DelAttrEntry(0));
    EXPECT_EQ(table.mLog->Take(), (Log{"removed 0-0", "NumChannelsChanged"}));
    EXPECT_EQ(table.mOnState.count(3), 0u);
    EXPECT_EQ(table.mOnState.count(4), 1u);
    EXPECT_EQ(table.mAttributes[0].mType, 4u);

    // Two rows remain, so 2 is one past the end. Out-of-range rows are refused without any signal.
    for (int row : {-1, 2, 100})
        EXPECT_FALSE(table.mModel->DelAttrEntry(row)) << row;
    EXPECT_EQ(table.mLog->Take(), Log{});
    EXPECT_EQ(table.mModel->rowCount(), 2);
}

TEST(CellAttributesModel, DeletingAnAttributeClearsItsTypesOnState)
{
    // Another cell of the mode may keep a Pan: its ON state goes all the same.
    Table table({Channels(3, 1, 0)});
    // The map's only entry belongs to the deleted type, so it empties.
    table.mOnState = {{3, 128}};
    EXPECT_TRUE(table.mModel->DelAttrEntry(0));
    EXPECT_TRUE(table.mOnState.empty());
}

// An attribute is kept only when its count is above 0 and it has a coarse channel. noCount (count
// 0, coarse 6) and noCoarse (count 2, coarse -1) both go.
TEST(CellAttributesModel, RemoveUnusedKeepsAttributesWithAChannel)
{
    struct Case {
        const char* name;
        std::vector<Fe::Attribute> cell;
        std::vector<std::uint32_t> kept;
        Log log;
    };
    const Fe::Attribute used1 = Channels(1, 1, 3);
    const Fe::Attribute used2 = Channels(2, 2, 4, 5);
    const Fe::Attribute noCount = Channels(3, 0, 6);
    const Fe::Attribute noCoarse = Channels(4, 2, -1, 7);
    // Adjacent unused rows go in one removal, and the runs go from the bottom up (5-5, then 2-3,
    // then 0-0), which keeps the lower indexes valid. NumChannelsChanged comes once at the end,
    // even when nothing was removed or the cell is empty.
    const Case kCases[] = {
        {"counts 1, 0, 2 with channels 3, none, none",
         {used1, Channels(3, 0, -1), Channels(4, 2, -1)},
         {1},
         {"removed 1-2", "NumChannelsChanged"}},
        {"runs apart",
         {noCount, used1, noCoarse, noCount, used2, noCoarse},
         {1, 2},
         {"removed 5-5", "removed 2-3", "removed 0-0", "NumChannelsChanged"}},
        {"all unused", {noCount, noCoarse}, {}, {"removed 0-1", "NumChannelsChanged"}},
        {"none unused", {used1, used2}, {1, 2}, {"NumChannelsChanged"}},
        {"an empty cell", {}, {}, {"NumChannelsChanged"}},
        {"the mode panel's defaults",
         std::vector<Fe::Attribute>(16, Fe::Attribute(lxe::FixtureAttribute(1u))),
         {},
         {"removed 0-15", "NumChannelsChanged"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Table table(c.cell);
        // Seeds an ON state for type 1. RemoveUnused leaves the map alone, even when every type 1
        // row goes, as in the defaults case.
        table.mOnState = {{1, 1}};
        table.mModel->RemoveUnused();
        std::vector<std::uint32_t> kept;
        for (Fe::Attribute const& attribute : table.mAttributes)
            kept.push_back(attribute.mType);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(table.mLog->Take(), c.log);
        EXPECT_EQ(table.mOnState.size(), 1u);
    }
}

TEST(CellAttributesModel, LimitDataRange)
{
    struct Case {
        int count, low, value, limited;
    };
    // With one channel the value is clamped into low..255 (5 → 10, 300 → 255). With two it is
    // capped at 65535 (300 stays, 70000 → 65535). With no channels, 9 is returned as is.
    const Case kCases[] = {
        {1, 10, 5, 10}, {1, 0, 300, 255}, {2, 0, 300, 300}, {2, 0, 70000, 65535}, {0, 0, 9, 9}};
    for (const Case& c : kCases)
        EXPECT_EQ(CellAttributesModel::LimitDataRange(c.count, c.low, c.value), c.limited);
    // A plain type 1 attribute asks for confirmation.
    EXPECT_TRUE(CellAttributesModel::AskUserForConfirmation(Fe::Attribute(1)));
}
