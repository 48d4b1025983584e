#pragma once

// One fixture record of a batch, as the sync logic reads it. The numbers that
// position the sync are read strictly; those the cache only carries are read
// like atoi.

#include "KSEngineBase/Fixture/IFixtureClass.h"

#include <QtGlobal>

#include <string>

namespace lxe {

// Records per fixture batch and the largest id the sync takes. A record
// removed on the server carries kFixtureFlagRemoved.
constexpr quint32 kFixtureBatchSize = 20;
constexpr quint32 kMaxCloudId = 0x7fffffff;

struct CloudFixtureRecord {
    quint32 id = 0;
    bool idValid = false;
    std::string name;
    std::string guid;
    std::string manufacturerText;
    qint64 manufacturerId = 0;
    qint64 classId = 0;
    std::string definition;
    qint64 format = 0;
    qint64 version = 0;
    quint32 modVersion = 0;
    quint32 flags = 0;
};

// The record as the trace and the user's messages name it: "Fixture "maker, name"".
inline std::string FixtureText(const CloudFixtureRecord& record)
{
    return "Fixture \"" + record.manufacturerText + ", " + record.name + "\"";
}

inline std::string IdText(const CloudFixtureRecord& record)
{
    return record.idValid ? std::to_string(record.id) : std::string("?");
}

// The record with its id: "Fixture "maker, name" (id 12)".
inline std::string FixtureLabel(const CloudFixtureRecord& record)
{
    return FixtureText(record) + " (id " + IdText(record) + ")";
}

} // namespace lxe
