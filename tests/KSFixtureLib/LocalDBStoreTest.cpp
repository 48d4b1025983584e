/*
 * Tests how LocalFixtureDBImpl writes fixtures: one fixture row spread over modes, attr and wheels
 * rows, stored whole or not at all, inside and outside a batch. The LocalDBStoreTest fixture opens
 * the store with manufacturer 1. It also keeps a second Probe connection that reads counts and
 * installs triggers raising ABORT or ROLLBACK on chosen rows to inject failures. Further tests
 * read the deferred list from damaged or differently shaped tables and fill a small volume to
 * watch the write-ahead log after the disk had no room.
 */
#include "KSFixtureLib/LocalFixtureDBImpl.h"

#include "LocalDBTestUtil.h"
#include "SmallVolume.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace localdb_test;
using lxe::LocalFixtureDBImpl;

// Two modes of three attributes; the colour wheel references a list of four
// ranges, one of them without colour.
lxe::FixtureDefn TwoModeDefn()
{
    // Fields run type, channel count, coarse and fine channel, name, value range, then wheel list
    // name, as the columns checked below confirm: pan is stored as 2:3/4:10-200.
    const std::vector<AttrDesc> dim = {{1, 1, 0, 0, "Dim"}};
    const std::vector<AttrDesc> wheel = {{2, 1, 1, 1, "Wheel", 0, 255, "Colours"}};
    const std::vector<AttrDesc> pan = {{3, 2, 3, 4, "Pan", 10, 200}};
    const std::vector<AttrDesc> dimOn7 = {{1, 1, 7, 7, "Dim"}};
    // Std is given 0 and Ext 16; the store later holds 5 for Std, whose channels run 0 to 4, and
    // 16 for Ext. The wheel attribute sits in both modes, so its four ranges are stored twice.
    return MakeDefn({{"Std", 0, {dim, wheel, pan}}, {"Ext", 16, {dimOn7, wheel, pan}}},
                    {{"Colours",
                      {{0, 10, "Open", std::nullopt},
                       {11, 20, "Red", 0xFFFF0000u},
                       {21, 30, "Blue", 0xFF0000FFu},
                       {31, 40, "Green", 0xFF00FF00u}}}});
}

class LocalDBStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Manufacturer 1 exists in every test so fixture rows naming it pass the foreign key;
        // Probe opens after the store so the file already has its schema.
        mDb = std::make_unique<LocalFixtureDBImpl>(mFolder.Path());
        ASSERT_TRUE(mDb->AppendManufacturer(1, "Maker"));
        mProbe = std::make_unique<Probe>(mFolder.Path());
    }

    long long Count(char const* table)
    {
        return mProbe->Number(QStringLiteral("select count(*) from %1").arg(table));
    }

    // Every row of the fixture tables, so a failed write can be shown to leave nothing behind.
    std::vector<long long> AllCounts()
    {
        return {Count("fixture"), Count("modes"), Count("attr"), Count("wheels")};
    }

    CacheFolder mFolder;
    std::unique_ptr<LocalFixtureDBImpl> mDb;
    std::unique_ptr<Probe> mProbe;
};

TEST_F(LocalDBStoreTest, AppendsTakeOnlyHigherIds)
{
    struct Case {
        char const* name;
        int id;
        bool stored;
    };
    // Manufacturer 1 exists already, so 5 is above it; 5 again and 3 are refused because only an
    // id above the highest stored one is appended; 6 goes in. That leaves manufacturers 1, 5, 6
    // and classes 5, 6.
    const Case kCases[] = {{"above", 5, true}, {"equal", 5, false}, {"below", 3, false}, {"next", 6, true}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mDb->AppendManufacturer(c.id, "M"), c.stored);
        EXPECT_EQ(mDb->AppendFixtureClass(c.id, "C"), c.stored);
    }
    EXPECT_EQ(Count("manufacturer"), 3);
    EXPECT_EQ(Count("fixtureclass"), 2);
    // Both versions read back 6, the highest id appended; the fixtures version is 0 while no
    // fixture exists.
    unsigned int version = 0;
    ASSERT_TRUE(mDb->GetManufacturesVersion(version));
    EXPECT_EQ(version, 6u);
    ASSERT_TRUE(mDb->GetFixtureClassVersion(version));
    EXPECT_EQ(version, 6u);
    ASSERT_TRUE(mDb->GetFixturesVersion(version));
    EXPECT_EQ(version, 0u);
}

TEST_F(LocalDBStoreTest, FixtureIsSpreadOverModesAttributesAndWheels)
{
    const auto fixtureClass = MakeClass("Spot", TwoModeDefn());
    ASSERT_TRUE(mDb->AddFixture(RowOf(*fixtureClass, 10, 1, 7)));
    // One fixture, two modes, three attributes per mode, and four ranges under each of the two
    // wheel attributes: 1, 2, 6, 8.
    EXPECT_EQ(AllCounts(), (std::vector<long long>{1, 2, 6, 8}));
    EXPECT_EQ(mProbe->Texts("select mode || ':' || name || ':' || ndmx from modes order by mode"),
              (std::vector<std::string>{"0:Std:5", "1:Ext:16"}));
    // Dim keeps each mode's own channels: 0/0 in Std, 7/7 in Ext.
    EXPECT_EQ(mProbe->Texts("select coarse_chan || '/' || fine_chan from attr where type = 1 order by id"),
              (std::vector<std::string>{"0/0", "7/7"}));
    EXPECT_EQ(mProbe->Texts("select num_channels || ':' || coarse_chan || '/' || fine_chan || ':' || "
                            "value_range_min || '-' || value_range_max from attr where type = 3 limit 1"),
              (std::vector<std::string>{"2:3/4:10-200"}));
    // The range without colour is stored as 4278190080, Red's 0xFFFF0000 as its unsigned decimal
    // 4294901760; both carry the same cef_command.
    EXPECT_EQ(
        mProbe->Texts("select name || ':' || color || ':' || cef_command from wheels where range_start in "
                      "(0, 11) order by rowid limit 2"),
        (std::vector<std::string>{"Open:4278190080:89", "Red:4294901760:89"}));
    EXPECT_EQ(mProbe->Number("select nmodes from fixture"), 2);
    EXPECT_EQ(mProbe->Texts("select guid from fixture"),
              (std::vector<std::string>{fixtureClass->mClassId.c_str()}));
}

TEST_F(LocalDBStoreTest, UpdateReplacesTheModes)
{
    const sys::ClassId guid(sys::ClassId::Generate);
    const auto three =
        MakeClass("Spot", MakeDefn({{"A", 4, {{{1, 1, 0, 0, "Dim"}}}}, {"B", 8, {}}, {"C", 9, {}}}), guid);
    const auto one = MakeClass("Spot 2", MakeDefn({{"A", 4, {{{2, 1, 0, 0, "Wheel"}}}}}), guid);
    ASSERT_TRUE(mDb->AddFixture(RowOf(*three, 10, 1, 1)));
    // The update drops the three old modes with their attributes and writes the one new mode, so
    // counts fall to 1, 1, 1, 0, and the fixture row takes the new name, modver 2 and one mode.
    ASSERT_TRUE(mDb->UpdateFixture(RowOf(*one, 10, 1, 2)));
    EXPECT_EQ(AllCounts(), (std::vector<long long>{1, 1, 1, 0}));
    EXPECT_EQ(mProbe->Texts("select name || ':' || modver || ':' || nmodes from fixture"),
              (std::vector<std::string>{"Spot 2:2:1"}));
    EXPECT_EQ(mProbe->Number("select type from attr"), 2);
    // An id without a row: the modes cannot be stored, and nothing is.
    EXPECT_FALSE(mDb->UpdateFixture(RowOf(*one, 11, 1, 2)));
    EXPECT_EQ(AllCounts(), (std::vector<long long>{1, 1, 1, 0}));
}

TEST_F(LocalDBStoreTest, FailedFixtureStatementThrowsAndWritesNothing)
{
    const auto fixtureClass = MakeClass("Spot", TwoModeDefn());
    // A failure on the fixture row itself, here manufacturer 99 breaking the foreign key, throws
    // XLocalDB instead of returning false and leaves every table empty.
    EXPECT_THROW(mDb->AddFixture(RowOf(*fixtureClass, 10, 99)), lxe::XLocalDB);
    EXPECT_EQ(AllCounts(), (std::vector<long long>{0, 0, 0, 0}));
    ASSERT_TRUE(mDb->AddFixture(RowOf(*fixtureClass, 10, 1)));
    // Adding id 10 twice fails on the primary key and throws as well; the first fixture's rows
    // stay.
    EXPECT_THROW(mDb->AddFixture(RowOf(*fixtureClass, 10, 1)), lxe::XLocalDB);
    EXPECT_EQ(AllCounts(), (std::vector<long long>{1, 2, 6, 8}));
}

// Failures injected by triggers: whichever row fails, the fixture is stored
// whole or not at all, and the failure is reported.
TEST_F(LocalDBStoreTest, InjectedFailuresLeaveNoPartialFixture)
{
    struct Case {
        char const* name;
        char const* trigger;
    };
    // The third trigger matches only Std's pan: its fine channel is 4 and only Dim and Wheel
    // precede it, while Ext's pan comes after three rows.
    const Case kCases[] = {
        {"last wheel", "before insert on wheels when new.range_start = 31"},
        {"first mode", "before insert on modes when new.mode = 0"},
        {"an attribute of the first mode",
         "before insert on attr when new.type = 3 and new.fine_chan = 4 and "
         "(select count(*) from attr) < 3"},
    };
    const auto fixtureClass = MakeClass("Spot", TwoModeDefn());
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mProbe->Exec(QStringLiteral("create trigger fail %1 begin select raise(ABORT, 'x'); end")
                                     .arg(QString::fromLatin1(c.trigger))));
        // A failing mode, attribute or wheel row makes the add return false rather than throw.
        EXPECT_FALSE(mDb->AddFixture(RowOf(*fixtureClass, 10, 1)));
        EXPECT_EQ(AllCounts(), (std::vector<long long>{0, 0, 0, 0}));
        ASSERT_TRUE(mProbe->Exec("drop trigger fail"));
    }
}

// A batch is one transaction: other connections see none of it until it
// commits, a fixture that fails inside it is rolled back alone, and a batch
// that is not committed leaves nothing.
TEST_F(LocalDBStoreTest, BatchCommitsOnceAndDropsOnlyTheFailedFixtures)
{
    const auto fixtureClass = MakeClass("Spot", TwoModeDefn());
    ASSERT_TRUE(mProbe->Exec(
        "create trigger fail before insert on modes when new.fixture_id = 12 begin select raise(ABORT, 'x'); end"));
    mDb->BeginBatch();
    EXPECT_TRUE(mDb->AddFixture(RowOf(*fixtureClass, 10, 1)));
    // The throw for 11 and the false for 12 each undo only that fixture; the batch goes on and 10
    // and 13 commit together.
    EXPECT_THROW(mDb->AddFixture(RowOf(*fixtureClass, 11, 99)), lxe::XLocalDB) << "no such manufacturer";
    EXPECT_FALSE(mDb->AddFixture(RowOf(*fixtureClass, 12, 1))) << "a mode row fails";
    EXPECT_TRUE(mDb->AddFixture(RowOf(*fixtureClass, 13, 1)));
    EXPECT_EQ(Count("fixture"), 0) << "nothing shows before the commit";
    EXPECT_TRUE(mDb->EndBatch(true));
    // Two fixtures of 1, 2, 6, 8 rows each.
    EXPECT_EQ(AllCounts(), (std::vector<long long>{2, 4, 12, 16}));
    EXPECT_EQ(mProbe->Texts("select id from fixture order by id"), (std::vector<std::string>{"10", "13"}));

    mDb->BeginBatch();
    // A removal and an add inside a batch ended with false are both dropped, and EndBatch itself
    // reports false.
    EXPECT_TRUE(mDb->RemoveFixture(10));
    EXPECT_TRUE(mDb->AddFixture(RowOf(*fixtureClass, 14, 1)));
    EXPECT_FALSE(mDb->EndBatch(false));
    EXPECT_EQ(mProbe->Texts("select id from fixture order by id"), (std::vector<std::string>{"10", "13"}));
}

// SQLite rolls back a whole transaction by itself on some failures (full
// disk, I/O error, a trigger's ROLLBACK). The batch then fails whole: the
// writes after it must not commit one by one, and nothing of it stays.
TEST_F(LocalDBStoreTest, BatchWhoseTransactionSQLiteEndedStoresNothing)
{
    struct Case {
        char const* name;
        char const* trigger;
        bool throws;
    };
    const Case kCases[] = {
        {"fixture row", "before insert on fixture when new.id = 12", true},
        {"mode row", "before insert on modes when new.fixture_id = 12", false},
        {"removal", "before delete on fixture when old.id = 12", false},
    };
    const auto fixtureClass = MakeClass("Spot", TwoModeDefn());
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        // Modes go before fixtures because modes refer to fixtures without cascade; attr and
        // wheels follow the modes by cascade.
        ASSERT_TRUE(mProbe->Exec(QStringLiteral("delete from modes")));
        ASSERT_TRUE(mProbe->Exec(QStringLiteral("delete from fixture")));
        // Fixture 12 is stored outside any batch and before the trigger exists, so it must survive
        // every case.
        ASSERT_TRUE(mDb->AddFixture(RowOf(*fixtureClass, 12, 1)));
        ASSERT_TRUE(mProbe->Exec(
            QStringLiteral("create trigger abort_batch %1 begin select raise(ROLLBACK, 'x'); end").arg(c.trigger)));
        mDb->BeginBatch();
        EXPECT_TRUE(mDb->AddFixture(RowOf(*fixtureClass, 10, 1)));
        EXPECT_TRUE(mDb->AppendManufacturer(2, "Second"));
        // Adding 12 again reaches the fixture trigger and throws; updating 12 reaches the mode
        // trigger and returns false; removing 12 reaches the delete trigger and returns false.
        if (c.throws)
            EXPECT_THROW(mDb->AddFixture(RowOf(*fixtureClass, 12, 1)), lxe::XLocalDB);
        else if (QByteArray(c.name) == "removal")
            EXPECT_FALSE(mDb->RemoveFixture(12));
        else
            EXPECT_FALSE(mDb->UpdateFixture(RowOf(*fixtureClass, 12, 1, 2)));
        // Once the transaction is gone, every later write in the batch is refused, adds by
        // throwing and the rest by returning false, so none of them commits on its own.
        EXPECT_THROW(mDb->AddFixture(RowOf(*fixtureClass, 13, 1)), lxe::XLocalDB) << "the batch has failed";
        EXPECT_FALSE(mDb->RemoveFixture(10));
        EXPECT_FALSE(mDb->AppendManufacturer(3, "Third"));
        EXPECT_FALSE(mDb->EndBatch(true));
        // Only fixture 12, stored before the batch, and manufacturer 1 from SetUp remain.
        EXPECT_EQ(mProbe->Texts("select id from fixture order by id"), (std::vector<std::string>{"12"}));
        EXPECT_EQ(Count("manufacturer"), 1);
        ASSERT_TRUE(mProbe->Exec("drop trigger abort_batch"));

        // The next batch starts afresh.
        mDb->BeginBatch();
        EXPECT_TRUE(mDb->AddFixture(RowOf(*fixtureClass, 13, 1)));
        EXPECT_TRUE(mDb->EndBatch(true));
        EXPECT_EQ(mProbe->Texts("select id from fixture order by id"), (std::vector<std::string>{"12", "13"}));
    }
}

TEST_F(LocalDBStoreTest, FailedUpdateKeepsTheOldFixture)
{
    const auto before = MakeClass("Spot", TwoModeDefn());
    ASSERT_TRUE(mDb->AddFixture(RowOf(*before, 10, 1, 1)));
    // The update fails on the Blue range, part way through writing the new modes.
    ASSERT_TRUE(
        mProbe->Exec("create trigger fail before insert on wheels when new.range_start = 21 begin select "
                     "raise(ABORT, 'x'); end"));
    const auto after = MakeClass("Spot new", TwoModeDefn());
    EXPECT_FALSE(mDb->UpdateFixture(RowOf(*after, 10, 1, 2)));
    // The old rows stay whole: same counts, and the fixture row keeps name Spot and modver 1.
    EXPECT_EQ(AllCounts(), (std::vector<long long>{1, 2, 6, 8}));
    EXPECT_EQ(mProbe->Texts("select name || ':' || modver from fixture"),
              (std::vector<std::string>{"Spot:1"}));
}

TEST_F(LocalDBStoreTest, RemoveDeletesEverythingOrNothing)
{
    const auto fixtureClass = MakeClass("Spot", TwoModeDefn());
    ASSERT_TRUE(mDb->AddFixture(RowOf(*fixtureClass, 10, 1)));
    // Removing an id without a row counts as success.
    EXPECT_TRUE(mDb->RemoveFixture(77));
    ASSERT_TRUE(
        mProbe->Exec("create trigger fail before delete on fixture begin select raise(ABORT, 'x'); end"));
    // The trigger blocks only the fixture row, yet modes, attributes and wheels are all still
    // there, so their deletes were undone too.
    EXPECT_FALSE(mDb->RemoveFixture(10));
    EXPECT_EQ(AllCounts(), (std::vector<long long>{1, 2, 6, 8}));
    ASSERT_TRUE(mProbe->Exec("drop trigger fail"));
    EXPECT_TRUE(mDb->RemoveFixture(10));
    EXPECT_EQ(AllCounts(), (std::vector<long long>{0, 0, 0, 0}));
}

TEST_F(LocalDBStoreTest, ExistsById)
{
    const auto fixtureClass = MakeClass("Spot", TwoModeDefn());
    ASSERT_TRUE(mDb->AddFixture(RowOf(*fixtureClass, 10, 1)));
    bool exists = false;
    // The return value tells whether the query ran; the answer comes through exists.
    ASSERT_TRUE(mDb->Exists(10, exists));
    EXPECT_TRUE(exists);
    ASSERT_TRUE(mDb->Exists(11, exists));
    EXPECT_FALSE(exists);
}

TEST_F(LocalDBStoreTest, MaximumModificationVersion)
{
    // The 99 must be overwritten: an empty fixture table gives 0.
    unsigned int version = 99;
    ASSERT_TRUE(mDb->GetMaximumModVersion(version));
    EXPECT_EQ(version, 0u);
    const auto fixtureClass = MakeClass("Spot", TwoModeDefn());
    ASSERT_TRUE(mDb->AddFixture(RowOf(*fixtureClass, 10, 1, 9)));
    ASSERT_TRUE(mDb->AddFixture(RowOf(*fixtureClass, 11, 1, 5)));
    ASSERT_TRUE(mDb->GetMaximumModVersion(version));
    // The larger modver of 9 and 5.
    EXPECT_EQ(version, 9u);
    // A negative stored modver reads as 0, not as a huge unsigned value.
    ASSERT_TRUE(mProbe->Exec("update fixture set modver = -4"));
    ASSERT_TRUE(mDb->GetMaximumModVersion(version));
    EXPECT_EQ(version, 0u);
    ASSERT_TRUE(mProbe->Exec("delete from modes"));
    ASSERT_TRUE(mProbe->Exec("drop table fixture"));
    // With no fixture table the query fails and throws.
    EXPECT_THROW(mDb->GetMaximumModVersion(version), lxe::XLocalDB);
}

TEST_F(LocalDBStoreTest, UndecodableRowsWriteNothing)
{
    const auto fixtureClass = MakeClass("Spot", TwoModeDefn());
    lxe::FixtureRecParams badFormat = RowOf(*fixtureClass, 10, 1);
    // A format number with no matching FixtureFormat makes the add throw XLocalDB.
    badFormat.mFormat = static_cast<lxe::FixtureFormat>(7);
    EXPECT_THROW(mDb->AddFixture(badFormat), lxe::XLocalDB);
    lxe::FixtureRecParams notHex = RowOf(*fixtureClass, 10, 1);
    notHex.mData = CAF::String("not hexadecimal");
    // Data that is not hexadecimal throws on both add and update, of whatever exception type, and
    // leaves no row.
    EXPECT_ANY_THROW(mDb->AddFixture(notHex));
    EXPECT_ANY_THROW(mDb->UpdateFixture(notHex));
    EXPECT_EQ(AllCounts(), (std::vector<long long>{0, 0, 0, 0}));
}

TEST_F(LocalDBStoreTest, JsonDataKeepsEveryCharacter)
{
    // A name with multi-byte UTF-8 characters, stored in the JSON format, must read back byte for
    // byte through GetClass.
    const auto fixtureClass = MakeClass(CAF::String(std::string("Lumi\xC3\xA8re \xCE\xA9")), TwoModeDefn());
    ASSERT_TRUE(mDb->AddFixture(RowOf(*fixtureClass, 10, 1, 1, lxe::kFixtureFormatJson)));
    const COMPtr<IFixtureClass> read = mDb->GetClass(lxe::FixtureId(10));
    ASSERT_TRUE(read.IsValid());
    EXPECT_EQ(static_cast<lxe::FixtureClass*>(read.operator->())->mName.Str().utf8StdString(),
              "Lumi\xC3\xA8re \xCE\xA9");
}

// The list of deferred records is cache content like any other: a damaged
// row is left out, not cut to 32 bits into another id or into a version
// near 2^31 that would move the sync's position. A cause goes through the
// same check; an empty one, as a list of an earlier form holds, is unknown.
TEST_F(LocalDBStoreTest, DamagedDeferredRowsAreLeftOut)
{
    // Stored through the class, these two read back: kManufacturer as reason 1, kTooLarge as 2, an
    // empty cause as 0 and an empty name as empty text.
    ASSERT_TRUE(mDb->SetDeferred({12, 40, lxe::DeferralReason::kManufacturer, 7, "Beam"}));
    ASSERT_TRUE(mDb->SetDeferred({18, 5, lxe::DeferralReason::kTooLarge, 0, {}}));
    // Of these rows only 25 and 26 are read. Row 25 keeps a cause beyond 32 bits under reason 2,
    // and 26's null cause reads as 0. The others have an id or version that is negative, text,
    // null, beyond 32 bits or above 2147483647, a reason of 9 or beyond 32 bits, or a cause that
    // is negative, text or beyond 32 bits under reason 1.
    char const* const kRows[] = {
        "(4294967305, 3, 1, null)", // id 9 beyond 32 bits
        "(13, 6442450934, 1, null)", // 2147483638 beyond 32 bits
        "(14, 2147483648, 1, null)",
        "(15, -1, 1, null)",
        "(-3, 5, 1, null)",
        "('16x', 5, 1, null)",
        "(17, null, 1, null)",
        "(19, 'x', 2, null)",
        "(20, 5, 9, null)",
        "(21, 5, 4294967297, null)",
        "(22, 5, 1, -1)",
        "(23, 5, 1, 4294967299)", // manufacturer 3 beyond 32 bits
        "(24, 5, 2, 'x')",
        "(25, 6, 2, 4294967296)", // a reply cap of 4 GiB
        "(26, 7, 1, null)",
    };
    for (char const* row : kRows)
        ASSERT_TRUE(mProbe->Exec(
            QStringLiteral("insert into deferred (id, modver, reason, cause) values %1").arg(row)))
            << row;
    std::vector<lxe::DeferredFixture> records;
    ASSERT_TRUE(mDb->GetDeferred(records));
    std::vector<std::string> read;
    for (lxe::DeferredFixture const& record : records)
        read.push_back(std::to_string(record.id) + ":" + std::to_string(record.modVersion) + ":"
                       + std::to_string(static_cast<int>(record.reason)) + ":" + std::to_string(record.cause)
                       + ":" + record.name);
    // Expected in the order GetDeferred gives them, which is not by id.
    EXPECT_EQ(read,
              (std::vector<std::string>{"18:5:2:0:", "25:6:2:4294967296:", "26:7:1:0:", "12:40:1:7:Beam"}));
}

// A list of deferred records in a table of another shape (damaged, or made
// by something else) is brought to the current one when it is read: the rows
// that keep an id and a version stay, one per id, a row without a reason as
// waiting for a manufacturer not known; new records are then listed as usual.
TEST(LocalDBDeferredShapeTest, ADeferredTableOfAnotherShapeIsBroughtToTheCurrentOne)
{
    struct Case {
        char const* name;
        char const* made;
        char const* rows;
        std::vector<std::string> read;
    };
    // Of two rows for id 5 the one inserted first is kept; no id column, or a view, gives an empty
    // list; a missing reason reads as 1 and a missing cause as 0.
    const Case kCases[] = {
        {"without its reason",
         "create table deferred (id int primary key, modver int)",
         "insert into deferred values (5, 9)",
         {"5:9:1:0:"}},
        {"the id not its key",
         "create table deferred (id int, modver int, reason int, cause int, name text)",
         "insert into deferred values (5, 9, 2, 100, 'Big'), (5, 10, 1, 3, 'Twice')",
         {"5:9:2:100:Big"}},
        {"without an id",
         "create table deferred (modver int, reason int)",
         "insert into deferred values (9, 1)",
         {}},
        {"a view", "create view deferred as select 5 as id, 9 as modver, 1 as reason", nullptr, {}},
        {"the earlier form",
         "create table deferred (id int primary key, modver int, reason int)",
         "insert into deferred values (5, 9, 2)",
         {"5:9:2:0:"}},
    };
    // Writes each record as id:version:reason:cause:name, the same form as the test above.
    const auto read = [](LocalFixtureDBImpl& db) {
        std::vector<lxe::DeferredFixture> records;
        EXPECT_TRUE(db.GetDeferred(records));
        std::vector<std::string> texts;
        for (lxe::DeferredFixture const& record : records)
            texts.push_back(std::to_string(record.id) + ":" + std::to_string(record.modVersion) + ":"
                            + std::to_string(static_cast<int>(record.reason)) + ":"
                            + std::to_string(record.cause) + ":" + record.name);
        return texts;
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        CacheFolder folder;
        LocalFixtureDBImpl db(folder.Path());
        {
            Probe probe(folder.Path());
            // Only succeeds if opening the store left no deferred table behind, since the
            // statement has no if not exists.
            ASSERT_TRUE(probe.Exec(QString::fromLatin1(c.made)));
            if (c.rows != nullptr) {
                ASSERT_TRUE(probe.Exec(QString::fromLatin1(c.rows)));
            }
        }
        EXPECT_EQ(read(db), c.read);
        // After the table was brought to the current shape, a new record is stored and listed
        // ahead of the kept ones.
        ASSERT_TRUE(db.SetDeferred({7, 3, lxe::DeferralReason::kManufacturer, 4, "New"}));
        std::vector<std::string> listed = c.read;
        listed.insert(listed.begin(), "7:3:1:4:New");
        EXPECT_EQ(read(db), listed);
    }
}

// The disk fills while batches are stored, the log taking its share. The log
// keeps its size once grown: after a write found no room it is emptied into
// the file and cut back as soon as it can be, and once the user frees room
// every batch stores whole.
TEST(LocalDBFullDiskTest, LogIsCutBackAfterAWriteFoundNoRoom)
{
    // A 4 MiB volume; where mounting is not allowed the test is skipped rather than failed.
    SmallVolume volume(4 * 1024 * 1024);
    if (!volume.Mounted())
        GTEST_SKIP() << "no right to mount a small volume";
    const QString path = volume.Path("kscloud.db");
    LocalFixtureDBImpl db(path);
    ASSERT_TRUE(db.AppendManufacturer(1, "Maker"));
    ASSERT_TRUE(volume.Fill(512 * 1024));
    const auto fixtureClass = MakeClass("Spot", TwoModeDefn());
    // Stores ids first to first+19 in one batch, updating those already present and adding the
    // rest, so a retried batch reaches the same end.
    const auto storeBatch = [&](int first) {
        db.BeginBatch();
        bool written = true;
        for (int id = first; id < first + 20; ++id) {
            try {
                bool exists = false;
                const lxe::FixtureRecParams row = RowOf(*fixtureClass, id, 1);
                // written stands last so an earlier failure does not skip the calls for the
                // remaining ids; an Exists that fails skips that id's write.
                written = db.Exists(id, exists) && (exists ? db.UpdateFixture(row) : db.AddFixture(row)) && written;
            } catch (lxe::XLocalDB const&) {
                written = false;
            }
        }
        return db.EndBatch(true) && written;
    };
    int next = 1;
    // Batches run until one fails for lack of room, leaving next at that batch's first id; the
    // 20000 cap only matters if the disk never fills.
    while (next < 20000 && storeBatch(next))
        next += 20;
    ASSERT_LT(next, 20000) << "the disk never filled";
    const qint64 logAtFailure = QFileInfo(path + "-wal").size();

    volume.FreeRoom();
    // The failed batch is run again once room is freed and must store whole, by which point the
    // log file beside the database must be cut to 0 bytes.
    ASSERT_TRUE(storeBatch(next));
    EXPECT_EQ(QFileInfo(path + "-wal").size(), 0) << "of " << logAtFailure << " bytes at the failure";
    for (int more = 0; more < 5; ++more)
        ASSERT_TRUE(storeBatch(next += 20));
    Probe probe(path);
    // Every id from 1 to next+19 is stored with two modes each, so no batch lost a fixture.
    EXPECT_EQ(probe.Number("select count(*) from fixture"), next + 19);
    EXPECT_EQ(probe.Number("select count(*) from modes"), 2 * (next + 19));
}

} // namespace
