#pragma once

// One transaction on a connection: begun when made, rolled back when it goes
// uncommitted, so a failed write leaves nothing half done.

#include "KSFixtureLib/LocalFixtureDBImpl.h"

namespace lxe {

class LocalFixtureDBImpl::Transaction {
public:
    // Throws XLocalDB when the transaction cannot begin.
    explicit Transaction(QSqlDatabase const& database);
    Transaction(Transaction const&) = delete;
    Transaction& operator=(Transaction const&) = delete;
    ~Transaction();

    // Throws XLocalDB when the commit fails; the destructor then rolls back.
    void Commit();

private:
    QSqlDatabase mDatabase;
    bool mCommitted = false;
};

} // namespace lxe
