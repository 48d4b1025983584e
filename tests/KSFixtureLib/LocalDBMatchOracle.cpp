/*
 * Builds one SQL statement that finds every stored mode matching any mode of a fixture definition,
 * as an independent answer for checking a matcher. InputsOf gathers a mode's channel count,
 * attributes and per-attribute wheel lists. ForEachCondition walks them in one fixed order, so
 * GetModesContainingAttributesQuery writes the placeholders and BindModesForCellQueryValues fills
 * them in the same sequence. OracleMatchingModeIndex unions one sub-select per mode, prepares the
 * statement, binds every mode's values and groups the returned rows by manufacturer. The text and
 * the binding test the same fields for zero, so each written placeholder gets its value.
 */
#include "LocalDBMatchOracle.h"

#include "KSEngineBase/Fixture/FixtureDefn.h"
#include "KSFixtureLib/ModeMatcher.h"
#include "KSFixtureLib/QtText.h"

#include <QSqlQuery>
#include <QVariant>

namespace localdb_test {

namespace {

using lxe::AttributeValuesList;
using lxe::AttrValueRange;
using lxe::FixtureAttribute;

// A mode's search inputs; wheels is indexed like attributes, and an entry may be null, in which
// case that attribute adds no range conditions.
struct ModeInputs {
    unsigned int channels;
    std::vector<FixtureAttribute*> attributes;
    std::vector<AttributeValuesList const*> wheels;
};

ModeInputs InputsOf(lxe::FixtureDefn const& defn, unsigned int m)
{
    // GetMode(m) is dereferenced unchecked, so m must be below GetModeCount, as the loops of both
    // callers keep it.
    lxe::FixtureModeDefn const& mode = *defn.GetMode(m);
    ModeInputs inputs{mode.GetEffectiveNumChannels(), mode.GetAllAttributes(), {}};
    inputs.wheels = lxe::GetCellWheelsByAttribute(inputs.attributes, defn.GetAttributeValueLists());
    return inputs;
}

// "_m_a": no two (mode, attribute) or (mode, range) pairs share one.
QString Suffix(unsigned int m, std::size_t index)
{
    return QStringLiteral("_%1_%2").arg(m).arg(index);
}

// Calls visit(alias of the attribute, suffix, attribute) and
// range(range alias, attribute alias, suffix, range) in statement order.
template <class Attribute, class Range>
void ForEachCondition(unsigned int m, ModeInputs const& inputs, Attribute attribute, Range range)
{
    // k counts ranges across all attributes of the mode, so wheel aliases and range suffixes stay
    // unique within one sub-select. With two ranges on attribute 0 and three on attribute 1,
    // wheels0 and wheels1 belong to attr0, and wheels2 to wheels4 belong to attr1.
    std::size_t k = 0;
    for (std::size_t a = 0; a < inputs.attributes.size(); ++a) {
        const QString alias = QStringLiteral("attr%1").arg(a);
        attribute(alias, Suffix(m, a), *inputs.attributes[a]);
        // The null test comes first, so an attribute without a value list yields only its own
        // conditions.
        for (unsigned int r = 0; inputs.wheels[a] != nullptr && r < inputs.wheels[a]->GetCount(); ++r, ++k)
            range(QStringLiteral("wheels%1").arg(k), alias, Suffix(m, k), inputs.wheels[a]->GetAt(r));
    }
}

QString GetModesContainingAttributesQuery(unsigned int m, ModeInputs const& inputs)
{
    // A first pass only records, for each range k, the alias of its attribute, because the join
    // clauses must be written before the where clause that the second pass fills.
    std::vector<QString> owners; // attribute alias of each range
    ForEachCondition(
        m,
        inputs,
        [](QString const&, QString const&, FixtureAttribute const&) {},
        [&owners](QString const&, QString const& attribute, QString const&, AttrValueRange const&) {
            owners.push_back(attribute);
        });
    // attr0 and wheels0 enter by comma; every later attribute joins on attr0's mode and every
    // later range on its owning attribute's id, so all attribute rows come from one mode.
    QString text = QStringLiteral("select distinct modes.id as mid from modes ");
    if (!inputs.attributes.empty())
        text += QStringLiteral(", attr attr0 ");
    if (!owners.empty())
        text += QStringLiteral(", wheels wheels0 ");
    for (std::size_t a = 1; a < inputs.attributes.size(); ++a)
        text += QStringLiteral("join attr attr%1 on attr0.mode_id = attr%1.mode_id ").arg(a);
    for (std::size_t k = 1; k < owners.size(); ++k)
        text += QStringLiteral("join wheels wheels%1 on wheels%1.attr_id = %2.id ").arg(k).arg(owners[k]);
    text += QStringLiteral("where ");
    // Each condition ends in "and " so the clauses chain; the final ndmx test closes the chain and
    // keeps the where clause valid when nothing else is written.
    auto condition = [&text](bool present,
                             QString const& alias,
                             char const* column,
                             char const* placeholder,
                             QString const& suffix) {
        if (present)
            text += QStringLiteral("%1.%2 = :%3%4 and ").arg(alias, column, placeholder, suffix);
    };
    ForEachCondition(
        m,
        inputs,
        [&condition](QString const& alias, QString const& s, FixtureAttribute const& attribute) {
            // A zero or empty field adds no condition and so matches any stored value; an all-zero
            // attribute still needs some attribute row of the mode.
            condition(attribute.GetType() != 0, alias, "type", "type", s);
            condition(attribute.GetName().Len() != 0, alias, "name", "name", s);
            condition(attribute.GetNumChannels() != 0, alias, "num_channels", "numChannels", s);
            condition(attribute.GetCourseChan() != 0, alias, "coarse_chan", "coarseChan", s);
            condition(attribute.GetFineChan() != 0, alias, "fine_chan", "fineChan", s);
            condition(attribute.GetDmxLo() != 0, alias, "value_range_min", "valueRangeMin", s);
            condition(attribute.GetDmxHi() != 0, alias, "value_range_max", "valueRangeMax", s);
        },
        [&text, &condition](
            QString const& alias, QString const& owner, QString const& t, AttrValueRange const& range) {
            // Written for every range, wheels0 included, since wheels0 was listed by comma without
            // an on clause.
            text += QStringLiteral("%1.attr_id = %2.id and ").arg(alias, owner);
            condition(range.GetDescription().Len() != 0, alias, "name", "wheelName", t);
            condition(range.GetDmxLo() != 0, alias, "range_start", "rangeStart", t);
            condition(range.GetDmxHi() != 0, alias, "range_end", "rangeEnd", t);
            condition(range.GetColour().Value() != 0, alias, "color", "color", t);
        });
    // Ties the attribute rows to the mode; without attributes only the channel count filters
    // modes.
    if (!inputs.attributes.empty())
        text += QStringLiteral("modes.id = attr0.mode_id and ");
    return text + QStringLiteral("modes.ndmx = %1").arg(inputs.channels);
}

// Walks the inputs of mode m in the order and with the presence tests
// GetModesContainingAttributesQuery used, so each bound name is one it wrote.
void BindModesForCellQueryValues(unsigned int m, ModeInputs const& inputs, QSqlQuery& query)
{
    auto bind =
        [&query](bool present, char const* placeholder, QString const& suffix, QVariant const& value) {
            // Absent values are not bound; the name built here must equal the colon, placeholder
            // and suffix written into the text.
            if (present)
                query.bindValue(QStringLiteral(":%1%2").arg(placeholder, suffix), value);
        };
    ForEachCondition(
        m,
        inputs,
        [&bind](QString const&, QString const& s, FixtureAttribute const& attribute) {
            bind(attribute.GetType() != 0, "type", s, static_cast<unsigned int>(attribute.GetType()));
            bind(attribute.GetName().Len() != 0, "name", s, lxe::ToQString(attribute.GetName()));
            bind(attribute.GetNumChannels() != 0,
                 "numChannels",
                 s,
                 static_cast<int>(attribute.GetNumChannels()));
            bind(
                attribute.GetCourseChan() != 0, "coarseChan", s, static_cast<int>(attribute.GetCourseChan()));
            bind(attribute.GetFineChan() != 0, "fineChan", s, static_cast<int>(attribute.GetFineChan()));
            bind(attribute.GetDmxLo() != 0, "valueRangeMin", s, static_cast<int>(attribute.GetDmxLo()));
            bind(attribute.GetDmxHi() != 0, "valueRangeMax", s, static_cast<int>(attribute.GetDmxHi()));
        },
        [&bind](QString const&, QString const&, QString const& t, AttrValueRange const& range) {
            bind(range.GetDescription().Len() != 0, "wheelName", t, lxe::ToQString(range.GetDescription()));
            bind(range.GetDmxLo() != 0, "rangeStart", t, static_cast<int>(range.GetDmxLo()));
            bind(range.GetDmxHi() != 0, "rangeEnd", t, static_cast<int>(range.GetDmxHi()));
            bind(range.GetColour().Value() != 0,
                 "color",
                 t,
                 static_cast<unsigned int>(range.GetColour().Value()));
        });
}

} // namespace

std::optional<lxe::MatchingModeIndex> OracleMatchingModeIndex(QSqlDatabase const& database,
                                                              lxe::FixtureDefn const& defn)
{
    // No modes give an empty index rather than null, since an empty union could not be written.
    if (defn.GetModeCount() == 0)
        return lxe::MatchingModeIndex();
    QString modes;
    for (unsigned int m = 0; m < defn.GetModeCount(); ++m) {
        if (m != 0)
            modes += QStringLiteral(" union ");
        // The union drops duplicate mode ids, so a stored mode matched by several query modes
        // comes back once.
        modes += GetModesContainingAttributesQuery(m, InputsOf(defn, m));
    }
    QSqlQuery query(database);
    query.setForwardOnly(true);
    // Prepare is where SQLite refuses an over-large join; that and an exec failure return null,
    // read by callers as having no reference answer.
    if (!query.prepare(QStringLiteral("select fixture.id, manufacturer_id, mode from fixture, modes, (")
                       + modes
                       + QStringLiteral(") resultModes where fixture.id = modes.fixture_id and modes.id = "
                                        "resultModes.mid order by fixture.name")))
        return std::nullopt;
    // Binding needs the prepared statement, so it follows prepare and covers every mode's
    // placeholders before exec.
    for (unsigned int m = 0; m < defn.GetModeCount(); ++m)
        BindModesForCellQueryValues(m, InputsOf(defn, m), query);
    if (!query.exec())
        return std::nullopt;
    lxe::MatchingModeIndex matches;
    while (query.next()) {
        // Column 2 is the mode's index within its fixture, narrowed to unsigned char for ModeId.
        const lxe::FixtureId fixtureId(query.value(0).toULongLong());
        matches[lxe::ManufacturerId(query.value(1).toULongLong())].insert(
            lxe::ModeId(fixtureId, static_cast<unsigned char>(query.value(2).toUInt())));
    }
    return matches;
}

} // namespace localdb_test
