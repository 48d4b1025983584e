/*
 * Checks the static key table of GlobalSettings::Private in this process. It counts the family
 * rows per type tag, requires every key of both the family and system rows to be unique and found
 * again by getSettingItem, pins the lookups of chosen known and unknown keys and the system rows,
 * and shows that the tags are the platform's typeid names. The last test reads every row through
 * GlobalSettings::getValue with the matching type and collects the warnings through the recording
 * sink of SettingsTestEnvironment.
 */
#include "utils/SettingsPrivate.h"

#include "tests/utils/SettingsTestEnvironment.h"

#include <QMap>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using Private = GlobalSettings::Private;

// Adding up the expected counts gives 35 + 18 + 12 + 1 + 3 + 1 = 70, the row total checked below.
TEST(SettingsKeyTableTest, TheFamilyTableHasItsRowsPerType)
{
    std::map<std::string, int> counts;
    // A row pairs the key with a record of its type tag and default value.
    for (const Private::SettingRow& row : Private::tableRows())
        ++counts[row.second.typeName];
    const std::map<std::string, int> want = {{"b", 35},
                                             {"i", 18},
                                             {"7QString", 12},
                                             {"5QUuid", 1},
                                             {"11QStringList", 3},
                                             {"Map<QString, int>", 1}};
    EXPECT_EQ(counts, want);
    EXPECT_EQ(Private::tableRows().size(), 70u);
}

TEST(SettingsKeyTableTest, EveryKeyOccursOnceAndAnswersItsLookup)
{
    std::set<std::string> keys;
    for (const Private::SettingRows* rows : {&Private::tableRows(), &Private::systemRows()}) {
        for (const Private::SettingRow& row : *rows) {
            SCOPED_TRACE(row.first);
            // Both lists feed one set, so a key repeated within a list or shared between the two
            // fails.
            EXPECT_TRUE(keys.insert(row.first).second) << "repeated";
            // Looking up by key must give back the same row for family and system rows alike.
            const Private::SettingRow found = Private::getSettingItem(row.first);
            EXPECT_EQ(found.first, row.first);
            EXPECT_EQ(found.second.typeName, row.second.typeName);
            EXPECT_EQ(found.second.defaultValue, row.second.defaultValue);
        }
    }
}

// An unknown key gives an empty name, an empty tag and an invalid QVariant; matching is exact, so
// FixtureFilePath and a trailing space both miss.
TEST(SettingsKeyTableTest, Lookups)
{
    struct Case {
        const char* key;
        const char* typeName;
        QVariant defaultValue;
    };
    const Case kCases[] = {
        {"FixtureCloudServerIndex", "i", 1},
        {"ProductionFixturesEnabled", "b", true},
        {"CloudFixturesEnabled", "b", false},
        {"MidiSyncInPort", "7QString", QString("-")},
        {"KestravoCorvideMode", "i", -1},
        {"HWInterfaceProtocol", "Map<QString, int>", QVariant::fromValue(QMap<QString, int>())},
        {"CorvideHostUuid", "5QUuid", QUuid()},
        {"attributeAutoOffset", "", QVariant()},
        {"wheelAutoOffset", "", QVariant()},
        {"", "", QVariant()},
        {"FixtureFilePath", "", QVariant()},
        {"fixtureFilePath ", "", QVariant()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        const Private::SettingRow row = Private::getSettingItem(c.key);
        // Known keys come back under their own name, unknown ones under the empty string.
        EXPECT_EQ(row.first, c.typeName[0] != '\0' ? c.key : "");
        EXPECT_EQ(row.second.typeName, c.typeName);
        // The stored type is compared on its own, so a default of the right value but the wrong
        // type also fails.
        EXPECT_EQ(row.second.defaultValue.userType(), c.defaultValue.userType());
        EXPECT_EQ(row.second.defaultValue, c.defaultValue);
    }
    // Exactly one key is never saved; the file-level case "a key never to save lives in the cache
    // only" uses it.
    EXPECT_EQ(Private::keyNotToSave(), std::vector<std::string>{"displayMasterTrackVisualizer"});
}

// Settings the system adds for its own limits and secrets.
TEST(SettingsKeyTableTest, SystemRows)
{
    struct Case {
        const char* key;
        const char* typeName;
        QVariant defaultValue;
    };
    const Case kCases[] = {
        {"SyncRequestTimeoutMs", "i", 30000},
        {"UploadRequestTimeoutMs", "i", 60000},
        {"ServerReplyMaxBytes", "i", 32 * 1024 * 1024},
        {"CacheDefinitionMaxBytes", "i", 8 * 1024 * 1024},
        {"CloudServiceUser", "7QString", QString("fixture_user")},
        {"CloudServicePassword", "7QString", QString()},
        {"DevServiceUser", "7QString", QString("QA")},
        {"DevServicePassword", "7QString", QString()},
        {"ProductionServerHost", "7QString", QString(KS_PRODUCTION_SERVER)},
        {"PublicServerHost", "7QString", QString(KS_PUBLIC_SERVER)},
        {"DevServerHost", "7QString", QString(KS_DEV_SERVER)},
        {"LocalAdministratorToolsNoServerRights", "b", false},
    };
    // The twelve cases plus AdministratorEmails and FixtureCipherKey, which are checked below by
    // size only: 14 system rows.
    ASSERT_EQ(Private::systemRows().size(), std::size(kCases) + 2);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        const Private::SettingRow row = Private::getSettingItem(c.key);
        EXPECT_EQ(row.second.typeName, c.typeName);
        EXPECT_EQ(row.second.defaultValue, c.defaultValue);
    }
    const Private::SettingRow admins = Private::getSettingItem("AdministratorEmails");
    EXPECT_EQ(admins.second.typeName, "11QStringList");
    EXPECT_EQ(admins.second.defaultValue.toStringList().size(), 4);
    const Private::SettingRow key = Private::getSettingItem("FixtureCipherKey");
    EXPECT_EQ(key.second.typeName, "10QByteArray");
    // Only the length, 32 bytes, is checked, not the contents.
    EXPECT_EQ(key.second.defaultValue.toByteArray().size(), 32);
}

// The table spells each type as the platform's run-time type name.
TEST(SettingsKeyTableTest, TypeTagsAreTheRunTimeTypeNames)
{
    // These are the names GCC and Clang give through typeid. The table's "Map<QString, int>" is
    // not such a name, which is why no accessor matches that row.
    EXPECT_STREQ(typeid(bool).name(), "b");
    EXPECT_STREQ(typeid(int).name(), "i");
    EXPECT_STREQ(typeid(unsigned char).name(), "h");
    EXPECT_STREQ(typeid(unsigned short).name(), "t");
    EXPECT_STREQ(typeid(unsigned int).name(), "j");
    EXPECT_STREQ(typeid(unsigned long long).name(), "y");
    EXPECT_STREQ(typeid(QString).name(), "7QString");
    EXPECT_STREQ(typeid(QByteArray).name(), "10QByteArray");
    EXPECT_STREQ(typeid(QUuid).name(), "5QUuid");
    EXPECT_STREQ(typeid(QStringList).name(), "11QStringList");
}

// The read value is dropped; only the warnings the read produces matter.
template <typename T>
void ReadAs(const std::string& key)
{
    GlobalSettings::getValue<T>(key);
}

// Reading each key with its own type warns no one; only the map key has no accessor.
TEST(SettingsKeyTableTest, ReadingEveryRowWithItsTypeWarnsNoOne)
{
    using Read = void (*)(const std::string&);
    // The map row is read as int, the only way to read it, which yields the single expected
    // warning; at() throws for any tag missing here and fails the test.
    const std::map<std::string, Read> kReaders = {
        {"b", ReadAs<bool>},
        {"i", ReadAs<int>},
        {"7QString", ReadAs<QString>},
        {"5QUuid", ReadAs<QUuid>},
        {"11QStringList", ReadAs<QStringList>},
        {"10QByteArray", ReadAs<QByteArray>},
        {"Map<QString, int>", ReadAs<int>},
    };
    // Drops warnings left by earlier tests, so only this loop's are compared.
    settingstest::SettingsTestEnvironment::Warnings().Take();
    for (const Private::SettingRows* rows : {&Private::tableRows(), &Private::systemRows()})
        for (const Private::SettingRow& row : *rows)
            kReaders.at(row.second.typeName)(row.first);
    // Exactly one warning, from HWInterfaceProtocol; the 10QByteArray system row reads without
    // one.
    EXPECT_EQ(settingstest::SettingsTestEnvironment::Warnings().Take(),
              std::vector<std::string>{"warning checkSetting: value type not match: Map<QString, int> vs i"});
}

} // namespace
