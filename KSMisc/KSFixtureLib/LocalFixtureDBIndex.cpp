// Reading the cache for the library: the index of fixture modes, the
// manufacturers, and classes by id or GUID.

#include "KSFixtureLib/LocalFixtureDBImpl.h"

#include "KSFixtureLib/LocalDBHandle.h"
#include "KSFixtureLib/LocalDBTrace.h"
#include "KSFixtureLib/QtText.h"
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

// The index queries select these columns in this order.
enum IndexColumn {
    // Each value is the position of its column in kIndexSelect, 0 for fixture.id through 8 for
    // ndmx, so the two must change together.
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

// The text ends in "where ", so each caller appends its condition, the join "fixture.id =
// modes.fixture_id" included; without it every fixture would be paired with every mode row.
constexpr char kIndexSelect[] =
    "select fixture.id, fixture.name, fixture.flags, manufacturer_id, nmodes, format, guid, mode, ndmx from "
    "fixture, modes where ";

// The bits of a stored flag word that mean something to the library.
constexpr FixtureFlags kStoredFlagsMask = 0x1f;

// Ids are kept to the signed 32-bit range: larger FixtureId or ManufacturerId values are refused
// before any statement runs, and larger stored ids are skipped as rows.
constexpr std::int64_t kMaxId = std::numeric_limits<std::int32_t>::max();

// A column's value as Qt's SQLite driver gave it, for what a damaged or
// prebuilt file may hold (numbers as text, fractions, blobs): read the same
// way, it lists the same as it did when the index was read through the driver.
QVariant DriverValue(sqlite3_stmt* row, int column)
{
    // SQLITE_NULL gives a null QVariant of string type, so toLongLong reports failure and toString
    // gives empty text; the default branch is SQLITE_TEXT, whose UTF-16 byte count over 2 is its
    // count of code units.
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_INTEGER: return static_cast<qlonglong>(sqlite3_column_int64(row, column));
    case SQLITE_FLOAT: return sqlite3_column_double(row, column);
    case SQLITE_NULL: return QVariant(QVariant::String);
    case SQLITE_BLOB:
        return QByteArray(static_cast<char const*>(sqlite3_column_blob(row, column)),
                          sqlite3_column_bytes(row, column));
    default:
        return QString(static_cast<QChar const*>(sqlite3_column_text16(row, column)),
                       sqlite3_column_bytes16(row, column) / 2);
    }
}

// A whole number from a column of the file within [low, high], else false.
bool ReadColumn(sqlite3_stmt* row, int column, std::int64_t low, std::int64_t high, std::int64_t& number)
{
    // Integer columns are read directly; anything else goes through DriverValue, so text such as
    // "12" is accepted while NULL or non-numeric text fails. Both ends of the range are included:
    // a mode of 255 is taken, 256 refused.
    if (sqlite3_column_type(row, column) == SQLITE_INTEGER) {
        number = sqlite3_column_int64(row, column);
    } else {
        bool ok = false;
        number = DriverValue(row, column).toLongLong(&ok);
        if (!ok)
            return false;
    }
    return number >= low && number <= high;
}

// A 32-bit word, whatever the column holds (0 when it is no number).
std::uint32_t ReadWord(sqlite3_stmt* row, int column)
{
    // A wider integer keeps only its low 32 bits; a non-number converts to 0 through toInt.
    if (sqlite3_column_type(row, column) == SQLITE_INTEGER)
        return static_cast<std::uint32_t>(sqlite3_column_int64(row, column));
    return static_cast<std::uint32_t>(DriverValue(row, column).toInt());
}

CAF::String ReadText(sqlite3_stmt* row, int column)
{
    // Text is read straight as UTF-16; other column types are turned into text the way the driver
    // would turn them.
    if (sqlite3_column_type(row, column) == SQLITE_TEXT)
        return FromUtf16(static_cast<char16_t const*>(sqlite3_column_text16(row, column)),
                         sqlite3_column_bytes16(row, column) / 2);
    return FromQString(DriverValue(row, column).toString());
}

// ASCII whatever else it holds: only GUID text is taken.
QByteArray ReadGuid(sqlite3_stmt* row, int column)
{
    // A text column gives its UTF-8 bytes as stored; other types are turned to text and narrowed
    // to Latin-1, and IsGuidText later refuses whatever is not a GUID.
    if (sqlite3_column_type(row, column) == SQLITE_TEXT)
        return QByteArray(reinterpret_cast<char const*>(sqlite3_column_text(row, column)),
                          sqlite3_column_bytes(row, column));
    return DriverValue(row, column).toString().toLatin1();
}

bool IsGuidText(QByteArray const& text)
{
    return sys::ClassId::IsValidGuidStr(text.constData());
}

// An index statement stepped through SQLite's own interface: the index runs
// to tens of thousands of rows, for which the driver's values per column
// cost more than reading the rows.
class IndexRows {
public:
    // With no SQLite handle or a failed prepare the statement is finalized and left null, so
    // Prepared is false; every caller checks Prepared before binding or stepping, and finalizing
    // null does nothing.
    IndexRows(QSqlDatabase const& database, QByteArray const& statement)
    {
        sqlite3* const connection = SQLiteHandleOf(database);
        if (connection == nullptr
            || sqlite3_prepare_v2(connection, statement.constData(), statement.size(), &mStatement, nullptr)
                != SQLITE_OK) {
            sqlite3_finalize(mStatement);
            mStatement = nullptr;
        }
    }
    IndexRows(IndexRows const&) = delete;
    IndexRows& operator=(IndexRows const&) = delete;
    ~IndexRows() { sqlite3_finalize(mStatement); }

    bool Prepared() const { return mStatement != nullptr; }
    // A name the statement lacks has parameter index 0 and gives false without binding anything.
    bool Bind(char const* name, std::int64_t value)
    {
        const int index = sqlite3_bind_parameter_index(mStatement, name);
        return index > 0 && sqlite3_bind_int64(mStatement, index, value) == SQLITE_OK;
    }
    // False at the end and on a failure.
    bool Next() { return sqlite3_step(mStatement) == SQLITE_ROW; }
    // The raw statement, whose columns are valid only while the last step gave a row.
    sqlite3_stmt* Row() const { return mStatement; }

private:
    sqlite3_stmt* mStatement = nullptr;
};

} // namespace

// What the modes of one fixture share; the rows of a fixture's modes come
// one after the other.
struct LocalFixtureDBImpl::IndexedFixture {
    // -1 matches no id read from a row, so the first row of each read always loads its fixture.
    std::int64_t id = -1;
    // False when the fixture's mode count or GUID is unusable; then every mode row of that fixture
    // is dropped.
    bool listed = false;
    sys::ClassId classId;
    CAF::String name;
    CAF::String manufacturer;
    FixtureFlags flags = 0;
    std::int64_t modeCount = 0;
};

// Read before every index read, so through SQLite itself too.
void LocalFixtureDBImpl::ReadFixtureClassesAndManufacturersIndexs()
{
    // The lock is taken here, so callers must call this before taking mReadMutex themselves: the
    // mutex is not recursive.
    const std::lock_guard<std::mutex> lock(mReadMutex);
    try {
        // This read only adds or overwrites names and removes none; when several rows share an id,
        // the one last in name order wins.
        IndexRows rows(Connection(), "select id, name from manufacturer order by name");
        while (rows.Prepared() && rows.Next()) {
            std::int64_t id = 0;
            // Ids outside 0 to kMaxId are skipped; a failed prepare reads nothing and leaves the
            // old names in place.
            if (!ReadColumn(rows.Row(), 0, 0, kMaxId, id))
                continue;
            mManufacturerNames[static_cast<std::int32_t>(id)] = ReadText(rows.Row(), 1);
        }
    } catch (XLocalDB const&) {
        // The names read before stay.
    }
}

std::vector<FixtureIndexEntry> LocalFixtureDBImpl::GetIndex()
{
    ReadFixtureClassesAndManufacturersIndexs();
    const std::lock_guard<std::mutex> lock(mReadMutex);
    // mIndex is rebuilt from scratch on every call and handed back by copy.
    mIndex.clear();
    mIndex.reserve(8000);
    TraceLocalDB("ReadIndexes Query start");
    try {
        // No order is asked for, so entries come in the order SQLite yields the join's rows.
        IndexRows rows(Connection(), QByteArray(kIndexSelect) + "fixture.id = modes.fixture_id");
        TraceLocalDB("ReadIndexes Query end");
        TraceLocalDB("Readbuild index start");
        sys::TickCounter ticks;
        // Timing starts after the prepare: the total covers stepping and building, building sums
        // only the time spent in AddIndexRecord, and the difference is traced as SQLite's.
        const std::uint64_t start = ticks.GetTickCount_us();
        std::uint64_t building = 0;
        IndexedFixture fixture;
        while (rows.Prepared() && rows.Next()) {
            const std::uint64_t before = ticks.GetTickCount_us();
            AddIndexRecord(rows.Row(), fixture, mIndex);
            building += ticks.GetTickCount_us() - before;
        }
        const std::uint64_t end = ticks.GetTickCount_us();
        TraceLocalDB("Readbuild index end");
        TraceLocalDB("Total time " + std::to_string(double(end - start) / 1000000));
        TraceLocalDB("SQLLite time " + std::to_string(double(end - start - building) / 1000000));
    } catch (XLocalDB const&) {
        // Only Connection throws here; a failed prepare or step just ends the loop and keeps what
        // was built so far.
        mIndex.clear();
    }
    return mIndex;
}

std::vector<FixtureIndexEntry> LocalFixtureDBImpl::GetIndex(ManufacturerId id)
{
    std::vector<FixtureIndexEntry> entries;
    // Ids beyond the 32-bit range give an empty list without touching the file. Manufacturer names
    // are not reread here, so entries use the names already in the map.
    if (id.GetIndex() > static_cast<std::uint64_t>(kMaxId))
        return entries;
    const std::lock_guard<std::mutex> lock(mReadMutex);
    try {
        IndexRows rows(Connection(),
                       QByteArray(kIndexSelect)
                           + "manufacturer_id = :id and fixture.id = modes.fixture_id order by fixture.name");
        TraceLocalDB("Index join Query start");
        // When the prepare or the bind fails, bound is false and the list stays empty.
        const bool bound = rows.Prepared() && rows.Bind(":id", static_cast<std::int64_t>(id.GetIndex()));
        TraceLocalDB("Index join Query end");
        IndexedFixture fixture;
        while (bound && rows.Next())
            AddIndexRecord(rows.Row(), fixture, entries);
    } catch (XLocalDB const&) {
        entries.clear();
    }
    return entries;
}

// Ids beyond kMaxId are dropped and the rest become a comma list, {5, 9} giving "5,9"; with none
// left the result is true and empty, with no read at all.
bool LocalFixtureDBImpl::GetIndexOf(std::vector<FixtureId> const& fixtures,
                                    std::vector<FixtureIndexEntry>& entries)
{
    entries.clear();
    QByteArray ids;
    for (FixtureId id : fixtures) {
        if (id.GetIndex() > static_cast<std::uint64_t>(kMaxId))
            continue;
        if (!ids.isEmpty())
            ids += ',';
        ids += QByteArray::number(static_cast<qulonglong>(id.GetIndex()));
    }
    if (ids.isEmpty())
        return true;
    ReadFixtureClassesAndManufacturersIndexs();
    const std::lock_guard<std::mutex> lock(mReadMutex);
    try {
        // Our own numbers, written into the statement: one statement for any count.
        IndexRows rows(Connection(),
                       QByteArray(kIndexSelect) + "fixture.id = modes.fixture_id and fixture.id in (" + ids + ')');
        if (!rows.Prepared())
            return false;
        IndexedFixture fixture;
        // Unlike GetIndex, the last step's code is kept, so a failure mid-way (anything but
        // SQLITE_DONE) clears the entries and gives false rather than a partial list.
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(rows.Row())) == SQLITE_ROW)
            AddIndexRecord(rows.Row(), fixture, entries);
        if (step != SQLITE_DONE) {
            entries.clear();
            return false;
        }
        return true;
    } catch (XLocalDB const&) {
        entries.clear();
        return false;
    }
}

// A row whose id, mode or channel count is out of range is skipped alone; the fixture's other rows
// are still listed.
void LocalFixtureDBImpl::AddIndexRecord(sqlite3_stmt* row, IndexedFixture& fixture,
                                        std::vector<FixtureIndexEntry>& entries)
{
    // Integer ids are unique; an odd one that converts to the same number is
    // another fixture's, so its rows are read whole.
    const bool plainId = sqlite3_column_type(row, kColumnId) == SQLITE_INTEGER;
    std::int64_t id = 0, mode = 0, channels = 0;
    if (!ReadColumn(row, kColumnId, 0, kMaxId, id) || !ReadColumn(row, kColumnMode, 0, 255, mode)
        || !ReadColumn(row, kColumnNDmx, 0, 65535, channels))
        return;
    // A new id loads the shared fields once per fixture; a non-integer id stores -1, so the
    // following row loads again whatever its id. For an integer 12 followed by a text "12", the
    // second row is read whole rather than taking the first one's fields.
    if (id != fixture.id || !plainId)
        ReadIndexedFixture(row, plainId ? id : -1, fixture);
    if (!fixture.listed)
        return;
    // The casts cannot truncate: mode and the mode count were checked to 0 to 255 and channels to
    // 0 to 65535.
    auto* rep = new FixtureIndexEntryRep(fixture.classId,
                                         fixture.name,
                                         fixture.manufacturer,
                                         fixture.flags,
                                         static_cast<unsigned char>(mode),
                                         static_cast<unsigned char>(fixture.modeCount),
                                         static_cast<unsigned short>(channels));
    entries.emplace_back(rep, FixtureId(static_cast<std::uint64_t>(id)));
}

void LocalFixtureDBImpl::ReadIndexedFixture(sqlite3_stmt* row, std::int64_t id, IndexedFixture& fixture)
{
    fixture.id = id;
    const QByteArray guid = ReadGuid(row, kColumnGuid);
    // Listed only when nmodes lies in 0 to 255 and the GUID text validates; otherwise nothing more
    // is read.
    fixture.listed = ReadColumn(row, kColumnNModes, 0, 255, fixture.modeCount) && IsGuidText(guid);
    if (!fixture.listed)
        return;
    std::int64_t manufacturerId = 0;
    // Any 32-bit value is accepted here, negative ones included; a non-number or wider value
    // becomes -1.
    if (!ReadColumn(row, kColumnManufacturerId, std::numeric_limits<std::int32_t>::min(), kMaxId, manufacturerId))
        manufacturerId = -1;
    fixture.classId = sys::ClassId(guid.constData());
    fixture.name = ReadText(row, kColumnName);
    // operator[] inserts an empty name for an id the map lacks, so an unknown manufacturer lists
    // as empty text; the caller holds mReadMutex while this runs.
    fixture.manufacturer = mManufacturerNames[static_cast<std::int32_t>(manufacturerId)];
    // Only the low five bits of the stored flag word are kept.
    fixture.flags = ReadWord(row, kColumnFlags) & kStoredFlagsMask;
}

std::vector<ManufacturerIndexEntry> LocalFixtureDBImpl::GetManufacturerIndex()
{
    ReadFixtureClassesAndManufacturersIndexs();
    const std::lock_guard<std::mutex> lock(mReadMutex);
    std::vector<ManufacturerIndexEntry> manufacturers;
    for (auto const& entry : mManufacturerNames) {
        // Negative keys, such as the -1 that ReadIndexedFixture may insert, are left out; the map
        // yields the list in ascending id order.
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
    // length(data) always comes back, while data is NULL whenever it exceeds :max, so an oversized
    // blob is never loaded; the caller must bind :max.
    return QStringLiteral("select id, format, modver, length(data) as size, "
                          "case when length(data) <= :max then data end as data from fixture where ")
        + QLatin1String(condition);
}

} // namespace

void LocalFixtureDBImpl::SetMaxDefinitionBytes(qint64 bytes)
{
    // The value is not checked; with a negative bound every size exceeds it, so ReadStoredClass
    // refuses every stored definition.
    gMaxDefinitionBytes = bytes;
}

qint64 LocalFixtureDBImpl::MaxDefinitionBytes()
{
    return gMaxDefinitionBytes;
}

COMPtr<IFixtureClass> LocalFixtureDBImpl::GetClass(FixtureId id)
{
    const std::optional<StoredClass> stored = GetStoredClass(id);
    // Null when no record is read; otherwise whatever StoredClass::Decode gives.
    return stored ? stored->Decode() : nullptr;
}

std::optional<StoredClass> LocalFixtureDBImpl::GetStoredClass(FixtureId id)
{
    if (id.GetIndex() > static_cast<std::uint64_t>(kMaxId))
        return std::nullopt;
    try {
        // Connection may throw XLocalDB, which gives none, just as a missing row does.
        QSqlQuery query(Connection());
        query.prepare(ClassQuery("id = :id"));
        query.bindValue(QStringLiteral(":id"), static_cast<qlonglong>(id.GetIndex()));
        return ReadStoredClass(query);
    } catch (XLocalDB const&) {
        return std::nullopt;
    }
}

COMPtr<IFixtureClass> LocalFixtureDBImpl::GetClass(sys::ClassId const& id)
{
    try {
        QSqlQuery query(Connection());
        query.prepare(ClassQuery("guid = :guid"));
        // The GUID is bound as its Latin-1 text and compared with the stored guid column.
        query.bindValue(QStringLiteral(":guid"), QString::fromLatin1(id.c_str()));
        return ReadClass(query);
    } catch (XLocalDB const&) {
        return nullptr;
    }
}

COMPtr<IFixtureClass> LocalFixtureDBImpl::ReadClass(QSqlQuery& query)
{
    const std::optional<StoredClass> stored = ReadStoredClass(query);
    return stored ? stored->Decode() : nullptr;
}

std::optional<StoredClass> LocalFixtureDBImpl::ReadStoredClass(QSqlQuery& query)
{
    // Read once, so the bound in the statement and the check below use the same value even if
    // another thread changes it meanwhile.
    const qint64 max = MaxDefinitionBytes();
    query.bindValue(QStringLiteral(":max"), static_cast<qlonglong>(max));
    // Only the first row is used; a missing row or a failed statement gives none.
    if (!query.exec() || !query.isSelect() || !query.next())
        return std::nullopt;
    const qint64 size = query.value(QStringLiteral("size")).toLongLong();
    // With the default of 8388608 bytes, a 9437184-byte blob comes back as NULL data with that
    // size and is refused here, traced but never decoded.
    if (size > max) {
        TraceLocalDB("fixture definition of " + std::to_string(size) + " bytes refused as damaged");
        return std::nullopt;
    }
    bool ok = false;
    StoredClass stored;
    // ok tracks only the format: a non-numeric format gives none, while a negative or non-numeric
    // modver becomes 0.
    stored.format = query.value(QStringLiteral("format")).toLongLong(&ok);
    stored.modificationVersion =
        static_cast<unsigned int>(std::max(0, query.value(QStringLiteral("modver")).toInt()));
    stored.data = query.value(QStringLiteral("data")).toByteArray();
    // Releases the statement's results before returning; ok is tested afterwards so both paths
    // release them.
    query.finish();
    if (!ok)
        return std::nullopt;
    return stored;
}

bool LocalFixtureDBImpl::Exists(QString const& guid)
{
    try {
        QSqlQuery query(Connection());
        query.prepare(QStringLiteral("select count(*) from fixture where guid = :guid"));
        query.bindValue(QStringLiteral(":guid"), guid);
        // Exec throws XLocalDB on failure, so false means either no such GUID or a failed read.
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
        // The left join keeps a fixture whose manufacturer row is missing, its NULL name turning
        // into empty text; when several fixtures share the GUID, the first row is taken.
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
        // A failed statement gives an empty list; stored texts that are not valid GUIDs are
        // skipped.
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
    // QSaveFile writes aside and replaces the target only on commit, so a failed read leaves any
    // existing file as it was.
    QSaveFile file(QString::fromStdString(path));
    const bool writing = file.open(QIODevice::WriteOnly);
    try {
        QSqlQuery query(Connection());
        query.setForwardOnly(true);
        // Unlike GetFixturesClassIds, every stored text is written, valid GUID or not, encoded as
        // UTF-8.
        if (!query.exec(QStringLiteral("select guid from fixture")))
            return;
        while (query.next()) {
            // When the file could not be opened the rows are still read, but nothing is written or
            // committed.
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
