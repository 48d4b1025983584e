#pragma once

// lxe::CefUploadSource: the converted fixtures of one Upload Cef, in file
// order, handed to the upload one at a time: each is built whole when its
// turn comes and its compressed form goes as it leaves.

#include "KSFixtureLib/CefUploadFixture.h"
#include "KSFixtureLib/CloudDBInterface.h"

#include <cstddef>
#include <vector>

namespace lxe {

class CefUploadSource : public FixtureUploadSource {
public:
    void Add(CefUploadFixture&& fixture) { mFixtures.push_back(std::move(fixture)); }

    // Throws std::bad_alloc when memory runs short, the fixture still counted
    // as remaining.
    COMPtr<IFixtureClass> Next() override;
    unsigned int Remaining() const override { return static_cast<unsigned int>(mFixtures.size() - mNext); }

private:
    std::vector<CefUploadFixture> mFixtures;
    std::size_t mNext = 0;
};

} // namespace lxe
