/*
 * Turns ordered key/value pairs into percent-encoded form text, builds HTTPS URLs from a host and
 * a request path, and fills and sends Qt network requests. The form's text serves as the query of
 * a GET or the body of a POST, and SendCloudRequest calls SetUpCloudRequest inside a Qt barrier
 * before sending.
 */
#include "KSFixtureLib/CloudRequest.h"

#include "Base/CallIntoQt.h"

#include <QNetworkAccessManager>

namespace lxe {

CloudForm& CloudForm::Add(const QString& key, const QString& value)
{
    mItems.emplace_back(key, value);
    return *this;
}

CloudForm& CloudForm::Add(const QString& key, quint64 value)
{
    // The number goes in as its decimal text, so 42 is sent as "42".
    return Add(key, QString::number(value));
}

QByteArray CloudForm::Encoded() const
{
    QByteArray text;
    for (const auto& [key, value] : mItems) {
        // '&' goes only between items: Add("a","1") then Add("b",QString()) encodes as "a=1&b".
        if (!text.isEmpty())
            text += '&';
        text += QUrl::toPercentEncoding(key);
        // A null value writes the bare key; an empty but non-null one writes "key=".
        if (!value.isNull())
            text += '=' + QUrl::toPercentEncoding(value);
    }
    return text;
}

QUrl CloudBaseUrl(const QString& host)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(QStringLiteral("/"));
    return url;
}

QUrl CloudRequestUrl(const QUrl& base, const char* path, const CloudForm& query)
{
    QByteArray text = base.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment) + path;
    if (!query.IsEmpty())
        text += '?' + query.Encoded();
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

void SetUpCloudRequest(QNetworkRequest& request, const CloudRequestOptions& options,
                       const CloudCredentials& credentials)
{
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setSslConfiguration(options.ssl);
    // Without a user name no Authorization header is set, and the password goes unused.
    if (credentials.user.isEmpty())
        return;
    // The Basic header carries the base64 of the UTF-8 text "user:password".
    const QByteArray pair = credentials.user.toUtf8() + ':' + credentials.password.toUtf8();
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Basic " + pair.toBase64());
}

QNetworkReply* SendCloudRequest(QNetworkAccessManager& manager, const QUrl& url,
                                const CloudRequestOptions& options, const CloudCredentials& credentials,
                                const QByteArray* postBody) noexcept
{
    // Made by a barrier of its own, the request lives here, outside the one
    // that fills and sends it (Base/CallIntoQt.h).
    QNetworkRequest request = ks::CallIntoQtAlone([&url] { return QNetworkRequest(url); });
    return ks::CallIntoQtAlone([&] {
        SetUpCloudRequest(request, options, credentials);
        return postBody != nullptr ? manager.post(request, *postBody) : manager.get(request);
    });
}

} // namespace lxe
