/*
 * Keeps a fixture catalogue in memory and answers the server's HTTP requests from it. Tests fill
 * and change it through the Add, Update and Remove calls and read it back through Manufacturers,
 * FixtureClasses and LiveFixtures, while Handler gives the server a callable that captures this,
 * so the model must outlive the server. Every public entry point locks mMutex, and Handle keeps it
 * locked through Batch, Fixtures and Upload, which do not lock again. One counter, mModVersion, is
 * raised on each fixture add, change or removal and stamped on that fixture, and clients sync by
 * asking for fixtures stamped above the last value they saw. Removal only sets a flag, so removed
 * fixtures are still sent to syncing clients.
 */
#include "FixtureServerModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace ks::test {

namespace {

// Puts the object as compact JSON in the body; every other response field keeps HttpResponse's
// defaults.
HttpResponse Json(const QJsonObject& object)
{
    HttpResponse response;
    response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return response;
}

// The version goes out as a string of digits, not a JSON number.
QJsonObject VersionReply(int version)
{
    return {{"success", true}, {"version", QString::number(version)}};
}

QJsonObject SuccessReply(bool success)
{
    return {{"success", success}};
}

// A missing or non-numeric parameter gives 0, as QString::toInt does, so a request without count
// gets an empty batch.
int NumberParam(const HttpRequest& request, const char* key)
{
    return request.Param(QString::fromLatin1(key)).toInt();
}

} // namespace

// The new id is one past the last element's id, or 1 for an empty list: with ids 1 and 2 held, the
// next is 3. The caller must hold mMutex.
int FixtureServerModel::AddEntity(std::vector<Entity>& entities, const QString& name)
{
    const int id = entities.empty() ? 1 : entities.back().id + 1;
    entities.push_back({id, name});
    return id;
}

int FixtureServerModel::AddManufacturer(const QString& name)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return AddEntity(mManufacturers, name);
}

int FixtureServerModel::AddFixtureClass(const QString& name)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return AddEntity(mClasses, name);
}

// The id follows AddEntity's rule; version keeps whatever the caller set, while modVersion always
// comes from the shared counter.
int FixtureServerModel::AddFixture(Fixture fixture)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    fixture.id = mFixtures.empty() ? 1 : mFixtures.back().id + 1;
    fixture.modVersion = ++mModVersion;
    mFixtures.push_back(fixture);
    return fixture.id;
}

// An unknown id changes nothing. The removed flag is not checked, so a removed fixture is changed
// too but stays removed.
void FixtureServerModel::UpdateFixture(int id, const QString& name, const QString& definition, int numModes)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    for (Fixture& fixture : mFixtures) {
        if (fixture.id == id) {
            fixture.name = name;
            fixture.definition = definition;
            fixture.numModes = numModes;
            ++fixture.version;
            fixture.modVersion = ++mModVersion;
        }
    }
}

// A fixture already removed is skipped, so removing it again does not move the sync counter.
void FixtureServerModel::RemoveFixture(int id)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    for (Fixture& fixture : mFixtures) {
        if (fixture.id == id && !(fixture.flags & kFlagRemoved)) {
            fixture.flags |= kFlagRemoved;
            fixture.modVersion = ++mModVersion;
        }
    }
}

std::vector<FixtureServerModel::Entity> FixtureServerModel::Manufacturers() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mManufacturers;
}

std::vector<FixtureServerModel::Entity> FixtureServerModel::FixtureClasses() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mClasses;
}

// Returns copies without the removed fixtures.
std::vector<FixtureServerModel::Fixture> FixtureServerModel::LiveFixtures() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Fixture> live;
    for (const Fixture& fixture : mFixtures)
        if (!(fixture.flags & kFlagRemoved))
            live.push_back(fixture);
    return live;
}

// Stores the exact header value Upload compares against: user a with password b gives Basic YTpi.
// Until this is called the value is empty and uploads need no credentials; reads never need them.
void FixtureServerModel::RequireCredentials(const QString& user, const QString& password)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    mAuthorization = "Basic " + (user.toUtf8() + ':' + password.toUtf8()).toBase64();
}

HttpsTestServer::Handler FixtureServerModel::Handler()
{
    return [this](const HttpRequest& request) { return Handle(request); };
}

HttpResponse FixtureServerModel::Handle(const HttpRequest& request)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    const QByteArray& path = request.path;
    // The newest id stands for the version of manufacturers and classes, 0 when there are none.
    const auto latest = [](const std::vector<Entity>& entities) {
        return entities.empty() ? 0 : entities.back().id;
    };
    if (path == "/index.php/manufacturer/version")
        return Json(VersionReply(latest(mManufacturers)));
    if (path == "/index.php/manufacturer/get")
        return Batch(mManufacturers, request);
    if (path == "/index.php/fixtureclass/version")
        return Json(VersionReply(latest(mClasses)));
    if (path == "/index.php/fixtureclass/get")
        return Batch(mClasses, request);
    if (path == "/index.php/fixture/version")
        return Json(VersionReply(mModVersion));
    if (path == "/index.php/fixture/get")
        return Fixtures(request);
    // Every path not matched above, known or not, goes through Upload, which checks credentials
    // before it looks at the path.
    return Upload(request);
}

// Returns entries from startid on, in list order, at most count of them: with ids 1 to 5, startid
// 3 and count 2 it sends 3 and 4.
HttpResponse FixtureServerModel::Batch(const std::vector<Entity>& entities, const HttpRequest& request) const
{
    const int start = NumberParam(request, "startid");
    const int count = NumberParam(request, "count");
    QJsonArray data;
    for (const Entity& entity : entities)
        if (entity.id >= start && data.size() < count)
            data.append(QJsonObject{{"ID", QString::number(entity.id)}, {"Name", entity.name}});
    return Json({{"data", data}});
}

// Sends fixtures stamped strictly above the given version, lowest stamp first, cut at count. With
// stamps 2, 5 and 7, version 2 and count 1, only the one stamped 5 goes out. The sort is needed
// because an update gives a fixture a new stamp without moving it in the list.
HttpResponse FixtureServerModel::Fixtures(const HttpRequest& request) const
{
    const int version = NumberParam(request, "version");
    const int count = NumberParam(request, "count");
    const bool definitions = request.Param(QStringLiteral("includeDfn")) == QLatin1String("1");
    std::vector<const Fixture*> newer;
    for (const Fixture& fixture : mFixtures)
        if (fixture.modVersion > version)
            newer.push_back(&fixture);
    std::sort(newer.begin(), newer.end(), [](const Fixture* a, const Fixture* b) {
        return a->modVersion < b->modVersion;
    });
    QJsonArray data;
    for (const Fixture* fixture : newer) {
        if (data.size() >= count)
            break;
        QJsonObject record{{"ID", QString::number(fixture->id)},
                           {"Name", fixture->name},
                           {"GUID", fixture->guid},
                           {"Manufacturer", QString::number(fixture->manufacturerId)},
                           {"Class", QString::number(fixture->classId)},
                           {"Format", QString::number(fixture->format)},
                           {"Version", QString::number(fixture->version)},
                           {"VersionMod", QString::number(fixture->modVersion)},
                           {"NumModes", QString::number(fixture->numModes)},
                           {"Flags", QString::number(fixture->flags)}};
        // The Definition key is always present and stays empty unless includeDfn is exactly 1.
        record.insert(QStringLiteral("Definition"), definitions ? fixture->definition : QString());
        data.append(record);
    }
    return Json({{"data", data}});
}

// Skips removed fixtures, so the GUID of a removed fixture can be added again as a new fixture
// with a new id.
FixtureServerModel::Fixture* FixtureServerModel::FindByGuid(const QString& guid)
{
    for (Fixture& fixture : mFixtures)
        if (fixture.guid == guid && !(fixture.flags & kFlagRemoved))
            return &fixture;
    return nullptr;
}

HttpResponse FixtureServerModel::Upload(const HttpRequest& request)
{
    const QByteArray& path = request.path;
    // Checked before the path, so wrong credentials get 401 even on a path that would have been
    // 404.
    if (!mAuthorization.isEmpty() && request.authorization != mAuthorization) {
        HttpResponse refused;
        refused.status = 401;
        refused.headers.emplace_back("WWW-Authenticate", "Basic realm=\"fixtures\"");
        return refused;
    }
    // A name already present returns its id, so adding the same name twice makes no second entry.
    const auto findOrAdd = [this](std::vector<Entity>& entities, const QString& name) {
        for (const Entity& entity : entities)
            if (entity.name == name)
                return entity.id;
        return AddEntity(entities, name);
    };
    if (path == "/index.php/manufacturer/add")
        return Json(
            {{"success", true}, {"ID", QString::number(findOrAdd(mManufacturers, request.Param("manu")))}});
    if (path == "/index.php/fixtureclass/add")
        return Json(
            {{"success", true}, {"ID", QString::number(findOrAdd(mClasses, request.Param("class")))}});
    const QString guid = request.Param(QStringLiteral("guid"));
    Fixture* existing = FindByGuid(guid);
    if (path == "/index.php/fixture/add" || path == "/index.php/fixture/update") {
        const bool add = path.endsWith("/add");
        // Adding a GUID that exists, or updating one that does not, fails without changing
        // anything.
        if (add == (existing != nullptr))
            return Json(SuccessReply(false));
        // An update starts from the stored fixture, so its id, flags and version carry over.
        Fixture fixture = add ? Fixture() : *existing;
        fixture.guid = guid;
        fixture.name = request.Param(QStringLiteral("name"));
        fixture.manufacturerId = NumberParam(request, "manufacturer");
        fixture.classId = NumberParam(request, "type");
        fixture.format = NumberParam(request, "format");
        fixture.numModes = NumberParam(request, "nummodes");
        fixture.definition = request.Param(QStringLiteral("definition"));
        fixture.modVersion = ++mModVersion;
        if (add) {
            // Flags are taken only on add; a missing value gives 0.
            fixture.flags = request.Param(QStringLiteral("flags")).toUInt();
            fixture.id = mFixtures.empty() ? 1 : mFixtures.back().id + 1;
            mFixtures.push_back(fixture);
        } else {
            // Only updates raise the version; a new fixture keeps the one Fixture() starts with.
            ++fixture.version;
            *existing = fixture;
        }
        return Json(SuccessReply(true));
    }
    if (path == "/index.php/fixture/remove") {
        // Fails for an unknown GUID and for one already removed, since FindByGuid skips removed
        // fixtures.
        if (existing == nullptr)
            return Json(SuccessReply(false));
        existing->flags |= kFlagRemoved;
        existing->modVersion = ++mModVersion;
        return Json(SuccessReply(true));
    }
    // Any other path gets 404 with an empty body.
    HttpResponse missing;
    missing.status = 404;
    return missing;
}

} // namespace ks::test
