// Arbitrary bytes as the rows of a cache database, inserted into a fresh cache
// file without the cache's own checks (as a damaged or hostile file holds
// them), then read back through every call the library makes of a cache.
// Values may be of any SQL type; some are the enciphered form or the GUID of a
// real class, so the readers behind the rows are reached too. Nothing may
// crash, leak or throw, and every class that reads writes out and reads back
// as the same class.
#include "CacheReadBack.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr unsigned int kMaxRows = 64;

const char* const kInserts[] = {
    "insert into manufacturer values (?, ?)",
    "insert into fixtureclass values (?, ?)",
    "insert into fixture values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
    "insert into modes (fixture_id, name, mode, ndmx) values (?, ?, ?, ?)",
    "insert into attr (mode_id, type, name, num_channels, coarse_chan, fine_chan, value_range_min, "
    "value_range_max) values (?, ?, ?, ?, ?, ?, ?, ?)",
    "insert into wheels values (?, ?, ?, ?, ?, ?)",
    "insert into globals (schema_version) values (?)",
};

class Input {
public:
    Input(std::uint8_t const* data, std::size_t size) : mData(data), mSize(size) {}
    bool Done() const { return mSize == 0; }
    std::uint8_t Byte()
    {
        if (mSize == 0)
            return 0;
        --mSize;
        return *mData++;
    }
    std::uint64_t Word(int bytes)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | Byte();
        return value;
    }
    QByteArray Take(std::size_t count)
    {
        count = std::min(count, mSize);
        QByteArray bytes(reinterpret_cast<char const*>(mData), static_cast<int>(count));
        mData += count;
        mSize -= count;
        return bytes;
    }

private:
    std::uint8_t const* mData;
    std::size_t mSize;
};

QVariant Value(Input& in)
{
    switch (in.Byte() % 8) {
    case 0:
        return QVariant();
    case 1:
        return QVariant(static_cast<qlonglong>(in.Byte() % 8));
    case 2:
        return QVariant(static_cast<qlonglong>(in.Word(8)));
    case 3:
        return QVariant(QString::fromUtf8(in.Take(in.Byte())));
    case 4:
        return QVariant(in.Take(in.Word(2)));
    case 5: {
        // The real class's enciphered form, a few bytes changed.
        QByteArray hex = QByteArray::fromStdString(fuzzing::Template().AsEncryptedHex().utf8StdString());
        for (int n = in.Byte() % 4; n > 0; --n)
            hex[static_cast<int>(in.Word(2) % static_cast<std::uint64_t>(hex.size()))] = static_cast<char>(in.Byte());
        return QVariant(hex);
    }
    case 6:
        return QVariant(QString::fromLatin1(fuzzing::Template().mClassId.c_str()));
    default:
        return QVariant(static_cast<double>(static_cast<std::int64_t>(in.Word(8))) / 7.0);
    }
}

void InsertRows(QString const& path, Input& in)
{
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        database.setDatabaseName(path);
        fuzzing::Check(database.open());
        for (unsigned int row = 0; row < kMaxRows && !in.Done(); ++row) {
            const char* insert = kInserts[in.Byte() % std::size(kInserts)];
            QSqlQuery query(database);
            query.prepare(QString::fromLatin1(insert));
            const int columns = static_cast<int>(std::count(insert, insert + std::strlen(insert), '?'));
            for (int column = 0; column < columns; ++column)
                query.addBindValue(Value(in));
            query.exec();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));
}

void StartApplication()
{
    static int argc = 1;
    static char name[] = "cache_db_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* const application = new QCoreApplication(argc, argv);
    (void)application;
    fuzzing::StartFrameworkOnce();
}

// The cache file and the bytes of a fresh, empty cache, made once.
struct Files {
    Files()
    {
        {
            lxe::LocalFixtureDB db(cache);
        }
        QFile file(cache);
        fuzzing::Check(file.open(QIODevice::ReadOnly));
        emptyCache = file.readAll();
    }

    fuzzing::TempFolder folder{"cache-db-fuzz"};
    QString cache = QString::fromStdString(folder.Path() + "/cache.db");
    QByteArray emptyCache;
};

Files const& Setup()
{
    StartApplication();
    static const Files files;
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    Files const& files = Setup();
    {
        QFile file(files.cache);
        fuzzing::Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(files.emptyCache);
    }
    Input in(data, size);
    InsertRows(files.cache, in);
    try {
        lxe::LocalFixtureDB db(files.cache);
        fuzzing::ReadBack(db, files.folder.Path());
    } catch (std::string const&) {
        // A cache the program refuses to open.
    } catch (lxe::XLocalDB const&) {
    }
    return 0;
}
