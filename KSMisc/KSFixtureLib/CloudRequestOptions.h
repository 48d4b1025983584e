#pragma once

// How requests to a fixture server are made: the TLS set-up the client trusts
// and the limits that keep a stalled or runaway server from wedging a caller.
// The shell fills the limits from its settings ("SyncRequestTimeoutMs",
// "UploadRequestTimeoutMs", "ServerReplyMaxBytes").

#include <QSslConfiguration>
#include <QtGlobal>

namespace lxe {

struct CloudRequestOptions {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // How long a request may go without a byte moving.
    int timeoutMs = 30000;
    qint64 maxReplyBytes = 64 * 1024 * 1024;
};

} // namespace lxe
