#pragma once

// One view of a cache file for a read of several statements: under
// write-ahead logging the statements all see the state committed when the
// first of them ran, and none sees a fixture that another connection commits
// in between. A savepoint, so it nests inside a batch of the same connection.

#include <QSqlDatabase>

namespace lxe {

class LocalDBReadSnapshot {
public:
    // Throws XLocalDB when the savepoint cannot be set.
    explicit LocalDBReadSnapshot(QSqlDatabase const& database);
    LocalDBReadSnapshot(LocalDBReadSnapshot const&) = delete;
    LocalDBReadSnapshot& operator=(LocalDBReadSnapshot const&) = delete;
    ~LocalDBReadSnapshot();

private:
    QSqlDatabase mDatabase;
};

} // namespace lxe
