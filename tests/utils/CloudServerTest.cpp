/*
 * Tests CloudServer, which maps an index among three servers (Production, Public, Dev) to a
 * display name and a host. The chosen index is stored in GlobalSettings, and the host for an index
 * is looked up by name. The tests share the settings store, so order matters: the first one
 * expects nothing stored, and the ones that change the choice restore Public at the end. Other
 * cases cover stored indices out of range, looking up a name from a host, and a Dev host taken
 * from a preference only when it has a host shape.
 */
#include "utils/Cloud.h"

#include "utils/Settings.h"

#include <gtest/gtest.h>

namespace {

// Written directly by the tests to check what setServerIndex stores and to plant values out of
// range.
const char* const kIndexKey = "FixtureCloudServerIndex";

// Runs first in this file: nothing has stored a choice yet.
TEST(CloudServerTest, WithoutAStoredChoiceThePublicServerIsSelected)
{
    EXPECT_EQ(CloudServer::getServerIndex(), CloudServer::Public);
    EXPECT_EQ(CloudServer::getServerName(), "Public");
    // Public is index 1, so its host is the second list entry.
    EXPECT_EQ(CloudServer::getServerURL(), CloudServer::getServerList()[1]);
}

TEST(CloudServerTest, ListsHoldBareHostsAndNamesInIndexOrder)
{
    EXPECT_EQ(CloudServer::getServerNameList(), QStringList({"Production", "Public", "Dev"}));
    const QStringList& hosts = CloudServer::getServerList();
    ASSERT_EQ(hosts.size(), 3);
    for (const QString& host : hosts) {
        SCOPED_TRACE(host.toStdString());
        EXPECT_FALSE(host.isEmpty());
        // Hosts carry no scheme, port or path.
        EXPECT_FALSE(host.contains(':') || host.contains('/'));
    }
    // removeDuplicates returns the number removed, so 0 means each host maps back to one name.
    EXPECT_EQ(QStringList(hosts).removeDuplicates(), 0);
}

TEST(CloudServerTest, TheChoiceIsStoredAndReadBack)
{
    CloudServer::setServerIndex(CloudServer::Dev);
    EXPECT_EQ(GlobalSettings::getValue<int>(kIndexKey), 2);
    EXPECT_EQ(CloudServer::getServerIndex(), CloudServer::Dev);
    EXPECT_EQ(CloudServer::getServerName(), "Dev");
    EXPECT_EQ(CloudServer::getServerURL(), CloudServer::getServerURL(CloudServer::Dev));
    CloudServer::setServerIndex(CloudServer::Public);
}

TEST(CloudServerTest, AnOutsideEditOutOfRangeReadsAsPublic)
{
    // Stored values outside 0 to 2 read back as Public instead of failing.
    for (int stored : {3, -1, 1000}) {
        SCOPED_TRACE(stored);
        GlobalSettings::setValue<int>(kIndexKey, stored);
        EXPECT_EQ(CloudServer::getServerIndex(), CloudServer::Public);
        EXPECT_EQ(CloudServer::getServerName(), "Public");
    }
    CloudServer::setServerIndex(CloudServer::Public);
}

TEST(CloudServerTest, NameOfAHost)
{
    const QString devHost = CloudServer::getServerURL(CloudServer::Dev);
    EXPECT_EQ(CloudServer::getServerName(devHost), "Dev");
    EXPECT_EQ(CloudServer::getServerName(QString("fixtures.example.org")), "Production");
    // The lookup is exact and case-sensitive. An unknown host or the upper-cased Dev host both
    // yield "Production".
    EXPECT_EQ(CloudServer::getServerName(devHost.toUpper()), "Production");
}

TEST(CloudServerDeathTest, AnIndexOutsideTheThreeIsAProgrammingError)
{
    // Passing an index outside the enum to getServerName aborts, with output containing
    // "IsServerIndex".
    EXPECT_DEATH(CloudServer::getServerName(static_cast<CloudServer::CloudServerIndex>(3)), "IsServerIndex");
}

} // namespace

TEST(CloudServerTest, HostsArePreferencesAndOnlyHostNamesAreTaken)
{
    const char* const key = "DevServerHost";
    const QString fallback = QStringLiteral(KS_DEV_SERVER);
    struct Case {
        const char* stored;
        bool taken;
    };
    // Only a host name, optionally with a port, is taken. A scheme, path, user part, trailing
    // newline, ".." or empty text falls back to KS_DEV_SERVER.
    const Case cases[] = {
        {"dev.example.org", true},
        {"127.0.0.1:8443", true},
        {"https://dev.example.org", false},
        {"dev.example.org/path", false},
        {"user@dev.example.org", false},
        {"dev.example.org\n", false},
        {"..", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        GlobalSettings::setValue<QString>(key, QString::fromLatin1(c.stored));
        EXPECT_EQ(CloudServer::getServerURL(CloudServer::Dev),
                  c.taken ? QString::fromLatin1(c.stored) : fallback);
    }
    GlobalSettings::setValue<QString>(key, fallback);
}
