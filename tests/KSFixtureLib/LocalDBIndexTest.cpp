/*
 * Tests the local fixture cache's reads: the fixture index, the manufacturer list, classes by id
 * and by GUID, existence checks, the GUID file and the revision. SetUp writes two manufacturers
 * and two classes through LocalFixtureDB, and a Probe on the same file then plants odd or damaged
 * rows with plain SQL. Index reads are turned into sorted text lines, so whole sets compare
 * regardless of the order the index returns them. DriverReading builds the expected lines by
 * reading the same file through Qt's SQLite driver, and the index must match that reading. One
 * test changes a process-wide bound on definition size and puts it back when it ends.
 */
#include "KSFixtureLib/LocalDBBatch.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/LocalFixtureDBImpl.h"
#include "KSFixtureLib/PrebuiltCacheCheck.h"
#include "KSFixtureLib/SharedLocalFixtureDB.h"

#include "LocalDBTestUtil.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace localdb_test;
using lxe::FixtureId;
using lxe::ManufacturerId;

// Builds a definition with one mode per element of channels, each named "M" with that many
// channels, in the given order; {12, 16, 20} gives three modes.
lxe::FixtureDefn ModesOf(std::vector<unsigned int> const& channels)
{
    std::vector<ModeDesc> modes;
    for (unsigned int count : channels)
        modes.push_back({"M", count, {}});
    return MakeDefn(modes);
}

// Each entry becomes "id name [maker] flags N" using the full display name. The lines are sorted
// so that tests compare sets, not the index's order.
std::vector<std::string> Describe(std::vector<lxe::FixtureIndexEntry> const& entries)
{
    std::vector<std::string> texts;
    for (lxe::FixtureIndexEntry const& entry : entries) {
        lxe::FixtureIndexEntryRep const& rep = *entry.GetRep();
        texts.push_back(std::to_string(entry.GetFixtureId().GetIndex()) + " " + rep.GetName().toStdString()
                        + " [" + rep.GetManufacturer().utf8StdString() + "] flags "
                        + std::to_string(rep.GetFlags()));
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}


// Every field of an entry, the manufacturer's name included.
std::string Whole(std::uint64_t id, std::string const& guid, std::string const& name, std::string const& maker,
                  unsigned flags, unsigned mode, unsigned modes, unsigned channels)
{
    // The id comes first so that std::stoll on a line reads it back. For example Whole(5, g,
    // "Wash", "Alpha", 31, 0, 3, 12) gives "5 g Wash [Alpha] f31 m0/3 c12".
    return std::to_string(id) + " " + guid + " " + name + " [" + maker + "] f" + std::to_string(flags) + " m"
        + std::to_string(mode) + "/" + std::to_string(modes) + " c" + std::to_string(channels);
}

// Like Describe, but it uses the short name and every field, the GUID in ClassId's text form
// included, and sorts the lines the same way.
std::vector<std::string> WholeEntries(std::vector<lxe::FixtureIndexEntry> const& entries)
{
    std::vector<std::string> texts;
    for (lxe::FixtureIndexEntry const& entry : entries) {
        lxe::FixtureIndexEntryRep const& rep = *entry.GetRep();
        texts.push_back(Whole(entry.GetFixtureId().GetIndex(), rep.GetClassId().c_str(),
                              rep.GetShortName().utf8StdString(), rep.GetManufacturer().utf8StdString(),
                              rep.GetFlags(), rep.GetMode(), rep.GetModeCount(), rep.GetChannels()));
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The index as the driver's values read it, before rows were stepped through
// SQLite itself: the reading to keep, but for names that hold a NUL, which
// end there now rather than at the string's assertion.
std::vector<std::string> DriverReading(QString const& path)
{
    // Passing the value through c_str cuts the std::string at the first NUL, as the index now cuts
    // names.
    const auto text = [](QVariant const& value) {
        return std::string(value.toString().toStdString().c_str());
    };
    std::vector<std::string> texts;
    {
        // A named connection keeps this reading apart from any default connection. It lives in
        // this inner scope so that it is gone before removeDatabase runs, since Qt warns when a
        // connection still in use is removed.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("driver_reading"));
        database.setDatabaseName(path);
        EXPECT_TRUE(database.open());
        // Accepts a value only if it converts to a 64-bit integer that lies within [low, high],
        // and writes that integer to out.
        const auto number = [](QVariant const& value, qint64 low, qint64 high, qint64& out) {
            bool ok = false;
            out = value.toLongLong(&ok);
            return ok && out >= low && out <= high;
        };
        // Manufacturers whose id does not convert are skipped. Because the query orders by name
        // and assignment overwrites, a duplicated id keeps the name that sorts last.
        std::map<qint64, std::string> makers;
        QSqlQuery names(QStringLiteral("select id, name from manufacturer order by name"), database);
        while (names.next()) {
            qint64 maker = 0;
            if (number(names.value(0), 0, INT32_MAX, maker))
                makers[maker] = text(names.value(1));
        }
        // Joins fixtures to their mode rows, giving one line per mode. A fixture with no mode row
        // gives no line.
        QSqlQuery rows(QStringLiteral("select fixture.id, fixture.name, fixture.flags, manufacturer_id, nmodes, guid, "
                                      "mode, ndmx from fixture, modes where fixture.id = modes.fixture_id"),
                       database);
        while (rows.next()) {
            qint64 id = 0, modes = 0, mode = 0, channels = 0, maker = 0;
            const QByteArray guid = rows.value(5).toString().toLatin1();
            // A row is dropped when its id is outside 0..INT32_MAX, nmodes or mode is outside
            // 0..255, ndmx is outside 0..65535, or its guid is not a valid GUID string.
            if (!number(rows.value(0), 0, INT32_MAX, id) || !number(rows.value(4), 0, 255, modes)
                || !number(rows.value(6), 0, 255, mode) || !number(rows.value(7), 0, 65535, channels)
                || !sys::ClassId::IsValidGuidStr(guid.constData()))
                continue;
            // An unconvertible manufacturer id becomes -1. makers[-1], like any id missing from
            // the map, inserts an empty name, so such a row shows "[]".
            if (!number(rows.value(3), INT32_MIN, INT32_MAX, maker))
                maker = -1;
            // The GUID is re-rendered through ClassId, and flags are masked to their low five
            // bits, so 0xff reads as 31.
            texts.push_back(Whole(id,
                                  sys::ClassId(guid.constData()).c_str(),
                                  text(rows.value(1)),
                                  makers[maker],
                                  static_cast<unsigned>(rows.value(2).toInt()) & 0x1f,
                                  unsigned(mode),
                                  unsigned(modes),
                                  unsigned(channels)));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("driver_reading"));
    std::sort(texts.begin(), texts.end());
    return texts;
}

// SetUp puts both classes under Alpha (id 7) and leaves Beta (id 3) with no fixture, so the tests
// can check both a full list and an empty one.
class LocalDBIndexTest : public ::testing::Test {
protected:
    // Wash is id 5 with three modes, and the 4 in its row comes back as its modification version.
    // Spot is id 9 with one mode. The Probe is opened only after these writes.
    void SetUp() override
    {
        mDb = std::make_unique<lxe::LocalFixtureDB>(mFolder.Path());
        ASSERT_TRUE(mDb->AppendManufacturer(3, "Beta"));
        ASSERT_TRUE(mDb->AppendManufacturer(7, "Alpha"));
        mWash = MakeClass("Wash", ModesOf({12, 16, 20}));
        mSpot = MakeClass("Spot", ModesOf({8}));
        lxe::FixtureRecParams wash = RowOf(*mWash, 5, 7, 4);
        wash.mFlags = 0xff;
        ASSERT_TRUE(mDb->AddFixture(wash));
        ASSERT_TRUE(mDb->AddFixture(RowOf(*mSpot, 9, 7)));
        mProbe = std::make_unique<Probe>(mFolder.Path());
    }

    // Declared first, so it is destroyed last: the folder outlives the cache and the probe that
    // use its files.
    CacheFolder mFolder;
    std::unique_ptr<lxe::LocalFixtureDB> mDb;
    std::unique_ptr<Probe> mProbe;
    COMPtr<lxe::FixtureClass> mWash;
    COMPtr<lxe::FixtureClass> mSpot;
};

TEST_F(LocalDBIndexTest, IndexHoldsEveryStoredMode)
{
    // One line per stored mode. The single-mode Spot has no "(Mode n)" part, and Wash's flags of
    // 0xff read back as 31.
    const std::vector<std::string> expected = {"5 Wash (Mode 1) (Chn = 12) [Alpha] flags 31",
                                               "5 Wash (Mode 2) (Chn = 16) [Alpha] flags 31",
                                               "5 Wash (Mode 3) (Chn = 20) [Alpha] flags 31",
                                               "9 Spot (Chn = 8) [Alpha] flags 0"};
    const auto entries = mDb->GetIndex();
    EXPECT_EQ(Describe(entries), expected);
    // A second read must give the same lines as the first.
    EXPECT_EQ(Describe(mDb->GetIndex()), expected);
    for (lxe::FixtureIndexEntry const& entry : entries) {
        if (entry.GetFixtureId() == FixtureId(5))
            EXPECT_EQ(entry.GetRep()->GetModeCount(), 3);
    }
}

TEST_F(LocalDBIndexTest, RowsThatCannotBeIndexedAreLeftOut)
{
    // Four rows are planted, each unindexable: a negative id, a guid that is not a GUID, mode 300
    // (over 255), and a fixture with no mode row.
    ASSERT_TRUE(
        mProbe->Exec("insert into fixture (id, name, guid, manufacturer_id, nmodes) values (-2, 'Neg', "
                     "'{00000000-0000-0000-0000-000000000001}', 7, 1)"));
    ASSERT_TRUE(mProbe->Exec("insert into modes (fixture_id, mode, ndmx) values (-2, 0, 4)"));
    ASSERT_TRUE(
        mProbe->Exec("insert into fixture (id, name, guid, manufacturer_id, nmodes) values (20, 'Bad', "
                     "'no guid', 7, 1)"));
    ASSERT_TRUE(mProbe->Exec("insert into modes (fixture_id, mode, ndmx) values (20, 0, 4)"));
    ASSERT_TRUE(
        mProbe->Exec("insert into fixture (id, name, guid, manufacturer_id, nmodes) values (21, 'Wide', "
                     "'{00000000-0000-0000-0000-000000000002}', 7, 1)"));
    ASSERT_TRUE(mProbe->Exec("insert into modes (fixture_id, mode, ndmx) values (21, 300, 4)"));
    ASSERT_TRUE(
        mProbe->Exec("insert into fixture (id, name, guid, manufacturer_id, nmodes) values (22, 'NoModes', "
                     "'{00000000-0000-0000-0000-000000000003}', 7, 0)"));
    // The index keeps only the four original lines. The class-id list is counted from fixture rows
    // with fewer checks, so it takes in three of the four planted fixtures.
    EXPECT_EQ(mDb->GetIndex().size(), 4u);
    EXPECT_EQ(mDb->GetFixturesClassIds().size(), 5u);
}

// Rows a prebuilt or damaged file may hold: numbers as text or fractions,
// names missing or beyond ASCII, unknown manufacturers. The index reads them
// as the driver's values did, through all three index reads.
TEST_F(LocalDBIndexTest, OddRowsAreReadAsTheDriverReadThem)
{
    // Each insert stores values that SQLite keeps as given: text in number columns, fractions,
    // nulls, values past 32 bits, and names beyond ASCII.
    char const* const rows[] = {
        "insert into fixture (id, name, guid, flags, manufacturer_id, nmodes) values "
        "(40, null, '{00000000-0000-0000-0000-000000000040}', 'x', null, 2)",
        "insert into modes (fixture_id, mode, ndmx) values (40, 0, 4), (40, 1.5, 6), (40, '2x', 8), (40, 3, null)",
        "insert into fixture (id, name, guid, flags, manufacturer_id, nmodes) values "
        "(41, 'Lumière ☀ \xF0\x9F\x92\xA1', '{00000000-0000-0000-0000-000000000041}', 4294967299, 3, '1x')",
        "insert into modes (fixture_id, mode, ndmx) values (41, 0, 4)",
        "insert into fixture (id, name, guid, flags, manufacturer_id, nmodes) values "
        "(42, 'Ünïcode', '{00000000-0000-0000-0000-000000000042}', 4294967299, 'abc', 1.2)",
        "insert into modes (fixture_id, mode, ndmx) values (42, 0, 70000), (42, 1, 65535)",
        "insert into fixture (id, name, guid, flags, manufacturer_id, nmodes) values "
        "(43, 'Lower', '{0000000a-0000-0000-0000-00000000004b}', 2, 3, 1)",
        "insert into modes (fixture_id, mode, ndmx) values (43, 0, 1)",
        "insert into manufacturer (id, name) values (10, 'Fabricant ☀'), ('11x', 'Bad id'), (12, null)",
        "insert into fixture (id, name, guid, flags, manufacturer_id, nmodes) values "
        "(44, 'Far', '{00000000-0000-0000-0000-000000000044}', 1, 10, 1), "
        "(45, 'Near', '{00000000-0000-0000-0000-000000000045}', 1, 12, 1)",
        "insert into modes (fixture_id, mode, ndmx) values (44, 0, 2), (45, 0, 3)",
    };
    // With foreign keys off, fixtures can name manufacturers that do not exist, or give ids that
    // are not integers.
    ASSERT_TRUE(mProbe->Exec("pragma foreign_keys = off"));
    for (char const* row : rows)
        ASSERT_TRUE(mProbe->Exec(QString::fromUtf8(row))) << row;
    // Loads the manufacturer names first, so the index reads below carry them, as the driver
    // reading does.
    mDb->GetManufacturerIndex();
    const std::vector<std::string> expected = DriverReading(mFolder.Path());
    // Ten lines, so the odd rows are neither all dropped nor all kept.
    EXPECT_EQ(expected.size(), 10u);
    EXPECT_EQ(WholeEntries(mDb->GetIndex()), expected);

    std::vector<lxe::FixtureIndexEntry> changed;
    lxe::LocalFixtureDBImpl impl(mFolder.Path());
    // Asks for every fixture plus 1 << 40, which no row has, so the result must equal the whole
    // reading.
    ASSERT_TRUE(impl.GetIndexOf({FixtureId(5), FixtureId(9), FixtureId(40), FixtureId(41), FixtureId(42),
                                 FixtureId(43), FixtureId(44), FixtureId(45), FixtureId(1ull << 40)},
                                changed));
    EXPECT_EQ(WholeEntries(changed), expected);

    std::vector<std::string> byMaker = WholeEntries(mDb->GetIndex(ManufacturerId(3)));
    std::vector<std::string> wanted;
    std::copy_if(expected.begin(), expected.end(), std::back_inserter(wanted),
                 [](std::string const& text) { return text.find("[Beta]") != std::string::npos; });
    // By manufacturer 3, the reading must give exactly the lines that carry [Beta], and there is
    // one of them.
    EXPECT_EQ(byMaker, wanted);
    EXPECT_EQ(wanted.size(), 1u);
}

// Every odd value in every column the index reads, one fixture each: the
// rows stepped through SQLite give what the driver's values gave.
TEST_F(LocalDBIndexTest, DamagedRowsAreReadAsTheDriverReadThem)
{
    // Each value is planted into every numeric column in turn, one fixture per value and column.
    const QString kNumbers[] = {"7.6",     "-0.4",        "0.5",  "1.5",        "2.5",     "255.4",
                                "255.5",   "65535.4",     "-1",   "4294967299", "1e300",   "-1e300",
                                "'3abc'",  "' 12 '",      "'+6'", "'0x10'",     "'1e3'",   "''",
                                "x'3132'", "x'31003200'", "x''",  "null",       "'\u0663'"};
    const QString kTexts[] = {
        "x'4e616d65'", "x'4e61006d65'", "x'c3'", "x''", "12", "1.5", "null", "'\u00dcn\u00efcode'"};
    // Apart from every number an odd id converts to.
    constexpr int kFirst = 2000;
    // Each call to add takes the next id, so every planted fixture has its own id and GUID.
    int next = kFirst;
    // One fixture of one mode, with one column's value given.
    const auto add = [&](QString const& column, QString const& value) {
        const int id = next++;
        // The GUID's last group is the id padded with zeros to twelve digits, so 2000 becomes
        // 000000002000.
        std::map<QString, QString> row = {
            {"id", QString::number(id)},
            {"name", QStringLiteral("'F%1'").arg(id)},
            {"guid", QStringLiteral("'{00000000-0000-0000-0000-%1}'").arg(id, 12, 10, QLatin1Char('0'))},
            {"flags", "1"},
            {"manufacturer_id", "7"},
            {"nmodes", "1"},
            {"mode", "0"},
            {"ndmx", "4"},
        };
        row[column] = value;
        ASSERT_TRUE(mProbe->Exec(
            QStringLiteral("insert into fixture (id, name, guid, flags, manufacturer_id, nmodes) "
                           "values (%1, %2, %3, %4, %5, %6)")
                .arg(row["id"],
                     row["name"],
                     row["guid"],
                     row["flags"],
                     row["manufacturer_id"],
                     row["nmodes"])))
            << column.toStdString() << " " << value.toStdString();
        ASSERT_TRUE(
            mProbe->Exec(QStringLiteral("insert into modes (fixture_id, mode, ndmx) values (%1, %2, %3)")
                             .arg(row["id"], row["mode"], row["ndmx"])));
    };
    ASSERT_TRUE(mProbe->Exec("pragma foreign_keys = off"));
    for (QString const& value : kNumbers)
        for (char const* column : {"id", "flags", "manufacturer_id", "nmodes", "mode", "ndmx"})
            add(QString::fromLatin1(column), value);
    for (QString const& value : kTexts)
        add("name", value);
    const QString guid = QStringLiteral("{00000000-0000-0000-0000-000000000077}");
    // The variants store the GUID as a blob of its text, that blob followed by a zero byte, text
    // followed by char(0), the text followed by two spaces (upper-case hex gives the same bytes),
    // and the bare number 77.
    const QString hex = QString::fromLatin1(guid.toLatin1().toHex());
    for (QString const& value : {"x'" + hex + "'",
                                 "x'" + hex + "00'",
                                 "'" + guid + "' || char(0)",
                                 "x'" + hex.toUpper() + "2020'",
                                 QStringLiteral("77")})
        add("guid", value);
    // Manufacturers with odd names or ids, and fixtures of each.
    int maker = 20;
    for (QString const& value : kTexts) {
        ASSERT_TRUE(mProbe->Exec(
            QStringLiteral("insert into manufacturer (id, name) values (%1, %2)").arg(maker).arg(value)));
        add("manufacturer_id", QString::number(maker++));
    }
    // These manufacturers get odd ids. Fixtures 40 to 45 then look them up by integer, and 45
    // matches none of them.
    for (char const* value : {"40.4", "'41'", "x'3432'", "'43x'", "44.5"})
        ASSERT_TRUE(mProbe->Exec(
            QStringLiteral("insert into manufacturer (id, name) values (%1, 'M' || %1)").arg(value)));
    for (int id = 40; id <= 45; ++id)
        add("manufacturer_id", QString::number(id));

    const std::vector<std::string> expected = DriverReading(mFolder.Path());
    // More than fifty lines show that most of the planted fixtures survive the reading.
    EXPECT_GT(expected.size(), 50u);
    EXPECT_EQ(WholeEntries(mDb->GetIndex()), expected);
    std::vector<FixtureId> ids;
    for (int id = kFirst; id < next; ++id)
        ids.push_back(FixtureId(static_cast<std::uint64_t>(id)));
    std::vector<lxe::FixtureIndexEntry> changed;
    ASSERT_TRUE(lxe::LocalFixtureDBImpl(mFolder.Path()).GetIndexOf(ids, changed));
    std::vector<std::string> wanted;
    // std::stoll reads each line's leading id. Only the planted fixtures with ids in [kFirst,
    // next) are kept, which are the ones asked for above.
    std::copy_if(expected.begin(), expected.end(), std::back_inserter(wanted), [&](std::string const& text) {
        return std::stoll(text) >= kFirst && std::stoll(text) < next;
    });
    EXPECT_EQ(WholeEntries(changed), wanted);
}

TEST_F(LocalDBIndexTest, ManufacturersAndTheirModes)
{
    const auto manufacturers = mDb->GetManufacturerIndex();
    ASSERT_EQ(manufacturers.size(), 2u);
    // Beta comes first even though Alpha sorts before it by name.
    EXPECT_EQ(manufacturers[0].mId, ManufacturerId(3));
    EXPECT_EQ(manufacturers[0].mName.utf8StdString(), "Beta");
    EXPECT_EQ(manufacturers[1].mId, ManufacturerId(7));

    const auto alpha = mDb->GetIndex(ManufacturerId(7));
    ASSERT_EQ(alpha.size(), 4u);
    // Spot's single entry comes before Wash's three mode entries.
    EXPECT_EQ(alpha.front().GetRep()->GetShortName().utf8StdString(), "Spot");
    EXPECT_TRUE(mDb->GetIndex(ManufacturerId(3)).empty());
    // An id past 32 bits matches no manufacturer.
    EXPECT_TRUE(mDb->GetIndex(ManufacturerId(1ull << 40)).empty());

    // A manufacturer appended later shows at once in the list, by name after a refresh.
    ASSERT_TRUE(mDb->AppendManufacturer(8, "Gamma"));
    ASSERT_TRUE(mDb->AddFixture(RowOf(*MakeClass("Par", ModesOf({3})), 30, 8)));
    // The new fixture's entry has an empty maker name until the manufacturer list is read again,
    // and then it shows Gamma.
    EXPECT_EQ(mDb->GetIndex(ManufacturerId(8)).front().GetRep()->GetManufacturer().utf8StdString(), "");
    EXPECT_EQ(mDb->GetManufacturerIndex().size(), 3u);
    EXPECT_EQ(mDb->GetIndex(ManufacturerId(8)).front().GetRep()->GetManufacturer().utf8StdString(), "Gamma");
}

TEST_F(LocalDBIndexTest, ClassesByIdAndGuid)
{
    const COMPtr<IFixtureClass> byId = mDb->GetClass(FixtureId(5));
    ASSERT_TRUE(byId.IsValid());
    auto* wash = static_cast<lxe::FixtureClass*>(byId.operator->());
    EXPECT_EQ(wash->JsonText(), mWash->JsonText());
    // The 4 given in SetUp's row comes back as the class's modification version.
    EXPECT_EQ(wash->mModificationVersion, 4u);

    const COMPtr<IFixtureClass> byGuid = mDb->GetClass(mSpot->mClassId);
    ASSERT_TRUE(byGuid.IsValid());
    EXPECT_EQ(static_cast<lxe::FixtureClass*>(byGuid.operator->())->JsonText(), mSpot->JsonText());

    EXPECT_FALSE(mDb->GetClass(FixtureId(6)).IsValid());
    // The low 32 bits equal Wash's id 5, but no class comes back, so ids are not cut to 32 bits.
    EXPECT_FALSE(mDb->GetClass(FixtureId((1ull << 32) | 5)).IsValid());
    EXPECT_FALSE(mDb->GetClass(sys::ClassId(sys::ClassId::Generate)).IsValid());
}

TEST_F(LocalDBIndexTest, DamagedStoredClassesGiveNull)
{
    struct Case {
        char const* name;
        char const* statement;
    };
    // Each case damages Wash's row. The cases are not undone between runs, so each one applies on
    // top of the ones before it.
    const Case kCases[] = {
        {"a character beyond ASCII",
         "update fixture set data = cast('\u00e9' || cast(data as text) as blob) where id = 5"},
        {"unknown format", "update fixture set format = 7 where id = 5"},
        {"not hexadecimal", "update fixture set data = 'zz' where id = 5"},
        {"no JSON inside", "update fixture set format = 0, data = '[1, 2' where id = 5"},
        {"no data", "update fixture set data = null where id = 5"},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mProbe->Exec(c.statement));
        EXPECT_FALSE(mDb->GetClass(FixtureId(5)).IsValid());
    }
}

// What follows a zero byte is not part of the text, in either stored form.
TEST_F(LocalDBIndexTest, StoredTextEndsAtItsFirstZeroByte)
{
    // Spot is stored again as JSON, while Wash stays in the other stored form, so both forms are
    // tested.
    ASSERT_TRUE(mDb->UpdateFixture(RowOf(*mSpot, 9, 7, 1, lxe::kFixtureFormatJson)));
    const long long hexBytes = mProbe->Number("select length(data) from fixture where id = 5");
    const long long jsonBytes = mProbe->Number("select length(data) from fixture where id = 9");
    // The zero byte plus 'zz' adds three bytes to each definition, and the two checks below
    // confirm the tail really is stored.
    ASSERT_TRUE(
        mProbe->Exec("update fixture set data = cast(cast(data as text) || char(0) || 'zz' as blob)"));
    ASSERT_EQ(mProbe->Number("select length(data) from fixture where id = 5"), hexBytes + 3);
    ASSERT_EQ(mProbe->Number("select length(data) from fixture where id = 9"), jsonBytes + 3);
    for (auto const& [id, fixtureClass] : {std::pair{5, mWash}, std::pair{9, mSpot}}) {
        const COMPtr<IFixtureClass> read = mDb->GetClass(FixtureId(std::uint64_t(id)));
        ASSERT_TRUE(read.IsValid()) << id;
        EXPECT_EQ(static_cast<lxe::FixtureClass*>(read.operator->())->JsonText(), fixtureClass->JsonText());
    }
}

// A NUL in a stored name, in a damaged file or in a prebuilt download that
// passes its check, ends the name for every reader, the opening included, as
// it ends the name's UTF-8 form: a framework string holds no NUL.
TEST_F(LocalDBIndexTest, ANulInAStoredNameEndsTheName)
{
    struct Case {
        char const* name;
        char const* statement;
        std::vector<std::string> listed; // "name [manufacturer]" of each fixture, Wash's first
    };
    // The cases build on each other: the fixture-name case still lists "[Al]" because the
    // manufacturer's NUL from the first case remains.
    const Case kCases[] = {
        {"manufacturer name",
         "update manufacturer set name = 'Al' || char(0) || 'pha' where id = 7",
         {"Wash [Al]", "Spot [Al]"}},
        {"fixture name",
         "update fixture set name = 'Wa' || char(0) || 'sh' where id = 5",
         {"Wa [Al]", "Spot [Al]"}},
    };
    const auto listed = [](std::vector<lxe::FixtureIndexEntry> const& entries) {
        std::set<std::string> texts;
        for (lxe::FixtureIndexEntry const& entry : entries)
            texts.insert(entry.GetRep()->GetShortName().utf8StdString() + " ["
                         + entry.GetRep()->GetManufacturer().utf8StdString() + "]");
        return texts;
    };
    int round = 0;
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::set<std::string> expected(c.listed.begin(), c.listed.end());
        ASSERT_TRUE(mProbe->Exec(c.statement));
        // Moves the write-ahead log into the main file, so the copy below holds the edits.
        ASSERT_TRUE(mProbe->Exec("pragma wal_checkpoint(truncate)"));
        // A new name each round, since QFile::copy does not overwrite an existing file.
        const QString prebuilt = mFolder.Path(("prebuilt" + std::to_string(round++) + ".db").c_str());
        ASSERT_TRUE(QFile::copy(mFolder.Path(), prebuilt));
        // The copy passes the prebuilt check despite the NUL.
        ASSERT_TRUE(lxe::IsValidPrebuiltCache(prebuilt));
        const lxe::SharedLocalDBOpening opened = lxe::OpenSharedLocalDB(prebuilt);
        // Nothing was moved aside, so opening kept the file rather than replacing it.
        ASSERT_TRUE(opened.movedAside.isEmpty());
        // Both the live cache and the opened copy must read the name up to its NUL.
        for (lxe::LocalFixtureDB* db : {mDb.get(), opened.cache.get()}) {
            const auto manufacturers = db->GetManufacturerIndex();
            ASSERT_EQ(manufacturers.size(), 2u);
            EXPECT_EQ(manufacturers[1].mName.utf8StdString(), "Al");
            EXPECT_EQ(listed(db->GetIndex()), expected);
            EXPECT_EQ(listed(db->GetIndex(ManufacturerId(7))), expected);
            CAF::String name;
            CAF::String maker;
            ASSERT_TRUE(db->GetListing(mWash->mClassId, name, maker));
            EXPECT_EQ(name.utf8StdString() + " [" + maker.utf8StdString() + "]", c.listed[0]);
        }
        lxe::LocalFixtureDBImpl impl(prebuilt);
        std::vector<lxe::FixtureIndexEntry> changed;
        ASSERT_TRUE(impl.GetIndexOf({FixtureId(5), FixtureId(9)}, changed));
        EXPECT_EQ(listed(changed), expected);
    }
}

// A definition past the bound is damaged data, refused before it is decoded,
// even when it would decode.
TEST_F(LocalDBIndexTest, DefinitionsLargerThanTheBoundGiveNull)
{
    // The default bound is 8 MiB.
    EXPECT_EQ(lxe::LocalFixtureDBImpl::MaxDefinitionBytes(), 8 * 1024 * 1024);
    const COMPtr<lxe::FixtureClass> big = MakeClass("Big", ModesOf({8}));
    // 300000 import characters make this definition the largest stored one, so a bound just under
    // its size leaves Wash readable.
    big->UploadState().mImportText.assign(300000, 'x');
    ASSERT_TRUE(mDb->AddFixture(RowOf(*big, 11, 7)));
    const qint64 size = static_cast<qint64>(big->AsEncryptedHex().utf8StdString().size());
    // Puts the process-wide bound back in a destructor, so it is restored even when an assertion
    // returns early.
    struct Restore {
        ~Restore() { lxe::LocalFixtureDB::SetMaxDefinitionBytes(lxe::kDefaultMaxDefinitionBytes); }
    } restore;
    // One byte under the stored size, the class is refused whether it is looked up by id or by
    // GUID.
    lxe::LocalFixtureDB::SetMaxDefinitionBytes(size - 1);
    EXPECT_FALSE(mDb->GetClass(FixtureId(11)).IsValid());
    EXPECT_FALSE(mDb->GetClass(big->mClassId).IsValid());
    EXPECT_TRUE(mDb->GetClass(FixtureId(5)).IsValid());
    // At exactly the stored size it loads, so the bound is inclusive.
    lxe::LocalFixtureDB::SetMaxDefinitionBytes(size);
    EXPECT_TRUE(mDb->GetClass(FixtureId(11)).IsValid());
}

TEST_F(LocalDBIndexTest, ExistsComparesGuidTextExactly)
{
    EXPECT_TRUE(mDb->Exists(mWash->mClassId));
    EXPECT_FALSE(mDb->Exists(sys::ClassId(sys::ClassId::Generate)));
    // Lowering the stored GUID text changes it, and Exists then no longer finds the class.
    ASSERT_TRUE(mProbe->Exec("update fixture set guid = lower(guid)"));
    EXPECT_FALSE(mDb->Exists(mWash->mClassId));
}

TEST_F(LocalDBIndexTest, AddLeavesTheCacheAlone)
{
    // Add writes nothing to the cache: the index and the class ids stay as SetUp left them.
    mDb->Add(MakeClass("Other", ModesOf({4})));
    EXPECT_EQ(mDb->GetIndex().size(), 4u);
    std::vector<sys::ClassId> ids = mDb->GetFixturesClassIds();
    std::sort(ids.begin(), ids.end());
    std::vector<sys::ClassId> expected = {mWash->mClassId, mSpot->mClassId};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
}

TEST_F(LocalDBIndexTest, GuidFile)
{
    const QString path = mFolder.Path("guids.txt");
    mDb->GenerateGUIDFile(path.toStdString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    const std::string wash = std::string(mWash->mClassId.c_str()) + "\r\n";
    const std::string spot = std::string(mSpot->mClassId.c_str()) + "\r\n";
    // Each GUID is followed by CRLF, and the order is not fixed, so both orders are accepted.
    EXPECT_TRUE(text == wash + spot || text == spot + wash) << text;
}

// Every write moves the revision on, a refused one too (it may have changed
// a part), so that a kept index is read again.
TEST_F(LocalDBIndexTest, WritesChangeTheRevision)
{
    std::uint64_t before = 0;
    ASSERT_TRUE(mDb->GetRevision(before));
    const auto beam = MakeClass("Beam", ModesOf({4}));
    // Some of these writes may be refused; their results are ignored, because the revision must
    // change after each one either way.
    const auto writes = std::vector<std::function<bool()>>{
        [this] { return mDb->AppendManufacturer(8, "Gamma"); },
        [this] { return mDb->AppendFixtureClass(11, "Beam"); },
        [&] { return mDb->AddFixture(RowOf(*beam, 11, 8)); },
        [&] { return mDb->UpdateFixture(RowOf(*beam, 11, 7)); },
        [this] { return mDb->RemoveFixture(11); },
    };
    for (std::size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE(i);
        writes[i]();
        std::uint64_t after = 0;
        ASSERT_TRUE(mDb->GetRevision(after));
        EXPECT_NE(after, before);
        before = after;
    }
}

// A reader on another connection sees a batch's writes only with its commit:
// the revision moves then too, or an index kept during the batch stays stale.
TEST_F(LocalDBIndexTest, ABatchsCommitChangesTheRevision)
{
    const auto beam = MakeClass("Beam", ModesOf({4}));
    // The batch is open while the fixture is written, and its revision is read before the commit.
    lxe::LocalDBBatch batch(*mDb);
    ASSERT_TRUE(mDb->AddFixture(RowOf(*beam, 11, 7)));
    std::uint64_t during = 0;
    ASSERT_TRUE(mDb->GetRevision(during));
    ASSERT_TRUE(batch.Commit());
    std::uint64_t after = 0;
    ASSERT_TRUE(mDb->GetRevision(after));
    // The commit must change the revision again, beyond any change made during the batch.
    EXPECT_NE(after, during);
}

TEST(LocalDBIndexEmptyTest, EmptyCache)
{
    CacheFolder folder;
    // A fresh folder gives an empty cache. Every read is empty, and the GUID file is still
    // created, with zero bytes.
    lxe::LocalFixtureDB db(folder.Path());
    EXPECT_TRUE(db.GetIndex().empty());
    EXPECT_TRUE(db.GetManufacturerIndex().empty());
    EXPECT_TRUE(db.GetFixturesClassIds().empty());
    const QString path = folder.Path("guids.txt");
    db.GenerateGUIDFile(path.toStdString());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFile(path).size(), 0);
}

} // namespace
