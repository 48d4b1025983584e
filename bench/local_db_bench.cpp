// The cache database against the same work done with the SQLite C API:
// storing 1,000 generated fixtures of about 300 rows each (one transaction per
// fixture like ours, and all in one transaction as a bulk import would be;
// both sides decode the class first), the full index over 8,000 stored modes,
// and a 4-mode matching search over them against the search as one joined
// statement and as one statement of nested "exists" conditions. Last, the
// longest wait of a reader while a writer thread stores fixtures, of the
// generated size and of the largest the servers hold (8 modes of 200
// attributes, 48 value lists: about 1.5 MB enciphered), where the reader
// asks what the library panel asks on the GUI thread, back to back or paced
// as a GUI thread is; for each read over 100 ms the bench shows how much of
// it the thread ran, waited for a processor, or waited for anything else,
// and fixed work that touches no cache is timed alike as the control. Also
// the cache's record of what each write changed over a first sync of 100,000
// fixtures in batches of 20, a reader asking after every batch what changed,
// against a sync of 10,000 done ten times (near 1 is linear) and against the
// log as first written, which walked every fixture ever written.
#include "RatioMain.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/LocalDBMatchOracle.h"
#include "KSFixtureLib/LocalFixtureDBImpl.h"
#include "KSFixtureLib/ModeMatcher.h"
#include "KSFixtureLib/QtText.h"
#include "KSFixtureLib/StoreChangeLog.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QVariant>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

namespace {

constexpr int kStoredFixtures = 1000;
constexpr int kIndexedFixtures = 2000; // of 4 modes: 8,000 modes
constexpr int kModes = 4;
constexpr int kAttributes = 24;
constexpr int kRanges = 16;

// The shape of a generated definition: modes of attributes, the first
// `references` of which refer to one of `lists` value lists of `ranges` each.
struct Shape {
    int modes;
    int attributes;
    int lists;
    int ranges;
    int references;
};

// 4 modes of 24 attributes; three attributes of each mode reference a list of
// 16 ranges: 1 + 4 + 96 + 192 = 293 rows.
constexpr Shape kGenerated{kModes, kAttributes, 3, kRanges, 3};
// A large fixture of the servers: 8 modes of 200 attributes, 48 lists of 64
// ranges that every other attribute refers to.
constexpr Shape kLarge{8, 200, 48, 64, 100};

lxe::FixtureDefn MakeDefn(std::mt19937& random, Shape const& shape)
{
    lxe::FixtureDefn defn;
    for (int w = 0; w < shape.lists; ++w) {
        lxe::AttributeValuesList list;
        list.SetName(CAF::String(("Wheel" + std::to_string(w)).c_str()));
        for (int r = 0; r < shape.ranges; ++r) {
            const int width = 256 / shape.ranges;
            lxe::AttrValueRange range(static_cast<unsigned short>(r * width),
                                      static_cast<unsigned short>(r * width + width - 1),
                                      CAF::String(("Slot " + std::to_string(random() % 50)).c_str()));
            list.Add(range);
        }
        defn.Add(list);
    }
    const unsigned int base = 40 + random() % 60;
    for (int m = 0; m < shape.modes; ++m) {
        auto* mode = new lxe::FixtureModeDefn(CAF::String("Mode"), base + m);
        auto* set = new lxe::FixtureAttributes;
        for (int a = 0; a < shape.attributes; ++a) {
            const CAF::String ref = a < shape.references
                ? CAF::String(("Wheel" + std::to_string(a % shape.lists)).c_str())
                : CAF::String("");
            set->AddAttribute(new lxe::FixtureAttribute(256 + a,
                                                        1,
                                                        static_cast<unsigned short>(a),
                                                        static_cast<unsigned short>(a),
                                                        CAF::String("Attr"),
                                                        0,
                                                        static_cast<unsigned short>(200 + random() % 4),
                                                        ref));
        }
        mode->AddCell(set);
        defn.Add(mode);
    }
    return defn;
}

std::vector<lxe::FixtureRecParams> MakeRows(int count, int firstId, Shape const& shape = kGenerated)
{
    std::mt19937 random(7);
    std::vector<lxe::FixtureRecParams> rows;
    for (int i = 0; i < count; ++i) {
        const COMPtr<lxe::FixtureClass> fixtureClass(
            new lxe::FixtureClass(sys::ClassId(sys::ClassId::Generate),
                                  {},
                                  0,
                                  "ann@example.com",
                                  CAF::String(("Fixture " + std::to_string(random() % 5000)).c_str()),
                                  CAF::String("Maker"),
                                  MakeDefn(random, shape)));
        rows.emplace_back(firstId + i,
                          CAF::String(fixtureClass->mClassId.c_str()),
                          fixtureClass->mName.Str(),
                          0,
                          1,
                          1,
                          lxe::kFixtureFormatEncipheredHex,
                          1,
                          1,
                          fixtureClass->AsEncryptedHex());
    }
    return rows;
}

std::vector<lxe::FixtureRecParams> const& StoredRows()
{
    static const std::vector<lxe::FixtureRecParams> rows = MakeRows(kStoredFixtures, 1);
    return rows;
}

QString NewCache(QTemporaryDir const& dir)
{
    const QString path = dir.filePath("kscloud.db");
    lxe::LocalFixtureDBImpl db(path);
    db.AppendManufacturer(1, "Maker");
    return path;
}

// ---- the C API reference

struct RawStatements {
    explicit RawStatements(sqlite3* db)
    {
        sqlite3_prepare_v2(
            db,
            "insert into fixture (id, name, guid, flags, manufacturer_id, format, nmodes, version, "
            "modver, data) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            -1,
            &fixture,
            nullptr);
        sqlite3_prepare_v2(
            db, "insert into modes (fixture_id, name, mode, ndmx) values (?, ?, ?, ?)", -1, &mode, nullptr);
        sqlite3_prepare_v2(db,
                           "insert into attr (mode_id, type, name, num_channels, coarse_chan, fine_chan, "
                           "value_range_min, value_range_max) values (?, ?, ?, ?, ?, ?, ?, ?)",
                           -1,
                           &attr,
                           nullptr);
        sqlite3_prepare_v2(
            db,
            "insert into wheels (attr_id, name, range_start, range_end, color, cef_command) values "
            "(?, ?, ?, ?, ?, ?)",
            -1,
            &wheel,
            nullptr);
    }
    ~RawStatements()
    {
        for (sqlite3_stmt* statement : {fixture, mode, attr, wheel})
            sqlite3_finalize(statement);
    }
    sqlite3_stmt* fixture = nullptr;
    sqlite3_stmt* mode = nullptr;
    sqlite3_stmt* attr = nullptr;
    sqlite3_stmt* wheel = nullptr;
};

void Step(sqlite3_stmt* statement)
{
    sqlite3_step(statement);
    sqlite3_reset(statement);
}

void BindText(sqlite3_stmt* statement, int index, CAF::String const& text)
{
    const std::string utf8 = text.utf8StdString();
    sqlite3_bind_text(statement, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void RawInsert(sqlite3* db, RawStatements& s, lxe::FixtureRecParams const& row)
{
    const lxe::FixtureClass decoded(row.mFormat, row.mData, 0);
    lxe::FixtureDefn const& defn = decoded.mDefn;
    sqlite3_bind_int(s.fixture, 1, row.mId);
    BindText(s.fixture, 2, row.mName);
    BindText(s.fixture, 3, row.mGuid);
    sqlite3_bind_int(s.fixture, 4, row.mFlags);
    sqlite3_bind_int(s.fixture, 5, row.mManufacturerId);
    sqlite3_bind_int(s.fixture, 6, row.mFormat);
    sqlite3_bind_int(s.fixture, 7, static_cast<int>(defn.GetModeCount()));
    sqlite3_bind_int(s.fixture, 8, row.mVersion);
    sqlite3_bind_int(s.fixture, 9, row.mModVersion);
    const std::string data = row.mData.utf8StdString();
    sqlite3_bind_blob(s.fixture, 10, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    Step(s.fixture);
    for (unsigned int m = 0; m < defn.GetModeCount(); ++m) {
        lxe::FixtureModeDefn const& mode = *defn.GetMode(m);
        sqlite3_bind_int(s.mode, 1, row.mId);
        BindText(s.mode, 2, mode.GetName());
        sqlite3_bind_int(s.mode, 3, static_cast<int>(m));
        sqlite3_bind_int(s.mode, 4, static_cast<int>(mode.GetEffectiveNumChannels()));
        Step(s.mode);
        const sqlite3_int64 modeId = sqlite3_last_insert_rowid(db);
        for (lxe::FixtureAttribute const* attribute : mode.GetAllAttributes()) {
            sqlite3_bind_int64(s.attr, 1, modeId);
            sqlite3_bind_int64(s.attr, 2, attribute->GetType());
            BindText(s.attr, 3, attribute->GetName());
            sqlite3_bind_int(s.attr, 4, static_cast<int>(attribute->GetNumChannels()));
            sqlite3_bind_int(s.attr, 5, attribute->GetCourseChan());
            sqlite3_bind_int(s.attr, 6, attribute->GetFineChan());
            sqlite3_bind_int(s.attr, 7, attribute->GetDmxLo());
            sqlite3_bind_int(s.attr, 8, attribute->GetDmxHi());
            Step(s.attr);
            const sqlite3_int64 attrId = sqlite3_last_insert_rowid(db);
            lxe::AttributeValuesList const* list = attribute->GetValuesRef().Len()
                ? defn.LookupAttributeValues(attribute->GetValuesRef())
                : nullptr;
            for (unsigned int k = 0; list != nullptr && k < list->GetCount(); ++k) {
                lxe::AttrValueRange const& range = list->GetAt(k);
                sqlite3_bind_int64(s.wheel, 1, attrId);
                BindText(s.wheel, 2, range.GetDescription());
                sqlite3_bind_int(s.wheel, 3, range.GetDmxLo());
                sqlite3_bind_int(s.wheel, 4, range.GetDmxHi());
                sqlite3_bind_int64(s.wheel, 5, range.GetColour().Value());
                sqlite3_bind_int(s.wheel, 6, range.GetCefCommand());
                Step(s.wheel);
            }
        }
    }
}

void RawStore(sqlite3* db, RawStatements& s, lxe::FixtureRecParams const& row)
{
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    RawInsert(db, s, row);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
}

sqlite3* OpenRaw(QString const& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    return db;
}

// ---- storing

void BM_StoreOurs(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = std::make_unique<lxe::LocalFixtureDBImpl>(NewCache(dir));
        state.ResumeTiming();
        for (lxe::FixtureRecParams const& row : StoredRows())
            db->AddFixture(row);
    }
}

// One transaction per fixture, like ours, or all 1,000 in one, as a bulk
// import would be written.
void StoreRaw(benchmark::State& state, bool oneTransaction)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        sqlite3* db = OpenRaw(NewCache(dir));
        state.ResumeTiming();
        {
            RawStatements statements(db);
            if (oneTransaction)
                sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
            for (lxe::FixtureRecParams const& row : StoredRows())
                oneTransaction ? RawInsert(db, statements, row) : RawStore(db, statements, row);
            if (oneTransaction)
                sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
    }
}

void BM_StoreRaw(benchmark::State& state)
{
    StoreRaw(state, false);
}

void BM_StoreRawOneTransaction(benchmark::State& state)
{
    StoreRaw(state, true);
}

// ---- reading: 8,000 stored modes

struct IndexedCache {
    IndexedCache()
    {
        path = NewCache(dir);
        lxe::LocalFixtureDBImpl db(path);
        for (lxe::FixtureRecParams const& row : MakeRows(kIndexedFixtures, 1))
            db.AddFixture(row);
    }
    QTemporaryDir dir;
    QString path;
};

IndexedCache& Indexed()
{
    static IndexedCache cache;
    return cache;
}

void BM_IndexOurs(benchmark::State& state)
{
    lxe::LocalFixtureDBImpl db(Indexed().path);
    for (auto _ : state)
        benchmark::DoNotOptimize(db.GetIndex());
}

void BM_IndexRaw(benchmark::State& state)
{
    sqlite3* db = OpenRaw(Indexed().path);
    for (auto _ : state) {
        std::vector<lxe::FixtureIndexEntry> entries;
        entries.reserve(8000);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(
            db,
            "select fixture.id, fixture.name, fixture.flags, manufacturer_id, nmodes, format, guid, "
            "mode, ndmx from fixture, modes where fixture.id = modes.fixture_id",
            -1,
            &statement,
            nullptr);
        const CAF::String manufacturer("Maker");
        while (sqlite3_step(statement) == SQLITE_ROW) {
            auto const* guid = reinterpret_cast<char const*>(sqlite3_column_text(statement, 6));
            if (!sys::ClassId::IsValidGuidStr(guid))
                continue;
            auto const* name = reinterpret_cast<char const*>(sqlite3_column_text(statement, 1));
            entries.emplace_back(
                new lxe::FixtureIndexEntryRep(sys::ClassId(guid),
                                              CAF::String(std::string(name)),
                                              manufacturer,
                                              sqlite3_column_int(statement, 2) & 0x1f,
                                              static_cast<unsigned char>(sqlite3_column_int(statement, 7)),
                                              static_cast<unsigned char>(sqlite3_column_int(statement, 4)),
                                              static_cast<unsigned short>(sqlite3_column_int(statement, 8))),
                lxe::FixtureId(static_cast<std::uint64_t>(sqlite3_column_int(statement, 0))));
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(entries);
    }
    sqlite3_close(db);
}

// A stored fixture's four modes, each cut to its first eight attributes (three
// with ranges): 57 tables per sub-select, within SQLite's limit.
lxe::FixtureDefn const& SearchDefn()
{
    static const lxe::FixtureDefn defn = [] {
        std::mt19937 random(7);
        return MakeDefn(random, Shape{kModes, 8, 3, kRanges, 3});
    }();
    return defn;
}

void BM_MatchOurs(benchmark::State& state)
{
    lxe::LocalFixtureDBImpl db(Indexed().path);
    for (auto _ : state)
        benchmark::DoNotOptimize(db.GetMatchingModeIndex(SearchDefn()));
}

void BM_MatchSingleStatement(benchmark::State& state)
{
    lxe::LocalFixtureDBImpl db(Indexed().path);
    for (auto _ : state)
        benchmark::DoNotOptimize(localdb_test::OracleMatchingModeIndex(*db.GetLocalDB(), SearchDefn()));
}

// The search as one statement a competent engineer would write: per mode of
// the definition, the stored modes of its channel count for which every
// attribute (and each of its wheel ranges) exists, zero meaning any value.
class ExistsQuery {
public:
    explicit ExistsQuery(lxe::FixtureDefn const& defn)
    {
        for (unsigned int m = 0; m < defn.GetModeCount(); ++m) {
            lxe::FixtureModeDefn const& mode = *defn.GetMode(m);
            const std::vector<lxe::FixtureAttribute*> attributes = mode.GetAllAttributes();
            const auto wheels = lxe::GetCellWheelsByAttribute(attributes, defn.GetAttributeValueLists());
            mText += m == 0 ? "(" : " or (";
            Condition(true, "modes.ndmx", static_cast<int>(mode.GetEffectiveNumChannels()));
            for (std::size_t a = 0; a < attributes.size(); ++a)
                Attribute(*attributes[a], wheels[a]);
            mText += "1)";
        }
    }

    lxe::MatchingModeIndex Run(sqlite3* db) const
    {
        lxe::MatchingModeIndex matches;
        sqlite3_stmt* statement = nullptr;
        const std::string text = "select fixture.id, manufacturer_id, mode from fixture join modes on "
                                 "fixture.id = modes.fixture_id where "
                                 + mText + " order by fixture.name";
        sqlite3_prepare_v2(db, text.c_str(), -1, &statement, nullptr);
        for (std::size_t i = 0; i < mValues.size(); ++i) {
            if (const auto* number = std::get_if<sqlite3_int64>(&mValues[i]))
                sqlite3_bind_int64(statement, static_cast<int>(i + 1), *number);
            else
                BindText(statement, static_cast<int>(i + 1), std::get<CAF::String>(mValues[i]));
        }
        while (sqlite3_step(statement) == SQLITE_ROW)
            matches[lxe::ManufacturerId(sqlite3_column_int64(statement, 1))].insert(
                lxe::ModeId(lxe::FixtureId(sqlite3_column_int64(statement, 0)),
                            static_cast<unsigned char>(sqlite3_column_int(statement, 2))));
        sqlite3_finalize(statement);
        return matches;
    }

private:
    template <class Value>
    void Condition(bool present, char const* column, Value value)
    {
        if (!present)
            return;
        mText += std::string(column) + " = ? and ";
        if constexpr (std::is_same_v<Value, CAF::String>)
            mValues.emplace_back(value);
        else
            mValues.emplace_back(static_cast<sqlite3_int64>(value));
    }

    void Attribute(lxe::FixtureAttribute const& attribute, lxe::AttributeValuesList const* list)
    {
        mText += "exists (select 1 from attr a where a.mode_id = modes.id and ";
        Condition(attribute.GetType() != 0, "a.type", attribute.GetType());
        Condition(attribute.GetName().Len() != 0, "a.name", attribute.GetName());
        Condition(attribute.GetNumChannels() != 0, "a.num_channels", attribute.GetNumChannels());
        Condition(attribute.GetCourseChan() != 0, "a.coarse_chan", attribute.GetCourseChan());
        Condition(attribute.GetFineChan() != 0, "a.fine_chan", attribute.GetFineChan());
        Condition(attribute.GetDmxLo() != 0, "a.value_range_min", attribute.GetDmxLo());
        Condition(attribute.GetDmxHi() != 0, "a.value_range_max", attribute.GetDmxHi());
        for (unsigned int r = 0; list != nullptr && r < list->GetCount(); ++r) {
            lxe::AttrValueRange const& range = list->GetAt(r);
            mText += "exists (select 1 from wheels w where w.attr_id = a.id and ";
            Condition(range.GetDescription().Len() != 0, "w.name", range.GetDescription());
            Condition(range.GetDmxLo() != 0, "w.range_start", range.GetDmxLo());
            Condition(range.GetDmxHi() != 0, "w.range_end", range.GetDmxHi());
            Condition(range.GetColour().Value() != 0, "w.color", range.GetColour().Value());
            mText += "1) and ";
        }
        mText += "1) and ";
    }

    std::string mText;
    std::vector<std::variant<sqlite3_int64, CAF::String>> mValues;
};

void BM_MatchExistsQuery(benchmark::State& state)
{
    sqlite3* db = OpenRaw(Indexed().path);
    if (ExistsQuery(SearchDefn()).Run(db) != lxe::LocalFixtureDBImpl(Indexed().path).GetMatchingModeIndex(SearchDefn()))
        state.SkipWithError("the query and the search disagree");
    for (auto _ : state)
        benchmark::DoNotOptimize(ExistsQuery(SearchDefn()).Run(db));
    sqlite3_close(db);
}

// ---- a reader while the writer stores

// The calling thread's time on a processor and its time runnable but waiting
// for one, in ms, as the scheduler counts them.
struct ThreadTimes {
    static ThreadTimes Now()
    {
        unsigned long long running = 0, waiting = 0;
        if (FILE* file = std::fopen("/proc/thread-self/schedstat", "r")) {
            if (std::fscanf(file, "%llu %llu", &running, &waiting) != 2)
                running = waiting = 0;
            std::fclose(file);
        }
        return {double(running) / 1e6, double(waiting) / 1e6};
    }
    double cpu;
    double runQueue;
};

// The longest and the count over 100 ms of one kind of read, and for those
// over 100 ms where the time went: on a processor, or runnable but waiting
// for one (the rest is waiting for something else: a lock, a busy retry's
// sleep, the disk).
struct Waits {
    template <class Read>
    void Time(Read&& read)
    {
        const ThreadTimes before = ThreadTimes::Now();
        const auto start = std::chrono::steady_clock::now();
        read();
        const std::chrono::duration<double, std::milli> waited = std::chrono::steady_clock::now() - start;
        const ThreadTimes after = ThreadTimes::Now();
        longest = std::max(longest, waited.count());
        calls += 1;
        if (waited.count() <= 100)
            return;
        over += 1;
        overWall += waited.count();
        overCpu += after.cpu - before.cpu;
        overRunQueue += after.runQueue - before.runQueue;
    }
    void Report(benchmark::State& state, std::string const& kind) const
    {
        state.counters[kind + "_calls"] = calls;
        state.counters[kind + "_longest_ms"] = longest;
        state.counters[kind + "_over_100ms"] = over;
        state.counters[kind + "_over_100ms_cpu_ms"] = overCpu;
        state.counters[kind + "_over_100ms_runqueue_ms"] = overRunQueue;
        state.counters[kind + "_over_100ms_other_ms"] = overWall - overCpu - overRunQueue;
    }
    double longest = 0;
    double calls = 0;
    double over = 0;
    double overWall = 0;
    double overCpu = 0;
    double overRunQueue = 0;
};

sqlite3* Handle(QSqlDatabase const& database)
{
    return *static_cast<sqlite3* const*>(database.driver()->handle().constData());
}

// A busy handler for the reader's connection that counts its retries and
// otherwise sleeps as SQLite's own first does.
int CountBusyRetry(void* retries, int tries)
{
    ++*static_cast<int*>(retries);
    sqlite3_sleep(1);
    return tries < 5000;
}

void BM_ReaderWaitWhileWriting(benchmark::State& state)
{
    const std::vector<lxe::FixtureRecParams> rows = MakeRows(300, 100000);
    Waits index;
    for (auto _ : state) {
        QTemporaryDir dir;
        lxe::LocalFixtureDBImpl db(NewCache(dir));
        std::atomic<bool> writing{true};
        std::thread writer([&] {
            for (lxe::FixtureRecParams const& row : rows)
                db.AddFixture(row);
            writing = false;
        });
        while (writing)
            index.Time([&] { benchmark::DoNotOptimize(db.GetIndex(lxe::ManufacturerId(1))); });
        writer.join();
    }
    state.counters["longest_wait_ms"] = index.longest;
}

// While large fixtures are stored, the GUI thread's reads: a listing by GUID
// (the cloud-fixture check of the workspace tree), the manufacturers and one
// manufacturer's modes, over 200 stored fixtures. The reader either reads back
// to back or pauses between rounds as a GUI thread does between events; the
// reader's page cache misses and busy retries are counted too.
void ReaderWaitLargeFixtures(benchmark::State& state, std::chrono::milliseconds pause)
{
    const std::vector<lxe::FixtureRecParams> stored = MakeRows(200, 1);
    const std::vector<lxe::FixtureRecParams> large = MakeRows(12, 100000, kLarge);
    const QString guid = lxe::ToQString(stored[100].mGuid);
    Waits listing, manufacturers, index;
    int busyRetries = 0;
    int pageMisses = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        lxe::LocalFixtureDBImpl db(NewCache(dir));
        for (lxe::FixtureRecParams const& row : stored)
            db.AddFixture(row);
        sqlite3* const reader = Handle(*db.GetLocalDB());
        sqlite3_busy_handler(reader, CountBusyRetry, &busyRetries);
        int misses = 0, highest = 0;
        sqlite3_db_status(reader, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 1);
        std::atomic<bool> writing{true};
        std::thread writer([&] {
            for (lxe::FixtureRecParams const& row : large)
                db.AddFixture(row);
            writing = false;
        });
        CAF::String name, manufacturer;
        while (writing) {
            listing.Time([&] { benchmark::DoNotOptimize(db.GetListing(guid, name, manufacturer)); });
            manufacturers.Time([&] { benchmark::DoNotOptimize(db.GetManufacturerIndex()); });
            index.Time([&] { benchmark::DoNotOptimize(db.GetIndex(lxe::ManufacturerId(1))); });
            std::this_thread::sleep_for(pause);
        }
        writer.join();
        sqlite3_db_status(reader, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
        pageMisses += misses;
    }
    state.counters["fixture_kB"] = double(large.front().mData.Len()) / 1024;
    listing.Report(state, "listing");
    manufacturers.Report(state, "manufacturers");
    index.Report(state, "index");
    state.counters["reader_busy_retries"] = busyRetries;
    state.counters["reader_page_misses"] = pageMisses;
}

void BM_ReaderWaitLargeFixtures(benchmark::State& state)
{
    ReaderWaitLargeFixtures(state, std::chrono::milliseconds(0));
}

void BM_ReaderWaitLargeFixturesPaced(benchmark::State& state)
{
    ReaderWaitLargeFixtures(state, std::chrono::milliseconds(5));
}

// The control for the two above: fixed work of about one index read's CPU
// time, timed the same way for ten seconds. It reads no file and takes no
// lock, so its waits over 100 ms are the machine's, not the cache's.
void BM_FixedWorkWait(benchmark::State& state)
{
    Waits work;
    for (auto _ : state) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            work.Time([] {
                std::uint64_t x = 1;
                for (int k = 0; k < 2000000; ++k)
                    x = x * 6364136223846793005u + 1442695040888963407u;
                benchmark::DoNotOptimize(x);
            });
        }
    }
    work.Report(state, "work");
}

// The change log as it was first written: each batch's end and each read
// walk every fixture ever written.
class WalkingChangeLog {
public:
    std::uint64_t Revision() const { return mRevision.load(); }

    void Written(std::vector<lxe::FixtureId> const& fixtures)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        for (lxe::FixtureId fixture : fixtures)
            mLatest[fixture.GetIndex()] = mRevision + 1;
        ++mRevision;
    }

    void WrittenAgainSince(std::uint64_t revision)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        const std::uint64_t next = mRevision + 1;
        for (auto& [fixture, written] : mLatest) {
            if (written > revision)
                written = next;
        }
        ++mRevision;
    }

    bool ChangedSince(std::uint64_t revision, std::vector<lxe::FixtureId>& changed) const
    {
        changed.clear();
        const std::lock_guard<std::mutex> lock(mMutex);
        for (auto const& [fixture, written] : mLatest) {
            if (written > revision)
                changed.emplace_back(fixture);
        }
        std::sort(changed.begin(), changed.end());
        return true;
    }

private:
    mutable std::mutex mMutex;
    std::unordered_map<std::uint64_t, std::uint64_t> mLatest;
    std::atomic<std::uint64_t> mRevision{0};
};

// What the cache's change log does in a first sync: each batch's 20 writes,
// its end, and the library's reader asking for what changed since it read.
template <typename Log>
void FirstSyncChangeLog(int fixtures)
{
    Log log;
    std::uint64_t read = 0;
    std::vector<lxe::FixtureId> changed;
    for (int first = 0; first < fixtures; first += 20) {
        const std::uint64_t batch = log.Revision();
        for (int id = first; id < first + 20; ++id)
            log.Written({lxe::FixtureId(static_cast<std::uint64_t>(id))});
        log.WrittenAgainSince(batch);
        const std::uint64_t now = log.Revision();
        log.ChangedSince(read, changed);
        benchmark::DoNotOptimize(changed.data());
        read = now;
    }
}

void BM_ChangeLogOurs(benchmark::State& state)
{
    for (auto _ : state)
        FirstSyncChangeLog<lxe::StoreChangeLog>(100000);
}

void BM_ChangeLogWalking(benchmark::State& state)
{
    for (auto _ : state)
        FirstSyncChangeLog<WalkingChangeLog>(100000);
}

void BM_ChangeLogTenthTenTimes(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < 10; ++i)
            FirstSyncChangeLog<lxe::StoreChangeLog>(10000);
}

} // namespace

BENCHMARK(BM_StoreOurs)->Name("BM_Store1000/ours")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StoreRaw)->Name("BM_Store1000/sqlite")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StoreRawOneTransaction)
    ->Name("BM_Store1000/sqlite_one_transaction")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_IndexOurs)->Name("BM_Index8000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexRaw)->Name("BM_Index8000/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchOurs)->Name("BM_Match4Modes/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchSingleStatement)->Name("BM_Match4Modes/statement")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchExistsQuery)->Name("BM_Match4Modes/exists_query")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderWaitWhileWriting)
    ->Name("BM_ReaderWait")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_ReaderWaitLargeFixtures)
    ->Name("BM_ReaderWaitLargeFixtures")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_ReaderWaitLargeFixturesPaced)
    ->Name("BM_ReaderWaitLargeFixturesPaced")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_ChangeLogOurs)->Name("BM_ChangeLogFirstSync100000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeLogTenthTenTimes)
    ->Name("BM_ChangeLogFirstSync100000/10000_ten_times")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeLogWalking)
    ->Name("BM_ChangeLogFirstSync100000/walking_every_fixture")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixedWorkWait)->Name("BM_FixedWorkWait")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return ks::bench::RunWithRatios(argc, argv);
}
