#include "source/FixtureCopyMaker.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "source/WorkSpaceItems.h"

#include <exception>
#include <utility>

FixtureCopyMaker::FixtureCopyMaker(FixtureNode& node, std::unique_ptr<Fe::Fixture> copy,
                                   IFixtureClass* held) noexcept
    : mNode(&node), mCopy(std::move(copy)), mHeld(held)
{
}

COMPtr<IFixtureClass> FixtureCopyMaker::Make()
{
    COMPtr<IFixtureClass> made;
    try {
        made = COMPtr<IFixtureClass>(mCopy->ToFixtureClass());
    } catch (std::exception const&) {
        // Out of memory: the file keeps what the fixture held before, and the
        // next save tries again.
        made = mHeld;
    }
    mCopy.reset();
    return made;
}

// The pointer is cleared here, on the window's thread: the maker is
// destroyed on the save's.
void FixtureCopyMaker::Keep(IFixtureClass* made)
{
    if (mNode)
        mReplaced = mNode->KeepSaved(made);
    mNode.clear();
}
