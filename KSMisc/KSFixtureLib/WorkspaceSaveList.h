#pragma once

// What one save of the workspace writes, in order: per fixture the class to
// write, or the maker of one. A fixture changed since the last save is handed
// over as it was at the save (an editable copy) and its class is made on the
// writing thread, so that the window's thread does not build it.

#include "KSEngineBase/Fixture/IFixtureClass.h"
#include "util/COMPtr.h"

#include <memory>
#include <vector>

namespace lxe {

class ClassMaker {
public:
    virtual ~ClassMaker() = default;
    // On the writing thread, once: the class to write, never null.
    virtual COMPtr<IFixtureClass> Make() = 0;
    // On the window's thread once the write has ended, saved or not: the class
    // made is the one the store now holds for the fixture.
    virtual void Keep(IFixtureClass* made) = 0;
};

struct FixtureToSave {
    // Null until the maker has made it.
    COMPtr<IFixtureClass> mClass;
    std::unique_ptr<ClassMaker> mMaker;
};

using WorkspaceSaveList = std::vector<FixtureToSave>;

} // namespace lxe
