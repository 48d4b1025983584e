/*
 * Maps the three cloud servers, by index, to host names and display names, and keeps the chosen
 * index in the global settings. The host list is filled on first use from the build's defaults;
 * from then on, each host preference's change handler rewrites its own entry. Lookups by index
 * assert the range, while a stored index out of range falls back to Public.
 */
#include "utils/Cloud.h"

#include "Base/Assert.h"
#include "utils/Settings.h"

#include <QRegularExpression>

namespace {

constexpr int kServerCount = 3;
const char* const kIndexKey = "FixtureCloudServerIndex";
const char* const kHostKeys[kServerCount] = {"ProductionServerHost", "PublicServerHost", "DevServerHost"};
const char* const kDefaultHosts[kServerCount] = {KS_PRODUCTION_SERVER, KS_PUBLIC_SERVER, KS_DEV_SERVER};

bool IsServerIndex(int index)
{
    return index >= 0 && index < kServerCount;
}

// A host name or address with an optional port, nothing that could carry a
// scheme, a path or user information into the URLs and folders built from it.
bool IsHost(const QString& host)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*(:[0-9]{1,5})?")));
    return pattern.match(host).hasMatch();
}

} // namespace

QStringList CloudServer::mServers;
QStringList CloudServer::mServerNames;

CloudServer::CloudServerIndex CloudServer::getServerIndex()
{
    const int stored = GlobalSettings::getValue<int>(kIndexKey);
    // A stored -1 or 5 reads as Public.
    return IsServerIndex(stored) ? static_cast<CloudServerIndex>(stored) : Public;
}

void CloudServer::setServerIndex(CloudServerIndex index)
{
    KS_ASSERT(IsServerIndex(index));
    GlobalSettings::setValue<int>(kIndexKey, index);
}

QStringList& CloudServer::getServerList()
{
    // The list is filled only once, and callers get a reference to the same list that the change
    // handlers rewrite in place.
    if (!mServers.isEmpty())
        return mServers;
    for (int index = 0; index < kServerCount; ++index)
        mServers << QString::fromLatin1(kDefaultHosts[index]);
    // The hosts are preferences; a host that is no host name keeps the build's.
    for (int index = 0; index < kServerCount; ++index)
        GlobalSettings::subscribeChange(
            kHostKeys[index],
            [index] {
                const QString host = GlobalSettings::getValue<QString>(kHostKeys[index]);
                // Each handler writes to its own captured slot, so the list must keep exactly its
                // three entries.
                mServers[index] = IsHost(host) ? host : QString::fromLatin1(kDefaultHosts[index]);
            },
            nullptr);
    return mServers;
}

QStringList& CloudServer::getServerNameList()
{
    if (mServerNames.isEmpty())
        mServerNames << QStringLiteral("Production") << QStringLiteral("Public") << QStringLiteral("Dev");
    return mServerNames;
}

const QString& CloudServer::getServerURL()
{
    return getServerURL(getServerIndex());
}

const QString& CloudServer::getServerURL(CloudServerIndex index)
{
    KS_ASSERT(IsServerIndex(index));
    return getServerList()[index];
}

const QString& CloudServer::getServerName()
{
    return getServerName(getServerIndex());
}

const QString& CloudServer::getServerName(CloudServerIndex index)
{
    KS_ASSERT(IsServerIndex(index));
    return getServerNameList()[index];
}

const QString& CloudServer::getServerName(const QString& host)
{
    // This reads mServers without filling it, so before the first getServerList every host, being
    // absent, names Production.
    const int position = mServers.indexOf(host);
    return getServerName(position < 0 ? Production : static_cast<CloudServerIndex>(position));
}
