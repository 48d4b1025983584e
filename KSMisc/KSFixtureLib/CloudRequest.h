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

// A request with the form content type, redirects not followed, no cached
// credentials reused, and the options' TLS set-up.
QNetworkRequest MakeCloudRequest(const QUrl& url, const CloudRequestOptions& options);

// Adds "Authorization: Basic ..." when the user name is not empty.
void SetCloudCredentials(QNetworkRequest& request, const QString& user, const QString& password);

} // namespace lxe
