#pragma once

// The matching-mode search's test of one stored mode against one mode of a
// definition. A stored mode matches when it has the same channel count and,
// for every attribute of the definition's mode, some attribute row with the
// same values, carrying for every range of the list that attribute references
// some wheel row with the same values. A zero or empty value asks for nothing;
// several attributes may be met by one row.

#include "KSEngineBase/Fixture/FixtureDefn.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace lxe {

struct MatchRange {
    QString name;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t color = 0;
};

struct MatchAttribute {
    std::int64_t type = 0;
    QString name;
    std::int64_t numChannels = 0;
    std::int64_t coarseChan = 0;
    std::int64_t fineChan = 0;
    std::int64_t valueRangeMin = 0;
    std::int64_t valueRangeMax = 0;
    // The wanted ranges (definition side) or the stored wheel rows.
    std::vector<MatchRange> ranges;
};

// One mode of a definition as the search sees it.
struct ModePattern {
    unsigned int channels = 0;
    std::vector<MatchAttribute> attributes;
};

// For each attribute the definition-level list it references by name, or null.
std::vector<AttributeValuesList const*> GetCellWheelsByAttribute(
    std::vector<FixtureAttribute*> const& attributes, FixtureDefn::ValueLists const& lists);

ModePattern MakeModePattern(FixtureModeDefn const& mode, FixtureDefn const& defn);

// Whether the stored attribute rows (with their wheel rows) meet the pattern;
// the channel count is compared by the caller.
bool MatchesPattern(ModePattern const& pattern, std::vector<MatchAttribute> const& stored);

} // namespace lxe
