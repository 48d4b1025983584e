/*
 * Keeps a flat array of registered components, each holding one reference, keyed by GUID or by
 * name. Registering refuses a key already present. Lookups scan the array and hand out a new
 * reference. Flush releases every entry from last to first.
 */
#include "CAF/CAFCore/CafCoreRunningComponents.h"

namespace CAFCore {

// Named entries point at this one object, so FindName tells them apart by pointer, not by GUID
// value.
const _GUID RunningComponentRegistry::RunningComponentEntry::smDummy = {};

RunningComponentRegistry::RunningComponentRegistry() : mEntries(0, 8)
{
}

RunningComponentRegistry::~RunningComponentRegistry()
{
    Flush();
}

HRESULT RunningComponentRegistry::RegisterRunningComponent(const _GUID& guid, IUnknown* component)
{
    // A second registration of the same GUID is refused and the first entry stays.
    if (FindGuid(guid))
        return E_FAIL;
    Append(component, &guid, CAF::String());
    return S_OK;
}

HRESULT RunningComponentRegistry::GetRunningComponent(const _GUID& guid, IUnknown** out)
{
    return HandOut(FindGuid(guid), out);
}

HRESULT RunningComponentRegistry::RegisterObject(ICAFString* name, IUnknown* component)
{
    const CAF::String key(name);
    if (FindName(key))
        return E_FAIL;
    Append(component, &RunningComponentEntry::smDummy, key);
    return S_OK;
}

HRESULT RunningComponentRegistry::GetObject(ICAFString* name, IUnknown** out)
{
    return HandOut(FindName(CAF::String(name)), out);
}

HRESULT RunningComponentRegistry::Flush()
{
    // Entries are released from last to first, the reverse of their registration order.
    for (unsigned int i = mEntries.Count(); i > 0; --i) {
        RunningComponentEntry& entry = mEntries[i - 1];
        entry.name.clear();
        if (entry.component)
            entry.component->Release();
    }
    mEntries.RemoveAll();
    return S_OK;
}

const RunningComponentRegistry::RunningComponentEntry* RunningComponentRegistry::FindGuid(
    const _GUID& guid) const
{
    for (const RunningComponentEntry& entry : mEntries) {
        if (IsEqualGUID(*entry.guid, guid))
            return &entry;
    }
    return nullptr;
}

const RunningComponentRegistry::RunningComponentEntry* RunningComponentRegistry::FindName(
    const CAF::String& name) const
{
    for (const RunningComponentEntry& entry : mEntries) {
        if (entry.guid == &RunningComponentEntry::smDummy && entry.name == name)
            return &entry;
    }
    return nullptr;
}

void RunningComponentRegistry::Append(IUnknown* component, const _GUID* guid, const CAF::String& name)
{
    // A null component is stored without a reference and later handed out as null.
    if (component)
        component->AddRef();
    mEntries.Add(RunningComponentEntry{component, guid, name});
}

HRESULT RunningComponentRegistry::HandOut(const RunningComponentEntry* entry, IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // An unknown key gives E_FAIL with *out null; a key registered with a null component gives
    // S_OK with null.
    if (!entry)
        return E_FAIL;
    *out = entry->component;
    if (*out)
        (*out)->AddRef();
    return S_OK;
}

} // namespace CAFCore
