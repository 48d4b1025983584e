#pragma once

// CloudSyncLogic::FixtureBatch: the cache writes of one fixture batch and
// what they move of the sync's position in memory. What is not committed is
// rolled back, whether the commit failed or something was thrown before it:
// the position and the list of deferred records then go back to what the
// cache holds.

#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSFixtureLib/LocalDBBatch.h"
#include "KSFixtureLib/XLocalDB.h"

namespace lxe {

class CloudSyncLogic::FixtureBatch {
public:
    explicit FixtureBatch(CloudSyncLogic& logic)
        : mLogic(logic), mRemovedBefore(logic.mRemovedModVersion), mPassedBefore(logic.mPassedModVersion),
          mBatch(*logic.mDB, logic.mGeneration)
    {
    }
    FixtureBatch(FixtureBatch const&) = delete;
    FixtureBatch& operator=(FixtureBatch const&) = delete;

    ~FixtureBatch()
    {
        if (mCommitted)
            return;
        mLogic.mRemovedModVersion = mRemovedBefore;
        mLogic.mPassedModVersion = mPassedBefore;
        mLogic.mStoredModVersionKnown = false;
    }

    // Throws XLocalDB when the commit fails.
    void Commit()
    {
        if (!mBatch.Commit())
            throw XLocalDB();
        mCommitted = true;
    }

private:
    CloudSyncLogic& mLogic;
    quint32 mRemovedBefore;
    quint32 mPassedBefore;
    LocalDBBatch mBatch;
    bool mCommitted = false;
};

} // namespace lxe
