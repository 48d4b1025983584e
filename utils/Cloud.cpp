#include "utils/Cloud.h"

#include "Base/Assert.h"
#include "utils/Settings.h"

namespace {

constexpr int kServerCount = 3;
const char* const kIndexKey = "FixtureCloudServerIndex";

bool IsServerIndex(int index)
{
    return index >= 0 && index < kServerCount;
}

} // namespace

QStringList CloudServer::mServers;
QStringList CloudServer::mServerNames;

CloudServer::CloudServerIndex CloudServer::getServerIndex()
{
    const int stored = GlobalSettings::getValue<int>(kIndexKey);
    return IsServerIndex(stored) ? static_cast<CloudServerIndex>(stored) : Public;
}

void CloudServer::setServerIndex(CloudServerIndex index)
{
    KS_ASSERT(IsServerIndex(index));
    GlobalSettings::setValue<int>(kIndexKey, index);
}

QStringList& CloudServer::getServerList()
{
    if (mServers.isEmpty())
        mServers << QStringLiteral(KS_PRODUCTION_SERVER) << QStringLiteral(KS_PUBLIC_SERVER)
                 << QStringLiteral(KS_DEV_SERVER);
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
    const int position = mServers.indexOf(host);
    return getServerName(position < 0 ? Production : static_cast<CloudServerIndex>(position));
}
