#pragma once

// While the library panel lives, the composite store's kept indexes follow
// what the sync threads write into the caches, the few fixtures of each
// tick: "All Manufacturers" chosen after a long sync then reads only the
// last ones, rather than every fixture the sync wrote.

#include <QObject>
#include <QTimer>

namespace lxe {
class CompositeFixtureStore;
}

class LibraryIndexUpkeep : public QObject {
public:
    LibraryIndexUpkeep(lxe::CompositeFixtureStore& store, QObject* parent);

private:
    QTimer mTick;
};
