// Storing fixtures: version numbers, appends, and fixtures spread over their
// modes, attributes and wheel ranges.

#include "KSFixtureLib/LocalFixtureDBImpl.h"

#include "KSFixtureLib/LocalFixtureDBTransaction.h"
#include "KSFixtureLib/QtText.h"
#include "KSFixtureLib/StoredFixtureRow.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace lxe {

namespace {

// Columns are bound by name; the update below uses the same names, with :id in its where clause.
QString const kInsertFixture = QStringLiteral(
    "insert into fixture (id, name, guid, flags, manufacturer_id, format, nmodes, version, modver, data) "
    "values "
    "(:id, :name, :guid, :flags, :manufacturer_id, :format, :nmodes, :version, :modver, :data)");
QString const kUpdateFixture = QStringLiteral(
    "update fixture set name = :name, guid = :guid, flags = :flags, manufacturer_id = :manufacturer_id, "
    "format = "
    ":format, nmodes = :nmodes, version = :version, modver = :modver, data = :data where id = :id");
// ndmx is the channel count that the matching search filters on.
QString const kInsertMode = QStringLiteral(
    "insert into modes (fixture_id, name, mode, ndmx) values (:fixture_id, :name, :mode, :ndmx)");
QString const kInsertAttribute = QStringLiteral(
    "insert into attr (mode_id, type, name, num_channels, coarse_chan, fine_chan, value_range_min, "
    "value_range_max) values (:modeId, :type, :name, :numChannels, :coarseChan, :fineChan, :valueRangeMin, "
    ":valueRangeMax)");
// Each row is one range of an attribute's values, tied to it by attr_id.
QString const kInsertWheelValue = QStringLiteral(
    "insert into wheels (attr_id, name, range_start, range_end, color, cef_command) values (:attrId, :name, "
    ":rangeStart, :rangeEnd, :color, :cefCommand)");

} // namespace

// ---- version numbers

bool LocalFixtureDBImpl::ReadVersion(char const* table, unsigned int& version)
{
    // Any database failure reads as false, and version is then left unchanged. The version is the
    // table's last id, narrowed to unsigned.
    try {
        version = static_cast<unsigned int>(LastIDForTable(QString::fromLatin1(table)));
        return true;
    } catch (XLocalDB const&) {
        return false;
    }
}

bool LocalFixtureDBImpl::GetManufacturesVersion(unsigned int& version)
{
    return ReadVersion("manufacturer", version);
}

bool LocalFixtureDBImpl::GetFixtureClassVersion(unsigned int& version)
{
    return ReadVersion("fixtureclass", version);
}

bool LocalFixtureDBImpl::GetFixturesVersion(unsigned int& version)
{
    return ReadVersion("fixture", version);
}

// Unlike the other version reads, a failure here throws XLocalDB instead of returning false. On an
// empty table, max() gives null, which toInt reads as 0.
bool LocalFixtureDBImpl::GetMaximumModVersion(unsigned int& version)
{
    QSqlQuery query(Connection());
    if (!query.prepare(QStringLiteral("select max(modver) from fixture")) || !query.exec()
        || !query.isActive() || !query.isSelect() || !query.next())
        throw XLocalDB();
    // Negative values are clamped to 0 before the cast to unsigned.
    version = static_cast<unsigned int>(std::max(0, query.value(0).toInt()));
    return true;
}

// ---- appends

bool LocalFixtureDBImpl::AppendManufacturer(int id, CAF::String const& name)
{
    // Only an id above the highest stored one is appended. For example, with highest 40, id 40
    // returns false and id 41 is inserted.
    unsigned int highest = 0;
    if (!GetManufacturesVersion(highest) || static_cast<int>(highest) >= id)
        return false;
    return InsertNamedRow("manufacturer", id, name);
}

bool LocalFixtureDBImpl::AddMissingManufacturer(int id, CAF::String const& name)
{
    // Held across both the check and the insert, so no other writer can add the same id in
    // between; InsertNamedRow takes the same recursive mutex again.
    const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
    bool has = false;
    if (!HasManufacturer(id, has))
        return false;
    // An existing manufacturer counts as success without writing.
    return has || InsertNamedRow("manufacturer", id, name);
}

bool LocalFixtureDBImpl::AppendFixtureClass(int id, CAF::String const& name)
{
    unsigned int highest = 0;
    if (!GetFixtureClassVersion(highest) || highest >= static_cast<unsigned int>(id))
        return false;
    return InsertNamedRow("fixtureclass", id, name);
}

// The table name is formatted into the statement, since a name cannot be bound. The table's
// columns must be id then name, in that order.
bool LocalFixtureDBImpl::InsertNamedRow(char const* table, int id, CAF::String const& name)
{
    const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
    try {
        QSqlQuery query(WriteConnection());
        query.prepare(QStringLiteral("insert into %1 values (:id, :name)").arg(QString::fromLatin1(table)));
        query.bindValue(QStringLiteral(":id"), id);
        query.bindValue(QStringLiteral(":name"), ToQString(name));
        Exec(query);
        return true;
    } catch (XLocalDB const&) {
        return false;
    }
}

// ---- fixtures

bool LocalFixtureDBImpl::AddFixture(FixtureRecParams const& row)
{
    return StoreFixture(kInsertFixture, row, false);
}

bool LocalFixtureDBImpl::UpdateFixture(FixtureRecParams const& row)
{
    return StoreFixture(kUpdateFixture, row, true);
}

// Decodes before taking the lock, so readers do not wait for it.
bool LocalFixtureDBImpl::StoreFixture(QString const& statement, FixtureRecParams const& row,
                                      bool replaceModes)
{
    // A decoding error here happens before any row is touched.
    const std::unique_ptr<FixtureClass> decoded = DecodeFixtureClass(row.mFormat, row.mData, 0);
    const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
    const QSqlDatabase database = WriteConnection();
    // The transaction is begun before any write. If AddModes or the deletion reports false, it
    // goes uncommitted and is rolled back. An XLocalDB from the writes is not caught here and
    // leaves the same way.
    Transaction transaction(database, BatchFailure(database));
    // The stored mode count comes from the decoded definition, not from the row passed in.
    WriteFixtureRow(statement, row, static_cast<int>(decoded->mDefn.GetModeCount()));
    // An update first deletes the fixture's old modes so the re-added ones do not sit beside them.
    // Deletion and insertion share the one transaction.
    if ((replaceModes && !DeleteFixtureModes(row.mId)) || !AddModes(row.mId, *decoded))
        return false;
    transaction.Commit();
    return true;
}

void LocalFixtureDBImpl::WriteFixtureRow(QString const& statement, FixtureRecParams const& row, int modeCount)
{
    QSqlQuery query(Connection());
    query.prepare(statement);
    // The update statement also uses :id, as its row selector.
    query.bindValue(QStringLiteral(":id"), row.mId);
    query.bindValue(QStringLiteral(":name"), ToQString(row.mName));
    query.bindValue(QStringLiteral(":guid"), ToQString(row.mGuid));
    query.bindValue(QStringLiteral(":flags"), row.mFlags);
    query.bindValue(QStringLiteral(":manufacturer_id"), row.mManufacturerId);
    query.bindValue(QStringLiteral(":format"), static_cast<unsigned int>(row.mFormat));
    query.bindValue(QStringLiteral(":nmodes"), modeCount);
    query.bindValue(QStringLiteral(":version"), row.mVersion);
    query.bindValue(QStringLiteral(":modver"), row.mModVersion);
    query.bindValue(QStringLiteral(":data"), StoredDataBytes(row.mData));
    Exec(query);
}

bool LocalFixtureDBImpl::RemoveFixture(int id)
{
    const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
    try {
        const QSqlDatabase database = WriteConnection();
        // The modes go before the fixture, inside one transaction. A failure of the fixture delete
        // throws, and the uncommitted transaction undoes the mode deletion too.
        Transaction transaction(database, BatchFailure(database));
        DeleteFixtureModes(id);
        QSqlQuery query(Connection());
        query.prepare(QStringLiteral("delete from fixture where id = :fixture_id"));
        query.bindValue(QStringLiteral(":fixture_id"), id);
        Exec(query);
        // Ends the statement's activity before the commit.
        query.finish();
        transaction.Commit();
        return true;
    } catch (XLocalDB const&) {
        return false;
    }
}

// False means the query failed, not that the fixture is absent. exists is set only when true is
// returned.
bool LocalFixtureDBImpl::Exists(int id, bool& exists)
{
    try {
        QSqlQuery query(Connection());
        query.prepare(QStringLiteral("select count(*) from fixture where id = :id"));
        query.bindValue(QStringLiteral(":id"), id);
        Exec(query);
        if (!query.isActive() || !query.isSelect() || !query.next())
            return false;
        exists = query.value(0).toInt() > 0;
        return true;
    } catch (XLocalDB const&) {
        return false;
    }
}

// As Exists, but for manufacturers: has is written only on success.
bool LocalFixtureDBImpl::HasManufacturer(int id, bool& has)
{
    try {
        QSqlQuery query(Connection());
        query.prepare(QStringLiteral("select count(*) from manufacturer where id = :id"));
        query.bindValue(QStringLiteral(":id"), id);
        Exec(query);
        if (!query.next())
            return false;
        has = query.value(0).toInt() > 0;
        return true;
    } catch (XLocalDB const&) {
        return false;
    }
}

// ---- the rows of one fixture's definition

// The three inserts of one fixture, prepared once for all its rows.
struct LocalFixtureDBImpl::ModeInserts {
    // Each statement is prepared once and rebound for every row of the fixture.
    explicit ModeInserts(QSqlDatabase const& database)
        : mode(database), attribute(database), wheelValue(database)
    {
        mode.prepare(kInsertMode);
        attribute.prepare(kInsertAttribute);
        wheelValue.prepare(kInsertWheelValue);
    }
    QSqlQuery mode;
    QSqlQuery attribute;
    QSqlQuery wheelValue;
};

// A definition with no modes writes nothing and succeeds.
bool LocalFixtureDBImpl::AddModes(int fixtureId, FixtureClass const& fixtureClass)
{
    FixtureDefn const& defn = fixtureClass.mDefn;
    if (defn.GetModeCount() == 0)
        return true;
    const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
    // Prebuilt files may lack the attribute tables; their fixtures keep their modes only.
    const bool withAttributes = HasTables({"attr", "wheels"});
    ModeInserts inserts(Connection());
    // The first failing mode stops the loop. The caller's transaction then undoes the rows already
    // written.
    for (unsigned int mode = 0; mode < defn.GetModeCount(); ++mode) {
        if (!AddModeRows(inserts, fixtureId, mode, defn, withAttributes))
            return false;
    }
    return true;
}

// The order matters: each level's lastInsertId becomes the parent id of the rows below it (mode,
// then attribute, then wheel value).
bool LocalFixtureDBImpl::AddModeRows(ModeInserts& inserts, int fixtureId, unsigned int mode,
                                     FixtureDefn const& defn, bool withAttributes)
{
    FixtureModeDefn const& modeDefn = *defn.GetMode(mode);
    int modeRowId = 0;
    if (!AddMode(
            inserts.mode, modeRowId, fixtureId, mode, modeDefn.GetName(), modeDefn.GetEffectiveNumChannels()))
        return false;
    if (!withAttributes)
        return true;
    for (FixtureAttribute const* attribute : modeDefn.GetAllAttributes()) {
        int attributeRowId = 0;
        if (!AddAttribute(inserts.attribute, attributeRowId, modeRowId, *attribute))
            return false;
        const CAF::String reference = attribute->GetValuesRef();
        // An attribute with no values reference, or one the definition cannot resolve, gets no
        // wheel rows.
        AttributeValuesList const* values =
            reference.Len() == 0 ? nullptr : defn.LookupAttributeValues(reference);
        // The null test in the condition makes a missing list run the loop zero times.
        for (unsigned int k = 0; values != nullptr && k < values->GetCount(); ++k) {
            if (!AddWheelValue(inserts.wheelValue, attributeRowId, values->GetAt(k)))
                return false;
        }
    }
    return true;
}

bool LocalFixtureDBImpl::AddMode(QSqlQuery& insert, int& modeRowId, int fixtureId, unsigned int mode,
                                 CAF::String const& name, unsigned int channels)
{
    insert.bindValue(QStringLiteral(":fixture_id"), fixtureId);
    insert.bindValue(QStringLiteral(":name"), ToQString(name));
    // The mode number stored is the mode's position in the definition.
    insert.bindValue(QStringLiteral(":mode"), static_cast<int>(mode));
    insert.bindValue(QStringLiteral(":ndmx"), static_cast<int>(channels));
    try {
        Exec(insert);
    } catch (XLocalDB const&) {
        return false;
    }
    // The id of the row just inserted, used as the parent of its attributes.
    modeRowId = insert.lastInsertId().toInt();
    return true;
}

bool LocalFixtureDBImpl::AddAttribute(QSqlQuery& insert, int& attributeRowId, int modeRowId,
                                      FixtureAttribute const& attribute)
{
    insert.bindValue(QStringLiteral(":modeId"), modeRowId);
    insert.bindValue(QStringLiteral(":type"), static_cast<unsigned int>(attribute.GetType()));
    insert.bindValue(QStringLiteral(":name"), ToQString(attribute.GetName()));
    insert.bindValue(QStringLiteral(":numChannels"), static_cast<int>(attribute.GetNumChannels()));
    insert.bindValue(QStringLiteral(":coarseChan"), static_cast<int>(attribute.GetCourseChan()));
    insert.bindValue(QStringLiteral(":fineChan"), static_cast<int>(attribute.GetFineChan()));
    insert.bindValue(QStringLiteral(":valueRangeMin"), static_cast<int>(attribute.GetDmxLo()));
    insert.bindValue(QStringLiteral(":valueRangeMax"), static_cast<int>(attribute.GetDmxHi()));
    try {
        Exec(insert);
    } catch (XLocalDB const&) {
        return false;
    }
    // Becomes attr_id for this attribute's wheel values.
    attributeRowId = insert.lastInsertId().toInt();
    return true;
}

bool LocalFixtureDBImpl::AddWheelValue(QSqlQuery& insert, int attributeRowId, AttrValueRange const& range)
{
    insert.bindValue(QStringLiteral(":attrId"), attributeRowId);
    insert.bindValue(QStringLiteral(":name"), ToQString(range.GetDescription()));
    insert.bindValue(QStringLiteral(":rangeStart"), static_cast<int>(range.GetDmxLo()));
    insert.bindValue(QStringLiteral(":rangeEnd"), static_cast<int>(range.GetDmxHi()));
    // The colour is stored as its unsigned value.
    insert.bindValue(QStringLiteral(":color"), static_cast<unsigned int>(range.GetColour().Value()));
    insert.bindValue(QStringLiteral(":cefCommand"), static_cast<int>(range.GetCefCommand()));
    try {
        Exec(insert);
    } catch (XLocalDB const&) {
        return false;
    }
    return true;
}

// Only modes rows are deleted by this statement. Failure is reported as false rather than thrown.
bool LocalFixtureDBImpl::DeleteFixtureModes(int fixtureId)
{
    const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
    try {
        QSqlQuery query(Connection());
        query.prepare(QStringLiteral("delete from modes where fixture_id = :fixture_id"));
        query.bindValue(QStringLiteral(":fixture_id"), fixtureId);
        Exec(query);
        return true;
    } catch (XLocalDB const&) {
        return false;
    }
}

} // namespace lxe
