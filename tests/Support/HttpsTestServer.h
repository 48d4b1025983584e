#pragma once

// A real HTTPS server on 127.0.0.1 for the network tests: a QTcpServer on its
// own thread whose connections are QSslSockets with the test PKI's leaf
// certificate, speaking HTTP/1.1 with keep-alive and Content-Length. Every
// request goes to a handler (called on the server thread) and into a request
// log; a fault script can delay, withhold, cut or replace the answers.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ks::test {

struct HttpRequest {
    QByteArray method;
    QByteArray target; // as sent, query included
    QByteArray path; // the target without its query
    QByteArray body; // as sent
    // The form of the query (GET) or body (POST), decoded as a server does:
    // '+' is a blank, then percent escapes; a bare key has a null value.
    std::vector<std::pair<QString, QString>> params;
    QByteArray authorization; // the header's value, empty when absent
    int number = 0; // numbered from 1 in order of arrival
    int connection = 0; // numbered from 1 in order of arrival
    qint64 receivedMs = 0; // since the server started
    qint64 answeredMs = -1; // -1 while (or when never) answered

    bool HasParam(const QString& key) const;
    QString Param(const QString& key) const;
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
};

struct Fault {
    enum Kind { kDelay, kNoAnswer, kCloseMidBody, kStatus, kBody, kTransform, kTrickle, kHeld };
    Kind kind = kDelay;
    int value = 0; // milliseconds of kDelay and kTrickle, status of kStatus
    QByteArray body;
    std::function<QByteArray(const QByteArray&)> transform;
    std::shared_ptr<std::atomic<bool>> release; // of kHeld

    static Fault Delay(int ms) { return {kDelay, ms, {}, {}, {}}; }
    // The head at once, then the body in eight pieces, ms apart.
    static Fault Trickle(int ms) { return {kTrickle, ms, {}, {}, {}}; }
    static Fault NoAnswer() { return {kNoAnswer, 0, {}, {}, {}}; }
    static Fault CloseMidBody() { return {kCloseMidBody, 0, {}, {}, {}}; }
    static Fault Status(int status) { return {kStatus, status, {}, {}, {}}; }
    static Fault Body(QByteArray body) { return {kBody, 0, std::move(body), {}, {}}; }
    static Fault Transform(std::function<QByteArray(const QByteArray&)> change)
    {
        return {kTransform, 0, {}, std::move(change), {}};
    }
    // Answered once the test sets the flag.
    static Fault Held(std::shared_ptr<std::atomic<bool>> flag) { return {kHeld, 0, {}, {}, std::move(flag)}; }
};

class HttpsTestServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit HttpsTestServer(Handler handler);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    quint16 Port() const;
    // "https://127.0.0.1:<port>/"
    QString BaseUrl() const;

    // The fault applies to requests for the path (any path when empty) that
    // arrive from now on: it skips the first skip of them, then hits times of
    // them (every later one when times is negative).
    void AddFault(const QByteArray& path, const Fault& fault, int skip = 0, int times = 1);
    // The same for the requests that the test picks (called on the server
    // thread, with the request as it arrived).
    void AddFaultWhen(std::function<bool(const HttpRequest&)> picks, const Fault& fault, int skip = 0,
                      int times = 1);
    void ClearFaults();

    std::vector<HttpRequest> Log() const;
    void ClearLog();
    int ConnectionCount() const;

private:
    class Connection;
    class Listener;
    class ServerThread;
    struct State;

    std::shared_ptr<State> mState;
    std::unique_ptr<ServerThread> mThread;
};

// Form text to pairs, as a server decodes it.
std::vector<std::pair<QString, QString>> DecodeForm(const QByteArray& text);

} // namespace ks::test
