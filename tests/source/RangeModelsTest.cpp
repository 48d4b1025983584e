// The value-range table of an attribute and the colour-wheel table: the shared
// range rules with and without auto offset, adding and removing ranges, the
// command and colour columns, and their signals, under QAbstractItemModelTester.

#include "FeTestUtil.h"
#include "ModelTestUtil.h"

#include "source/AttributeValuesTableModel.h"
#include "source/ColourWheelModel.h"

#include <QColor>

#include <gtest/gtest.h>

using namespace fe_test;
using model_test::Log;

namespace {

// Either range model over its own list, watched and logged.
template <class Model>
class Ranges {
public:
    // The list is moved into mList before the model is built on it, and the tests read mList after
    // each edit to see what the model changed. The watcher and the log are attached only after the
    // auto offset flag is set, so a log holds only what the test's own calls announce.
    explicit Ranges(Fe::AttributeValuesList list, bool autoOffset = true) : mList(std::move(list))
    {
        mModel = std::make_unique<Model>(mList, nullptr);
        // Tests that pass no flag run with auto offset on, as the adding and the colour tests do.
        mModel->mAutoOffset = autoOffset;
        mWatch = std::make_unique<model_test::WatchedModel>(mModel.get());
        mLog = std::make_unique<model_test::SignalLog>(mModel.get());
    }

    // Returns whether the model accepted the edit. Edits always go in the edit role, since the
    // tests show other roles are refused.
    bool Set(int row, int column, QVariant const& value)
    {
        return mModel->setData(mModel->index(row, column), value, Qt::EditRole);
    }
    // Reads through the model's own index, so the value is whatever the model's data gives for
    // that role.
    QVariant Shown(int row, int column, int role = Qt::DisplayRole) const
    {
        return mModel->index(row, column).data(role);
    }

    // Members are destroyed in reverse order: the log and the watcher go before the model they
    // listen to, and the model goes before the list it was built on.
    Fe::AttributeValuesList mList;
    std::unique_ptr<Model> mModel;
    std::unique_ptr<model_test::WatchedModel> mWatch;
    std::unique_ptr<model_test::SignalLog> mLog;
};

// One edit of one bound of one range, with its expected outcome. Both tables run the same cases,
// and each table maps end to its own column numbers.
struct RangeCase {
    const char* name;
    Fe::AttributeValuesList list;
    bool autoOffset;
    int row;
    bool end; // else the start
    QVariant value;
    bool accepted;
    // The whole list after the edit; a refused edit must leave it as it was.
    Bounds after;
    // -1 where the edit is refused, since Announced then returns before reading it.
    int lastChangedRow; // with auto offset, the rows after the edited one move too
};

// The change an accepted edit announces, in a table with these range columns.
Log Announced(RangeCase const& c, int startColumn, int endColumn)
{
    // A refused edit announces nothing.
    if (!c.accepted)
        return {};
    // With repacking the announced span runs from the start column to the end column, down to the
    // last row that moved. Without it, only the edited column is named. In the first case, row 0's
    // end with auto offset and lastChangedRow 2 gives "changed 0,kRangeStart-2,kRangeEnd". In
    // "without auto offset" it gives "changed 0,kRangeEnd-0,kRangeEnd".
    const int edited = c.end ? endColumn : startColumn;
    const bool repacked = c.autoOffset;
    return {"changed " + std::to_string(c.row) + "," + std::to_string(repacked ? startColumn : edited) + "-"
            + std::to_string(c.lastChangedRow) + "," + std::to_string(repacked ? endColumn : edited)};
}

// Three adjacent ranges, each 32 values wide, covering 0 to 95.
const Bounds kThree{{0, 31}, {32, 63}, {64, 95}};

// In the first case, row 0's end going to 40 leaves it 41 values wide, and rows 1 and 2 follow it
// as 41..81 and 82..122, each as wide. With {0,99},{100,199},{200,255}, an end of 120 would push
// the last row past 255, so the edit is refused whole. Without auto offset, an end may reach the
// next start minus one: 39 before 40 is accepted, 40 before 32 is not. For a list built with
// ListOf's defaults, 255 is accepted as the last end and 256 is refused.
std::vector<RangeCase> RangeCases()
{
    return {
        {"auto offset repacks later rows",
         ListOf(kThree),
         true,
         0,
         true,
         40,
         true,
         {{0, 40}, {41, 81}, {82, 122}},
         2},
        {"without auto offset an end reaches the next start only",
         ListOf(kThree),
         false,
         0,
         true,
         40,
         false,
         kThree,
         -1},
        {"the value shown already", ListOf(kThree), false, 0, true, 31, false, kThree, -1},
        {"without auto offset",
         ListOf({{0, 31}, {40, 63}}),
         false,
         0,
         true,
         39,
         true,
         {{0, 39}, {40, 63}},
         0},
        {"a start below the previous end", ListOf(kThree), true, 1, false, 20, false, kThree, -1},
        {"a start below the previous end, no auto offset",
         ListOf(kThree),
         false,
         1,
         false,
         20,
         false,
         kThree,
         -1},
        {"repacking past the high value",
         ListOf({{0, 99}, {100, 199}, {200, 255}}),
         true,
         0,
         true,
         120,
         false,
         {{0, 99}, {100, 199}, {200, 255}},
         -1},
        {"a start with auto offset keeps the width",
         ListOf(kThree),
         true,
         1,
         false,
         40,
         true,
         {{0, 31}, {40, 71}, {72, 103}},
         2},
        {"a start without auto offset",
         ListOf(kThree),
         false,
         2,
         false,
         70,
         true,
         {{0, 31}, {32, 63}, {70, 95}},
         2},
        {"a start above its own end, no auto offset",
         ListOf(kThree),
         false,
         2,
         false,
         200,
         true,
         {{0, 31}, {32, 63}, {200, 95}},
         2},
        {"the last end up to the high value",
         ListOf(kThree),
         false,
         2,
         true,
         255,
         true,
         {{0, 31}, {32, 63}, {64, 255}},
         2},
        {"the last end past the high value", ListOf(kThree), false, 2, true, 256, false, kThree, -1},
        {"an end below the start", ListOf(kThree), true, 1, true, 31, false, kThree, -1},
        {"an end that is no number", ListOf(kThree), true, 1, true, "x", false, kThree, -1},
        // Taken as 16 bits, the next low 0 minus one would allow any end.
        {"a next range starting at 0",
         ListOf({{0, 9}, {0, 0}}),
         false,
         0,
         true,
         100,
         false,
         {{0, 9}, {0, 0}},
         -1},
        {"a range inverted by hand repacks as one value",
         ListOf({{0, 9}, {50, 20}}),
         true,
         1,
         false,
         30,
         true,
         {{0, 9}, {30, 30}},
         1},
        {"a 16-bit list",
         ListOf({{0, 1000}, {1001, 2000}}, 0, 65535),
         true,
         0,
         true,
         30000,
         true,
         {{0, 30000}, {30001, 60001}},
         1},
    };
}

} // namespace

// Each case gets a fresh table, so one case's edit never carries into the next.
TEST(RangeModels, RangeRulesOfTheAttributeTable)
{
    for (RangeCase const& c : RangeCases()) {
        SCOPED_TRACE(c.name);
        Ranges<AttributeValuesTableModel> table(c.list, c.autoOffset);
        const int column =
            c.end ? AttributeValuesTableModel::kRangeEnd : AttributeValuesTableModel::kRangeStart;
        EXPECT_EQ(table.Set(c.row, column, c.value), c.accepted);
        // The list is compared whole, so a refused edit that still moved a later row would show
        // here.
        EXPECT_EQ(BoundsOf(table.mList), c.after);
        EXPECT_EQ(table.mLog->Take(),
                  Announced(c, AttributeValuesTableModel::kRangeStart, AttributeValuesTableModel::kRangeEnd));
    }
}

// The wheel must keep exactly the same range rules and announcements as the attribute table.
TEST(RangeModels, RangeRulesOfTheWheelTable)
{
    for (RangeCase const& c : RangeCases()) {
        SCOPED_TRACE(c.name);
        Ranges<ColourWheelModel> wheel(c.list, c.autoOffset);
        const int column = c.end ? ColourWheelModel::kRangeEnd : ColourWheelModel::kRangeStart;
        EXPECT_EQ(wheel.Set(c.row, column, c.value), c.accepted);
        EXPECT_EQ(BoundsOf(wheel.mList), c.after);
        EXPECT_EQ(wheel.mLog->Take(),
                  Announced(c, ColourWheelModel::kRangeStart, ColourWheelModel::kRangeEnd));
    }
}

// A new range starts right after the last end and is as wide as the last range. For example, after
// {32,40}, which is 9 values wide, the new range is 41..49. It is cut at the high value: after
// {0,239} it is 240..255. When the last end already is the high value, nothing is added. An empty
// list gets 0..31, and after the inverted {50,10} the new range is the single value 11.
TEST(RangeModels, AddingRanges)
{
    struct Case {
        const char* name;
        Fe::AttributeValuesList list;
        bool added;
        Bounds after;
    };
    const Case kCases[] = {
        {"an empty list", ListOf({}), true, {{0, 31}}},
        {"as wide as the last", ListOf({{0, 31}, {32, 63}}), true, {{0, 31}, {32, 63}, {64, 95}}},
        {"the last range's width", ListOf({{0, 31}, {32, 40}}), true, {{0, 31}, {32, 40}, {41, 49}}},
        {"cut at the high value", ListOf({{0, 239}}), true, {{0, 239}, {240, 255}}},
        {"no room", ListOf({{0, 255}}), false, {{0, 255}}},
        {"a full 16-bit list", ListOf({{0, 65535}}, 0, 65535), false, {{0, 65535}}},
        {"after an inverted range", ListOf({{50, 10}}), true, {{50, 10}, {11, 11}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Constructed with the default auto offset on.
        Ranges<ColourWheelModel> wheel(c.list);
        // The row asked for is not where a range goes: always last.
        EXPECT_EQ(wheel.mModel->insertRow(0), c.added);
        EXPECT_EQ(BoundsOf(wheel.mList), c.after);
        // The inserted signal names the row where the range landed: the last one, not row 0.
        const int last = int(c.after.size()) - 1;
        EXPECT_EQ(wheel.mLog->Take(),
                  c.added ? Log{"inserted " + std::to_string(last) + "-" + std::to_string(last)} : Log{});

        // The attribute table is asked for the end row; only its bounds are checked here, not its
        // signals.
        Ranges<AttributeValuesTableModel> table(c.list);
        EXPECT_EQ(table.mModel->insertRow(table.mModel->rowCount()), c.added);
        EXPECT_EQ(BoundsOf(table.mList), c.after);
    }
}

// Each table seeds a new range differently. The wheel gives it a colour and the name White. The
// attribute table gives it no colour, no command, and the description Unknown, which its
// description column shows.
TEST(RangeModels, NewRangesOfEachTable)
{
    Ranges<ColourWheelModel> wheel(ListOf({}));
    ASSERT_TRUE(wheel.mModel->insertRow(0));
    lxe::AttrValueRange const& slot = wheel.mList.mRanges[0];
    EXPECT_EQ(Utf8(slot.GetDescription()), "White");
    EXPECT_TRUE(slot.HasColour());
    EXPECT_EQ(slot.GetColour().Value(), 0xFFFFFFFFu);

    Ranges<AttributeValuesTableModel> table(ListOf({}));
    ASSERT_TRUE(table.mModel->insertRow(0));
    lxe::AttrValueRange const& range = table.mList.mRanges[0];
    EXPECT_EQ(Utf8(range.GetDescription()), "Unknown");
    EXPECT_EQ(range.GetCefCommand(), lxe::kNoCommand);
    EXPECT_FALSE(range.HasColour());
    EXPECT_EQ(table.Shown(0, AttributeValuesTableModel::kDescription), QVariant("Unknown"));
}

// With auto offset, removing a range shifts later rows down to close the gap. For kThree without
// row 0, both tables give {0,31},{32,63}. Without auto offset, rows keep their bounds. The tables
// differ on a one-value range: removing {10,10}, the wheel shifts the later rows down by one to
// {10,19},{20,29}, while the attribute table leaves {11,20},{21,30} where they were. Rows outside
// 0..2 are refused.
TEST(RangeModels, RemovingRanges)
{
    struct Case {
        const char* name;
        Bounds before;
        bool autoOffset;
        int row;
        bool removed;
        Bounds attributeAfter;
        Bounds wheelAfter;
    };
    const Case kCases[] = {
        {"auto offset closes the gap", kThree, true, 0, true, {{0, 31}, {32, 63}}, {{0, 31}, {32, 63}}},
        {"without auto offset", kThree, false, 0, true, {{32, 63}, {64, 95}}, {{32, 63}, {64, 95}}},
        {"a one-value range closes its gap in a wheel only",
         {{0, 9}, {10, 10}, {11, 20}, {21, 30}},
         true,
         1,
         true,
         {{0, 9}, {11, 20}, {21, 30}},
         {{0, 9}, {10, 19}, {20, 29}}},
        {"the last range", kThree, true, 2, true, {{0, 31}, {32, 63}}, {{0, 31}, {32, 63}}},
        {"a row past the end", kThree, true, 3, false, kThree, kThree},
        {"a negative row", kThree, true, -1, false, kThree, kThree},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each table gets its own copy of the before list, so the wheel's check does not see the
        // table's removal.
        Ranges<AttributeValuesTableModel> table(ListOf(c.before), c.autoOffset);
        EXPECT_EQ(table.mModel->removeRow(c.row), c.removed);
        EXPECT_EQ(BoundsOf(table.mList), c.attributeAfter);

        Ranges<ColourWheelModel> wheel(ListOf(c.before), c.autoOffset);
        EXPECT_EQ(wheel.mModel->removeRow(c.row), c.removed);
        EXPECT_EQ(BoundsOf(wheel.mList), c.wheelAfter);
    }
}

// Closing the gap is announced as a removal first, then as a change over the moved rows 0..1 in
// columns 3 to 4. With auto offset off, nothing moves, so only the removal is logged.
TEST(RangeModels, ClosingAGapAnnouncesTheMovedRows)
{
    Ranges<ColourWheelModel> wheel(ListOf(kThree));
    ASSERT_TRUE(wheel.mModel->removeRow(0));
    EXPECT_EQ(wheel.mLog->Take(), (Log{"removed 0-0", "changed 0,3-1,4"}));

    Ranges<ColourWheelModel> kept(ListOf(kThree), false);
    ASSERT_TRUE(kept.mModel->removeRow(0));
    EXPECT_EQ(kept.mLog->Take(), Log{"removed 0-0"});
}

// The description column takes a command number in the edit role and shows the command's name in
// the display role. The description is rewritten to that name, which is "Unknown" for 89 and empty
// for 12. 90, -1, a word and the command already set (44) are all refused, leaving 44 and its
// name.
TEST(RangeModels, TheCommandColumnNamesTheRange)
{
    struct Case {
        QVariant value;
        bool accepted;
        const char* shown;
        int command;
    };
    const Case kCases[] = {
        {43, true, "SetShutterOpen", 43},
        {12, true, "", 12},
        {89, true, "Unknown", 89},
        {44, false, "SetShutterClosed", 44},
        {90, false, "SetShutterClosed", 44},
        {-1, false, "SetShutterClosed", 44},
        {"shutter", false, "SetShutterClosed", 44},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        Fe::AttributeValuesList list = ListOf({{0, 9}});
        // The range starts with command 44 and a matching description, so a refused edit can be
        // seen to leave both untouched.
        list.mRanges[0] = lxe::AttrValueRange(0, 9, lxe::ChannelFunctionCommandType(44));
        list.mRanges[0].SetDescription(CAF::String("SetShutterClosed"));
        Ranges<AttributeValuesTableModel> table(list);
        EXPECT_EQ(table.Set(0, AttributeValuesTableModel::kDescription, c.value), c.accepted);
        EXPECT_EQ(table.Shown(0, 0), QVariant(c.shown));
        EXPECT_EQ(table.Shown(0, 0, Qt::EditRole), QVariant(c.command));
        EXPECT_EQ(Utf8(table.mList.mRanges[0].GetDescription()), c.shown);
        // An accepted command edit announces only its own cell.
        EXPECT_EQ(table.mLog->Take(), c.accepted ? Log{"changed 0,0-0,0"} : Log{});
    }
}

// Name, colour code, swatch and range end give the same value in the display, decoration and edit
// roles. The code is written in lower-case #rrggbb form.
TEST(RangeModels, TheWheelShowsNameColourAndRange)
{
    Fe::AttributeValuesList list = ListOf({{0, 9}, {10, 19}});
    list.mRanges[0] = ColourRange(0, 9, "Red", 0xFFFF0000);
    Ranges<ColourWheelModel> wheel(list);
    for (int role : {Qt::DisplayRole, Qt::DecorationRole, Qt::EditRole}) {
        EXPECT_EQ(wheel.Shown(0, ColourWheelModel::kName, role), QVariant("Red"));
        EXPECT_EQ(wheel.Shown(0, ColourWheelModel::kColourCode, role), QVariant("#ff0000"));
        EXPECT_EQ(wheel.Shown(0, ColourWheelModel::kSwatch, role), QVariant(QColor(255, 0, 0)));
        EXPECT_EQ(wheel.Shown(0, ColourWheelModel::kRangeEnd, role), QVariant(9));
    }
    // A slot without a colour shows black.
    EXPECT_EQ(wheel.Shown(1, ColourWheelModel::kColourCode), QVariant("#000000"));
    // Roles other than the three above give no value.
    EXPECT_FALSE(wheel.Shown(0, 0, Qt::ToolTipRole).isValid());
    // The swatch column's flags are enabled only.
    EXPECT_EQ(wheel.mModel->flags(wheel.mModel->index(0, ColourWheelModel::kSwatch)), Qt::ItemIsEnabled);
    EXPECT_EQ(wheel.mModel->headerData(1, Qt::Horizontal), QVariant("Color Code"));
    EXPECT_EQ(wheel.mModel->headerData(2, Qt::Horizontal), QVariant(""));
}

// A colour set through the code or the swatch column also renames the slot after the colour. That
// change is announced over columns 0 to 2. A name edit changes only column 0 and leaves the colour
// as it was. Anything that does not parse as a colour is refused, leaving the name Slot and the
// colour value 0xFF000000.
TEST(RangeModels, AColourNamesTheSlot)
{
    struct Case {
        const char* name;
        int column;
        QVariant value;
        bool accepted;
        std::uint32_t argb;
        const char* slotName;
        const char* changed;
    };
    const Case kCases[] = {
        {"a lower-case code",
         ColourWheelModel::kColourCode,
         "#ff0000",
         true,
         0xFFFF0000,
         "Red",
         "changed 0,0-0,2"},
        {"a colour name", ColourWheelModel::kColourCode, "blue", true, 0xFF0000FF, "Blue", "changed 0,0-0,2"},
        {"a short code", ColourWheelModel::kColourCode, "#F00", true, 0xFFFF0000, "Red", "changed 0,0-0,2"},
        // Alpha is kept, and takes no part in the name.
        {"a code with alpha",
         ColourWheelModel::kColourCode,
         "#80ff0000",
         true,
         0x80FF0000,
         "Red",
         "changed 0,0-0,2"},
        {"no colour", ColourWheelModel::kColourCode, "no such colour", false, 0xFF000000, "Slot", ""},
        {"a swatch colour",
         ColourWheelModel::kSwatch,
         QColor(0, 0, 255),
         true,
         0xFF0000FF,
         "Blue",
         "changed 0,0-0,2"},
        {"a swatch number",
         ColourWheelModel::kSwatch,
         0xFFFFFF00u,
         true,
         0xFFFFFF00,
         "Yellow",
         "changed 0,0-0,2"},
        {"a swatch that is no colour", ColourWheelModel::kSwatch, "yellowish", false, 0xFF000000, "Slot", ""},
        {"a name", ColourWheelModel::kName, "Deep Red", true, 0xFF000000, "Deep Red", "changed 0,0-0,0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The slot is named Slot and given no colour, so any change of name or colour value shows
        // up in the checks.
        Fe::AttributeValuesList list = ListOf({{0, 9}});
        list.mRanges[0].SetDescription(CAF::String("Slot"));
        Ranges<ColourWheelModel> wheel(list);
        EXPECT_EQ(wheel.Set(0, c.column, c.value), c.accepted);
        EXPECT_EQ(wheel.mList.mRanges[0].GetColour().Value(), c.argb);
        EXPECT_EQ(Utf8(wheel.mList.mRanges[0].GetDescription()), c.slotName);
        EXPECT_EQ(wheel.mLog->Take(), c.accepted ? Log{c.changed} : Log{});
    }
}

// setData is refused for the display role, for an invalid index, and for a value equal to the one
// shown (row 0 already ends at 31), and a refusal announces nothing.
TEST(RangeModels, OnlyEditsOfExistingRowsInTheEditRoleApply)
{
    Ranges<ColourWheelModel> wheel(ListOf(kThree));
    EXPECT_FALSE(
        wheel.mModel->setData(wheel.mModel->index(0, ColourWheelModel::kName), "x", Qt::DisplayRole));
    EXPECT_FALSE(wheel.mModel->setData(QModelIndex(), "x", Qt::EditRole));
    EXPECT_FALSE(wheel.Set(0, ColourWheelModel::kRangeEnd, 31));
    EXPECT_EQ(wheel.mLog->Take(), Log{});
}
