// Reading the cache for the library: the index of fixture modes, the
// manufacturers, and classes by id or GUID.

#include "KSFixtureLib/LocalFixtureDBImpl.h"

#include "KSFixtureLib/LocalDBTrace.h"
#include "KSFixtureLib/QtText.h"
#include "KSFixtureLib/StoredFixtureRow.h"
#include "sys/TickCounter.h"

#include <QSaveFile>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <limits>

namespace lxe {

namespace {

// Both index queries select these columns in this order.
enum IndexColumn {
    kColumnId,
    kColumnName,
    kColumnFlags,
    kColumnManufacturerId,
    kColumnNModes,
    kColumnFormat,
    kColumnGuid,
    kColumnMode,
    kColumnNDmx
};

QString const kIndexSelect = QStringLiteral(
    "select fixture.id, fixture.name, fixture.flags, manufacturer_id, nmodes, format, guid, mode, ndmx from "
    "fixture, modes where ");

// The bits of a stored flag word that mean something to the library.
constexpr FixtureFlags kStoredFlagsMask = 0x1f;

constexpr std::int64_t kMaxId = std::numeric_limits<std::int32_t>::max();

// A whole number from the file within [low, high], else false.
bool ReadNumber(QVariant const& value, std::int64_t low, std::int64_t high, std::int64_t& number)
{
    bool ok = false;
    number = value.toLongLong(&ok);
    return ok && number >= low && number <= high;
}

bool IsGuidText(QByteArray const& text)
{
    return sys::ClassId::IsValidGuidStr(text.constData());
}

} // namespace

void LocalFixtureDBImpl::ReadFixtureClassesAndManufacturersIndexs()
{
    const std::lock_guard<std::mutex> lock(mReadMutex);
    try {
        QSqlQuery query(Connection());
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral("select id, name from manufacturer order by name")) || !query.exec()
            || !query.isSelect())
            return;
        while (query.next()) {
            std::int64_t id = 0;
            if (ReadNumber(query.value(0), 0, kMaxId, id))
                mManufacturerNames[static_cast<std::int32_t>(id)] = FromQString(query.value(1).toString());
        }
    } catch (XLocalDB const&) {
        // The names read before stay.
    }
}

std::vector<FixtureIndexEntry> LocalFixtureDBImpl::GetIndex()
{
    ReadFixtureClassesAndManufacturersIndexs();
    const std::lock_guard<std::mutex> lock(mReadMutex);
    mIndex.clear();
    mIndex.reserve(8000);
    TraceLocalDB("ReadIndexes Query start");
    try {
        QSqlQuery query(Connection());
        query.setForwardOnly(true);
        const bool ran = query.prepare(kIndexSelect + QStringLiteral("fixture.id = modes.fixture_id"))
            && query.exec() && query.isSelect();
        TraceLocalDB("ReadIndexes Query end");
        TraceLocalDB("Readbuild index start");
        sys::TickCounter ticks;
        const std::uint64_t start = ticks.GetTickCount_us();
        std::uint64_t building = 0;
        while (ran && query.next()) {
            const std::uint64_t before = ticks.GetTickCount_us();
            AddIndexRecord(query, mIndex);
            building += ticks.GetTickCount_us() - before;
        }
        const std::uint64_t end = ticks.GetTickCount_us();
        TraceLocalDB("Readbuild index end");
        TraceLocalDB("Total time " + std::to_string(double(end - start) / 1000000));
        TraceLocalDB("SQLLite time " + std::to_string(double(end - start - building) / 1000000));
    } catch (XLocalDB const&) {
        mIndex.clear();
    }
    return mIndex;
}

std::vector<FixtureIndexEntry> LocalFixtureDBImpl::GetIndex(ManufacturerId id)
{
    std::vector<FixtureIndexEntry> entries;
    if (id.GetIndex() > static_cast<std::uint64_t>(kMaxId))
        return entries;
    const std::lock_guard<std::mutex> lock(mReadMutex);
    try {
        QSqlQuery query(Connection());
        query.setForwardOnly(true);
        query.prepare(kIndexSelect
                      + QStringLiteral(
                          "manufacturer_id = :id and fixture.id = modes.fixture_id order by fixture.name"));
        query.bindValue(QStringLiteral(":id"), static_cast<qlonglong>(id.GetIndex()));
        TraceLocalDB("Index join Query start");
        const bool ran = query.exec() && query.isSelect();
        TraceLocalDB("Index join Query end");
        while (ran && query.next())
            AddIndexRecord(query, entries);
    } catch (XLocalDB const&) {
        entries.clear();
    }
    return entries;
}

bool LocalFixtureDBImpl::GetIndexOf(std::vector<FixtureId> const& fixtures,
                                    std::vector<FixtureIndexEntry>& entries)
{
    entries.clear();
    QStringList ids;
    for (FixtureId id : fixtures) {
        if (id.GetIndex() <= static_cast<std::uint64_t>(kMaxId))
            ids.push_back(QString::number(id.GetIndex()));
    }
    if (ids.isEmpty())
        return true;
    ReadFixtureClassesAndManufacturersIndexs();
    const std::lock_guard<std::mutex> lock(mReadMutex);
    try {
        QSqlQuery query(Connection());
        query.setForwardOnly(true);
        // Our own numbers, written into the statement: one statement for any count.
        if (!query.prepare(kIndexSelect + QStringLiteral("fixture.id = modes.fixture_id and fixture.id in (")
                           + ids.join(QLatin1Char(',')) + QLatin1Char(')'))
            || !query.exec() || !query.isSelect())
            return false;
        while (query.next())
            AddIndexRecord(query, entries);
        return true;
    } catch (XLocalDB const&) {
        entries.clear();
        return false;
    }
}

void LocalFixtureDBImpl::AddIndexRecord(QSqlQuery const& row, std::vector<FixtureIndexEntry>& entries)
{
    std::int64_t id = 0, modeCount = 0, mode = 0, channels = 0, manufacturerId = 0;
    if (!ReadNumber(row.value(kColumnId), 0, kMaxId, id)
        || !ReadNumber(row.value(kColumnNModes), 0, 255, modeCount)
        || !ReadNumber(row.value(kColumnMode), 0, 255, mode)
        || !ReadNumber(row.value(kColumnNDmx), 0, 65535, channels))
        return;
    const QByteArray guid = row.value(kColumnGuid).toString().toLatin1();
    if (!IsGuidText(guid))
        return;
    if (!ReadNumber(row.value(kColumnManufacturerId),
                    std::numeric_limits<std::int32_t>::min(),
                    kMaxId,
                    manufacturerId))
        manufacturerId = -1;
    const FixtureFlags flags = static_cast<std::uint32_t>(row.value(kColumnFlags).toInt()) & kStoredFlagsMask;
    auto* rep = new FixtureIndexEntryRep(sys::ClassId(guid.constData()),
                                         FromQString(row.value(kColumnName).toString()),
                                         mManufacturerNames[static_cast<std::int32_t>(manufacturerId)],
                                         flags,
                                         static_cast<unsigned char>(mode),
                                         static_cast<unsigned char>(modeCount),
                                         static_cast<unsigned short>(channels));
    entries.emplace_back(rep, FixtureId(static_cast<std::uint64_t>(id)));
}

std::vector<ManufacturerIndexEntry> LocalFixtureDBImpl::GetManufacturerIndex()
{
    ReadFixtureClassesAndManufacturersIndexs();
    const std::lock_guard<std::mutex> lock(mReadMutex);
    std::vector<ManufacturerIndexEntry> manufacturers;
    for (auto const& entry : mManufacturerNames) {
        if (entry.first >= 0)
            manufacturers.push_back({entry.second, ManufacturerId(static_cast<std::uint64_t>(entry.first))});
    }
    return manufacturers;
}

// ---- classes

namespace {

// As large as a big fixture's enciphered form may be, many times over.
std::atomic<qint64> gMaxDefinitionBytes{kDefaultMaxDefinitionBytes};

// The blob comes only when it is within the bound; its length alone otherwise.
QString ClassQuery(char const* condition)
{
    return QStringLiteral("select id, format, modver, length(data) as size, "
                          "case when length(data) <= :max then data end as data from fixture where ")
        + QLatin1String(condition);
}

} // namespace

void LocalFixtureDBImpl::SetMaxDefinitionBytes(qint64 bytes)
{
    gMaxDefinitionBytes = bytes;
}

qint64 LocalFixtureDBImpl::MaxDefinitionBytes()
{
    return gMaxDefinitionBytes;
}

COMPtr<IFixtureClass> LocalFixtureDBImpl::GetClass(FixtureId id)
{
    if (id.GetIndex() > static_cast<std::uint64_t>(kMaxId))
        return nullptr;
    try {
        QSqlQuery query(Connection());
        query.prepare(ClassQuery("id = :id"));
        query.bindValue(QStringLiteral(":id"), static_cast<qlonglong>(id.GetIndex()));
        return ReadClass(query);
    } catch (XLocalDB const&) {
        return nullptr;
    }
}

COMPtr<IFixtureClass> LocalFixtureDBImpl::GetClass(sys::ClassId const& id)
{
    try {
        QSqlQuery query(Connection());
        query.prepare(ClassQuery("guid = :guid"));
        query.bindValue(QStringLiteral(":guid"), QString::fromLatin1(id.c_str()));
        return ReadClass(query);
    } catch (XLocalDB const&) {
        return nullptr;
    }
}

COMPtr<IFixtureClass> LocalFixtureDBImpl::ReadClass(QSqlQuery& query)
{
    const qint64 max = MaxDefinitionBytes();
    query.bindValue(QStringLiteral(":max"), static_cast<qlonglong>(max));
    if (!query.exec() || !query.isSelect() || !query.next())
        return nullptr;
    const qint64 size = query.value(QStringLiteral("size")).toLongLong();
    if (size > max) {
        TraceLocalDB("fixture definition of " + std::to_string(size) + " bytes refused as damaged");
        return nullptr;
    }
    bool ok = false;
    const std::int64_t format = query.value(QStringLiteral("format")).toLongLong(&ok);
    const int modVersion = std::max(0, query.value(QStringLiteral("modver")).toInt());
    const QByteArray data = query.value(QStringLiteral("data")).toByteArray();
    query.finish();
    if (!ok)
        return nullptr;
    try {
        std::unique_ptr<FixtureClass> decoded =
            DecodeStoredClass(format, data, static_cast<unsigned int>(modVersion));
        return COMPtr<IFixtureClass>(decoded.release());
    } catch (...) {
        // Damaged data (a broken prebuilt file, say) must not stop the program.
        return nullptr;
    }
}

bool LocalFixtureDBImpl::Exists(QString const& guid)
{
    try {
        QSqlQuery query(Connection());
        query.prepare(QStringLiteral("select count(*) from fixture where guid = :guid"));
        query.bindValue(QStringLiteral(":guid"), guid);
        Exec(query);
        return query.next() && query.value(0).toLongLong() > 0;
    } catch (XLocalDB const&) {
        return false;
    }
}

bool LocalFixtureDBImpl::GetListing(QString const& guid, CAF::String& name, CAF::String& manufacturer)
{
    try {
        QSqlQuery query(Connection());
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("select fixture.name, manufacturer.name from fixture left join manufacturer "
                                     "on manufacturer.id = fixture.manufacturer_id where guid = :guid"));
        query.bindValue(QStringLiteral(":guid"), guid);
        Exec(query);
        if (!query.next())
            return false;
        name = FromQString(query.value(0).toString());
        manufacturer = FromQString(query.value(1).toString());
        return true;
    } catch (XLocalDB const&) {
        return false;
    }
}

std::vector<sys::ClassId> LocalFixtureDBImpl::GetFixturesClassIds()
{
    std::vector<sys::ClassId> ids;
    try {
        QSqlQuery query(Connection());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("select guid from fixture")))
            return ids;
        while (query.next()) {
            const QByteArray guid = query.value(0).toString().toLatin1();
            if (IsGuidText(guid))
                ids.emplace_back(guid.constData());
        }
    } catch (XLocalDB const&) {
        ids.clear();
    }
    return ids;
}

void LocalFixtureDBImpl::GenerateGUIDFile(std::string const& path)
{
    QSaveFile file(QString::fromStdString(path));
    const bool writing = file.open(QIODevice::WriteOnly);
    try {
        QSqlQuery query(Connection());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("select guid from fixture")))
            return;
        while (query.next()) {
            if (writing)
                file.write(query.value(0).toString().toUtf8() + "\r\n");
        }
    } catch (XLocalDB const&) {
        return;
    }
    if (writing)
        file.commit();
}

} // namespace lxe
