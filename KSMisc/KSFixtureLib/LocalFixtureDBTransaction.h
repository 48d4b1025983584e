#pragma once

// One transaction on a connection: begun when made, rolled back when it goes
// uncommitted, so a failed write leaves nothing half done. Inside a batch it
// is a savepoint of the batch's transaction, so a failed write leaves the
// rest of the batch standing.

#include "KSFixtureLib/LocalFixtureDBImpl.h"

namespace lxe {

class LocalFixtureDBImpl::Transaction {
public:
    // Throws XLocalDB when the transaction cannot begin.
    Transaction(QSqlDatabase const& database, bool inBatch);
    Transaction(Transaction const&) = delete;
    Transaction& operator=(Transaction const&) = delete;
    ~Transaction();

    // Throws XLocalDB when the commit fails; the destructor then rolls back.
    void Commit();

private:
    bool Run(char const* statement);

    QSqlDatabase mDatabase;
    bool mInBatch;
    bool mCommitted = false;
};

} // namespace lxe
