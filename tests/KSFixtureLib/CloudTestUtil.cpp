/*
 * Builds the helpers that the fixture server client tests share: sync options with short limits,
 * stored class texts made with the localdb_test builders, ways to fill and randomly change a
 * FixtureServerModel, and waits that pump the Qt event loop. ServerContent and CacheContent write
 * the same line format, one M, C or F line per manufacturer, class and fixture, so a test can
 * compare the loopback server's live content with a cache file as two strings. The waits call
 * processEvents on the calling thread between checks, so queued signals and network replies for
 * that thread are delivered while a test waits.
 */
#include "CloudTestUtil.h"

#include "LocalDBTestUtil.h"
#include "Support/TestPki.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <set>
#include <sstream>

namespace cloud_test {

using ks::test::FixtureServerModel;

lxe::CloudSyncOptions FastOptions()
{
    lxe::CloudSyncOptions options;
    // The client trusts the certificate that the loopback HttpsTestServer presents, taken from the
    // same TestPki singleton.
    options.request.ssl = ks::test::TestPki::Get().ClientConfiguration();
    options.request.timeoutMs = 2000;
    // Sync polls every 20 ms with no pause between batches, so tests see several sync cycles well
    // inside their waits.
    options.intervalMs = 20;
    options.batchPauseMs = 0;
    return options;
}

QString StoredDefinition(int modes)
{
    using namespace localdb_test;
    std::vector<ModeDesc> modeList;
    // Mode 0 is named Basic and every later mode Extended; each mode carries the same two
    // channels. DefinitionOfAtLeast relies on the text getting longer as this count rises.
    for (int m = 0; m < modes; ++m)
        modeList.push_back({m == 0 ? "Basic" : "Extended",
                            0,
                            {{{1, 1, 0, 0, "Dim"}, {8, 1, 1, 1, "Gobo", 0, 255, "Gobos"}}}});
    const lxe::FixtureDefn defn =
        MakeDefn(modeList, {{"Gobos", {{0, 9, "Open", {}}, {10, 19, "Star", 0xff00ff00u}}}});
    const COMPtr<lxe::FixtureClass> fixtureClass = MakeClass(CAF::String("Spot"), defn);
    const CAF::String text = fixtureClass->AsEncryptedHex();
    // text.A holds text.Len() UTF-16 units, and fromUtf16 copies them into the returned QString.
    return QString::fromUtf16(text.A, static_cast<int>(text.Len()));
}

QString DefinitionOfAtLeast(int bytes, int& modes)
{
    // The search starts from a one-mode class and only grows, so the returned text is the first
    // one found that reaches the size.
    modes = 1;
    QString definition = StoredDefinition(modes);
    while (definition.size() < bytes) {
        // The mode count scales by how short the text still is, and it rises by at least one.
        // Example: a one-mode text of 1000 chars with bytes = 10000 gives max(2, 1 * 10000 / 1000)
        // = 10 modes, then the loop checks again. The product is taken in qint64 so large byte
        // targets cannot overflow int.
        modes = std::max(modes + 1, static_cast<int>(static_cast<qint64>(modes) * bytes / definition.size()));
        definition = StoredDefinition(modes);
    }
    return definition;
}

void LoopbackServer::SetHook(Hook change)
{
    // The server thread reads the hook under this same mutex before it answers each request, so a
    // test can swap the hook while requests are in flight.
    const std::lock_guard<std::mutex> lock(hookMutex);
    hook = std::move(change);
}

namespace {

QString NewGuid()
{
    return QUuid::createUuid().toString().toUpper();
}

FixtureServerModel::Fixture NewFixture(const QString& name, int manufacturer, int fixtureClass, int modes)
{
    // Both texts are built once, on the first call. modes must be 1 or 2, because it indexes this
    // two-entry array as modes - 1.
    static const QString definitions[] = {StoredDefinition(1), StoredDefinition(2)};
    FixtureServerModel::Fixture fixture;
    fixture.guid = NewGuid();
    fixture.name = name;
    fixture.manufacturerId = manufacturer;
    fixture.classId = fixtureClass;
    fixture.numModes = modes;
    fixture.definition = definitions[modes - 1];
    return fixture;
}

} // namespace

void Populate(FixtureServerModel& model, int manufacturers, int classes, int fixtures)
{
    // Names are numbered from 1.
    for (int m = 1; m <= manufacturers; ++m)
        model.AddManufacturer(QStringLiteral("Maker %1").arg(m));
    for (int c = 1; c <= classes; ++c)
        model.AddFixtureClass(QStringLiteral("Class %1").arg(c));
    // Ids are spread as 1 + f % count, with a mode count of 1 or 2. Example: with 3 manufacturers
    // and 2 classes, fixture 1 gets manufacturer 2, class 2 and 2 modes, and fixture 3 gets
    // manufacturer 1, class 2 and 2 modes. manufacturers and classes must be nonzero.
    for (int f = 1; f <= fixtures; ++f)
        model.AddFixture(NewFixture(
            QStringLiteral("Fixture %1").arg(f), 1 + f % manufacturers, 1 + f % classes, 1 + f % 2));
}

void RandomChange(FixtureServerModel& model, std::mt19937& random)
{
    // Gives a uniform index in [0, count); count must be at least 1.
    const auto pick = [&random](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    // The snapshot and the counts are taken before the change, so an update or a removal picks
    // from fixtures that existed at the call.
    const std::vector<FixtureServerModel::Fixture> live = model.LiveFixtures();
    const int manufacturers = static_cast<int>(model.Manufacturers().size());
    const int classes = static_cast<int>(model.FixtureClasses().size());
    // Six equally likely outcomes. Cases 2 and 3 both add a fixture, so additions come twice as
    // often as any other change. Adding a fixture needs at least one manufacturer and one class in
    // the model.
    switch (pick(6)) {
    // The accented name exercises non-ASCII text through the server and into the cache.
    case 0: model.AddManufacturer(QStringLiteral("Maker é%1").arg(pick(1000))); break;
    case 1: model.AddFixtureClass(QStringLiteral("Class %1").arg(pick(1000))); break;
    case 2:
    case 3:
        model.AddFixture(NewFixture(QStringLiteral("New %1").arg(pick(1000)),
                                    1 + pick(manufacturers),
                                    1 + pick(classes),
                                    1 + pick(2)));
        break;
    case 4:
        if (!live.empty()) {
            const auto& fixture = live[pick(static_cast<int>(live.size()))];
            // An update appends "+" to the name and resets the fixture to the one-mode definition.
            model.UpdateFixture(fixture.id, fixture.name + QStringLiteral("+"), StoredDefinition(1), 1);
        }
        break;
    default:
        // An update or a removal does nothing when there is no live fixture.
        if (!live.empty())
            model.RemoveFixture(live[pick(static_cast<int>(live.size()))].id);
        break;
    }
}

std::string ServerContent(const FixtureServerModel& model)
{
    std::ostringstream out;
    for (const auto& entity : model.Manufacturers())
        out << "M " << entity.id << ' ' << entity.name.toStdString() << '\n';
    for (const auto& entity : model.FixtureClasses())
        out << "C " << entity.id << ' ' << entity.name.toStdString() << '\n';
    // Fields go out in the same order as the F lines of CacheContent. The definition is reduced to
    // its qHash, so the lines stay short but still differ when the text differs.
    for (const auto& fixture : model.LiveFixtures())
        out << "F " << fixture.id << ' ' << fixture.guid.toStdString() << ' ' << fixture.name.toStdString()
            << ' ' << fixture.manufacturerId << ' ' << fixture.modVersion << ' ' << fixture.numModes << ' '
            << qHash(fixture.definition) << '\n';
    return out.str();
}

std::string CacheContent(const QString& path)
{
    // Each call gets its own connection name, because Qt keeps a named registry of connections and
    // two probes must not reuse one.
    static std::atomic<int> next{0};
    const QString name = QStringLiteral("cloud_probe_%1").arg(next++);
    std::ostringstream out;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        if (!database.open())
            return "cannot open";
        QSqlQuery query(database);
        // Each result row becomes a tagged line of the given number of columns, written as
        // strings. A query that fails or finds no table adds no lines.
        const auto rows = [&query, &out](const char* tag, const char* statement, int columns) {
            query.exec(QString::fromLatin1(statement));
            while (query.next()) {
                out << tag;
                for (int c = 0; c < columns; ++c)
                    out << ' ' << query.value(c).toString().toStdString();
                out << '\n';
            }
        };
        rows("M", "select id, name from manufacturer order by id", 2);
        rows("C", "select id, name from fixtureclass order by id", 2);
        // The fixture row needs per-column types and a hash of the data blob, so it does not use
        // the generic row writer. The blob is read as Latin-1 characters, so its hash equals the
        // server's only when the stored bytes are the definition's characters.
        query.exec(QStringLiteral(
            "select id, guid, name, manufacturer_id, modver, nmodes, data from fixture order by id"));
        while (query.next())
            out << "F " << query.value(0).toInt() << ' ' << query.value(1).toString().toStdString() << ' '
                << query.value(2).toString().toStdString() << ' ' << query.value(3).toInt() << ' '
                << query.value(4).toInt() << ' ' << query.value(5).toInt() << ' '
                << qHash(QString::fromLatin1(query.value(6).toByteArray())) << '\n';
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out.str();
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is checked before the deadline, so one that already holds returns true even
    // with a zero timeout.
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Queued signals and network replies are delivered here. The 2 ms sleep keeps the loop
        // from spinning at full speed.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(2);
    }
    return true;
}

bool WaitWhileMoving(const std::function<bool()>& condition, const LoopbackServer& loopback, int idleMs)
{
    // A deadline is pushed back only by a target not seen before. Example: requests for /a, /b, /a
    // reset the idle time twice, not three times.
    std::set<QByteArray> asked;
    // The index of the next log entry to look at, so each entry is counted once across the checks.
    std::size_t read = 0;
    QDeadlineTimer idle(idleMs);
    QElapsedTimer sinceLook;
    sinceLook.start();
    while (!condition()) {
        // The log is copied whole: looked at once a second, not every turn.
        if (sinceLook.hasExpired(1000)) {
            sinceLook.restart();
            const std::vector<ks::test::HttpRequest> log = loopback.server.Log();
            for (; read < log.size(); ++read)
                if (asked.insert(log[read].target).second)
                    idle.setRemainingTime(idleMs);
        }
        if (idle.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(2);
    }
    return true;
}

QNetworkReply* Finished(QNetworkReply* reply)
{
    // The result of WaitFor is dropped, so the returned reply may still be running after 20 s.
    WaitFor([reply] { return reply->isFinished(); }, 20000);
    return reply;
}

bool OneAtATime(const std::vector<ks::test::HttpRequest>& log)
{
    // Each request is compared with the one before it. An earlier entry with a negative
    // answeredMs, taken here as not answered, is skipped. An empty or one-entry log passes.
    for (size_t i = 1; i < log.size(); ++i)
        if (log[i - 1].answeredMs >= 0 && log[i].receivedMs < log[i - 1].answeredMs)
            return false;
    return true;
}

} // namespace cloud_test
