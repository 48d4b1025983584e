#include "KSFixtureLib/LocalFixtureDB.h"

#include "KSFixtureLib/LocalDBSchema.h"
#include "KSFixtureLib/LocalDBTrace.h"
#include "KSFixtureLib/SQLiteCompanions.h"
#include "KSFixtureLib/SharedLocalFixtureDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <utility>
#include <vector>

namespace lxe {

LocalFixtureDB::LocalFixtureDB(QString const& path)
    : LocalFixtureDB(path, std::make_unique<LocalFixtureDBImpl>(path))
{
}

LocalFixtureDB::LocalFixtureDB(QString const& path, std::unique_ptr<LocalFixtureDBImpl> impl)
    : mPath(path), mImpl(std::move(impl))
{
}

LocalFixtureDB::~LocalFixtureDB() = default;

int LocalFixtureDB::GetAppSchemaVersion()
{
    return localdb::kSchemaVersion;
}

std::vector<sys::ClassId> LocalFixtureDB::GetFixturesClassIds()
{
    return Impl()->GetFixturesClassIds();
}

std::vector<FixtureIndexEntry> LocalFixtureDB::GetIndex()
{
    return Impl()->GetIndex();
}

std::vector<FixtureIndexEntry> LocalFixtureDB::GetIndex(ManufacturerId manufacturer)
{
    return Impl()->GetIndex(manufacturer);
}

std::vector<ManufacturerIndexEntry> LocalFixtureDB::GetManufacturerIndex()
{
    return Impl()->GetManufacturerIndex();
}

MatchingModeIndex LocalFixtureDB::GetMatchingModeIndex(FixtureDefn const& defn)
{
    return Impl()->GetMatchingModeIndex(defn);
}

COMPtr<IFixtureClass> LocalFixtureDB::GetClass(FixtureId id)
{
    return Impl()->GetClass(id);
}

COMPtr<IFixtureClass> LocalFixtureDB::GetClass(sys::ClassId const& classId)
{
    return Impl()->GetClass(classId);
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
    entries.clear();
    if (!mChanges.ChangedSince(revision, changed))
        return false;
    return changed.empty() || Impl()->GetIndexOf(changed, entries);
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
    return Impl()->GetManufacturesVersion(version);
}

bool LocalFixtureDB::AppendManufacturer(int id, CAF::String const& name)
{
    return Written(Impl()->AppendManufacturer(id, name));
}

bool LocalFixtureDB::AddMissingManufacturer(int id, CAF::String const& name)
{
    return Written(Impl()->AddMissingManufacturer(id, name));
}

bool LocalFixtureDB::GetFixtureClassVersion(unsigned int& version)
{
    return Impl()->GetFixtureClassVersion(version);
}

bool LocalFixtureDB::AppendFixtureClass(int id, CAF::String const& name)
{
    return Written(Impl()->AppendFixtureClass(id, name));
}

bool LocalFixtureDB::GetFixturesVersion(unsigned int& version)
{
    return Impl()->GetFixturesVersion(version);
}

bool LocalFixtureDB::AddFixture(FixtureRecParams const& row)
{
    return Written(Impl()->AddFixture(row), {FixtureId(static_cast<std::uint32_t>(row.mId))});
}

bool LocalFixtureDB::UpdateFixture(FixtureRecParams const& row)
{
    return Written(Impl()->UpdateFixture(row), {FixtureId(static_cast<std::uint32_t>(row.mId))});
}

bool LocalFixtureDB::RemoveFixture(int id)
{
    return Written(Impl()->RemoveFixture(id), {FixtureId(static_cast<std::uint32_t>(id))});
}

bool LocalFixtureDB::Exists(int id, bool& exists)
{
    return Impl()->Exists(id, exists);
}

bool LocalFixtureDB::HasManufacturer(int id, bool& has)
{
    return Impl()->HasManufacturer(id, has);
}

void LocalFixtureDB::BeginBatch()
{
    Impl()->BeginBatch();
    mBatchRevision = mChanges.Revision();
}

// Other connections see a batch's writes only once it is committed (or its
// rollback undoes them): a reader that kept an index read during the batch
// must read the batch's fixtures again then. The batch's revision is taken
// while the batch is still open: once it ends, another writer's batch may
// begin and set its own.
bool LocalFixtureDB::EndBatch(bool commit)
{
    const std::uint64_t since = mBatchRevision;
    const bool result = Impl()->EndBatch(commit);
    BatchEnded();
    mChanges.WrittenAgainSince(since);
    return result;
}

// The old file's connections are all closed before the new file opens, and
// readers see the new file whole: the revision moves before they may read
// again. A stand-in stays until a file can be opened at the path.
bool LocalFixtureDB::Renewed(std::uint64_t& generation)
{
    if (!Impl()->FileInPlace()) {
        const std::unique_lock<std::shared_mutex> lock(mImplMutex);
        if (!mImpl->FileInPlace()) {
            const bool wasStandIn = mStandIn;
            if (!wasStandIn)
                TraceLocalDB("cache file " + mPath.toStdString() + " was deleted or replaced: opened anew");
            LetGo();
            mImpl = OpenAnew();
            mStandIn = !mImpl;
            if (mStandIn)
                mImpl = StandIn();
            if (!wasStandIn || !mStandIn) {
                ++mGeneration;
                mChanges.WrittenAll();
            }
        }
    }
    const std::uint64_t now = mGeneration;
    const bool renewed = generation != now;
    generation = now;
    return renewed;
}

// A connection that does not close leaves the old file's log and shared
// memory beside the path; those that are still the ones the old file used go.
void LocalFixtureDB::LetGo()
{
    std::vector<std::pair<QString, LocalDBConnections::FileIdentity>> used;
    for (char const* companion : kSQLiteCompanions) {
        if (mStandIn)
            break;
        const QString file = mPath + QLatin1String(companion);
        LocalDBConnections::FileIdentity identity;
        if (LocalDBConnections::Identify(file, identity))
            used.emplace_back(file, identity);
    }
    mImpl.reset();
    for (auto const& [file, identity] : used) {
        LocalDBConnections::FileIdentity now;
        if (LocalDBConnections::Identify(file, now) && now == identity)
            QFile::remove(file);
    }
}

// A file that cannot be used is moved aside, as at the opening, for a new one.
std::unique_ptr<LocalFixtureDBImpl> LocalFixtureDB::OpenAnew() const
{
    QDir().mkpath(QFileInfo(mPath).absolutePath());
    if (!QFile::exists(mPath) && !RemoveStaleCompanions(mPath))
        return nullptr;
    try {
        QString movedAside;
        return OpenCacheFile(mPath, movedAside);
    } catch (std::string const& failure) {
        TraceLocalDB(failure + ": " + mPath.toStdString());
        return nullptr;
    }
}

// Empty, and refusing writes: a sync holds its position until a file is there.
std::unique_ptr<LocalFixtureDBImpl> LocalFixtureDB::StandIn()
{
    auto standIn = std::make_unique<LocalFixtureDBImpl>(QStringLiteral(":memory:"));
    QSqlQuery(*standIn->GetLocalDB()).exec(QStringLiteral("PRAGMA query_only = ON"));
    return standIn;
}

bool LocalFixtureDB::GetMaximumModVersion(unsigned int& version)
{
    Impl()->GetMaximumModVersion(version);
    return true;
}

bool LocalFixtureDB::Exists(sys::ClassId const& classId)
{
    return Impl()->Exists(QString::fromLatin1(classId.c_str()));
}

bool LocalFixtureDB::GetListing(sys::ClassId const& classId, CAF::String& name, CAF::String& manufacturer)
{
    return Impl()->GetListing(QString::fromLatin1(classId.c_str()), name, manufacturer);
}

QSqlDatabase* LocalFixtureDB::GetLocalDB()
{
    return Impl()->GetLocalDB();
}

void LocalFixtureDB::GenerateGUIDFile(std::string const& path)
{
    Impl()->GenerateGUIDFile(path);
}

} // namespace lxe
