#pragma once

// FixtureCopyMaker: the class of a changed workspace fixture, made by a save
// on its writing thread from a copy of the editable fixture taken when the
// save began; the window's thread does not build it. The copy goes as soon as
// the class is made; the node takes the class back once the write has ended,
// and hands over the class it held, which goes with the maker on the save's
// thread.

#include "KSFixtureLib/WorkspaceSaveList.h"
#include "source/FeFixture.h"
#include "util/COMPtr.h"

#include <QPointer>

#include <memory>

class FixtureNode;

class FixtureCopyMaker : public lxe::ClassMaker {
public:
    // `held` is written where no class can be made. Qt's weak reference to
    // the node is taken here: a shortage in it ends the program rather than
    // unwind through Qt.
    FixtureCopyMaker(FixtureNode& node, std::unique_ptr<Fe::Fixture> copy, IFixtureClass* held) noexcept;

    COMPtr<IFixtureClass> Make() override;
    void Keep(IFixtureClass* made) override;

private:
    QPointer<FixtureNode> mNode;
    std::unique_ptr<Fe::Fixture> mCopy;
    COMPtr<IFixtureClass> mHeld;
    COMPtr<IFixtureClass> mReplaced;
};
