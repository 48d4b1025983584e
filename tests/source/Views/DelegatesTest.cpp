/*
 * Checks the table delegates one editor at a time against a recording model, so a test sees
 * exactly what a delegate writes back. Each DelegateCase names a harness that pairs a model with a
 * delegate, a cell, an optional user action on the editor and the one value expected to be
 * written, or none. The parameterised test drives the editor in the order a view would: create,
 * place, load, let the user act, then store. Two further tests look at the type combo's items and
 * completer and at the spin box limits a row can set.
 */
#include "../FeTestUtil.h"
#include "source/Views/Delegates/AttributeTypeDelegate.h"
#include "source/Views/Delegates/AttributeValuesDelegate.h"
#include "source/Views/Delegates/AttributesValueListRefDelegate.h"
#include "source/Views/Delegates/SpinBoxDelegate.h"
#include "source/WorkSpaceItems.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QCompleter>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A table whose cells hold a display and an edit value apart, as the
// editor's models do, and which records every write.
class RecordingModel : public QAbstractTableModel {
public:
    // display is what the view shows; edit, when valid, is returned for EditRole instead, e.g. the
    // type column shows a name but edits as a number.
    struct Cell {
        QVariant display;
        QVariant edit;
    };
    struct Write {
        int row;
        int column;
        QVariant value;
    };

    explicit RecordingModel(std::vector<std::vector<Cell>> rows) : mRows(std::move(rows)) {}

    int rowCount(QModelIndex const& = QModelIndex()) const override { return int(mRows.size()); }
    // Reads the first row, so the model must never be empty.
    int columnCount(QModelIndex const& = QModelIndex()) const override { return int(mRows.front().size()); }
    QVariant data(QModelIndex const& index, int role) const override
    {
        Cell const& cell = mRows[std::size_t(index.row())][std::size_t(index.column())];
        if (role == Qt::EditRole)
            return cell.edit.isValid() ? cell.edit : cell.display;
        return role == Qt::DisplayRole ? cell.display : QVariant();
    }
    Qt::ItemFlags flags(QModelIndex const&) const override
    {
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }
    // Records every write whatever its role but reports success only for EditRole; the stored
    // cells never change, so later reads still return the original values.
    bool setData(QModelIndex const& index, QVariant const& value, int role) override
    {
        writes.push_back({index.row(), index.column(), value});
        return role == Qt::EditRole;
    }

    std::vector<Write> writes;

private:
    std::vector<std::vector<Cell>> mRows;
};

// The cell table's columns: type, description, channels, coarse, fine, R start, R end, wheel.
enum Column { kType, kDescription, kChannels, kCoarse, kFine, kStart, kEnd, kWheel };

// Builds one cell-table row in Column order; only the type has a separate edit value, its number,
// while the description is empty and fine is 0.
std::vector<RecordingModel::Cell> Row(QString typeName, unsigned type, int channels, int coarse, int start,
                                      int end, QString wheel)
{
    return {{typeName, type},
            {"", {}},
            {channels, {}},
            {coarse, {}},
            {0, {}},
            {start, {}},
            {end, {}},
            {wheel, {}}};
}

// Indexes the rows of CellTable in order: 0 Intensity, 1 Pan with two channels, 2 Iris, 3 the
// unlisted type, 4 the row with an empty wheel.
enum RowKind { kEightBit, kSixteenBit, kOutOfBounds, kUnlisted, kNoReference };

std::unique_ptr<RecordingModel> CellTable()
{
    return std::make_unique<RecordingModel>(std::vector<std::vector<RecordingModel::Cell>>{
        Row("Intensity", 1, 1, 1, 0, 255, "Colour"),
        Row("Pan", 3, 2, 2, 0, 1000, "Colour"),
        // Stored beyond what the editor offers: R end 300 on an 8-bit row, channel 600.
        Row("Iris", 5, 1, 600, 10, 300, "Gone"),
        // A type the list does not offer and a reference to a removed wheel.
        Row("Color Wheel 2", 44, 1, 4, 0, 255, "Gone"),
        Row("Color Wheel", 2, 1, 5, 0, 255, ""),
    });
}

// The attribute panel's range table: command (display name, number), start, end.
std::unique_ptr<RecordingModel> RangeTable()
{
    // Column 0 shows the command name and edits as its number; columns 1 and 2 hold plain numbers.
    return std::make_unique<RecordingModel>(std::vector<std::vector<RecordingModel::Cell>>{
        {{"Unknown", 89}, {0, {}}, {9, {}}},
        {{"SetShutterStrobe", 46}, {10, {}}, {19, {}}},
        // Imported from a CEF file: a command the five do not name.
        {{"SetIrisOpen", 12}, {20, {}}, {29, {}}},
    });
}

// The delegate is declared last, so it is destroyed before the model.
struct Harness {
    std::unique_ptr<RecordingModel> model;
    std::unique_ptr<QStyledItemDelegate> delegate;
};

using Pick = std::function<void(QWidget*)>;

struct DelegateCase {
    char const* name;
    std::function<Harness()> make;
    int row;
    int column;
    Pick pick; // empty: the user leaves without a choice
    QVariant written; // invalid: nothing may be written
};

// Shared by the wheel harnesses; each Params call replaces gFixture, so only the latest fixture
// stays alive.
std::unique_ptr<Fe::Fixture> gFixture;
VelmoraParams gParams;

// Builds a fresh fixture with a mode, adds the wheels Gobos and Colour in that order when asked,
// and returns the global params pointing at it.
VelmoraParams& Params(bool withWheels)
{
    gFixture = fe_test::FixtureWithMode();
    if (withWheels) {
        for (char const* name : {"Gobos", "Colour"}) {
            Fe::AttributeValuesList wheel;
            wheel.mName = CAF::String(name);
            gFixture->Add(wheel);
        }
    }
    gParams.mFixture = gFixture.get();
    return gParams;
}

Harness TypeHarness()
{
    return {CellTable(), std::make_unique<AttributeTypeDelegate>(nullptr)};
}
Harness CommandHarness()
{
    return {RangeTable(), std::make_unique<AttributeValuesDelegate>(nullptr)};
}
Harness WheelHarness()
{
    return {CellTable(), std::make_unique<AttributesValueListRefDelegate>(Params(true), nullptr)};
}
Harness NoWheelsHarness()
{
    return {CellTable(), std::make_unique<AttributesValueListRefDelegate>(Params(false), nullptr)};
}
Harness RangeBoundHarness()
{
    // kChannels lets the row's channel count raise the 255 limit, as the spin box test below
    // shows: 255 for one channel, 65535 for two.
    return {CellTable(), std::make_unique<SpinBoxDelegate>(0, 255, nullptr, kChannels)};
}
Harness ChannelHarness()
{
    return {CellTable(), std::make_unique<SpinBoxDelegate>(0, 512, nullptr)};
}
Harness CountHarness()
{
    return {CellTable(), std::make_unique<SpinBoxDelegate>(1, 2, nullptr)};
}

// Selects an existing item by its exact text and fails the case when no item has it.
Pick ChooseText(QString text)
{
    return [text](QWidget* editor) {
        auto* combo = static_cast<QComboBox*>(editor);
        combo->setCurrentIndex(combo->findText(text));
        ASSERT_GE(combo->currentIndex(), 0) << text.toStdString();
    };
}
// Only sets the edit text of the editable combo without choosing an item, so the delegate must
// match the text itself.
Pick TypeText(QString text)
{
    return [text](QWidget* editor) { static_cast<QComboBox*>(editor)->setEditText(text); };
}
// Replaces the text key by key, so the spin box applies its own input checks as it would for a
// user.
Pick TypeNumber(QString text)
{
    return [text](QWidget* editor) {
        auto* spin = static_cast<QSpinBox*>(editor);
        spin->selectAll();
        QTest::keyClicks(spin, text);
    };
}

class DelegateTest : public ::testing::TestWithParam<DelegateCase> {};

TEST_P(DelegateTest, WritesOnlyWhatTheUserChose)
{
    DelegateCase const& c = GetParam();
    Harness harness = c.make();
    QTableView view;
    view.setModel(harness.model.get());
    QModelIndex const index = harness.model->index(c.row, c.column);
    QStyleOptionViewItem option;
    option.rect = QRect(3, 4, 120, 22);
    // The editor belongs to the test and is deleted when this pointer goes.
    std::unique_ptr<QWidget> editor(harness.delegate->createEditor(view.viewport(), option, index));
    harness.delegate->updateEditorGeometry(editor.get(), option, index);
    // The delegate must place its editor exactly on the cell's rect.
    EXPECT_EQ(editor->geometry(), option.rect);
    harness.delegate->setEditorData(editor.get(), index);
    if (c.pick)
        c.pick(editor.get());
    harness.delegate->setModelData(editor.get(), harness.model.get(), index);
    // An invalid expectation means no write at all; if one happened, the message shows the first
    // value.
    if (!c.written.isValid()) {
        EXPECT_TRUE(harness.model->writes.empty())
            << "wrote " << harness.model->writes.front().value.toString().toStdString();
        return;
    }
    ASSERT_EQ(harness.model->writes.size(), 1u);
    EXPECT_EQ(harness.model->writes[0].row, c.row);
    EXPECT_EQ(harness.model->writes[0].value, c.written);
    // The value's type must match as well, e.g. 54u is unsigned while 46 is int, so writing a name
    // or the wrong number type fails.
    EXPECT_EQ(harness.model->writes[0].value.userType(), c.written.userType());
}

// Leaving the editor, or picking the value already there, must write nothing, even for values the
// editor cannot hold; StartEightBitTypedBeyond types 300 into a 0..255 box, the final 0 is refused
// and 30 is written, while EndSixteenBitTyped can write 65535 because row 1 has two channels.
INSTANTIATE_TEST_SUITE_P(
    Cases, DelegateTest,
    ::testing::Values(
        // Attribute type.
        DelegateCase{"TypeLeftAlone", TypeHarness, kEightBit, kType, {}, {}},
        DelegateCase{"TypeUnlistedLeftAlone", TypeHarness, kUnlisted, kType, {}, {}},
        DelegateCase{"TypeSameChosen", TypeHarness, kSixteenBit, kType, ChooseText("Pan"), {}},
        DelegateCase{"TypeChosen", TypeHarness, kEightBit, kType, ChooseText("Zoom2"), QVariant(54u)},
        DelegateCase{"TypeTypedExactly", TypeHarness, kUnlisted, kType, TypeText("Strobe"), QVariant(41u)},
        DelegateCase{"TypeTypedUnknown", TypeHarness, kEightBit, kType, TypeText("Zooom"), {}},
        DelegateCase{"TypeTypedWrongCase", TypeHarness, kEightBit, kType, TypeText("zoom"), {}},
        // Range command.
        DelegateCase{"CommandLeftAlone", CommandHarness, 1, 0, {}, {}},
        DelegateCase{"CommandImportedLeftAlone", CommandHarness, 2, 0, {}, {}},
        DelegateCase{"CommandUnknownLeftAlone", CommandHarness, 0, 0, {}, {}},
        DelegateCase{"CommandChosen", CommandHarness, 0, 0, ChooseText("SetShutterStrobe"), QVariant(46)},
        DelegateCase{"CommandImportedReplaced", CommandHarness, 2, 0, ChooseText("Unknown"), QVariant(89)},
        // Wheel reference.
        DelegateCase{"WheelLeftAlone", WheelHarness, kEightBit, kWheel, {}, {}},
        DelegateCase{"WheelDanglingLeftAlone", WheelHarness, kUnlisted, kWheel, {}, {}},
        DelegateCase{"WheelEmptyLeftAlone", WheelHarness, kNoReference, kWheel, {}, {}},
        DelegateCase{"WheelNoneToChoose", NoWheelsHarness, kUnlisted, kWheel, {}, {}},
        DelegateCase{"WheelChosen", WheelHarness, kUnlisted, kWheel, ChooseText("Gobos"), QVariant("Gobos")},
        DelegateCase{"WheelChosenForEmpty",
                     WheelHarness,
                     kNoReference,
                     kWheel,
                     ChooseText("Colour"),
                     QVariant("Colour")},
        // Spin boxes: R start and end, channels, channel count.
        DelegateCase{"EndLeftAlone", RangeBoundHarness, kEightBit, kEnd, {}, {}},
        DelegateCase{"EndAboveEightBitLeftAlone", RangeBoundHarness, kOutOfBounds, kEnd, {}, {}},
        DelegateCase{"EndSixteenBitLeftAlone", RangeBoundHarness, kSixteenBit, kEnd, {}, {}},
        DelegateCase{
            "EndSixteenBitTyped", RangeBoundHarness, kSixteenBit, kEnd, TypeNumber("65535"), QVariant(65535)},
        DelegateCase{"StartEightBitTypedBeyond",
                     RangeBoundHarness,
                     kEightBit,
                     kStart,
                     TypeNumber("300"),
                     QVariant(30)},
        DelegateCase{"StartTyped", RangeBoundHarness, kOutOfBounds, kStart, TypeNumber("20"), QVariant(20)},
        DelegateCase{"ChannelAboveLimitLeftAlone", ChannelHarness, kOutOfBounds, kCoarse, {}, {}},
        DelegateCase{"ChannelTyped", ChannelHarness, kEightBit, kCoarse, TypeNumber("512"), QVariant(512)},
        DelegateCase{"CountLeftAlone", CountHarness, kSixteenBit, kChannels, {}, {}},
        DelegateCase{"CountTyped", CountHarness, kEightBit, kChannels, TypeNumber("2"), QVariant(2)}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(AttributeTypeDelegateTest, OffersTheSelectableTypesWithACompleterMatchingAnywhere)
{
    auto model = CellTable();
    AttributeTypeDelegate delegate(nullptr);
    QTableView view;
    view.setModel(model.get());
    std::unique_ptr<QWidget> editor(
        delegate.createEditor(view.viewport(), QStyleOptionViewItem(), model->index(0, 0)));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_FALSE(combo->hasFrame());
    // 71 types are offered; item 15 carries 105, so item positions are not type numbers, and
    // 'Color Wheel 2' is not among them.
    ASSERT_EQ(combo->count(), 71);
    EXPECT_EQ(combo->itemText(0), "Intensity");
    EXPECT_EQ(combo->itemData(15).toUInt(), 105u);
    EXPECT_EQ(combo->itemText(70), "Attribute 30");
    EXPECT_EQ(combo->findText("Color Wheel 2"), -1);
    QCompleter* completer = combo->completer();
    // The lowercase prefix still yields all three Zoom entries, so completion ignores case.
    completer->setCompletionPrefix("zoo");
    QStringList offered;
    // Walks the completer's rows one by one to collect every completion it offers.
    for (int i = 0; i < completer->completionCount(); ++i) {
        completer->setCurrentRow(i);
        offered << completer->currentCompletion();
    }
    EXPECT_EQ(offered, QStringList({"Zoom", "Zoom2", "Zoom3"}));
}

TEST(SpinBoxDelegateTest, TheRowsChannelCountSetsTheMaximum)
{
    auto model = CellTable();
    SpinBoxDelegate delegate(0, 255, nullptr, kChannels);
    QTableView view;
    view.setModel(model.get());
    // Row 0 has one channel and gets 255; row 1 has two and gets 65535.
    for (auto const& [row, maximum] : {std::pair{int(kEightBit), 255}, std::pair{int(kSixteenBit), 65535}}) {
        std::unique_ptr<QWidget> editor(
            delegate.createEditor(view.viewport(), QStyleOptionViewItem(), model->index(row, kStart)));
        EXPECT_EQ(static_cast<QSpinBox*>(editor.get())->maximum(), maximum);
    }
    // With no channel column (-1) but start and end columns given, the row's own R start and R end
    // become the limits: row 2 holds 10 and 300, so its editor allows 10..300 instead of 0..255.
    SpinBoxDelegate bounded(0, 255, nullptr, -1, kStart, kEnd);
    std::unique_ptr<QWidget> editor(
        bounded.createEditor(view.viewport(), QStyleOptionViewItem(), model->index(kOutOfBounds, kCoarse)));
    EXPECT_EQ(static_cast<QSpinBox*>(editor.get())->minimum(), 10);
    EXPECT_EQ(static_cast<QSpinBox*>(editor.get())->maximum(), 300);
}

} // namespace
