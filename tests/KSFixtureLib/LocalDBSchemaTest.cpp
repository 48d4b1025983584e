/*
 * Checks how LocalFixtureDBImpl sets up and checks its SQLite cache file. A new or empty file gets
 * the version 2 schema statement for statement. Reopening restores dropped indexes without
 * touching rows, and damaged files make the constructor throw a text. Each test opens the store on
 * a CacheFolder path and usually reads the result through a separate Probe connection after the
 * store has gone out of scope. Further tests cover connection names, foreign key enforcement and
 * LastIDForTable.
 */
#include "KSFixtureLib/LocalFixtureDB.h"

#include "LocalDBTestUtil.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace localdb_test;
using lxe::LocalFixtureDBImpl;

// The stored statements of schema version 2, as every cache file holds them.
const std::vector<std::string> kTableSql = {
    "CREATE TABLE manufacturer (id int primary key, name varchar(255))",
    "CREATE TABLE fixture (id int primary key, name varchar(255), guid varchar(40), flags int, "
    "manufacturer_id int, "
    "format int, nmodes int, version int,modver int,data blob, foreign key(manufacturer_id) references "
    "manufacturer(id))",
    "CREATE TABLE fixtureclass (id int primary key, name varchar(255))",
    "CREATE TABLE modes (id integer primary key AUTOINCREMENT, fixture_id int, name varchar(255), mode "
    "int,ndmx "
    "int,foreign key(fixture_id) references fixture(id))",
    "CREATE TABLE attr (id integer primary key AUTOINCREMENT, mode_id int, type int, name varchar(255), "
    "num_channels int, coarse_chan int, fine_chan int, value_range_min int, value_range_max int, foreign "
    "key(mode_id) references modes(id) on delete cascade)",
    "CREATE TABLE wheels (attr_id int, name varchar(255), range_start int, range_end int, color int, "
    "cef_command "
    "int, foreign key(attr_id) references attr(id) on delete cascade)",
    "CREATE TABLE globals (id integer primary key AUTOINCREMENT, schema_version int)",
};

const std::vector<std::string> kIndexSql = {
    "CREATE INDEX modes_fixture_id on modes(fixture_id)",
    "CREATE INDEX fixture_manufacturer_id on fixture(manufacturer_id)",
    "CREATE INDEX fixture_guid on fixture(guid)",
    "CREATE INDEX attr_mode_id on attr(mode_id)",
    "CREATE INDEX wheels_attr_id on wheels(attr_id)",
};

// Returns the stored CREATE statements of one object type in rowid order, so comparing with
// kTableSql or kIndexSql checks their order as well as their text; objects named sqlite..., such
// as the sequence table AUTOINCREMENT creates, are left out.
std::vector<std::string> StoredSql(Probe& probe, char const* type)
{
    return probe.Texts(
        QStringLiteral("select sql from sqlite_master where type = '%1' and name not like 'sqlite%' "
                       "order by rowid")
            .arg(QString::fromLatin1(type)));
}

// Gives back the text of a thrown std::string, the word XLocalDB for that exception, or an empty
// text when the constructor throws neither; any other exception leaves the helper and fails the
// calling test.
std::string OpenFailure(QString const& path)
{
    try {
        LocalFixtureDBImpl db(path);
    } catch (std::string const& text) {
        return text;
    } catch (lxe::XLocalDB const&) {
        return "XLocalDB";
    }
    return "";
}

TEST(LocalDBSchemaTest, NewFileHoldsTheSchemaWordForWord)
{
    CacheFolder folder;
    const QString path = folder.Path();
    {
        // Opened in its own block so the store is destroyed before the Probe reads the file.
        LocalFixtureDBImpl db(path);
        EXPECT_TRUE(db.GetLocalDB()->connectionName().startsWith("ks_connection_"));
    }
    Probe probe(path);
    EXPECT_EQ(StoredSql(probe, "table"), kTableSql);
    EXPECT_EQ(StoredSql(probe, "index"), kIndexSql);
    EXPECT_EQ(probe.Number("select count(*) from globals"), 1);
    EXPECT_EQ(probe.Number("select schema_version from globals"), 2);
    EXPECT_EQ(lxe::LocalFixtureDB::GetAppSchemaVersion(), 2);
}

TEST(LocalDBSchemaTest, EveryObjectGetsTheNextConnectionNumber)
{
    CacheFolder folder;
    LocalFixtureDBImpl first(folder.Path());
    LocalFixtureDBImpl second(folder.Path());
    // ks_connection_ is 14 characters, so mid(14) leaves the number: ks_connection_7 gives 7, and
    // the second object must then be named ks_connection_8.
    const int a = first.GetLocalDB()->connectionName().mid(14).toInt();
    EXPECT_EQ(second.GetLocalDB()->connectionName(), QStringLiteral("ks_connection_%1").arg(a + 1));
}

TEST(LocalDBSchemaTest, OpeningAgainKeepsTheFileAndAddsMissingIndexes)
{
    CacheFolder folder;
    const QString path = folder.Path();
    {
        LocalFixtureDBImpl db(path);
    }
    {
        // With the store closed, two indexes are dropped and a row is added; the row shows whether
        // reopening keeps the file or rebuilds it.
        Probe probe(path);
        ASSERT_TRUE(probe.Exec("drop index fixture_guid"));
        ASSERT_TRUE(probe.Exec("drop index attr_mode_id"));
        ASSERT_TRUE(probe.Exec("insert into manufacturer values (4, 'Kept')"));
    }
    {
        LocalFixtureDBImpl db(path);
    }
    {
        // A second reopen of a complete file must change nothing: still five indexes and one
        // globals row.
        LocalFixtureDBImpl db(path);
    }
    Probe probe(path);
    EXPECT_EQ(StoredSql(probe, "index").size(), kIndexSql.size());
    EXPECT_EQ(probe.Number("select count(*) from globals"), 1);
    EXPECT_EQ(probe.Number("select count(*) from manufacturer"), 1);
}

TEST(LocalDBSchemaTest, BrokenFilesGiveTheirTexts)
{
    struct Case {
        char const* name;
        std::function<void(QString const&)> make;
        char const* text;
    };
    // Builds a case that writes raw bytes over the path, so the file is not one the store made.
    auto write = [](QByteArray bytes) {
        return [bytes](QString const& path) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
    };
    // Builds a case that lets the store create a proper file, then changes it with one statement,
    // so only that change can make the check fail.
    auto edit = [](QString statement) {
        return [statement](QString const& path) {
            {
                LocalFixtureDBImpl db(path);
            }
            Probe probe(path);
            ASSERT_TRUE(probe.Exec(statement));
        };
    };
    // Damaged content gives the schema version text; a path that cannot be opened at all, a folder
    // or a file in a missing folder, gives the opening error text.
    const Case kCases[] = {
        {"garbage", write(QByteArray(4096, 'x')), "LocalDB - Schema version error"},
        {"another version", edit("update globals set schema_version = 3"), "LocalDB - Schema version error"},
        {"no globals row", edit("delete from globals"), "LocalDB - Schema version error"},
        {"no globals table", edit("drop table globals"), "LocalDB - Schema version error"},
        {"no fixture table", edit("drop table fixture"), "LocalDB - Schema version error"},
        {"no modes table", edit("drop table modes"), "LocalDB - Schema version error"},
        {"a folder", [](QString const& path) { QDir().mkdir(path); }, "LocalDB - Error opening database"},
        {"no parent folder", [](QString const&) {}, "LocalDB - Error opening database"},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        CacheFolder folder;
        // Only this case points below a subfolder that nothing creates; its make step does
        // nothing.
        const QString path =
            std::string(c.name) == "no parent folder" ? folder.Path("missing/kscloud.db") : folder.Path();
        c.make(path);
        EXPECT_EQ(OpenFailure(path), c.text);
    }
}

TEST(LocalDBSchemaTest, AnEmptyFileCountsAsNew)
{
    CacheFolder folder;
    const QString path = folder.Path();
    // The temporary QFile creates a zero-byte file and closes it at the end of the statement.
    QFile(path).open(QIODevice::WriteOnly);
    EXPECT_EQ(OpenFailure(path), "");
    Probe probe(path);
    EXPECT_EQ(StoredSql(probe, "table"), kTableSql);
}

// A prebuilt file may lack the attribute tables: fixtures keep their modes.
TEST(LocalDBSchemaTest, PrebuiltFileWithoutAttributeTables)
{
    CacheFolder folder;
    const QString path = folder.Path();
    {
        LocalFixtureDBImpl db(path);
    }
    {
        // Wheels goes first so no table still refers to attr when attr is dropped.
        Probe probe(path);
        ASSERT_TRUE(probe.Exec("drop table wheels"));
        ASSERT_TRUE(probe.Exec("drop table attr"));
    }
    LocalFixtureDBImpl db(path);
    ASSERT_TRUE(db.AppendManufacturer(1, "Maker"));
    const auto fixtureClass = MakeClass("Spot", MakeDefn({{"Basic", 0, {{{1, 1, 0, 0, "Dim"}}}}}));
    EXPECT_TRUE(db.AddFixture(RowOf(*fixtureClass, 10, 1)));
    Probe probe(path);
    EXPECT_EQ(probe.Number("select count(*) from fixture"), 1);
    EXPECT_EQ(probe.Number("select count(*) from modes"), 1);
    // Fixture and mode rows are stored, yet with no attribute tables the lookup finds no matching
    // mode.
    EXPECT_TRUE(db.GetMatchingModeIndex(fixtureClass->mDefn).empty());
}

TEST(LocalDBSchemaTest, ForeignKeysHoldOnTheDatabasesConnection)
{
    CacheFolder folder;
    LocalFixtureDBImpl db(folder.Path());
    // Runs on the store's own connection, so the enforcement seen below is that connection's.
    QSqlQuery query(*db.GetLocalDB());
    EXPECT_FALSE(query.exec("insert into fixture (id, manufacturer_id) values (1, 99)"));
    ASSERT_TRUE(query.exec("insert into manufacturer values (1, 'Maker')"));
    ASSERT_TRUE(query.exec("insert into fixture (id, manufacturer_id) values (1, 1)"));
    ASSERT_TRUE(query.exec("insert into modes (id, fixture_id, mode, ndmx) values (5, 1, 0, 8)"));
    ASSERT_TRUE(query.exec("insert into attr (id, mode_id, type) values (7, 5, 1)"));
    ASSERT_TRUE(query.exec("insert into wheels (attr_id, range_start) values (7, 0)"));
    // Refused: modes.fixture_id has no on delete cascade and mode 5 still points at fixture 1.
    EXPECT_FALSE(query.exec("delete from fixture where id = 1"));
    // Deleting mode 5 cascades to attr 7 and from there to its wheel row, so the sum below is 0.
    ASSERT_TRUE(query.exec("delete from modes where id = 5"));
    ASSERT_TRUE(query.exec("select (select count(*) from attr) + (select count(*) from wheels)"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 0);
}

TEST(LocalDBSchemaTest, LastIdOfTables)
{
    CacheFolder folder;
    LocalFixtureDBImpl db(folder.Path());
    // An empty table gives 0, a table holding id 12 gives 12, and an unknown table name throws
    // XLocalDB.
    EXPECT_EQ(db.LastIDForTable("manufacturer"), 0);
    ASSERT_TRUE(db.AppendManufacturer(12, "Maker"));
    EXPECT_EQ(db.LastIDForTable("manufacturer"), 12);
    EXPECT_THROW(db.LastIDForTable("nosuchtable"), lxe::XLocalDB);
}

} // namespace
