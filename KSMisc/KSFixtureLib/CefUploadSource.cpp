#include "KSFixtureLib/CefUploadSource.h"

#include <utility>

namespace lxe {

COMPtr<IFixtureClass> CefUploadSource::Next()
{
    if (mNext >= mFixtures.size())
        return COMPtr<IFixtureClass>();
    // A fixture that cannot be built stays, and counts as not sent.
    COMPtr<FixtureClass> const built = mFixtures[mNext].Rebuild();
    CefUploadFixture const leaving = std::move(mFixtures[mNext++]);
    return COMPtr<IFixtureClass>(built.Get());
}

} // namespace lxe
