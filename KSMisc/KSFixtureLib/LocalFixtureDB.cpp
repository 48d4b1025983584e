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
    revision = mRevision.load();
    return true;
}

// Counted after the write, failed ones too (they may have changed a part):
// a reader that saw the old number reads the index again.
bool LocalFixtureDB::Written(bool result)
{
    ++mRevision;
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
    return Written(mImpl->AddFixture(row));
}

bool LocalFixtureDB::UpdateFixture(FixtureRecParams const& row)
{
    return Written(mImpl->UpdateFixture(row));
}

bool LocalFixtureDB::RemoveFixture(int id)
{
    return Written(mImpl->RemoveFixture(id));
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
}

// Other connections see a batch's writes only once it is committed: a reader
// that kept an index read during the batch must read it again then.
bool LocalFixtureDB::EndBatch(bool commit)
{
    return Written(mImpl->EndBatch(commit));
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
