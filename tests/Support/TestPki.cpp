/*
 * Builds a throwaway certificate authority and a localhost leaf certificate by running the openssl
 * command in a temporary folder, then loads the results into Qt types. RunOpenssl runs one openssl
 * step, ReadFile loads what it wrote, and MakePki chains the steps in order: a CA, a leaf key with
 * its signing request, then the leaf signed by the CA. Get keeps the result in a function-local
 * static, so the commands run at most once per process.
 */
#include "TestPki.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ks::test {

namespace {

// Output and errors are merged into one channel, so a failure message carries openssl's own
// complaint. A step counts as failed if it runs past 60 seconds, crashes, or exits non-zero.
// Failure is a non-fatal gtest failure, so the calling test goes on and sees a null certificate.
bool RunOpenssl(const QString& folder, const QStringList& arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        ADD_FAILURE() << "openssl " << arguments.join(' ').toStdString() << ": "
                      << openssl.readAll().toStdString();
        return false;
    }
    return true;
}

QByteArray ReadFile(const QString& path)
{
    // A file that cannot be opened gives an empty array, which later yields a null certificate or
    // key instead of throwing.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TestPki MakePki()
{
    // The temporary folder and everything in it is removed when this function returns, after all
    // three files have been read.
    QTemporaryDir dir;
    const QString folder = dir.path();
    QFile extensions(folder + QStringLiteral("/leaf.ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        return TestPki();
    // Extensions for the leaf only: not a CA, valid for both the host name and the loopback
    // address, usable for server authentication.
    extensions.write("basicConstraints=CA:FALSE\n"
                     "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                     "extendedKeyUsage=serverAuth\n");
    extensions.close();
    // A fresh prime256v1 EC key for each request; -nodes leaves it unencrypted so QSslKey can load
    // it without a passphrase.
    const QStringList ecKey = {QStringLiteral("-newkey"),
                               QStringLiteral("ec"),
                               QStringLiteral("-pkeyopt"),
                               QStringLiteral("ec_paramgen_curve:prime256v1"),
                               QStringLiteral("-nodes")};
    // The steps are joined by &&, so a failing step skips the rest; the leaf step needs ca.pem,
    // ca.key and leaf.csr from the steps before it.
    const bool made = RunOpenssl(folder,
                                 QStringList{"req", "-x509"} + ecKey
                                     + QStringList{"-keyout",
                                                   "ca.key",
                                                   "-out",
                                                   "ca.pem",
                                                   "-days",
                                                   "2",
                                                   "-subj",
                                                   "/CN=Velmora Test CA",
                                                   "-addext",
                                                   "basicConstraints=critical,CA:TRUE",
                                                   "-addext",
                                                   "keyUsage=critical,keyCertSign"})
        && RunOpenssl(folder,
                      QStringList{"req"} + ecKey
                          + QStringList{"-keyout", "leaf.key", "-out", "leaf.csr", "-subj", "/CN=localhost"})
        && RunOpenssl(folder,
                      {"x509",
                       "-req",
                       "-in",
                       "leaf.csr",
                       "-CA",
                       "ca.pem",
                       "-CAkey",
                       "ca.key",
                       "-CAcreateserial",
                       "-out",
                       "leaf.pem",
                       "-days",
                       "2",
                       "-extfile",
                       "leaf.ext"});
    if (!made)
        return TestPki();
    // Each certificate, and the key read as EC, is null if its file could not be read or parsed.
    TestPki pki;
    pki.ca = QSslCertificate(ReadFile(folder + QStringLiteral("/ca.pem")));
    pki.leaf = QSslCertificate(ReadFile(folder + QStringLiteral("/leaf.pem")));
    pki.leafKey = QSslKey(ReadFile(folder + QStringLiteral("/leaf.key")), QSsl::Ec);
    return pki;
}

} // namespace

const TestPki& TestPki::Get()
{
    // The static is initialised on the first call only, while the checks run on every call, so
    // each test that uses a failed setup reports it.
    static const TestPki pki = MakePki();
    EXPECT_FALSE(pki.ca.isNull());
    EXPECT_FALSE(pki.leafKey.isNull());
    return pki;
}

QSslConfiguration TestPki::ClientConfiguration() const
{
    // Starts from the default configuration but replaces its CA list, so only certificates signed
    // by the test CA verify.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({ca});
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

} // namespace ks::test
