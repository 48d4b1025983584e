// The editable fixture document: built from a fixture class, turned back into
// one, copied, and kept at stable addresses while its lists change.

#include "FeTestUtil.h"

#include "KSFixtureLib/CefFixtureReader.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fe_test;

namespace {

// A class that passes the editor's check: two wheels, two modes, a macro, own
// lists, a wheel reference, 8- and 16-bit attributes.
COMPtr<lxe::FixtureClass> RichClass()
{
    lxe::FixtureDefn defn;
    defn.Add(
        MakeList("Colours", {ColourRange(0, 9, "Open", 0xFFFFFFFF), ColourRange(10, 19, "Red", 0xFFFF0000)}));
    defn.Add(MakeList("Gobos", {lxe::AttrValueRange(0, 127, lxe::ChannelFunctionCommandType(54))}));

    // A declared count of 0 leaves the mode on the automatic channel count; Extended below
    // declares 8.
    auto* basic = new lxe::FixtureModeDefn(CAF::String("Basic"), 0);
    // The checks in BuildsTheRecordsFromTheClass read these arguments as type, channel count,
    // coarse, fine and name. An optional wheel reference and optional range bounds follow.
    lxe::FixtureAttribute* dimmer = MakeAttribute(1, 1, 0, 0, "Dim");
    // The dimmer's own one-range list is what CopiesAreDeep clears on its copy.
    dimmer->SetValues(MakeList("Dim values", {lxe::AttrValueRange(0, 0, CAF::String("Off"))}));
    AddCell(defn,
            *basic,
            "Master",
            {dimmer,
             MakeAttribute(3, 2, 1, 2, "Pan", "", 0, 65535),
             MakeAttribute(2, 1, 3, 0, "Wheel", "Colours")});
    AddCell(defn, *basic, "Beam", {MakeAttribute(8, 1, 4, 0, "Gobo", "Gobos")});
    lxe::FixtureMacro on;
    on.SetName(CAF::String("KSON"));
    on.Add(lxe::AttributeState(41, 0xFFFFFFFF));
    basic->AddMacro(on);
    defn.Add(basic);

    auto* extended = new lxe::FixtureModeDefn(CAF::String("Extended"), 8);
    AddCell(defn, *extended, "", {MakeAttribute(1, 2, 6, 7, "Dim 16")});
    defn.Add(extended);
    return MakeClass(defn);
}

// Loads the class into the editor's Fixture and converts it straight back. The class made by
// ToFixtureClass is handed to Adopt, which wraps it in the returned COMPtr.
COMPtr<lxe::FixtureClass> RoundTrip(lxe::FixtureClass const& fixtureClass)
{
    Fe::Fixture fixture(fixtureClass);
    return Adopt(fixture.ToFixtureClass());
}

// The single attribute of the single cell of a class's only mode.
lxe::FixtureAttribute const& OnlyAttribute(lxe::FixtureClass const& fixtureClass)
{
    // Nothing is bounds-checked. Callers must pass a class whose first mode's first cell holds at
    // least one attribute, as ClassOfOneAttribute builds.
    return *fixtureClass.mDefn.GetMode(0)->GetCell(0)->GetAttributeSet()->GetAt(0);
}

COMPtr<lxe::FixtureClass> ClassOfOneAttribute(lxe::FixtureAttribute* attribute)
{
    lxe::FixtureDefn defn;
    auto* mode = new lxe::FixtureModeDefn(CAF::String("Basic"), 0);
    AddCell(defn, *mode, "Master", {attribute});
    defn.Add(mode);
    return MakeClass(defn);
}

} // namespace

// The copy's JSON text must equal the original's, so every field the JSON writer emits survives
// loading and saving. The flags come back 0 because this class passes the check. The 600-channel
// and new-fixture cases, which fail it, carry the integrity-failed flag instead.
TEST(FeDocument, RoundTripKeepsEverythingTheClassStores)
{
    const COMPtr<lxe::FixtureClass> original = RichClass();
    const COMPtr<lxe::FixtureClass> copy = RoundTrip(*original);
    EXPECT_EQ(Json(*copy), Json(*original));
    EXPECT_EQ(copy->mFlags, 0u);
    EXPECT_EQ(copy->mDefn.GetMode(0)->GetMacros().size(), 1u);
}

// Loading copies the class id, its history, the names and each wheel. The Gobos wheel, made
// without bounds, loads with high value 255.
TEST(FeDocument, BuildsTheRecordsFromTheClass)
{
    const COMPtr<lxe::FixtureClass> original = RichClass();
    const Fe::Fixture fixture(*original);
    EXPECT_EQ(fixture.mGuid, sys::ClassId(kClassId));
    ASSERT_EQ(fixture.mGuidHistory.size(), 1u);
    EXPECT_EQ(fixture.mGuidHistory[0], sys::ClassId(kOldClassId));
    EXPECT_EQ(fixture.mOwner, "ann@example.com");
    EXPECT_EQ(Utf8(fixture.mName), "Spot 1");
    EXPECT_EQ(Utf8(fixture.mManufacturer), "Acme");
    ASSERT_EQ(fixture.GetModeCount(), 2u);
    ASSERT_EQ(fixture.mWheels.size(), 2u);
    EXPECT_EQ(Utf8(fixture.mWheels[0].mName), "Colours");
    EXPECT_EQ(fixture.mWheels[1].mHighValue, 255);

    Fe::Mode const& basic = *fixture.GetMode(0);
    ASSERT_EQ(basic.GetCellCount(), 2u);
    // Cell indexes follow position in the mode, so the second cell gets 1.
    EXPECT_EQ(basic.GetCell(1)->mIndex, 1u);
    Fe::Attribute const& pan = basic.GetCell(0)->mAttributes[1];
    EXPECT_EQ(pan.mNumChannels, 2);
    EXPECT_EQ(pan.mCoarse, 1);
    EXPECT_EQ(pan.mFine, 2);
    EXPECT_EQ(pan.mRangeEnd, 65535);
    EXPECT_EQ(pan.mValues.mHighValue, 65535);
    // A wheel reference opens with a copy of the wheel's ranges.
    Fe::Attribute const& wheel = basic.GetCell(0)->mAttributes[2];
    EXPECT_EQ(Utf8(wheel.mWheelRef), "Colours");
    // This attribute was stored with one channel and fine 0, yet it loads with no fine channel.
    // The 16-bit pan above keeps its fine 2.
    EXPECT_EQ(wheel.mFine, Fe::kNoChannel);
    ASSERT_EQ(wheel.mValues.mRanges.size(), 2u);
    EXPECT_EQ(Utf8(wheel.mValues.mRanges[1].GetDescription()), "Red");
    EXPECT_EQ(fixture.GetMode(1)->mNumChannels, 8u);
}

// Channel 600 lies past the 512 a mode can hold, so it loads as kNoChannel and is stored again as
// 65535. The missing channel fails the check, so the copy is flagged.
TEST(FeDocument, ChannelsBeyondTheUniverseLoadAsNoneAndStoreAsNone)
{
    const COMPtr<lxe::FixtureClass> original = ClassOfOneAttribute(MakeAttribute(1, 1, 600, 0, "Dim"));
    const Fe::Fixture fixture(*original);
    EXPECT_EQ(fixture.GetMode(0)->GetCell(0)->mAttributes[0].mCoarse, Fe::kNoChannel);

    const COMPtr<lxe::FixtureClass> copy = Adopt(fixture.ToFixtureClass());
    EXPECT_EQ(OnlyAttribute(*copy).GetCourseChan(), 65535);
    EXPECT_EQ(copy->mFlags, lxe::kFixtureFlagIntegrityFailed);
}

// A 16-bit attribute's count of 2, coarse 10 and fine 11 all come back after a round trip.
TEST(FeDocument, SixteenBitChannelsSurvive)
{
    const COMPtr<lxe::FixtureClass> copy =
        RoundTrip(*ClassOfOneAttribute(MakeAttribute(3, 2, 10, 11, "Pan")));
    EXPECT_EQ(OnlyAttribute(*copy).GetNumChannels(), 2u);
    EXPECT_EQ(OnlyAttribute(*copy).GetCourseChan(), 10);
    EXPECT_EQ(OnlyAttribute(*copy).GetFineChan(), 11);
}

// Coarse and fine are stored independently of each other. Values 0 to 511 are kept as they are.
// Values of -1, below -1, or 512 and up are all stored as 65535. So coarse -7 with fine 3 stores
// as 65535 and 3.
TEST(FeDocument, EditedChannelsThatCannotReloadAreStoredAsNone)
{
    struct Case {
        const char* name;
        int coarse;
        int fine;
        unsigned short storedCoarse;
        unsigned short storedFine;
    };
    const Case kCases[] = {
        {"in range", 0, 511, 0, 511},
        {"none", -1, -1, 65535, 65535},
        {"beyond the universe", 512, 70000, 65535, 65535},
        {"below none", -7, 3, 65535, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Fe::Attribute attribute = Channels(3, 2, c.coarse, c.fine);
        const std::unique_ptr<lxe::FixtureAttribute> stored = attribute.ToFixtureAttribute();
        EXPECT_EQ(stored->GetCourseChan(), c.storedCoarse);
        EXPECT_EQ(stored->GetFineChan(), c.storedFine);
    }
}

// On load, a reference to an existing wheel replaces the attribute's own ranges with a copy of the
// wheel's (Open). A missing wheel leaves the own range in place. On save, only the reference is
// written, with no own ranges in either case, so the missing-wheel case loses its own range.
TEST(FeDocument, AWheelReferenceStoresNoOwnRanges)
{
    struct Case {
        const char* name;
        bool wheelExists;
    };
    for (const Case& c : {Case{"existing wheel", true}, Case{"missing wheel", false}}) {
        SCOPED_TRACE(c.name);
        lxe::FixtureDefn defn;
        if (c.wheelExists)
            defn.Add(MakeList("Colours", {ColourRange(0, 9, "Open", 0xFFFFFFFF)}));
        lxe::FixtureAttribute* attribute = MakeAttribute(2, 1, 0, 0, "Wheel", "Colours");
        attribute->SetValues(MakeList("Own", {lxe::AttrValueRange(0, 99, CAF::String("Own range"))}));
        auto* mode = new lxe::FixtureModeDefn(CAF::String("Basic"), 0);
        AddCell(defn, *mode, "Master", {attribute});
        defn.Add(mode);

        const Fe::Fixture fixture(*MakeClass(defn));
        Fe::AttributeValuesList const& own = fixture.GetMode(0)->GetCell(0)->mAttributes[0].mValues;
        ASSERT_EQ(own.mRanges.size(), 1u);
        EXPECT_EQ(Utf8(own.mRanges[0].GetDescription()), c.wheelExists ? "Open" : "Own range");

        const COMPtr<lxe::FixtureClass> copy = Adopt(fixture.ToFixtureClass());
        lxe::FixtureAttribute const& stored = OnlyAttribute(*copy);
        EXPECT_TRUE(stored.UsesValuesRef());
        EXPECT_EQ(Utf8(stored.GetValuesRef()), "Colours");
        EXPECT_EQ(stored.GetOwnValues().GetCount(), 0u);
    }
}

// Only a file of another program holds two such wheels; the check fails them.
TEST(FeDocument, OfTwoWheelsWithOneNameBothAreStoredAndTheClassIsFlagged)
{
    // Both same-name lists are stored as separate entries in the order added. The name lookup
    // finds the later one, Second, and the class is flagged failing.
    Fe::Fixture fixture("ann@example.com");
    Fe::AttributeValuesList first;
    first.mName = CAF::String("Gobos");
    first.mRanges.push_back(lxe::AttrValueRange(0, 9, CAF::String("First")));
    // The copy differs only in its range's description, which tells the two apart after storing.
    Fe::AttributeValuesList second = first;
    second.mRanges[0] = lxe::AttrValueRange(0, 9, CAF::String("Second"));
    fixture.Add(first);
    fixture.Add(second);

    const COMPtr<lxe::FixtureClass> stored = Adopt(fixture.ToFixtureClass());
    lxe::FixtureDefn::ValueLists const& lists = stored->mDefn.GetAttributeValueLists();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(Utf8(lists.begin()->second.GetAt(0).GetDescription()), "First");
    EXPECT_EQ(Utf8(std::next(lists.begin())->second.GetAt(0).GetDescription()), "Second");
    lxe::AttributeValuesList const* gobos = stored->mDefn.LookupAttributeValues(CAF::String("Gobos"));
    ASSERT_NE(gobos, nullptr);
    EXPECT_EQ(Utf8(gobos->GetAt(0).GetDescription()), "Second");
    EXPECT_EQ(stored->mFlags, lxe::kFixtureFlagIntegrityFailed);
}

namespace {

// Gives the JSON and binary readers one signature, so both fit the read member of the case table.
lxe::FixtureClass* ReadJsonFile(QString const& path)
{
    return lxe::JsonFixtureReader::LoadFixture(path);
}

lxe::FixtureClass* ReadKsfixFile(QString const& path)
{
    return lxe::FixtureClass::ReadKSFIX(lxe::FromQString(path));
}

} // namespace

// For each format, a file holding two wheels named Gobos is written, loaded, opened in the editor
// and saved again. The editor keeps both wheels, reports the duplicate and fails the check. The
// reread definition must equal the first one loaded, so saving drops neither wheel.
TEST(FeDocument, AFileWithTwoWheelsOfOneNameKeepsBothThroughLoadAndSave)
{
    struct Case {
        const char* name;
        const char* file;
        ClassWriter write;
        lxe::FixtureClass* (*read)(QString const&);
    };
    const Case kCases[] = {
        {"JSON", "held.json", &lxe::FixtureClass::WriteJSON, &ReadJsonFile},
        {"binary", "held.ksfix", &lxe::FixtureClass::WriteKSFIX, &ReadKsfixFile},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString held = folder.filePath(QString::fromLatin1(c.file));
        const QString saved = folder.filePath(QStringLiteral("saved-") + QString::fromLatin1(c.file));
        ASSERT_TRUE(WriteTwoWheelsOfOneName(held, c.write));

        const COMPtr<lxe::FixtureClass> loaded = Adopt(c.read(held));
        ASSERT_TRUE(loaded.IsValid());
        const Fe::Fixture fixture(*loaded);
        EXPECT_EQ(WheelSlots(fixture), kTwoGoboWheels);
        // The reference goes on naming the later wheel, as it did when only that one was kept.
        ASSERT_EQ(fixture.GetMode(0)->GetCell(0)->mAttributes[0].mValues.mRanges.size(), 1u);
        EXPECT_NE(Report(fixture).find("Fixture has more than one wheel named Gobos\r\n"), std::string::npos);
        EXPECT_FALSE(fixture.IntegrityCheck());

        // The converted class is written through the case's writer member pointer, and Adopt owns
        // it only for this expression.
        ASSERT_TRUE(((*Adopt(fixture.ToFixtureClass())).*c.write)(lxe::FromQString(saved)));
        const COMPtr<lxe::FixtureClass> reread = Adopt(c.read(saved));
        ASSERT_TRUE(reread.IsValid());
        EXPECT_TRUE(reread->mDefn == loaded->mDefn);
        EXPECT_EQ(WheelSlots(Fe::Fixture(*reread)), kTwoGoboWheels);
    }
}

// One rename row: the wheel names to add in order, the new name for the first wheel, whether
// RenameWheel accepts it, and the three attributes' references afterwards.
struct RenameCase {
    char const* name;
    std::vector<char const*> wheels; // the first is renamed
    char const* newName;
    bool renamed;
    std::vector<char const*> references; // of the attributes afterwards
};

// Attributes refer to "Colours", "Gobos" and "" (none).
const RenameCase kRenameCases[] = {
    {"ReferencesFollow", {"Colours", "Gobos"}, "Colors", true, {"Colors", "Gobos", ""}},
    {"AnotherWheelsNameIsRefused", {"Colours", "Gobos"}, "Gobos", false, {"Colours", "Gobos", ""}},
    {"TheSameNameIsKept", {"Colours", "Gobos"}, "Colours", true, {"Colours", "Gobos", ""}},
    // Two wheels shared the old name: the references stay with the other.
    {"ASharedNameKeepsItsReferences", {"Colours", "Colours"}, "Prisms", true, {"Colours", "Gobos", ""}},
    // An empty reference names no wheel.
    {"AnUnnamedWheelTakesNoReferences", {"", "Gobos"}, "Prisms", true, {"Colours", "Gobos", ""}},
};

// References follow a rename only when no other wheel keeps the old name. A name already held by
// another wheel is refused, and nothing changes. Renaming a wheel to its own name is accepted.
// Renaming an unnamed wheel moves no empty references.
TEST(FeDocument, RenamingAWheel)
{
    for (RenameCase const& c : kRenameCases) {
        SCOPED_TRACE(c.name);
        auto fixture = FixtureWithMode();
        Fe::Attribute colours = Channels(2, 1, 0);
        colours.mWheelRef = CAF::String("Colours");
        Fe::Attribute gobos = Channels(8, 1, 1);
        gobos.mWheelRef = CAF::String("Gobos");
        fixture->GetMode(0)->AddCell(CellOf({colours, gobos, Channels(44, 1, 2)}));
        for (char const* name : c.wheels) {
            Fe::AttributeValuesList wheel;
            wheel.mName = CAF::String(name);
            fixture->Add(wheel);
        }
        // This is a reference into the fixture's own storage, so the rename is seen through it.
        Fe::AttributeValuesList& first = *fixture->GetAttributeValueListAt(0);
        const std::string before = Utf8(first.mName);
        EXPECT_EQ(fixture->RenameWheel(first, CAF::String(c.newName)), c.renamed);
        EXPECT_EQ(Utf8(first.mName), c.renamed ? std::string(c.newName) : before);
        std::vector<std::string> references;
        for (Fe::Attribute const& attribute : fixture->GetMode(0)->GetCell(0)->mAttributes)
            references.push_back(Utf8(attribute.mWheelRef));
        EXPECT_EQ(references, std::vector<std::string>(c.references.begin(), c.references.end()));
    }
}

// A cell's hidden flag is not carried through the editor, so the copy stores the cell visible.
TEST(FeDocument, HiddenCellsComeBackVisible)
{
    lxe::FixtureDefn defn;
    auto* mode = new lxe::FixtureModeDefn(CAF::String("Basic"), 0);
    AddCell(defn, *mode, "Master", {MakeAttribute(1, 1, 0, 0, "Dim")});
    mode->GetCell(0)->SetHidden(true);
    defn.Add(mode);
    const COMPtr<lxe::FixtureClass> copy = RoundTrip(*MakeClass(defn));
    EXPECT_FALSE(copy->mDefn.GetMode(0)->GetCell(0)->IsHidden());
}

// Each new Fixture gets its own GUID. Converted at once, it keeps that GUID as the class id with
// an empty history and its owner as user name. It has no modes and is flagged failing.
TEST(FeDocument, ANewFixtureConvertsToAFailingClassOfItsOwner)
{
    const Fe::Fixture fixture("bob@example.com");
    const Fe::Fixture other("bob@example.com");
    EXPECT_NE(fixture.mGuid, other.mGuid);

    const COMPtr<lxe::FixtureClass> stored = Adopt(fixture.ToFixtureClass());
    EXPECT_EQ(stored->mClassId, fixture.mGuid);
    EXPECT_TRUE(stored->mIdHistory.empty());
    EXPECT_EQ(stored->mUserName, "bob@example.com");
    EXPECT_EQ(stored->mDefn.GetModeCount(), 0u);
    EXPECT_EQ(stored->mFlags, lxe::kFixtureFlagIntegrityFailed);
}

// InitNewFixture appends the current GUID to the history, taking it from one entry to two, and
// makes a new GUID. It emits GUIDChanged once. The text form is saved before the call, so the
// string is checked to change as well as the value.
TEST(FeDocument, InitNewFixtureMovesTheGuidIntoTheHistory)
{
    Fe::Fixture fixture(*RichClass());
    const sys::ClassId previous = fixture.mGuid;
    const std::string previousText = fixture.mGuid.c_str();
    QSignalSpy changed(&fixture, &Fe::Fixture::GUIDChanged);

    fixture.InitNewFixture();

    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(fixture.mGuidHistory.size(), 2u);
    EXPECT_EQ(fixture.mGuidHistory.back(), previous);
    EXPECT_NE(fixture.mGuid, previous);
    EXPECT_NE(std::string(fixture.mGuid.c_str()), previousText);
}

// GetViewId runs 0 to 4 from fixture through mode, cell and attribute to value list.
TEST(FeDocument, RecordsTellTheirKind)
{
    Fe::Fixture fixture("ann@example.com");
    const Fe::Mode mode(CAF::String("Basic"));
    const Fe::Cell cell(CAF::String("Main"), 0);
    const Fe::Attribute attribute(1);
    const Fe::AttributeValuesList list;
    const std::pair<Fe::FixtureEditorDataItem const*, int> kCases[] = {
        {&fixture, 0}, {&mode, 1}, {&cell, 2}, {&attribute, 3}, {&list, 4}};
    for (auto const& [item, viewId] : kCases)
        EXPECT_EQ(item->GetViewId(), viewId);
}

// A new attribute has one channel with neither coarse nor fine set, a range of 0 to 255, and an
// empty value list bounded 0 to 255. It has no wheel reference.
TEST(FeDocument, ANewAttributeHasTheDefaults)
{
    const Fe::Attribute attribute(41);
    EXPECT_EQ(attribute.mType, 41u);
    EXPECT_EQ(attribute.mNumChannels, 1);
    EXPECT_EQ(attribute.mCoarse, Fe::kNoChannel);
    EXPECT_EQ(attribute.mFine, Fe::kNoChannel);
    EXPECT_EQ(attribute.mRangeStart, 0);
    EXPECT_EQ(attribute.mRangeEnd, 255);
    EXPECT_TRUE(attribute.mValues.mRanges.empty());
    EXPECT_EQ(attribute.mValues.mLowValue, 0);
    EXPECT_EQ(attribute.mValues.mHighValue, 255);
    EXPECT_EQ(attribute.mWheelRef.Len(), 0u);
}

// Copying a mode makes new cells at new addresses with the same indexes and macros. Editing the
// copy's attribute and clearing its ranges leaves the loaded dimmer at coarse 0 with one range.
TEST(FeDocument, CopiesAreDeep)
{
    const Fe::Fixture fixture(*RichClass());
    Fe::Mode copy(*fixture.GetMode(0));
    ASSERT_EQ(copy.GetCellCount(), 2u);
    EXPECT_EQ(copy.GetCell(1)->mIndex, 1u);
    EXPECT_EQ(copy.mMacros.size(), 1u);
    EXPECT_NE(copy.GetCell(0), fixture.GetMode(0)->GetCell(0));

    copy.GetCell(0)->mAttributes[0].mCoarse = 9;
    copy.GetCell(0)->mAttributes[0].mValues.mRanges.clear();
    Fe::Attribute const& original = fixture.GetMode(0)->GetCell(0)->mAttributes[0];
    EXPECT_EQ(original.mCoarse, 0);
    EXPECT_EQ(original.mValues.mRanges.size(), 1u);
}

// Pointers returned by Add stay valid after a hundred more lists are added. Removing the first
// list brings the second to index 0 at the same address. An attribute pushed into a cell keeps its
// address after a hundred inserts in front of it, now at index 100.
TEST(FeDocument, WheelsAndAttributesStayWhereTheyAreWhileListsChange)
{
    Fe::Fixture fixture("ann@example.com");
    Fe::AttributeValuesList* first = fixture.Add(Fe::AttributeValuesList());
    Fe::AttributeValuesList* second = fixture.Add(Fe::AttributeValuesList());
    second->mName = CAF::String("Second");
    for (int i = 0; i < 100; ++i)
        fixture.Add(Fe::AttributeValuesList());
    EXPECT_EQ(fixture.GetAttributeValueListAt(0), first);
    fixture.RemoveAttributeValues(0);
    EXPECT_EQ(fixture.GetAttributeValueListAt(0), second);
    EXPECT_EQ(Utf8(second->mName), "Second");

    Fe::Cell cell(CAF::String("Main"), 0);
    Fe::Attribute* kept = &cell.mAttributes.push_back(Fe::Attribute(1));
    for (int i = 0; i < 100; ++i)
        cell.mAttributes.insert(0, Fe::Attribute(2));
    EXPECT_EQ(&cell.mAttributes[100], kept);
    EXPECT_EQ(kept->mType, 1u);
}

// AddCell sets each index from the cell's position, ignoring the 7 passed in, and RemoveCell
// renumbers the rest. Descriptions count from 1, so index 1 reads Cell 2.
TEST(FeDocument, CellsAreRenumberedAndDescribedByPosition)
{
    Fe::Mode mode(CAF::String("Basic"));
    for (const char* name : {"A", "B", "C"})
        mode.AddCell(new Fe::Cell(CAF::String(name), 7));
    EXPECT_EQ(mode.GetCell(2)->mIndex, 2u);

    mode.RemoveCell(0);
    ASSERT_EQ(mode.GetCellCount(), 2u);
    EXPECT_EQ(mode.GetCell(0)->mIndex, 0u);
    EXPECT_EQ(mode.GetCell(1)->mIndex, 1u);
    EXPECT_EQ(Utf8(mode.GetCell(1)->GetDescription()), "Cell 2: C");
}

// Cells are searched in order, so type 1 comes from the first cell at coarse 1, not the second at
// coarse 2. A type no cell holds gives nullptr, and Find searches a single cell.
TEST(FeDocument, TheFirstAttributeOfATypeIsSoughtCellByCell)
{
    Fe::Mode mode(CAF::String("Basic"));
    mode.AddCell(CellOf({Channels(3, 1, 0), Channels(1, 1, 1)}));
    mode.AddCell(CellOf({Channels(1, 1, 2), Channels(4, 1, 3)}));
    ASSERT_NE(mode.GetFirstAttributeOfType(1), nullptr);
    EXPECT_EQ(mode.GetFirstAttributeOfType(1)->mCoarse, 1);
    EXPECT_EQ(mode.GetFirstAttributeOfType(4)->mCoarse, 3);
    EXPECT_EQ(mode.GetFirstAttributeOfType(41), nullptr);
    EXPECT_EQ(mode.GetCell(1)->mAttributes.Find(4)->mCoarse, 3);
}

// The names come back as a std::set, so Gobos, added twice, appears once. They are sorted, with
// Colours first, rather than kept in the order added.
TEST(FeDocument, WheelNamesAreListedOnceInOrder)
{
    Fe::Fixture fixture("ann@example.com");
    for (const char* name : {"Gobos", "Colours", "Gobos"}) {
        Fe::AttributeValuesList wheel;
        wheel.mName = CAF::String(name);
        fixture.Add(wheel);
    }
    const std::set<CAF::String> names = fixture.GetAttributeValueListNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(Utf8(*names.begin()), "Colours");
}

TEST(FeDocument, ALoneSurrogateInANameBecomesAReplacementCharacter)
{
    std::unique_ptr<Fe::Fixture> fixture = FixtureWithMode();
    // 0xD800 is a high surrogate with no low surrogate after it. The report and the stored JSON
    // both carry it as U+FFFD, the UTF-8 bytes EF BF BD.
    const char16_t broken[] = {u'M', 0xD800, u'x', 0};
    fixture->GetMode(0)->mName = CAF::String(broken);
    fixture->mName = CAF::String(broken);
    fixture->GetMode(0)->AddCell(CellOf({Channels(1, 1, 0)}));

    EXPECT_NE(Report(*fixture).find("Mode 1 (M\xEF\xBF\xBDx): Pass"), std::string::npos);
    const COMPtr<lxe::FixtureClass> stored = Adopt(fixture->ToFixtureClass());
    EXPECT_NE(Json(*stored).find("M\xEF\xBF\xBDx"), std::string::npos);
}
