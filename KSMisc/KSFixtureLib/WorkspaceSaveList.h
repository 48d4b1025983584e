#pragma once

// What one save of the workspace writes, in order: per fixture the class to
// write, or the maker of one. A fixture changed since the last save is handed
// over as it was at the save (a copy) and its class is made on the save's
// worker, so that the window's thread does not build it.

#include "KSEngineBase/Fixture/IFixtureClass.h"
#include "util/COMPtr.h"

#include <memory>
#include <vector>

namespace lxe {

class ClassMaker {
public:
    virtual ~ClassMaker() = default;
    // On the save's worker: the class to write, never null; asked again,
    // the same class. The worker may make it ahead of the write.
    virtual COMPtr<IFixtureClass> Make() = 0;
    // On the window's thread once the write has ended, saved or not: the class
    // made is the one the store now holds for the fixture. The maker itself
    // is let go on the worker.
    virtual void HandOver(IFixtureClass* made) = 0;
};

struct FixtureToSave {
    // Null until the maker has made it.
    COMPtr<IFixtureClass> mClass;
    // Shared with the work that makes it ahead of the write.
    std::shared_ptr<ClassMaker> mMaker;
};

using WorkspaceSaveList = std::vector<FixtureToSave>;

} // namespace lxe
