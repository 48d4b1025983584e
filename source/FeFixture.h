#pragma once

// Fe::Fixture: the editor's editable copy of one fixture class, the document
// its panels and tree nodes edit, which tells them when its identity
// changes.

#include "source/FeFixtureDocument.h"

#include <QObject>

#include <string>

namespace Fe {

class Fixture : public QObject, public FixtureDocument {
    Q_OBJECT

public:
    // A new, empty fixture of the owner (an e-mail address) with a fresh GUID.
    explicit Fixture(std::string const& owner);
    explicit Fixture(lxe::FixtureClass const& fixtureClass);

    // The GUID goes to the end of the history and a fresh one replaces it.
    void InitNewFixture();

signals:
    void GUIDChanged();
};

} // namespace Fe
