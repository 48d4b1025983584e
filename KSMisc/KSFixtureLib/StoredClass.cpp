#include "KSFixtureLib/StoredClass.h"

#include "KSFixtureLib/StoredFixtureRow.h"

namespace lxe {

COMPtr<IFixtureClass> StoredClass::Decode() const
{
    if (data.isEmpty())
        return nullptr;
    try {
        return COMPtr<IFixtureClass>(DecodeStoredClass(format, data, modificationVersion).release());
    } catch (...) {
        // Damaged data (a broken prebuilt file, say) must not stop the program.
        return nullptr;
    }
}

} // namespace lxe
