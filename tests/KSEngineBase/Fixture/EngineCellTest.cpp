// Engine fixture cells: their numbers and texts, start-dimmer rules with their
// notification, properties, and records.

#include "EngineFixtureTestUtil.h"

#include "CAF/Client/Variant/CAFVariant.h"
#include "KSEngineBase/Client/EngineTypes.h"
#include "Support/FrameworkTestObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace fixture_test;
using lxe::FixtureCell;
namespace Id = lxe::FixtureCellAdjusterId;

CAF::String Str(char const* text)
{
    return CAF::String(text);
}

TEST(EngineCellTest, NumbersAndTexts)
{
    const auto fixtureClass = EngineClass();
    const auto fixture = MakeFixture(*fixtureClass, 1);
    const auto cell = CellOf(*fixture, 0);

    // A cell whose channel was never set reads -2.
    long channel = 0;
    cell->GetChannelNumber(&channel);
    EXPECT_EQ(channel, -2);
    struct Case {
        long set;
        long got;
    };
    // Channel numbers are clamped: 20000 becomes 9999 and -50 falls back to -2, while 0 and 512
    // are kept.
    for (Case c : {Case{0, 0}, Case{512, 512}, Case{20000, 9999}, Case{-50, -2}}) {
        cell->SetChannelNumber(c.set, nullptr);
        cell->GetChannelNumber(&channel);
        EXPECT_EQ(channel, c.got) << c.set;
    }
    EXPECT_EQ(cell->GetFixtureScale(), 255);

    // text starts pointing at itself rather than null, so the failing GetWayline is seen to clear
    // it; index 4 is refused while index 3 is accepted.
    ICAFString* text = reinterpret_cast<ICAFString*>(&text);
    EXPECT_EQ(cell->GetWayline(4, &text), E_FAIL);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(cell->SetWayline(4, Str("x").GetADIStringINoAddRef()), E_FAIL);
    EXPECT_EQ(cell->SetWayline(3, Str("Route 4").GetADIStringINoAddRef()), S_OK);
    cell->GetWayline(3, &text);
    EXPECT_EQ(Text(text), "Route 4");
    cell->SetGroup(Str("Truss").GetADIStringINoAddRef());
    cell->GetGroup(&text);
    EXPECT_EQ(Text(text), "Truss");
    cell->SetGel(Str("L201").GetADIStringINoAddRef());
    cell->GetGel(&text);
    EXPECT_EQ(Text(text), "L201");

    CalibrationData calibration;
    calibration.mPairs[2] = {-7, 70};
    cell->SetCalibrationData(&calibration);
    CalibrationData const* stored = nullptr;
    // GetCalibrationData hands back a pointer to the stored data, which compares equal to what was
    // set.
    cell->GetCalibrationData(&stored);
    EXPECT_TRUE(*stored == calibration);

    // With channel number 0 the modify description names "channel1", so the text counts channels
    // from one.
    cell->SetChannelNumber(0, nullptr);
    COMPtr<IAdjuster> scale;
    cell->GetAdjuster(Id::kScale, scale.Receive());
    ASSERT_TRUE(scale.IsValid());
    EXPECT_EQ(cell->GetModifyDescription(dynamic_cast<Adjuster*>(scale.Get())).utf8StdString(),
              "Change channel1 Scale");
}

TEST(EngineCellTest, InstanceNamesCountUp)
{
    const std::string first = lxe::gGetInstanceName().utf8StdString();
    const std::string second = lxe::gGetInstanceName().utf8StdString();
    ASSERT_EQ(first.rfind("Fixture ", 0), 0u);
    // Each call gives "Fixture " and a number one greater than the last; substr(8) skips those
    // eight characters.
    EXPECT_EQ(std::stoi(second.substr(8)), std::stoi(first.substr(8)) + 1);
}

TEST(EngineCellTest, InterfaceMap)
{
    const auto fixtureClass = EngineClass();
    const auto fixture = MakeFixture(*fixtureClass, 0);
    const auto cell = CellOf(*fixture, 0);
    for (_GUID const* iid : {&IID_IUnknown,
                             &IID_IFixtureCell,
                             &IID_IPersistObject,
                             &IID_ISubject,
                             &IID_IAdjusterSite,
                             &IID_IProperties}) {
        COMPtr<IUnknown> face;
        EXPECT_EQ(cell->QueryInterface(*iid, face.ReceiveVoid()), S_OK);
        EXPECT_TRUE(face.IsValid());
    }
    // face starts pointing at itself, so the refusal is seen to set it to null.
    void* face = &face;
    EXPECT_EQ(cell->QueryInterface(IID_IFixture, &face), E_NOINTERFACE);
    EXPECT_EQ(face, nullptr);
    // The low 16 bits of a cell's type id are 2, while EngineFixtureTest expects 1 for a fixture.
    EXPECT_EQ(cell->GetTypeId() & 0xFFFFu, 2u);
}

// Per-cell addressing keeps the cell's own start dimmer; per-fixture
// addressing sets the fixture's. Observers hear the cell's own value.
TEST(EngineCellTest, StartDimmerRules)
{
    struct Case {
        char const* addressMode;
        long set;
        long cellReads;
        long fixtureReads;
        long notified;
    };
    // Per-cell addressing keeps the clamped value (20000 becomes 10239) on the cell, leaves the
    // fixture at 0 and reports that value. Per-fixture addressing puts the value on the fixture,
    // the cell reads it back, and the notice carries the cell's own -1.
    const Case kCases[] = {
        {"Cell", 20000, 10239, 0, 10239},
        {"Cell", 17, 17, 0, 17},
        {"Fixture", 300, 300, 300, -1},
        {"Fixture", 20000, 10239, 10239, -1},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(std::string(c.addressMode) + " " + std::to_string(c.set));
        const auto fixtureClass = EngineClass(c.addressMode);
        const auto fixture = MakeFixture(*fixtureClass, 1);
        const auto cell = CellOf(*fixture, 1);
        std::vector<ks::test::Delivery> log;
        long notified = 0;
        // The observer subscribes to StartDimmerEvent with cookie 7; onNotify reads log.back(), so
        // it relies on the delivery being logged before the callback runs.
        ks::test::RecordingObserver observer("o", &log, {{FixtureCell::StartDimmerEvent::GetId(), 7}});
        observer.onNotify = [&](ISubject*, std::uint32_t) {
            auto const* change = static_cast<CellStartDimmerChange const*>(log.back().data);
            EXPECT_EQ(change->mCell, static_cast<IFixtureCell*>(cell.Get()));
            notified = change->mOwnStartDimmer;
        };
        cell->AttachObserver(&observer);

        EXPECT_EQ(cell->SetStartDimmer(c.set), S_OK);
        long dimmer = 0;
        cell->GetStartDimmer(&dimmer);
        EXPECT_EQ(dimmer, c.cellReads);
        fixture->GetStartDimmer(&dimmer);
        EXPECT_EQ(dimmer, c.fixtureReads);
        // Each SetStartDimmer gives exactly one delivery.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].cookie, 7u);
        EXPECT_EQ(notified, c.notified);
        // The other cells of a per-cell fixture keep their own.
        CellOf(*fixture, 0)->GetStartDimmer(&dimmer);
        // A sibling cell reads -1 under per-cell addressing and the fixture's value under
        // per-fixture addressing.
        EXPECT_EQ(dimmer, c.addressMode == std::string("Cell") ? -1 : c.fixtureReads);
        // The observer is a local, so it is detached before the iteration ends.
        cell->DetachObserver(&observer);
    }
}

TEST(EngineCellTest, PropertiesReachTheCellAndItsFixture)
{
    const auto fixtureClass = EngineClass();
    const auto fixture = MakeFixture(*fixtureClass, 0);
    const auto cell = CellOf(*fixture, 0);

    CAF::Variant value;
    EXPECT_EQ(cell->GetProperty(Id::kScale, &value), S_OK);
    EXPECT_EQ(value.AsInt32(), 100);
    const std::int32_t unit = 8;
    const CAF::Variant unitValue(kDT_Int32, &unit);
    // Setting 8 through the cell's unit property gives the fixture unit 7, one less than the
    // property value.
    EXPECT_EQ(cell->SetProperty(lxe::FixtureInstanceAdjusterId::kUnit, &unitValue), S_OK);
    EXPECT_EQ(fixture->GetUnit(), 7);
    // An id the cell does not handle answers S_FALSE for both reading and writing.
    EXPECT_EQ(cell->GetProperty(0x80118099u, &value), S_FALSE);
    EXPECT_EQ(cell->SetProperty(0x80118099u, &value), S_FALSE);
    // description starts non-null so that GetProperties is seen to clear it.
    IPropertiesDescription* description = reinterpret_cast<IPropertiesDescription*>(&value);
    EXPECT_EQ(cell->GetProperties(&description), S_OK);
    EXPECT_EQ(description, nullptr);

    // No position yet: an empty interface variant.
    EXPECT_EQ(cell->GetProperty(Id::kPosition, &value), S_OK);
    EXPECT_EQ(value.GetType(), kDT_IUnknown);

    FakePosition position;
    // The pointer goes through IPosition, so the variant holds the IUnknown reached by that base.
    IUnknown* given = static_cast<IPosition*>(&position);
    {
        // The variants and held may keep references to position only inside this block; they end
        // before SetPosition(nullptr), after which an mRefs of 0 shows every reference was
        // returned.
        const CAF::Variant positionValue(kDT_IUnknown, &given);
        EXPECT_EQ(cell->SetProperty(Id::kPosition, &positionValue), S_OK);
        COMPtr<IPosition> held;
        fixture->GetPosition(held.Receive());
        EXPECT_EQ(held.Get(), static_cast<IPosition*>(&position));
        CAF::Variant got;
        EXPECT_EQ(cell->GetProperty(Id::kPosition, &got), S_OK);
        IUnknown* answered = nullptr;
        // The variant's raw data holds the interface pointer, and memcpy reads it out.
        std::memcpy(&answered, got.mData, sizeof answered);
        EXPECT_EQ(answered, given);
    }
    fixture->SetPosition(nullptr);
    EXPECT_EQ(position.mRefs, 0u);
}

// ---- records

// A cell record of the given version as each version laid it out.
Bytes CellRecord(std::uint32_t version, std::uint32_t calibrationVersion = 1, std::uint32_t pairVersion = 1)
{
    // The record holds a version, the instance name, a word of -1, the group, the gel, compartment
    // index 2, seven more strings, 16 zero bytes and then the calibration.
    Record record;
    record.U32(version).Str(u"Spot L").U32(static_cast<std::uint32_t>(-1)).Str(u"Truss").Str(u"L201").U32(2);
    record.Str(u"G1").Str(u"Key").Str(u"Notes").Str(u"W1").Str(u"").Str(u"").Str(u"W4").Zeros(16);
    record.U32(calibrationVersion);
    // Pair i holds i and -i, so pair 3 reads back as 3 and -3.
    for (std::uint32_t i = 0; i < 4; ++i)
        record.U32(pairVersion).U32(i).U32(static_cast<std::uint32_t>(-static_cast<int>(i)));
    // Version 3 adds two flag bytes and versions 4 and 5 add one each, giving 1, 0, 1, 1 for
    // version 5; these read back as mFlag2 true, mFlag1 false, mFlag3 true and hidden true.
    if (version >= 3)
        record.Byte(1).Byte(0);
    if (version >= 4)
        record.Byte(1);
    if (version >= 5)
        record.Byte(1);
    return record;
}

COMPtr<FixtureCell> ReadCell(Bytes const& record)
{
    RecordStream stream(record);
    // The constructor reads the record; afterwards the stream must not have failed and must be
    // fully consumed, so a record longer or shorter than the reader expects shows up as a failure.
    COMPtr<FixtureCell> cell(new FixtureCell(0, stream.In().GetStream()));
    EXPECT_FALSE(stream.Failed());
    EXPECT_EQ(stream.Remaining(), 0u);
    return cell;
}

std::string TextOf(FixtureCell& cell, HRESULT (FixtureCell::*get)(ICAFString**))
{
    // Calls the given getter through the member pointer and converts its string.
    ICAFString* text = nullptr;
    (cell.*get)(&text);
    return Text(text);
}

TEST(EngineCellRecordTest, WrittenAsLaidOutAndReadBack)
{
    const auto cell = ReadCell(CellRecord(5));
    EXPECT_EQ(TextOf(*cell, &FixtureCell::GetInstanceName), "Spot L");
    EXPECT_EQ(TextOf(*cell, &FixtureCell::GetGroup), "Truss");
    EXPECT_EQ(TextOf(*cell, &FixtureCell::GetGel), "L201");
    unsigned int index = 0;
    cell->GetCompartmentIndex(&index);
    EXPECT_EQ(index, 2u);
    bool hidden = false;
    cell->GetHidden(&hidden);
    EXPECT_TRUE(hidden);
    FixtureSettings settings;
    cell->GetFixtureSettings(&settings);
    // The flags come out second, first, third.
    EXPECT_FALSE(settings.mFlag1);
    EXPECT_TRUE(settings.mFlag2);
    EXPECT_TRUE(settings.mFlag3);
    CalibrationData const* calibration = nullptr;
    cell->GetCalibrationData(&calibration);
    EXPECT_EQ(calibration->mPairs[3].mFirst, 3);
    EXPECT_EQ(calibration->mPairs[3].mSecond, -3);

    struct Writer {
        FixtureCell const& cell;
        // Adapts FixtureCell::Write to the Write(CAF::OutStream&) shape that Written calls.
        void Write(CAF::OutStream& out) const { cell.Write(out.GetStream()); }
    };
    // Writing the read cell back reproduces the version 5 bytes exactly.
    EXPECT_EQ(Written(Writer{*cell}), CellRecord(5));
}

TEST(EngineCellRecordTest, OlderVersionsKeepLaterFields)
{
    // Every case reads into this one cell, first filled from the version 5 record.
    const auto cell = ReadCell(CellRecord(5));
    struct Case {
        std::uint32_t version;
        bool flag1;
        bool flag2;
        bool flag3;
        bool hidden;
    };
    // Each later field keeps what the version 5 record gave it.
    for (Case c : {Case{2, true, false, true, true},
                   Case{3, true, false, true, true},
                   Case{4, true, false, true, true}}) {
        SCOPED_TRACE(c.version);
        Record older;
        // Same layout as CellRecord, with empty strings, compartment 0 and zero pairs; fields that
        // a version lacks are not written.
        older.U32(c.version).Str(u"Old").U32(9).Str(u"").Str(u"").U32(0);
        older.Str(u"").Str(u"").Str(u"").Str(u"").Str(u"").Str(u"").Str(u"").Zeros(16).U32(1);
        for (int i = 0; i < 4; ++i)
            older.U32(1).U32(0).U32(0);
        if (c.version >= 3)
            older.Byte(1).Byte(0);
        if (c.version >= 4)
            older.Byte(1);
        RecordStream stream(older);
        EXPECT_EQ(cell->Read(stream.In().GetStream()), S_OK);
        EXPECT_EQ(stream.Remaining(), 0u);
        EXPECT_EQ(TextOf(*cell, &FixtureCell::GetInstanceName), "Old");
        FixtureSettings settings;
        cell->GetFixtureSettings(&settings);
        // Case fields follow the record's byte order, so flag1 is checked against mFlag2.
        EXPECT_EQ(settings.mFlag2, c.flag1);
        EXPECT_EQ(settings.mFlag1, c.flag2);
        EXPECT_EQ(settings.mFlag3, c.flag3);
        bool hidden = false;
        cell->GetHidden(&hidden);
        EXPECT_EQ(hidden, c.hidden);
    }
}

TEST(EngineCellRecordTest, NewerRecordsNeedAnUpdate)
{
    struct Case {
        char const* name;
        Bytes record;
    };
    const Case kCases[] = {
        {"record version 6", CellRecord(6)},
        {"calibration version 2", CellRecord(5, 2)},
        {"calibration pair version 2", CellRecord(5, 1, 2)},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordStream stream(c.record);
        // Any part newer than this program reads (record version 6, calibration version 2 or pair
        // version 2) makes the constructor throw NeedAppUpdate.
        EXPECT_THROW(new FixtureCell(0, stream.In().GetStream()), lxe::NeedAppUpdate);
    }
}

} // namespace
