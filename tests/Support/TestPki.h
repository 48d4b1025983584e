#pragma once

// A test certificate authority and a leaf certificate for localhost and
// 127.0.0.1, made with the openssl command the first time they are asked for
// (committed certificates would expire). Clients trust the CA through the
// configuration given here; nothing ignores TLS errors.

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace ks::test {

struct TestPki {
    QSslCertificate ca;
    QSslCertificate leaf;
    QSslKey leafKey;

    // Made once per process; fails the calling test when openssl fails.
    static const TestPki& Get();

    // A client configuration that trusts the test CA alone, peer verification on.
    QSslConfiguration ClientConfiguration() const;
};

} // namespace ks::test
