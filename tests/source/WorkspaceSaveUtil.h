#pragma once

// Save Workspace in the tree's tests, through the save the program runs.

#include "KSFixtureLib/KSFixtureLib.h"
#include "source/WorkspaceSaving.h"
#include "source/WorkspaceTree.h"

#include <QtTest>

#include <gtest/gtest.h>

#include <chrono>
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

// Sees the window's slices of saves while it lives: what each slice of the
// copies made whole, and, when asked, holds them between two slices until
// Release: the copies once so many are whole (before the list is made when
// none is left to copy) or once so many of their slices ended, the
// hand-over once so many of its slices ended. With single steps, each slice
// takes one piece of a copy, or one fixture's hand-over.
class SliceWatch : public WorkspaceSaving::SliceWatch {
public:
    struct Holds {
        int copiesWhole = -1;
        int copySlices = -1;
        int handOverSlices = -1;
        bool singleSteps = false;
    };
    SliceWatch() : SliceWatch(Holds{}) {}
    explicit SliceWatch(Holds holds) : mHolds(holds) { WorkspaceSaving::SetSliceWatch(this); }
    ~SliceWatch() override { WorkspaceSaving::SetSliceWatch(nullptr); }
    SliceWatch(SliceWatch const&) = delete;
    SliceWatch& operator=(SliceWatch const&) = delete;

    bool HoldsCopies(int whole) override
    {
        mHolding = !mReleased
            && ((mHolds.copiesWhole >= 0 && whole >= mHolds.copiesWhole)
                || (mHolds.copySlices >= 0 && int(mSlices.size()) >= mHolds.copySlices));
        return mHolding;
    }
    void CopySliceEnded(int whole) override { mSlices.push_back(whole); }
    bool HoldsHandOver(int slices) override
    {
        mHolding = !mReleased && mHolds.handOverSlices >= 0 && slices >= mHolds.handOverSlices;
        return mHolding;
    }
    std::chrono::milliseconds SliceLength(std::chrono::milliseconds standard) override
    {
        return mHolds.singleSteps ? std::chrono::milliseconds(0) : standard;
    }

    void Release() { mReleased = true; }
    // True once the copies, or the hand-over, stand at the hold.
    bool WaitHolding()
    {
        return QTest::qWaitFor([this] { return mHolding; }, 60000);
    }
    // What each slice of the copies made whole.
    std::vector<int> const& Slices() const { return mSlices; }
    int CopiedInSlices() const { return std::accumulate(mSlices.begin(), mSlices.end(), 0); }

private:
    Holds mHolds;
    bool mHolding = false;
    bool mReleased = false;
    std::vector<int> mSlices;
};

} // namespace ws_test
