#pragma once

// CloudServer: the three cloud fixture servers the program knows, by index,
// and the user's choice among them, kept in the preference
// "FixtureCloudServerIndex". GUI thread only.

#include <QString>
#include <QStringList>

class CloudServer {
public:
    enum CloudServerIndex { Production = 0, Public = 1, Dev = 2 };

    // A stored index outside the three reads as Public.
    static CloudServerIndex getServerIndex();
    static void setServerIndex(CloudServerIndex index);

    // Bare host names: no scheme, port or path.
    static QStringList& getServerList();
    static QStringList& getServerNameList();

    static const QString& getServerURL();
    static const QString& getServerURL(CloudServerIndex index);
    static const QString& getServerName();
    static const QString& getServerName(CloudServerIndex index);
    // "Production" for a host that is not one of the three.
    static const QString& getServerName(const QString& host);

    CloudServer() = delete;

private:
    static QStringList mServers;
    static QStringList mServerNames;
};
