// Requests as they reach a real HTTPS server: the form encoding, the headers,
// the credentials and TLS verification.

#include "KSFixtureLib/CloudRequest.h"

#include "CloudTestUtil.h"
#include "LocalDBTestUtil.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace cloud_test;
using lxe::CloudForm;

// Each case adds its value under the key "k", so only the value part differs. A '+' becomes %2B
// rather than staying literal, so a server that reads '+' as a space still gets a plus. An empty
// QString gives "k=", while a null QString gives the bare key with no '='.
TEST(CloudRequestTest, FormTextEncodesEveryDelimiter)
{
    struct Case {
        const char* name;
        QString value;
        const char* encoded;
    };
    // "100%25" becomes "100%2525": the input's '%' is encoded as %25 and is never read as an
    // escape already made. è is encoded as its two UTF-8 bytes, C3 A8.
    const Case kCases[] = {
        {"plus stays a plus", QStringLiteral("A+B Lighting"), "k=A%2BB%20Lighting"},
        {"delimiters", QStringLiteral("a&b=c"), "k=a%26b%3Dc"},
        {"percent is not decoded", QStringLiteral("100%25"), "k=100%2525"},
        {"braces of a GUID", QStringLiteral("{0A1B}"), "k=%7B0A1B%7D"},
        {"non-ASCII as UTF-8", QStringLiteral("Lumière"), "k=Lumi%C3%A8re"},
        {"empty value", QStringLiteral(""), "k="},
        {"null value is the bare key", QString(), "k"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CloudForm().Add(QStringLiteral("k"), c.value).Encoded(), QByteArray(c.encoded));
    }
    // Integer values are written in decimal, and pairs are joined by '&' in the order they were
    // added.
    EXPECT_EQ(CloudForm().Add(QStringLiteral("startid"), 101).Add(QStringLiteral("count"), 5).Encoded(),
              QByteArray("startid=101&count=5"));
}

TEST(CloudRequestTest, UrlIsTheBaseTextFollowedByThePath)
{
    // A bare host becomes an https URL with a trailing slash, so a path can follow it directly.
    const QUrl base = lxe::CloudBaseUrl(QStringLiteral("fixtures.example.com"));
    EXPECT_EQ(base.toString(), QStringLiteral("https://fixtures.example.com/"));
    // The form's Encoded text becomes the query unchanged. The null "desc" therefore shows up as
    // the bare "desc" at the end.
    const QUrl url = lxe::CloudRequestUrl(base,
                                          lxe::cloudpath::kManufacturerAdd,
                                          CloudForm()
                                              .Add(QStringLiteral("manu"), QStringLiteral("A+B Lighting"))
                                              .Add(QStringLiteral("desc"), QString()));
    EXPECT_EQ(
        url.toEncoded(),
        QByteArray("https://fixtures.example.com/index.php/manufacturer/add?manu=A%2BB%20Lighting&desc"));
    // With no form, no '?' is added to the URL.
    EXPECT_EQ(lxe::CloudRequestUrl(base, lxe::cloudpath::kFixtureAdd).toEncoded(),
              QByteArray("https://fixtures.example.com/index.php/fixture/add"));
}

TEST(CloudRequestTest, HeadersAndCredentials)
{
    lxe::CloudRequestOptions options;
    QNetworkRequest request(QUrl(QStringLiteral("https://h/")));
    // An empty user name produces no Authorization header, even when a password is given.
    lxe::SetUpCloudRequest(request, options, {QString(), QStringLiteral("secret")});
    EXPECT_EQ(request.header(QNetworkRequest::ContentTypeHeader).toString(),
              QStringLiteral("application/x-www-form-urlencoded"));
    EXPECT_EQ(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
              static_cast<int>(QNetworkRequest::ManualRedirectPolicy));
    EXPECT_EQ(request.attribute(QNetworkRequest::AuthenticationReuseAttribute).toInt(),
              static_cast<int>(QNetworkRequest::Manual));
    EXPECT_FALSE(request.hasRawHeader("Authorization"));
    lxe::SetUpCloudRequest(request, options, {QStringLiteral("fixture_user"), QStringLiteral("p@ss:word")});
    // The password's own ':' is kept as it is; the header is the base64 of "user:password".
    // Calling SetUpCloudRequest again on the same request adds the header that the first call left
    // out.
    EXPECT_EQ(request.rawHeader("Authorization"), "Basic " + QByteArray("fixture_user:p@ss:word").toBase64());
}

class CloudRequestServerTest : public ::testing::Test {
protected:
    void SetUp() override { localdb_test::EnsureCoreApplication(); }

    // mBase is built from mLoopback's server, so mLoopback must stay declared before mBase for its
    // initialiser to run first.
    LoopbackServer mLoopback;
    lxe::CloudSyncOptions mOptions = FastOptions();
    QUrl mBase = QUrl(mLoopback.server.BaseUrl());
};

// What the server decodes is exactly the text that was given, in a query and in a body.
TEST_F(CloudRequestServerTest, ServerDecodesTheGivenTextFromQueryAndBody)
{
    // The string holds '+', '&', '=', '%', braces and a non-ASCII letter, so every delimiter must
    // survive both the query and the body.
    const QString tricky = QStringLiteral("A+B Lighting & Co = 100%25 {é}");
    const CloudForm form =
        CloudForm().Add(QStringLiteral("manu"), tricky).Add(QStringLiteral("desc"), QString());
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> get(Finished(lxe::SendCloudRequest(
        manager, lxe::CloudRequestUrl(mBase, lxe::cloudpath::kManufacturerAdd, form), mOptions.request)));
    const QByteArray body = form.Encoded();
    // Passing a body pointer makes SendCloudRequest send a POST, and the log checks for that
    // method.
    std::unique_ptr<QNetworkReply> post(Finished(lxe::SendCloudRequest(
        manager, lxe::CloudRequestUrl(mBase, lxe::cloudpath::kFixtureAdd), mOptions.request, {}, &body)));
    EXPECT_EQ(get->error(), QNetworkReply::NoError);
    const auto log = mLoopback.server.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].method, "GET");
    // The GET's query is byte for byte the text sent as the POST body, so both ways of sending
    // share one encoding.
    EXPECT_EQ(log[0].target, "/index.php/manufacturer/add?" + body);
    EXPECT_EQ(log[0].Param(QStringLiteral("manu")), tricky);
    EXPECT_TRUE(log[0].HasParam(QStringLiteral("desc")));
    // A null value reaches the server as a parameter that is present but null, not as an empty
    // string.
    EXPECT_TRUE(log[0].Param(QStringLiteral("desc")).isNull());
    EXPECT_EQ(log[1].method, "POST");
    EXPECT_EQ(log[1].target, "/index.php/fixture/add");
    EXPECT_EQ(log[1].body, body);
    EXPECT_EQ(log[1].Param(QStringLiteral("manu")), tricky);
    // Both requests from one manager go over one server connection.
    EXPECT_EQ(log[0].connection, log[1].connection) << "keep-alive";
    // The server's model stores the fully decoded name.
    EXPECT_EQ(mLoopback.model.Manufacturers().at(0).name, tricky);
}

TEST_F(CloudRequestServerTest, CredentialsTravelInTheHeaderOnly)
{
    mLoopback.model.RequireCredentials(QStringLiteral("fixture_user"), QStringLiteral("s3cret"));
    QNetworkAccessManager manager;
    const QUrl url = lxe::CloudRequestUrl(mBase,
                                          lxe::cloudpath::kFixtureClassAdd,
                                          CloudForm().Add(QStringLiteral("class"), QStringLiteral("Spot")));
    // With no credentials, the server's refusal surfaces as AuthenticationRequiredError.
    std::unique_ptr<QNetworkReply> refused(Finished(lxe::SendCloudRequest(manager, url, mOptions.request)));
    EXPECT_EQ(refused->error(), QNetworkReply::AuthenticationRequiredError);
    std::unique_ptr<QNetworkReply> accepted(Finished(lxe::SendCloudRequest(
        manager, url, mOptions.request, {QStringLiteral("fixture_user"), QStringLiteral("s3cret")})));
    EXPECT_EQ(accepted->error(), QNetworkReply::NoError);
    // The manager must not add what it may have learnt to a request without them.
    std::unique_ptr<QNetworkReply> again(Finished(lxe::SendCloudRequest(manager, url, mOptions.request)));
    const auto log = mLoopback.server.Log();
    ASSERT_EQ(log.size(), 3u);
    // Only the request that was given credentials carries the header. The third shows the manager
    // did not reuse them, as AuthenticationReuseAttribute Manual asks.
    EXPECT_TRUE(log[0].authorization.isEmpty());
    EXPECT_FALSE(log[1].authorization.isEmpty());
    EXPECT_TRUE(log[2].authorization.isEmpty());
    // The password never appears in any request target.
    for (const auto& entry : log)
        EXPECT_FALSE(entry.target.contains("s3cret"));
}

// A fresh manager and a fresh server: pooled connections would skip the handshake.
TEST(CloudRequestTlsTest, UntrustedCertificateFails)
{
    // The options here are the defaults, not FastOptions. The loopback server's certificate is
    // therefore not accepted, and the handshake fails before any request is logged.
    localdb_test::EnsureCoreApplication();
    LoopbackServer loopback;
    QNetworkAccessManager manager;
    const QUrl url =
        lxe::CloudRequestUrl(QUrl(loopback.server.BaseUrl()), lxe::cloudpath::kManufacturerVersion);
    std::unique_ptr<QNetworkReply> reply(
        Finished(lxe::SendCloudRequest(manager, url, lxe::CloudRequestOptions())));
    EXPECT_EQ(reply->error(), QNetworkReply::SslHandshakeFailedError);
    EXPECT_TRUE(loopback.server.Log().empty());
}

} // namespace
