#pragma once

// Save Workspace in the tree's tests, through the save the program runs.

#include "KSFixtureLib/KSFixtureLib.h"
#include "source/WorkspaceSaving.h"
#include "source/WorkspaceTree.h"

#include <QtTest>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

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

// Sees the saves' preparations while it lives: what each slice prepared,
// and, when asked, holds a preparation once `holdAfter` fixtures are
// prepared (before its last step when no more are marked) until Release.
class PreparationWatch : public WorkspaceSaving::PreparationWatch {
public:
    // Holds a preparation once it prepared `holdAfter` fixtures (none for
    // -1), or the fixtures before they take the classes a write made, until Release.
    explicit PreparationWatch(int holdAfter = -1, bool holdKeeping = false)
        : mHoldAfter(holdAfter), mHoldKeeping(holdKeeping)
    {
        WorkspaceSaving::SetPreparationWatch(this);
    }
    ~PreparationWatch() override { WorkspaceSaving::SetPreparationWatch(nullptr); }
    PreparationWatch(PreparationWatch const&) = delete;
    PreparationWatch& operator=(PreparationWatch const&) = delete;

    bool Holds(int prepared) override
    {
        mHolding = mHoldAfter >= 0 && prepared >= mHoldAfter && !mReleased;
        return mHolding;
    }
    void SliceEnded(int inSlice) override { mSlices.push_back(inSlice); }
    bool HoldsKeeping() override
    {
        mHolding = mHoldKeeping && !mReleased;
        return mHolding;
    }

    void Release() { mReleased = true; }
    // True once a preparation, or the keeping, stands at the hold.
    bool WaitHolding()
    {
        return QTest::qWaitFor([this] { return mHolding; }, 60000);
    }
    std::vector<int> const& Slices() const { return mSlices; }
    int PreparedInSlices() const { return std::accumulate(mSlices.begin(), mSlices.end(), 0); }

private:
    int mHoldAfter;
    bool mHoldKeeping;
    bool mHolding = false;
    bool mReleased = false;
    std::vector<int> mSlices;
};

} // namespace ws_test
