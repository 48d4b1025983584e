// Arbitrary bytes as the bodies of a fixture server's replies, parsed as the
// sync and the upload code parse them. The input holds up to eleven bodies
// separated by lines "--": the six replies of a sync cycle (manufacturer
// version and batch, class version and batch, fixture version and batch), then
// the replies to adding a manufacturer, a class and a fixture, to updating and
// to removing one. A fake network answers each request with its body (twice
// at most, then as a refused connection), a sync cycle stores what it accepts
// into a real cache file, and the cache is read back through every library
// call. Nothing may crash, leak or throw.
#include "BodyReply.h"
#include "CacheReadBack.h"
#include "KSFixtureLib/CloudDBInterface.h"
#include "KSFixtureLib/CloudRequest.h"
#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSFixtureLib/CloudSyncThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace path = lxe::cloudpath;

const char* const kPaths[] = {path::kManufacturerVersion, path::kManufacturerGet, path::kFixtureClassVersion,
                              path::kFixtureClassGet,     path::kFixtureVersion,  path::kFixtureGet,
                              path::kManufacturerAdd,     path::kFixtureClassAdd, path::kFixtureAdd,
                              path::kFixtureUpdate,       path::kFixtureRemove};

constexpr int kTimesAnswered = 2;
constexpr int kMaxSpins = 2000;

// A finished reply of status 200 with the given body, or a refused connection.
class FuzzReply : public fuzzing::BodyReply {
public:
    FuzzReply(QNetworkAccessManager::Operation operation, QNetworkRequest const& request, QByteArray body,
              bool refused, QObject* parent)
        : BodyReply(std::move(body), parent)
    {
        setOperation(operation);
        setRequest(request);
        setUrl(request.url());
        if (refused)
            setError(QNetworkReply::ConnectionRefusedError, QStringLiteral("refused"));
        else
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setHeader(QNetworkRequest::ContentLengthHeader, BodySize());
        QTimer::singleShot(0, this, [this] {
            emit metaDataChanged();
            emit readyRead();
            Finish();
        });
    }

    void abort() override
    {
        setError(QNetworkReply::OperationCanceledError, QStringLiteral("aborted"));
        Finish();
    }

private:
    void Finish()
    {
        if (isFinished())
            return;
        setFinished(true);
        emit finished();
    }
};

class FuzzNetwork : public QNetworkAccessManager {
public:
    explicit FuzzNetwork(std::map<QString, QByteArray> bodies) : mBodies(std::move(bodies)) {}
    int Requests() const { return mRequests; }

protected:
    QNetworkReply* createRequest(Operation operation, QNetworkRequest const& request, QIODevice*) override
    {
        ++mRequests;
        const QString path = request.url().path().mid(1);
        const auto found = mBodies.find(path);
        const bool refused = found == mBodies.end() || ++mAnswered[path] > kTimesAnswered;
        return new FuzzReply(operation, request, refused ? QByteArray() : found->second, refused, this);
    }

private:
    std::map<QString, QByteArray> mBodies;
    std::map<QString, int> mAnswered;
    int mRequests = 0;
};

std::map<QString, QByteArray> Bodies(std::uint8_t const* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<char const*>(data), static_cast<int>(size));
    std::map<QString, QByteArray> bodies;
    int start = 0;
    for (const char* name : kPaths) {
        if (start > input.size())
            break;
        int end = input.indexOf("\n--\n", start);
        if (end < 0)
            end = input.size();
        bodies[QString::fromLatin1(name)] = input.mid(start, end - start);
        start = end + 4;
    }
    return bodies;
}

// Runs events until the network has been quiet for a while.
void Settle(FuzzNetwork const& network)
{
    int quiet = 0;
    for (int spin = 0; spin < kMaxSpins && quiet < 3; ++spin) {
        const int before = network.Requests();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        quiet = network.Requests() == before ? quiet + 1 : 0;
    }
}

struct Files {
    fuzzing::TempFolder folder{"cloud-reply-fuzz"};
    QString cache = QString::fromStdString(folder.Path() + "/cache.db");
};

Files const& Setup()
{
    static int argc = 1;
    static char name[] = "cloud_reply_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* const application = new QCoreApplication(argc, argv);
    (void)application;
    fuzzing::StartFrameworkOnce();
    static const Files files;
    return files;
}

lxe::CloudConnectionOptions Options()
{
    lxe::CloudConnectionOptions options;
    options.sync.batchPauseMs = 0;
    options.sync.intervalMs = 3600000;
    options.sync.request.timeoutMs = 3600000;
    options.upload.timeoutMs = 3600000;
    return options;
}

void Sync(std::map<QString, QByteArray> const& bodies, lxe::LocalFixtureDB& cache)
{
    FuzzNetwork network(bodies);
    {
        lxe::CloudSyncLogic logic(network, QStringLiteral("https://fuzz.invalid/"), &cache, Options().sync);
        logic.Sync();
        Settle(network);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Upload(std::map<QString, QByteArray> const& bodies, std::shared_ptr<lxe::LocalFixtureDB> cache)
{
    FuzzNetwork network(bodies);
    std::ostringstream log;
    {
        lxe::CloudDB cloud(network, CAF::String("fuzz.invalid"), CAF::String("user"), CAF::String("secret"),
                           std::move(cache), &log, Options());
        // A class of this input's own: an upload marks its class (an add
        // answered as existing turns the next into an update), which must not
        // carry over to the next input.
        const COMPtr<lxe::FixtureClass> fixtureClass(new lxe::FixtureClass(CAF::String(fuzzing::kClassJson), 0));
        utl::InterfaceArray<IFixtureClass> classes;
        classes.Add(fixtureClass.Get());
        cloud.AddFixtures(classes);
        Settle(network);
        cloud.UpdateFixture(fixtureClass.Get());
        Settle(network);
        cloud.RemoveFixture(fixtureClass->mClassId.GetGuid());
        Settle(network);
    }
    // The connection's thread ends on a thread of its own, holding the
    // cache: joined, as the library's end joins it, before the next input
    // removes the cache file or the process ends under it.
    lxe::CloudSyncThread::JoinRetired();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    Files const& files = Setup();
    QFile::remove(files.cache);
    const std::map<QString, QByteArray> bodies = Bodies(data, size);
    auto cache = std::make_shared<lxe::LocalFixtureDB>(files.cache);
    Sync(bodies, *cache);
    fuzzing::ReadBack(*cache, files.folder.Path());
    Upload(bodies, cache);
    return 0;
}
