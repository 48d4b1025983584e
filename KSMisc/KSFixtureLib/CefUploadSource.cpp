#include "KSFixtureLib/CefUploadSource.h"

#include <utility>

namespace lxe {

COMPtr<IFixtureClass> CefUploadSource::Next()
{
    while (mNext < mFixtures.size()) {
        CefUploadFixture const leaving = std::move(mFixtures[mNext++]);
        COMPtr<FixtureClass> const built = leaving.Rebuild();
        if (built)
            return COMPtr<IFixtureClass>(built.Get());
    }
    return COMPtr<IFixtureClass>();
}

} // namespace lxe
