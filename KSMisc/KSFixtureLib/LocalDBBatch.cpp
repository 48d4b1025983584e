#include "KSFixtureLib/LocalDBBatch.h"

#include "KSFixtureLib/LocalFixtureDB.h"

namespace lxe {

LocalDBBatch::LocalDBBatch(LocalFixtureDB& db) : mDB(db)
{
    mDB.BeginBatch();
}

LocalDBBatch::~LocalDBBatch()
{
    if (mOpen)
        mDB.EndBatch(false);
}

bool LocalDBBatch::Commit()
{
    mOpen = false;
    return mDB.EndBatch(true);
}

} // namespace lxe
