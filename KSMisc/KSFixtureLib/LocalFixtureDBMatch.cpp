// The matching-mode search: the stored modes of each channel count the
// definition asks for are read with their attribute and wheel rows by a few
// bound queries and compared in memory, so no definition is too large for
// SQLite's limits on one statement.

#include "KSFixtureLib/LocalFixtureDBImpl.h"

#include "KSFixtureLib/LocalDBReadSnapshot.h"

#include "KSFixtureLib/LocalDBTrace.h"
#include "KSFixtureLib/ModeMatcher.h"

#include <QSqlQuery>
#include <QVariant>

#include <limits>
#include <unordered_map>

namespace lxe {

namespace {

// One mode row read for a search: its id is built from the fixture id and the mode number. The
// manufacturer comes from the joined fixture row. The attributes are in the order ReadAttributes
// met them, each later given the ranges that ReadWheels appends.
struct StoredMode {
    ModeId modeId;
    ManufacturerId manufacturerId;
    std::vector<MatchAttribute> attributes;
};

// The rows of one channel count, keyed by modes.id. attributeRows stores a position rather than a
// pointer, so ReadWheels can find an attribute by attr.id without scanning every mode, whatever
// the vectors do as they grow.
struct CandidateModes {
    std::unordered_map<std::int64_t, StoredMode> byRowId;
    // Attribute row id -> (mode row id, position in that mode's attributes).
    std::unordered_map<std::int64_t, std::pair<std::int64_t, std::size_t>> attributeRows;
};

// Fixture and manufacturer ids above the 32-bit signed maximum make ReadModes skip the row.
constexpr std::int64_t kMaxRowId = std::numeric_limits<std::int32_t>::max();

// Every statement here filters by the channel count, bound as :ndmx, and is read once front to
// back. A failed or non-select execution throws XLocalDB, which GetMatchingModeIndex turns into an
// empty index.
void RunSelect(QSqlQuery& query, QString const& statement, unsigned int channels)
{
    query.setForwardOnly(true);
    query.prepare(statement);
    query.bindValue(QStringLiteral(":ndmx"), channels);
    if (!query.exec() || !query.isSelect())
        throw XLocalDB();
}

// Fails for a value that is not a number or lies outside 0..high. For example, a stored mode of
// 300 with high 255 fails, and its row is skipped.
bool InRange(QVariant const& value, std::int64_t high, std::int64_t& number)
{
    bool ok = false;
    number = value.toLongLong(&ok);
    return ok && number >= 0 && number <= high;
}

void ReadModes(QSqlDatabase const& database, unsigned int channels, CandidateModes& candidates)
{
    QSqlQuery query(database);
    RunSelect(query,
              QStringLiteral(
                  "select modes.id, modes.fixture_id, modes.mode, fixture.manufacturer_id from modes join "
                  "fixture on fixture.id = modes.fixture_id where modes.ndmx = :ndmx"),
              channels);
    // Rows with an unusable value are skipped rather than failing the search. Because the join is
    // inner, a mode whose fixture row is absent is never read.
    while (query.next()) {
        std::int64_t rowId = 0, fixtureId = 0, mode = 0, manufacturerId = 0;
        if (!InRange(query.value(0), std::numeric_limits<std::int64_t>::max(), rowId)
            || !InRange(query.value(1), kMaxRowId, fixtureId) || !InRange(query.value(2), 255, mode)
            || !InRange(query.value(3), kMaxRowId, manufacturerId))
            continue;
        candidates.byRowId[rowId] = {
            ModeId(FixtureId(static_cast<std::uint64_t>(fixtureId)), static_cast<unsigned char>(mode)),
            ManufacturerId(static_cast<std::uint64_t>(manufacturerId)),
            {}};
    }
}

// Must run after ReadModes: an attribute whose mode is not in byRowId (skipped or not read) is
// dropped.
void ReadAttributes(QSqlDatabase const& database, unsigned int channels, CandidateModes& candidates)
{
    QSqlQuery query(database);
    RunSelect(query,
              QStringLiteral(
                  "select id, mode_id, type, name, num_channels, coarse_chan, fine_chan, value_range_min, "
                  "value_range_max from attr where mode_id in (select id from modes where ndmx = :ndmx)"),
              channels);
    while (query.next()) {
        const auto mode = candidates.byRowId.find(query.value(1).toLongLong());
        if (mode == candidates.byRowId.end())
            continue;
        MatchAttribute row;
        row.type = query.value(2).toLongLong();
        row.name = query.value(3).toString();
        row.numChannels = query.value(4).toLongLong();
        row.coarseChan = query.value(5).toLongLong();
        row.fineChan = query.value(6).toLongLong();
        row.valueRangeMin = query.value(7).toLongLong();
        row.valueRangeMax = query.value(8).toLongLong();
        std::vector<MatchAttribute>& attributes = mode->second.attributes;
        // The position is taken before the push, so it equals the index the row lands at.
        candidates.attributeRows[query.value(0).toLongLong()] = {mode->first, attributes.size()};
        attributes.push_back(std::move(row));
    }
}

// Must run after ReadAttributes, since a wheel row is placed only through attributeRows; rows of
// dropped attributes are ignored.
void ReadWheels(QSqlDatabase const& database, unsigned int channels, CandidateModes& candidates)
{
    QSqlQuery query(database);
    RunSelect(
        query,
        QStringLiteral(
            "select attr_id, name, range_start, range_end, color from wheels where attr_id in (select id "
            "from attr where mode_id in (select id from modes where ndmx = :ndmx))"),
        channels);
    while (query.next()) {
        const auto owner = candidates.attributeRows.find(query.value(0).toLongLong());
        if (owner == candidates.attributeRows.end())
            continue;
        // at() cannot miss here, since attributeRows is filled only with keys already in byRowId.
        MatchAttribute& attribute =
            candidates.byRowId.at(owner->second.first).attributes[owner->second.second];
        attribute.ranges.push_back({query.value(1).toString(),
                                    query.value(2).toLongLong(),
                                    query.value(3).toLongLong(),
                                    query.value(4).toLongLong()});
    }
}

bool NeedsAttributes(std::vector<ModePattern> const& patterns)
{
    return std::any_of(patterns.begin(), patterns.end(), [](ModePattern const& pattern) {
        return !pattern.attributes.empty();
    });
}

bool HasRanges(ModePattern const& pattern)
{
    return std::any_of(pattern.attributes.begin(),
                       pattern.attributes.end(),
                       [](MatchAttribute const& attribute) { return !attribute.ranges.empty(); });
}

bool NeedsWheels(std::vector<ModePattern> const& patterns)
{
    return std::any_of(patterns.begin(), patterns.end(), HasRanges);
}

} // namespace

// Patterns are grouped by channel count so each count is queried once. For example, a definition
// with modes of 12, 12 and 16 channels gives two rounds, the first testing both 12-channel
// patterns against every stored 12-channel mode.
MatchingModeIndex LocalFixtureDBImpl::GetMatchingModeIndex(FixtureDefn const& defn)
{
    std::map<unsigned int, std::vector<ModePattern>> patternsByChannels;
    for (unsigned int m = 0; m < defn.GetModeCount(); ++m) {
        ModePattern pattern = MakeModePattern(*defn.GetMode(m), defn);
        patternsByChannels[pattern.channels].push_back(std::move(pattern));
    }

    MatchingModeIndex matches;
    try {
        // A prebuilt file may lack these tables: then only modes without attributes can match.
        const bool hasAttributes = HasTables({"attr"});
        const bool hasWheels = HasTables({"wheels"});
        const QSqlDatabase database = Connection();
        // Modes, attributes and ranges read from one committed state.
        const LocalDBReadSnapshot snapshot(database);
        TraceLocalDB("Index join Query start");
        for (auto const& [channels, patterns] : patternsByChannels) {
            CandidateModes candidates;
            ReadModes(database, channels, candidates);
            // The attribute and wheel queries run only when some pattern of this count could use
            // them. Otherwise stored modes keep empty attribute lists.
            if (hasAttributes && NeedsAttributes(patterns))
                ReadAttributes(database, channels, candidates);
            if (hasAttributes && hasWheels && NeedsWheels(patterns))
                ReadWheels(database, channels, candidates);
            for (auto const& entry : candidates.byRowId) {
                StoredMode const& stored = entry.second;
                // A stored mode matches if any pattern of its channel count matches it. A pattern
                // needing attributes or ranges from a table this file lacks never matches, rather
                // than matching against empty rows.
                const bool matched =
                    std::any_of(patterns.begin(), patterns.end(), [&](ModePattern const& pattern) {
                        return (hasAttributes || pattern.attributes.empty())
                            && (hasWheels || !HasRanges(pattern))
                            && MatchesPattern(pattern, stored.attributes);
                    });
                if (matched)
                    matches[stored.manufacturerId].insert(stored.modeId);
            }
        }
        TraceLocalDB("Index join Query end");
    } catch (XLocalDB const&) {
        return {};
    }
    return matches;
}

} // namespace lxe
