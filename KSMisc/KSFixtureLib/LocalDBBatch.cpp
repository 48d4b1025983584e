/*
 * A constructor begins the batch, Commit ends it, and destruction without Commit rolls it back.
 */
#include "KSFixtureLib/LocalDBBatch.h"

#include "KSFixtureLib/LocalFixtureDB.h"

namespace lxe {

LocalDBBatch::LocalDBBatch(LocalFixtureDB& db) : mDB(db)
{
    mDB.BeginBatch();
}

LocalDBBatch::LocalDBBatch(LocalFixtureDB& db, std::uint64_t generation) : mDB(db)
{
    mDB.BeginBatch(generation);
}

LocalDBBatch::~LocalDBBatch()
{
    if (mOpen)
        mDB.EndBatch(false);
}

bool LocalDBBatch::Commit()
{
    // Cleared first, so a failed commit is not rolled back again.
    mOpen = false;
    return mDB.EndBatch(true);
}

} // namespace lxe
