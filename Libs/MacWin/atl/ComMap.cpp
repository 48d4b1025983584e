/*
 * Looks an interface id up in a class's null-terminated interface map and hands out the matching
 * interface with one reference.
 */
#include "MacWin/atl/ComMap.h"

namespace ATL {

HRESULT InternalQueryInterface(void* object, const InterfaceMapEntry* entries, const _GUID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const InterfaceMapEntry* hit = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown)) {
        // An empty map answers no IUnknown either.
        if (entries->iid)
            hit = entries;
    } else {
        // The first matching entry wins.
        for (const InterfaceMapEntry* entry = entries; entry->iid && !hit; ++entry) {
            if (IsEqualGUID(*entry->iid, iid))
                hit = entry;
        }
    }
    if (!hit)
        return E_NOINTERFACE;
    *out = hit->addRefAndCast(object);
    return S_OK;
}

} // namespace ATL
