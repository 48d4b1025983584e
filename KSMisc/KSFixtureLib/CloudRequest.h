#pragma once

// The requests of the fixture server protocol: the base URL of a server, the
// form-encoded parameters and the request headers. GET requests carry the form
// as their query, POST requests as their body, in the same encoding.
// Credentials travel only in an explicit Authorization header, never on a URL.

#include "KSFixtureLib/CloudRequestOptions.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace lxe {

// Request paths below the base URL.
namespace cloudpath {
inline constexpr char kManufacturerVersion[] = "index.php/manufacturer/version";
inline constexpr char kManufacturerGet[] = "index.php/manufacturer/get";
inline constexpr char kFixtureClassVersion[] = "index.php/fixtureclass/version";
inline constexpr char kFixtureClassGet[] = "index.php/fixtureclass/get";
inline constexpr char kFixtureVersion[] = "index.php/fixture/version";
inline constexpr char kFixtureGet[] = "index.php/fixture/get";
inline constexpr char kManufacturerAdd[] = "index.php/manufacturer/add";
inline constexpr char kFixtureClassAdd[] = "index.php/fixtureclass/add";
inline constexpr char kFixtureAdd[] = "index.php/fixture/add";
inline constexpr char kFixtureUpdate[] = "index.php/fixture/update";
inline constexpr char kFixtureRemove[] = "index.php/fixture/remove";
} // namespace cloudpath

// Ordered request parameters. Keys and values are percent-encoded whole (a '+'
// becomes %2B, a '%' %25), so the server decodes exactly the text given; a
// null value is written as the bare key.
class CloudForm {
public:
    CloudForm& Add(const QString& key, const QString& value);
    CloudForm& Add(const QString& key, quint64 value);
    QByteArray Encoded() const;
    bool IsEmpty() const { return mItems.empty(); }

private:
    std::vector<std::pair<QString, QString>> mItems;
};

// "https://" host "/".
QUrl CloudBaseUrl(const QString& host);

// The base URL's text followed by the path, with the form as its query.
QUrl CloudRequestUrl(const QUrl& base, const char* path, const CloudForm& query = CloudForm());

// The user name and password of uploads and removals; an empty user name sends none.
struct CloudCredentials {
    QString user;
    QString password;
};

// Gives the request the form content type, no redirects followed, no cached
// credentials reused, the options' TLS set-up, and "Authorization: Basic ..."
// when the credentials name a user.
void SetUpCloudRequest(QNetworkRequest& request, const CloudRequestOptions& options,
                       const CloudCredentials& credentials = CloudCredentials());

// Builds the request of the URL and sends it on the manager: a GET, or a POST
// of the body when one is given. A shortage inside Qt's code ends the program
// with its report (Base/CallIntoQt.h).
QNetworkReply* SendCloudRequest(QNetworkAccessManager& manager, const QUrl& url,
                                const CloudRequestOptions& options,
                                const CloudCredentials& credentials = CloudCredentials(),
                                const QByteArray* postBody = nullptr) noexcept;

} // namespace lxe
