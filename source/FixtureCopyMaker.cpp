#include "source/FixtureCopyMaker.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "source/FeFlatCopy.h"
#include "source/WorkSpaceItems.h"

#include <exception>
#include <utility>

FixtureCopyMaker::FixtureCopyMaker(FixtureNode& node, std::unique_ptr<Fe::FlatCopy> copy,
                                   IFixtureClass* held) noexcept
    : mNode(&node), mCopy(std::move(copy)), mHeld(held)
{
}

FixtureCopyMaker::~FixtureCopyMaker() = default;

COMPtr<IFixtureClass> FixtureCopyMaker::Make()
{
    if (mMade)
        return mMade;
    try {
        mMade = COMPtr<IFixtureClass>(mCopy->MakeClass());
    } catch (std::exception const&) {
        // Out of memory: the file keeps what the fixture held before, and the
        // next save tries again.
        mMade = mHeld;
        mFailed = true;
    }
    mCopy.reset();
    return mMade;
}

// The pointer is cleared here, on the window's thread: the maker is
// destroyed on the worker.
void FixtureCopyMaker::HandOver(IFixtureClass* made)
{
    if (mNode && mFailed)
        mNode->ClassNotMade();
    else if (mNode)
        mReplaced = mNode->TakeClassMade(made);
    mNode.clear();
}
