/*
 * Runs a real HTTPS server on its own thread for tests and lets them inspect and disturb its
 * traffic. The Listener accepts each socket, gives it the test PKI's leaf certificate and hands it
 * to a Connection, which parses requests out of its buffer, logs them, asks the handler for a
 * response and consults the fault script before answering. All of these share one State through a
 * shared_ptr, and the test thread touches it only under its mutex. The constructor blocks until
 * the server thread reports its port, and the destructor stops that thread's event loop and joins
 * it.
 */
#include "HttpsTestServer.h"

#include "TestPki.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

// OpenSSL tears itself down when the process exits, and a network manager's
// thread that Qt has stopped waiting for may still be ending then, on a busy
// machine: its own OpenSSL state (errors, random generators) is then let go
// of by nobody, and the leak check reports it. Without that teardown each
// thread lets go of its state as it ends, and the process's end takes the
// rest. Set with the test program's static objects, before Qt starts OpenSSL.
[[maybe_unused]] const bool kNoOpenSslTeardownAtExit = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

} // namespace

namespace ks::test {

bool HttpRequest::HasParam(const QString& key) const
{
    // Linear search over the decoded pairs. Param returns a null QString both for a missing key
    // and for a bare key, so HasParam is the only way to tell them apart.
    for (const auto& param : params)
        if (param.first == key)
            return true;
    return false;
}

QString HttpRequest::Param(const QString& key) const
{
    // With duplicate keys the first pair wins, e.g. "a=1&a=2" gives "1".
    for (const auto& param : params)
        if (param.first == key)
            return param.second;
    return QString();
}

// Splits on '&' and then at the first '=' only, so "a=b%3Dc&d+e" gives ("a","b=c") and ("d e",
// null). '+' is replaced before percent decoding, so "%2B" still ends up as '+'.
std::vector<std::pair<QString, QString>> DecodeForm(const QByteArray& text)
{
    const auto decode = [](QByteArray part) {
        part.replace('+', ' ');
        return QUrl::fromPercentEncoding(part);
    };
    std::vector<std::pair<QString, QString>> params;
    // Without this, splitting the empty text would yield one empty item and so a spurious pair.
    if (text.isEmpty())
        return params;
    for (const QByteArray& item : text.split('&')) {
        const int equals = item.indexOf('=');
        if (equals < 0)
            params.emplace_back(decode(item), QString());
        else
            params.emplace_back(decode(item.left(equals)), decode(item.mid(equals + 1)));
    }
    return params;
}

// The handler and clock are set before the thread starts and need no lock afterwards. Every other
// field is read and written under the mutex by both threads.
struct HttpsTestServer::State {
    struct ScriptedFault {
        std::function<bool(const HttpRequest&)> picks;
        Fault fault;
        // skip counts matching requests that are passed over first; times is the number of hits
        // left, negative meaning unlimited and zero meaning spent.
        int skip;
        int times;
    };

    mutable std::mutex mutex;
    Handler handler;
    std::vector<ScriptedFault> faults;
    std::vector<HttpRequest> log;
    int connections = 0;
    int requests = 0;
    std::condition_variable listening;
    bool started = false;
    quint16 port = 0;
    QElapsedTimer clock;

    // The fault for this request, if any, counted off the script.
    bool TakeFault(const HttpRequest& request, Fault& out)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Entries are tried in the order they were added, and spent ones stay in the vector.
        // Example: AddFault("/a", Delay, 1, 1) lets the first /a request through with skip
        // dropping to 0, delays the second (times drops to 0) and ignores /a after that. picks
        // runs under the mutex, so it must not call back into the server's locking methods.
        for (ScriptedFault& scripted : faults) {
            if (!scripted.picks(request))
                continue;
            if (scripted.skip > 0) {
                --scripted.skip;
                continue;
            }
            if (scripted.times == 0)
                continue;
            if (scripted.times > 0)
                --scripted.times;
            out = scripted.fault;
            return true;
        }
        return false;
    }
};

namespace {

QByteArray Reason(int status)
{
    // Any unlisted status gets the phrase "Error", e.g. "HTTP/1.1 500 Error".
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    default: return "Error";
    }
}

QByteArray HeadOf(const HttpResponse& response, qint64 length)
{
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + Reason(response.status) + "\r\n";
    head += "Content-Type: application/json; charset=utf-8\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Connection: keep-alive\r\n";
    // Extra headers follow the fixed ones, so a 3xx fault's Location comes last.
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    return head + "\r\n";
}

} // namespace

// One client connection: reads requests off the socket and answers them in turn.
class HttpsTestServer::Connection : public QObject {
public:
    // Parented to the socket, so the deleteLater on disconnect also destroys this Connection.
    // Timers and lambdas below use mSocket as their context for the same reason.
    Connection(QSslSocket* socket, std::shared_ptr<HttpsTestServer::State> state, int number)
        : QObject(socket), mSocket(socket), mState(std::move(state)), mNumber(number)
    {
        connect(socket, &QSslSocket::readyRead, this, &Connection::Read);
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void Read()
    {
        // The loop drains every complete request in the buffer. An incomplete head or body returns
        // and keeps the bytes, and the next readyRead reparses from the start.
        mBuffer += mSocket->readAll();
        for (;;) {
            const int headEnd = mBuffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            HttpRequest request;
            qint64 length = 0;
            // Splitting on '\n' and then trimming handles the CRLF line ends.
            const QList<QByteArray> lines = mBuffer.left(headEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines[i].indexOf(':');
                const QByteArray name = lines[i].left(colon).trimmed().toLower();
                const QByteArray value = lines[i].mid(colon + 1).trimmed();
                if (name == "content-length")
                    length = value.toLongLong();
                else if (name == "authorization")
                    request.authorization = value;
            }
            // The body must be complete: a head ending at 100 with Content-Length 20 needs 124
            // bytes in the buffer.
            if (mBuffer.size() < headEnd + 4 + length)
                return;
            request.body = mBuffer.mid(headEnd + 4, static_cast<int>(length));
            mBuffer.remove(0, headEnd + 4 + static_cast<int>(length));
            // When there is no '?', question is -1 and mid(0) would decode the whole target. The
            // clear below undoes that for non-POST requests, whereas a POST always takes its form
            // from the body.
            const int question = request.target.indexOf('?');
            request.path = question < 0 ? request.target : request.target.left(question);
            request.params =
                DecodeForm(request.method == "POST" ? request.body : request.target.mid(question + 1));
            if (question < 0 && request.method != "POST")
                request.params.clear();
            Dispatch(std::move(request));
        }
    }

    void Dispatch(HttpRequest request)
    {
        // The request is logged before the handler runs, so requests that are withheld or cut
        // still appear. Their answeredMs stays -1.
        request.connection = mNumber;
        {
            const std::lock_guard<std::mutex> lock(mState->mutex);
            // Numbers run across all connections and are not reset by ClearLog. MarkAnswered later
            // finds the entry by this number.
            request.number = ++mState->requests;
            request.receivedMs = mState->clock.elapsed();
            mState->log.push_back(request);
        }
        const int index = request.number;
        // The handler runs outside the lock and sees every request, faulted or not. The fault is
        // looked up only afterwards.
        HttpResponse response = mState->handler(request);
        Fault fault;
        if (!mState->TakeFault(request, fault)) {
            Answer(index, response);
            return;
        }
        switch (fault.kind) {
        case Fault::kDelay:
            // If the socket is gone before the delay ends, the lambda never runs.
            QTimer::singleShot(fault.value, mSocket, [this, index, response] { Answer(index, response); });
            return;
        case Fault::kNoAnswer: return;
        case Fault::kHeld: Hold(index, response, fault.release); return;
        case Fault::kTrickle: Trickle(index, response, fault.value); return;
        case Fault::kCloseMidBody:
            // The head announces the full length but only half the body is sent, e.g. 5 of 10
            // bytes. The request is never marked answered.
            mSocket->write(HeadOf(response, response.body.size())
                           + response.body.left(response.body.size() / 2));
            mSocket->flush();
            mSocket->disconnectFromHost();
            return;
        case Fault::kStatus:
            response.status = fault.value;
            // Any 3xx status also gets a Location header aimed at port 1 on the loopback address.
            if (fault.value / 100 == 3)
                response.headers.emplace_back("Location", "https://127.0.0.1:1/elsewhere");
            // The status, body and transform faults only alter the handler's response and then
            // answer at once.
            break;
        case Fault::kBody: response.body = fault.body; break;
        case Fault::kTransform: response.body = fault.transform(response.body); break;
        }
        Answer(index, response);
    }

    void Answer(int number, const HttpResponse& response)
    {
        // Answers that come due after the client has gone are dropped, leaving answeredMs at -1.
        if (mSocket->state() != QAbstractSocket::ConnectedState)
            return;
        mSocket->write(HeadOf(response, response.body.size()) + response.body);
        MarkAnswered(number);
    }

    void Trickle(int number, const HttpResponse& response, int pauseMs)
    {
        mSocket->write(HeadOf(response, response.body.size()));
        mSocket->flush();
        // The piece size is the body size divided by eight, rounded up: a 64-byte body goes in
        // eight ticks of 8 bytes. An empty body gives a piece of 1, so one tick writes nothing and
        // marks the request answered.
        const int piece = std::max(1, (response.body.size() + 7) / 8);
        auto* timer = new QTimer(mSocket);
        // The sent count lives behind a shared_ptr because the lambda is not mutable, yet the
        // count must persist across ticks.
        auto sent = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, mSocket, [this, number, response, piece, timer, sent] {
            if (mSocket->state() != QAbstractSocket::ConnectedState) {
                timer->deleteLater();
                return;
            }
            mSocket->write(response.body.mid(*sent, piece));
            mSocket->flush();
            *sent += piece;
            if (*sent < response.body.size())
                return;
            timer->deleteLater();
            MarkAnswered(number);
        });
        timer->start(pauseMs);
    }

    void Hold(int number, const HttpResponse& response, std::shared_ptr<std::atomic<bool>> release)
    {
        auto* timer = new QTimer(mSocket);
        // The flag is polled every 5 ms on the server thread while the test sets it from its own
        // thread. If the flag is never set, polling stops only when the socket is destroyed.
        QObject::connect(timer, &QTimer::timeout, mSocket, [this, number, response, release, timer] {
            if (!*release)
                return;
            timer->deleteLater();
            Answer(number, response);
        });
        timer->start(5);
    }

    void MarkAnswered(int number)
    {
        const std::lock_guard<std::mutex> lock(mState->mutex);
        // If ClearLog ran before the answer, no entry matches and the answer goes unrecorded.
        for (HttpRequest& logged : mState->log)
            if (logged.number == number)
                logged.answeredMs = mState->clock.elapsed();
    }

    QSslSocket* mSocket;
    std::shared_ptr<HttpsTestServer::State> mState;
    int mNumber;
    QByteArray mBuffer;
};

class HttpsTestServer::Listener : public QTcpServer {
public:
    explicit Listener(std::shared_ptr<State> state) : mState(std::move(state)) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        // A descriptor that cannot be adopted is dropped without being counted.
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        const TestPki& pki = TestPki::Get();
        socket->setLocalCertificate(pki.leaf);
        socket->setPrivateKey(pki.leafKey);
        int number = 0;
        {
            const std::lock_guard<std::mutex> lock(mState->mutex);
            number = ++mState->connections;
        }
        // The Connection frees itself along with the socket; nothing else keeps hold of it.
        new Connection(socket, mState, number);
        socket->startServerEncryption();
    }

private:
    std::shared_ptr<State> mState;
};

// Everything of the server is made, used and destroyed on this thread; the
// test's thread reaches it only through the state's lock.
class HttpsTestServer::ServerThread : public QThread {
public:
    explicit ServerThread(std::shared_ptr<State> state) : mState(std::move(state)) {}

protected:
    // The Listener lives on this thread's stack, so it and its sockets are created and destroyed
    // here when exec returns.
    void run() override
    {
        {
            Listener listener(mState);
            const bool listening = listener.listen(QHostAddress::LocalHost);
            {
                const std::lock_guard<std::mutex> lock(mState->mutex);
                // started is set even when listen fails, so the constructor never waits forever.
                // Port 0 marks the failure, and exec is then skipped so the thread just ends.
                mState->port = listening ? listener.serverPort() : 0;
                mState->started = true;
            }
            mState->listening.notify_all();
            if (listening)
                exec();
        }
    }

private:
    std::shared_ptr<State> mState;
};

HttpsTestServer::HttpsTestServer(Handler handler) : mState(std::make_shared<State>())
{
    // The PKI is obtained here before the server thread starts, so that thread's first use of
    // TestPki::Get is not the first call.
    TestPki::Get();
    mState->handler = std::move(handler);
    mState->clock.start();
    mThread = std::make_unique<ServerThread>(mState);
    mThread->start();
    std::unique_lock<std::mutex> lock(mState->mutex);
    // The predicate covers both a notify that happens before this wait and spurious wakeups.
    mState->listening.wait(lock, [this] { return mState->started; });
    EXPECT_NE(mState->port, 0);
}

HttpsTestServer::~HttpsTestServer()
{
    // quit ends exec and wait joins the thread, after which no server code runs. If listening
    // failed, run has already returned and both calls return at once.
    mThread->quit();
    mThread->wait();
}

quint16 HttpsTestServer::Port() const
{
    const std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->port;
}

QString HttpsTestServer::BaseUrl() const
{
    // If listening failed, this yields a URL with port 0.
    return QStringLiteral("https://127.0.0.1:%1/").arg(Port());
}

void HttpsTestServer::AddFault(const QByteArray& path, const Fault& fault, int skip, int times)
{
    // An empty path matches every request. Otherwise the path is compared against the target with
    // its query removed.
    AddFaultWhen([path](const HttpRequest& request) { return path.isEmpty() || request.path == path; },
                 fault,
                 skip,
                 times);
}

void HttpsTestServer::AddFaultWhen(std::function<bool(const HttpRequest&)> picks, const Fault& fault,
                                   int skip, int times)
{
    const std::lock_guard<std::mutex> lock(mState->mutex);
    mState->faults.push_back({std::move(picks), fault, skip, times});
}

void HttpsTestServer::ClearFaults()
{
    const std::lock_guard<std::mutex> lock(mState->mutex);
    mState->faults.clear();
}

std::vector<HttpRequest> HttpsTestServer::Log() const
{
    const std::lock_guard<std::mutex> lock(mState->mutex);
    // Returns a snapshot, so later answers do not update the answeredMs of entries already
    // returned.
    return mState->log;
}

void HttpsTestServer::ClearLog()
{
    const std::lock_guard<std::mutex> lock(mState->mutex);
    mState->log.clear();
}

int HttpsTestServer::ConnectionCount() const
{
    const std::lock_guard<std::mutex> lock(mState->mutex);
    // Counts every adopted socket since start; the count is never lowered on disconnect.
    return mState->connections;
}

} // namespace ks::test
