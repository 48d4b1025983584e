/*
 * Holds the network manager, the connection settings and the last evaluated notification. It also
 * implements the steps UpdateChecker drives in order: Get, then updateDownloaded, processObject
 * and updateAvailable.
 */
#pragma once

// The state and evaluation behind UpdateChecker: the last evaluated
// notification and the version rule.

#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include "source/Update/UpdateChecker.h"

#include <functional>

class QJsonObject;
class QNetworkReply;

class UpdateChecker::Private {
public:
    Private(QUrl url, QSslConfiguration tls, int timeoutMs, std::function<void(bool)> callback);

    QNetworkReply* Get();
    bool updateDownloaded(QNetworkReply* reply);
    bool processObject(const QJsonObject& object);
    bool updateAvailable(const QString& published);
    static bool fromVersionQString(const QString& text, int* numbers);

    QNetworkAccessManager mNetwork;
    // Called once for each document that reaches the version comparison, with its result.
    std::function<void(bool)> mCallback;
    QString mCurrentVersion;
    QString mUpdateVersion;
    QString mLink;

private:
    QUrl mUrl;
    QSslConfiguration mTls;
    int mTimeoutMs;
};
