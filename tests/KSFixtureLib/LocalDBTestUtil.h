#pragma once

// What the cache database tests share: a Qt application for the SQL driver, a
// temporary folder per test, a probe connection of the test's own to look at
// the stored rows, and small fixture classes built from tables of modes,
// attributes and value lists.

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/FixtureRecParams.h"
#include "util/COMPtr.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace localdb_test {

// Qt loads its SQL drivers only with an application object.
void EnsureCoreApplication();

struct RangeDesc {
    unsigned short lo;
    unsigned short hi;
    char const* name;
    std::optional<std::uint32_t> colour;
};

struct ListDesc {
    char const* name;
    std::vector<RangeDesc> ranges;
};

struct AttrDesc {
    unsigned int type;
    unsigned int channels; // 1 or 2
    unsigned short coarse; // the single channel of a one-channel attribute
    unsigned short fine;
    char const* name;
    unsigned short lo = 0;
    unsigned short hi = 255;
    char const* ref = "";
};

struct ModeDesc {
    char const* name;
    unsigned int declaredChannels;
    std::vector<std::vector<AttrDesc>> cells;
};

lxe::FixtureDefn MakeDefn(std::vector<ModeDesc> const& modes, std::vector<ListDesc> const& lists = {});

COMPtr<lxe::FixtureClass> MakeClass(CAF::String const& name, lxe::FixtureDefn const& defn,
                                    sys::ClassId const& classId = sys::ClassId(sys::ClassId::Generate),
                                    lxe::FixtureFlags flags = 0);

// The row the server would send for the class.
lxe::FixtureRecParams RowOf(lxe::FixtureClass const& fixtureClass, int id, int manufacturerId,
                            int modVersion = 1, lxe::FixtureFormat format = lxe::kFixtureFormatEncipheredHex);

// A fresh folder for the test's cache file; in memory-backed storage where
// there is one, when asked, for many commits that would otherwise wait on
// the disk most of the time.
class CacheFolder {
public:
    enum Storage { kDisk, kMemory };
    explicit CacheFolder(Storage storage = kDisk);
    QString Path(char const* name = "kscloud.db") const;

private:
    QTemporaryDir mDir;
};

// A connection of the test's own to the file, with foreign keys on.
class Probe {
public:
    explicit Probe(QString const& path);
    Probe(Probe const&) = delete;
    Probe& operator=(Probe const&) = delete;
    ~Probe();

    // The first column of the first row as a number; -1 when the statement fails.
    long long Number(QString const& statement);
    bool Exec(QString const& statement);
    // The first column of every row, as UTF-8.
    std::vector<std::string> Texts(QString const& statement);

private:
    QString mName;
};

} // namespace localdb_test
