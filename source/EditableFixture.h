#pragma once

// EditableFixture: what a workspace fixture node is built from, made on any
// thread: the class, its editable copy with every unnamed cell named after its
// row (as the tree shows it), and the copy's integrity verdict. Made off the
// window's thread, a large fixture's copy and check cost the window nothing.

#include "source/FeFixture.h"
#include "util/COMPtr.h"

#include <memory>

struct IFixtureClass;
class QThread;

struct EditableFixture {
    COMPtr<IFixtureClass> fixtureClass;
    std::unique_ptr<Fe::Fixture> fixture;
    bool passes = false;

    // The copy of a class that is no lxe::FixtureClass is an empty fixture;
    // it is handed to `home`, the thread that will use it. On a thread whose
    // read is stopped (sys::StopWhen) it throws sys::ReadStopped.
    static EditableFixture Of(IFixtureClass* fixtureClass, QThread* home);
};
