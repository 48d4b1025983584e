#include "source/LibraryIndexUpkeep.h"

#include "KSFixtureLib/CompositeFixtureStore.h"

namespace {

// A sync stores a batch about every 200 ms.
constexpr int kTickMs = 250;

} // namespace

LibraryIndexUpkeep::LibraryIndexUpkeep(lxe::CompositeFixtureStore& store, QObject* parent) : QObject(parent)
{
    connect(&mTick, &QTimer::timeout, this, [&store] { store.FollowChildren(); });
    mTick.start(kTickMs);
}
