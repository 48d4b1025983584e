#include "KSFixtureLib/LocalFixtureDB.h"

#include "KSFixtureLib/LocalDBSchema.h"

namespace lxe {

LocalFixtureDB::LocalFixtureDB(QString const& path) : mImpl(std::make_unique<LocalFixtureDBImpl>(path))
{
}

LocalFixtureDB::~LocalFixtureDB() = default;

int LocalFixtureDB::GetAppSchemaVersion()
{
    return localdb::kSchemaVersion;
}

std::vector<sys::ClassId> LocalFixtureDB::GetFixturesClassIds()
{
    return mImpl->GetFixturesClassIds();
}

std::vector<FixtureIndexEntry> LocalFixtureDB::GetIndex()
{
    return mImpl->GetIndex();
}

std::vector<FixtureIndexEntry> LocalFixtureDB::GetIndex(ManufacturerId manufacturer)
{
    return mImpl->GetIndex(manufacturer);
}

std::vector<ManufacturerIndexEntry> LocalFixtureDB::GetManufacturerIndex()
{
    return mImpl->GetManufacturerIndex();
}

MatchingModeIndex LocalFixtureDB::GetMatchingModeIndex(FixtureDefn const& defn)
{
    return mImpl->GetMatchingModeIndex(defn);
}

COMPtr<IFixtureClass> LocalFixtureDB::GetClass(FixtureId id)
{
    return mImpl->GetClass(id);
}

COMPtr<IFixtureClass> LocalFixtureDB::GetClass(sys::ClassId const& classId)
{
    return mImpl->GetClass(classId);
}

void LocalFixtureDB::Add(IFixtureClass*)
{
}

bool LocalFixtureDB::GetRevision(std::uint64_t& revision) const
{
    revision = mChanges.Revision();
    return true;
}

bool LocalFixtureDB::GetIndexChanges(std::uint64_t revision, std::vector<FixtureId>& changed,
                                     std::vector<FixtureIndexEntry>& entries)
{
    // Past this many fixtures one statement for all of them costs no more.
    constexpr std::size_t kMostChanged = 2000;
    entries.clear();
    if (!mChanges.ChangedSince(revision, changed) || changed.size() > kMostChanged)
        return false;
    return changed.empty() || mImpl->GetIndexOf(changed, entries);
}

// Counted after the write, failed ones too (they may have changed a part):
// a reader that saw the old number reads those fixtures again.
bool LocalFixtureDB::Written(bool result, std::vector<FixtureId> const& fixtures)
{
    mChanges.Written(fixtures);
    return result;
}

bool LocalFixtureDB::GetManufacturesVersion(unsigned int& version)
{
    return mImpl->GetManufacturesVersion(version);
}

bool LocalFixtureDB::AppendManufacturer(int id, CAF::String const& name)
{
    return Written(mImpl->AppendManufacturer(id, name));
}

bool LocalFixtureDB::GetFixtureClassVersion(unsigned int& version)
{
    return mImpl->GetFixtureClassVersion(version);
}

bool LocalFixtureDB::AppendFixtureClass(int id, CAF::String const& name)
{
    return Written(mImpl->AppendFixtureClass(id, name));
}

bool LocalFixtureDB::GetFixturesVersion(unsigned int& version)
{
    return mImpl->GetFixturesVersion(version);
}

bool LocalFixtureDB::AddFixture(FixtureRecParams const& row)
{
    return Written(mImpl->AddFixture(row), {FixtureId(static_cast<std::uint32_t>(row.mId))});
}

bool LocalFixtureDB::UpdateFixture(FixtureRecParams const& row)
{
    return Written(mImpl->UpdateFixture(row), {FixtureId(static_cast<std::uint32_t>(row.mId))});
}

bool LocalFixtureDB::RemoveFixture(int id)
{
    return Written(mImpl->RemoveFixture(id), {FixtureId(static_cast<std::uint32_t>(id))});
}

bool LocalFixtureDB::Exists(int id, bool& exists)
{
    return mImpl->Exists(id, exists);
}

bool LocalFixtureDB::HasManufacturer(int id, bool& has)
{
    return mImpl->HasManufacturer(id, has);
}

void LocalFixtureDB::BeginBatch()
{
    mImpl->BeginBatch();
    mBatchRevision = mChanges.Revision();
}

// Other connections see a batch's writes only once it is committed (or its
// rollback undoes them): a reader that kept an index read during the batch
// must read the batch's fixtures again then.
bool LocalFixtureDB::EndBatch(bool commit)
{
    const bool result = mImpl->EndBatch(commit);
    mChanges.WrittenAgainSince(mBatchRevision);
    return result;
}

bool LocalFixtureDB::GetMaximumModVersion(unsigned int& version)
{
    mImpl->GetMaximumModVersion(version);
    return true;
}

bool LocalFixtureDB::Exists(sys::ClassId const& classId)
{
    return mImpl->Exists(QString::fromLatin1(classId.c_str()));
}

bool LocalFixtureDB::GetListing(sys::ClassId const& classId, CAF::String& name, CAF::String& manufacturer)
{
    return mImpl->GetListing(QString::fromLatin1(classId.c_str()), name, manufacturer);
}

QSqlDatabase* LocalFixtureDB::GetLocalDB()
{
    return mImpl->GetLocalDB();
}

void LocalFixtureDB::GenerateGUIDFile(std::string const& path)
{
    mImpl->GenerateGUIDFile(path);
}

} // namespace lxe
