#pragma once

// What the fixture server client tests share: a loopback fixture server, the
// options that trust its certificate, stored fixture texts, and the contents
// of a server and of a cache in one comparable text.

#include "KSFixtureLib/CloudSyncOptions.h"
#include "LocalDBTestUtil.h"
#include "Support/FixtureServerModel.h"
#include "Support/HttpsTestServer.h"

#include <QNetworkRequest>
#include <QString>

#include <functional>
#include <mutex>
#include <random>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;

namespace cloud_test {

struct LoopbackServer {
    using Hook = std::function<void(ks::test::HttpRequest&)>;

    // Runs on the server thread before the model answers each request; it may
    // change the request or the model.
    void SetHook(Hook hook);

    // The server thread's event loop needs the application object first.
    bool application = (localdb_test::EnsureCoreApplication(), true);
    ks::test::FixtureServerModel model;
    std::mutex hookMutex;
    Hook hook;
    ks::test::HttpsTestServer server{[this](const ks::test::HttpRequest& request) {
        ks::test::HttpRequest changed = request;
        {
            const std::lock_guard<std::mutex> lock(hookMutex);
            if (hook)
                hook(changed);
        }
        return model.Handle(changed);
    }};
};

// Trusts the test CA; short limits and pauses so failures show quickly.
lxe::CloudSyncOptions FastOptions();

// The enciphered text of a small class with the given number of modes.
QString StoredDefinition(int modes);

// The enciphered text of a class of at least that many bytes, and its mode count.
QString DefinitionOfAtLeast(int bytes, int& modes);

// Fills the server with manufacturers, classes and fixtures spread over them.
void Populate(ks::test::FixtureServerModel& model, int manufacturers, int classes, int fixtures);

// One random change: a new manufacturer, class or fixture, an update or a removal.
void RandomChange(ks::test::FixtureServerModel& model, std::mt19937& random);

// The server's live content and the cache's content as lines of one form.
std::string ServerContent(const ks::test::FixtureServerModel& model);
std::string CacheContent(const QString& path);

// Runs the event loop until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs);

// Runs the event loop until the condition holds, for as long as the sync
// moves: it gives up only once the server has been asked nothing new (no
// request target it had not seen) for the idle time. A loaded machine only
// slows the sync; one that stops, or asks the same things again and again,
// fails the wait.
bool WaitWhileMoving(const std::function<bool()>& condition, const LoopbackServer& loopback,
                     int idleMs = 60000);

// Waits for the reply to finish; it is the caller's.
QNetworkReply* Finished(QNetworkReply* reply);

// Every request was sent only after the one before it had been answered.
bool OneAtATime(const std::vector<ks::test::HttpRequest>& log);

} // namespace cloud_test
