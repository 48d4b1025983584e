#pragma once

// One transaction on a connection: begun when made, rolled back when it goes
// uncommitted, so a failed write leaves nothing half done. Inside a batch it
// is a savepoint of the batch's transaction, so a failed write leaves the
// rest of the batch standing; a savepoint that cannot be undone marks the
// batch failed.

#include "KSFixtureLib/LocalFixtureDBImpl.h"

namespace lxe {

class LocalFixtureDBImpl::Transaction {
public:
    // Throws XLocalDB when the transaction cannot begin. batchFailed is the
    // open batch's failure mark, null outside a batch.
    Transaction(QSqlDatabase const& database, bool* batchFailed);
    Transaction(Transaction const&) = delete;
    Transaction& operator=(Transaction const&) = delete;
    ~Transaction();

    // Throws XLocalDB when the commit fails; the destructor then rolls back.
    void Commit();

private:
    bool Run(char const* statement);

    QSqlDatabase mDatabase;
    bool* mBatchFailed;
    bool mCommitted = false;
};

} // namespace lxe
