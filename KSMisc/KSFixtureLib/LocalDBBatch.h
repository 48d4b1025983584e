#pragma once

// The writes of one downloaded batch as one transaction: a cache on disk
// then pays for one commit per batch instead of one per record. Each fixture
// is still written whole or not at all (a savepoint), so a failed one leaves
// the others of the batch to commit.

#include <cstdint>

namespace lxe {

class LocalFixtureDB;

class LocalDBBatch {
public:
    // Throws XLocalDB when the transaction cannot begin, or, with a
    // generation, when the cache's file is no longer that one.
    explicit LocalDBBatch(LocalFixtureDB& db);
    LocalDBBatch(LocalFixtureDB& db, std::uint64_t generation);
    LocalDBBatch(LocalDBBatch const&) = delete;
    LocalDBBatch& operator=(LocalDBBatch const&) = delete;
    // Rolls back what was not committed.
    ~LocalDBBatch();

    // False when the commit failed: nothing of the batch was stored.
    bool Commit();

private:
    LocalFixtureDB& mDB;
    bool mOpen = true;
};

} // namespace lxe
