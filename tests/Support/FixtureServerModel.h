#pragma once

// The server's side of the fixture server protocol, in memory, for the tests:
// manufacturers and fixture classes with ascending ids, and fixtures whose
// every change (add, update, removal) takes the next modification version; a
// removed fixture stays as a record with the removed bit. Batches hold the
// lowest modification versions above the one asked for. Safe to change from
// the test's thread while the server thread answers.

#include "HttpsTestServer.h"

#include <QString>

#include <mutex>
#include <vector>

namespace ks::test {

class FixtureServerModel {
public:
    static constexpr quint32 kFlagRemoved = 0x10;

    struct Fixture {
        int id = 0;
        QString guid;
        QString name;
        int manufacturerId = 0;
        int classId = 0;
        QString definition;
        int format = 1;
        int version = 1;
        int modVersion = 0;
        int numModes = 0;
        quint32 flags = 0;
    };
    struct Entity {
        int id;
        QString name;
    };

    int AddManufacturer(const QString& name);
    int AddFixtureClass(const QString& name);
    // Returns the fixture's id.
    int AddFixture(Fixture fixture);
    // A new name and definition for a live fixture.
    void UpdateFixture(int id, const QString& name, const QString& definition, int numModes);
    void RemoveFixture(int id);

    std::vector<Entity> Manufacturers() const;
    std::vector<Entity> FixtureClasses() const;
    std::vector<Fixture> LiveFixtures() const;

    // Uploads and removals then need "Authorization: Basic" with these.
    void RequireCredentials(const QString& user, const QString& password);

    HttpResponse Handle(const HttpRequest& request);
    HttpsTestServer::Handler Handler();

private:
    HttpResponse Batch(const std::vector<Entity>& entities, const HttpRequest& request) const;
    HttpResponse Fixtures(const HttpRequest& request) const;
    HttpResponse Upload(const HttpRequest& request);
    Fixture* FindByGuid(const QString& guid);
    int AddEntity(std::vector<Entity>& entities, const QString& name);

    mutable std::mutex mMutex;
    std::vector<Entity> mManufacturers;
    std::vector<Entity> mClasses;
    std::vector<Fixture> mFixtures;
    int mModVersion = 0;
    QByteArray mAuthorization;
};

} // namespace ks::test
