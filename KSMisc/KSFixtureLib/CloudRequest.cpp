#include "KSFixtureLib/CloudRequest.h"

namespace lxe {

CloudForm& CloudForm::Add(const QString& key, const QString& value)
{
    mItems.emplace_back(key, value);
    return *this;
}

CloudForm& CloudForm::Add(const QString& key, quint64 value)
{
    return Add(key, QString::number(value));
}

QByteArray CloudForm::Encoded() const
{
    QByteArray text;
    for (const auto& [key, value] : mItems) {
        if (!text.isEmpty())
            text += '&';
        text += QUrl::toPercentEncoding(key);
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

QNetworkRequest MakeCloudRequest(const QUrl& url, const CloudRequestOptions& options)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setSslConfiguration(options.ssl);
    return request;
}

void SetCloudCredentials(QNetworkRequest& request, const QString& user, const QString& password)
{
    if (user.isEmpty())
        return;
    const QByteArray pair = user.toUtf8() + ':' + password.toUtf8();
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Basic " + pair.toBase64());
}

} // namespace lxe
