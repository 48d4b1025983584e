/*
 * Turns a definition's mode into a pattern of wanted attributes, each carrying the ranges of the
 * value list it references, and then tests stored attribute rows against that pattern. Fits treats
 * a zero or empty wanted value as asking for nothing. Attributes and ranges are matched as all-of
 * over any-of, so one stored row may satisfy several wanted ones. The channel count is left to the
 * caller.
 */
#include "KSFixtureLib/ModeMatcher.h"

#include "KSFixtureLib/QtText.h"

#include <algorithm>

namespace lxe {

namespace {

// A zero in the wanted field asks for nothing: wanted 0 fits stored 7, and wanted 3 fits only 3. A
// stored zero is not treated the same way, so wanted 3 does not fit stored 0.
bool Fits(std::int64_t wanted, std::int64_t stored)
{
    return wanted == 0 || wanted == stored;
}

bool Fits(QString const& wanted, QString const& stored)
{
    return wanted.isEmpty() || wanted == stored;
}

bool RangeFits(MatchRange const& wanted, MatchRange const& stored)
{
    return Fits(wanted.name, stored.name) && Fits(wanted.start, stored.start) && Fits(wanted.end, stored.end)
        && Fits(wanted.color, stored.color);
}

bool AttributeFits(MatchAttribute const& wanted, MatchAttribute const& stored)
{
    if (!Fits(wanted.type, stored.type) || !Fits(wanted.name, stored.name)
        || !Fits(wanted.numChannels, stored.numChannels) || !Fits(wanted.coarseChan, stored.coarseChan)
        || !Fits(wanted.fineChan, stored.fineChan) || !Fits(wanted.valueRangeMin, stored.valueRangeMin)
        || !Fits(wanted.valueRangeMax, stored.valueRangeMax))
        return false;
    // Every wanted range must find some stored wheel row that it fits. An attribute with no wanted
    // ranges passes on its fields alone, and stored rows beyond the wanted ones are ignored.
    return std::all_of(wanted.ranges.begin(), wanted.ranges.end(), [&stored](MatchRange const& range) {
        return std::any_of(stored.ranges.begin(), stored.ranges.end(), [&range](MatchRange const& row) {
            return RangeFits(range, row);
        });
    });
}

MatchAttribute MakeAttribute(FixtureAttribute const& attribute, AttributeValuesList const* values)
{
    MatchAttribute wanted;
    wanted.type = static_cast<std::uint32_t>(attribute.GetType());
    wanted.name = ToQString(attribute.GetName());
    wanted.numChannels = attribute.GetNumChannels();
    wanted.coarseChan = attribute.GetCourseChan();
    wanted.fineChan = attribute.GetFineChan();
    wanted.valueRangeMin = attribute.GetDmxLo();
    wanted.valueRangeMax = attribute.GetDmxHi();
    // A null list leaves the ranges empty, so the attribute asks for no wheel rows.
    for (unsigned int k = 0; values != nullptr && k < values->GetCount(); ++k) {
        AttrValueRange const& range = values->GetAt(k);
        wanted.ranges.push_back({ToQString(range.GetDescription()),
                                 range.GetDmxLo(),
                                 range.GetDmxHi(),
                                 range.GetColour().Value()});
    }
    return wanted;
}

} // namespace

std::vector<AttributeValuesList const*> GetCellWheelsByAttribute(
    std::vector<FixtureAttribute*> const& attributes, FixtureDefn::ValueLists const& lists)
{
    std::vector<AttributeValuesList const*> wheels;
    for (FixtureAttribute const* attribute : attributes) {
        CAF::String const& reference = attribute->GetValuesRef();
        // An empty reference gives null without a lookup. The wheels vector stays index-aligned
        // with the attributes, so wheels[a] in MakeModePattern belongs to attributes[a].
        wheels.push_back(reference.Len() == 0 ? nullptr : FixtureDefn::FindList(lists, reference));
    }
    return wheels;
}

ModePattern MakeModePattern(FixtureModeDefn const& mode, FixtureDefn const& defn)
{
    ModePattern pattern;
    pattern.channels = mode.GetEffectiveNumChannels();
    const std::vector<FixtureAttribute*> attributes = mode.GetAllAttributes();
    const std::vector<AttributeValuesList const*> wheels =
        GetCellWheelsByAttribute(attributes, defn.GetAttributeValueLists());
    for (std::size_t a = 0; a < attributes.size(); ++a)
        pattern.attributes.push_back(MakeAttribute(*attributes[a], wheels[a]));
    return pattern;
}

bool MatchesPattern(ModePattern const& pattern, std::vector<MatchAttribute> const& stored)
{
    return std::all_of(
        pattern.attributes.begin(), pattern.attributes.end(), [&stored](MatchAttribute const& wanted) {
            return std::any_of(stored.begin(), stored.end(), [&wanted](MatchAttribute const& row) {
                return AttributeFits(wanted, row);
            });
        });
}

} // namespace lxe
