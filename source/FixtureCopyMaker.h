#pragma once

// FixtureCopyMaker: the class of a changed workspace fixture, made by a
// save's worker from the copy of the fixture the window took for the save
// (Fe::FlatCopy), as soon as the copy is whole or when the write asks for it;
// the window's thread does not build it. The copy goes as soon as the class
// is made; once the write has ended the fixture takes the class, on the
// window's thread, and hands over the class it held, which goes with the
// maker on the worker.

#include "KSFixtureLib/WorkspaceSaveList.h"
#include "util/COMPtr.h"

#include <QPointer>

#include <memory>

class FixtureNode;

namespace Fe {
class FlatCopy;
}

class FixtureCopyMaker : public lxe::ClassMaker {
public:
    // `held` is written where no class can be made. Qt's weak reference to
    // the node is taken here: a shortage in it ends the program rather than
    // unwind through Qt.
    FixtureCopyMaker(FixtureNode& node, std::unique_ptr<Fe::FlatCopy> copy, IFixtureClass* held) noexcept;
    ~FixtureCopyMaker() override;

    COMPtr<IFixtureClass> Make() override;
    void HandOver(IFixtureClass* made) override;

private:
    QPointer<FixtureNode> mNode;
    std::unique_ptr<Fe::FlatCopy> mCopy;
    COMPtr<IFixtureClass> mHeld;
    COMPtr<IFixtureClass> mMade;
    // No class could be made: `held` stands in.
    bool mFailed = false;
    COMPtr<IFixtureClass> mReplaced;
};
