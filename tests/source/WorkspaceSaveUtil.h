#pragma once

// Save Workspace in the tree's tests, through the save the program runs.

#include "KSFixtureLib/KSFixtureLib.h"
#include "source/WorkspaceSaving.h"
#include "source/WorkspaceTree.h"

#include <QtTest>

#include <gtest/gtest.h>

namespace ws_test {

// Save Workspace as the program runs it: the classes made and the file
// written on the library's thread while the event loop turns, until the save
// has ended. Whether it saved.
inline bool SaveWorkspace(WorkspaceTree& tree, lxe::KSFixtureLib& library)
{
    WorkspaceSaving saving(*tree.mModel, library);
    bool ended = false;
    bool saved = false;
    QObject::connect(&saving, &WorkspaceSaving::Ended, [&](bool ok) {
        ended = true;
        saved = ok;
    });
    saving.Start();
    EXPECT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 60000));
    return ended && saved;
}

} // namespace ws_test
