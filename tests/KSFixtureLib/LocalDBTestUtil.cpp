/*
 * Supplies the shared scaffolding for the cache database tests: a Qt application made on demand,
 * fixture definitions and classes built from plain descriptor tables, the server-style row for a
 * class, a temporary folder removed with its object, and a private SQLite connection for checking
 * stored rows. MakeDefn's result feeds MakeClass, whose class feeds RowOf. CacheFolder and Probe
 * both ensure the application exists before any Qt SQL use. Each Probe gets its own connection
 * name, so several can coexist with the cache's own connections.
 */
#include "LocalDBTestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <memory>

namespace localdb_test {

void EnsureCoreApplication()
{
    static int argc = 1;
    static char name[] = "KSFixtureLib_tests";
    static char* argv[] = {name, nullptr};
    // The static initializer runs once, even across threads, and makes an application only when
    // none exists yet. argc and argv are static because QCoreApplication keeps referring to them
    // for its whole life.
    static QCoreApplication* const app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

lxe::FixtureDefn MakeDefn(std::vector<ModeDesc> const& modes, std::vector<ListDesc> const& lists)
{
    lxe::FixtureDefn defn;
    for (ListDesc const& listDesc : lists) {
        lxe::AttributeValuesList list;
        list.SetName(CAF::String(listDesc.name));
        for (RangeDesc const& rangeDesc : listDesc.ranges) {
            lxe::AttrValueRange range(rangeDesc.lo, rangeDesc.hi, CAF::String(rangeDesc.name));
            // Without a colour the range keeps whatever AttrValueRange sets by default.
            if (rangeDesc.colour)
                range.SetColour(utl::Colour(*rangeDesc.colour));
            list.Add(range);
        }
        defn.Add(list);
    }
    for (ModeDesc const& modeDesc : modes) {
        auto* mode = new lxe::FixtureModeDefn(CAF::String(modeDesc.name), modeDesc.declaredChannels);
        for (std::vector<AttrDesc> const& cell : modeDesc.cells) {
            auto* attributes = new lxe::FixtureAttributes;
            for (AttrDesc const& desc : cell)
                attributes->AddAttribute(new lxe::FixtureAttribute(desc.type,
                                                                   desc.channels,
                                                                   desc.coarse,
                                                                   desc.fine,
                                                                   CAF::String(desc.name),
                                                                   desc.lo,
                                                                   desc.hi,
                                                                   CAF::String(desc.ref)));
            mode->AddCell(attributes);
        }
        defn.Add(mode);
    }
    return defn;
}

COMPtr<lxe::FixtureClass> MakeClass(CAF::String const& name, lxe::FixtureDefn const& defn,
                                    sys::ClassId const& classId, lxe::FixtureFlags flags)
{
    return COMPtr<lxe::FixtureClass>(
        new lxe::FixtureClass(classId, {}, flags, "ann@example.com", name, CAF::String("Maker"), defn));
}

lxe::FixtureRecParams RowOf(lxe::FixtureClass const& fixtureClass, int id, int manufacturerId, int modVersion,
                            lxe::FixtureFormat format)
{
    // Only kFixtureFormatJson stores JSON text; every other format, including the header's
    // default, stores the encrypted hex form.
    const CAF::String data =
        format == lxe::kFixtureFormatJson ? fixtureClass.AsJson() : fixtureClass.AsEncryptedHex();
    return lxe::FixtureRecParams(id,
                                 CAF::String(fixtureClass.mClassId.c_str()),
                                 fixtureClass.mName.Str(),
                                 0,
                                 manufacturerId,
                                 3,
                                 format,
                                 1,
                                 modVersion,
                                 data);
}

namespace {

QString FolderTemplate(CacheFolder::Storage storage)
{
    const QString shm = QStringLiteral("/dev/shm");
    // Memory storage falls back to the system temp folder where /dev/shm is absent, so kMemory
    // still yields a usable folder.
    const bool memory = storage == CacheFolder::kMemory && QDir(shm).exists();
    // QTemporaryDir replaces the trailing XXXXXX with unique characters.
    return (memory ? shm : QDir::tempPath()) + QStringLiteral("/ks-cache-XXXXXX");
}

} // namespace

CacheFolder::CacheFolder(Storage storage) : mDir(FolderTemplate(storage))
{
    EnsureCoreApplication();
}

QString CacheFolder::Path(char const* name) const
{
    return mDir.filePath(QString::fromUtf8(name));
}

Probe::Probe(QString const& path)
{
    // Shared by all threads and atomic, so probes made concurrently get distinct names such as
    // probe_0 and probe_1.
    static std::atomic<int> sNext{0};
    EnsureCoreApplication();
    mName = QStringLiteral("probe_%1").arg(sNext++);
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), mName);
    database.setDatabaseName(path);
    database.open();
    // SQLite enables foreign keys per connection, so this must run on the probe's own connection.
    QSqlQuery(database).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
}

Probe::~Probe()
{
    // The handle returned here is a temporary that dies at the end of the statement, so no handle
    // remains when removeDatabase runs.
    QSqlDatabase::database(mName, false).close();
    QSqlDatabase::removeDatabase(mName);
}

long long Probe::Number(QString const& statement)
{
    QSqlQuery query(QSqlDatabase::database(mName, false));
    // A statement that succeeds but yields no rows also gives -1; a count(*) always yields one
    // row, so for counts -1 means failure.
    if (!query.exec(statement) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

bool Probe::Exec(QString const& statement)
{
    QSqlQuery query(QSqlDatabase::database(mName, false));
    return query.exec(statement);
}

std::vector<std::string> Probe::Texts(QString const& statement)
{
    std::vector<std::string> texts;
    QSqlQuery query(QSqlDatabase::database(mName, false));
    // If exec fails, next() returns false and the result is an empty vector.
    query.exec(statement);
    while (query.next())
        texts.push_back(query.value(0).toString().toStdString());
    return texts;
}

} // namespace localdb_test
