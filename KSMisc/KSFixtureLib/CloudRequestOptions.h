#pragma once

// How requests to a fixture server are made: the TLS set-up the client trusts
// and the limits that keep a stalled or runaway server from wedging a caller.
// The shell fills the limits from its settings ("SyncRequestTimeoutMs",
// "UploadRequestTimeoutMs", "ServerReplyMaxBytes").

#include <QSslConfiguration>
#include <QtGlobal>

namespace lxe {

constexpr qint64 kDefaultMaxReplyBytes = 32 * 1024 * 1024;

// What a reply of one fixture record needs beside its definition: the other
// fields and the envelope, names of any length a server keeps included.
constexpr qint64 kFixtureRecordEnvelopeBytes = 64 * 1024;

// The smallest reply cap that lets a definition of this size through. The
// servers send the enciphered form, hexadecimal text, which JSON carries
// unescaped.
constexpr qint64 ReplyBytesForDefinition(qint64 definitionBytes)
{
    return definitionBytes + kFixtureRecordEnvelopeBytes;
}

struct CloudRequestOptions {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // How long a request may go without a byte moving.
    int timeoutMs = 30000;
    // A batch of 20 large fixtures in their enciphered form, with room to spare.
    qint64 maxReplyBytes = kDefaultMaxReplyBytes;
};

} // namespace lxe
