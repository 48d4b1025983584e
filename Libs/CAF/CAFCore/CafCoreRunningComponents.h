#pragma once

// CAFCore::RunningComponentRegistry: components registered by GUID or by
// name, found by a scan in registration order. Entries go only all at once
// (Flush, or the registry's end).

#include "CAF/Client/IObjectServices.h"
#include "CAF/String/CAFString.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "MacWin/atl/ComMap.h"
#include "util/Array.h"

namespace CAFCore {

class RunningComponentRegistry : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>,
                                 public IRunningComponentRegistry {
public:
    struct RunningComponentEntry {
        // The GUID of named entries: all zero.
        static const _GUID smDummy;

        IUnknown* component; // one reference
        const _GUID* guid; // the caller's; smDummy for a named entry
        CAF::String name; // empty for a GUID entry
    };

    RunningComponentRegistry();
    RunningComponentRegistry(const RunningComponentRegistry&) = delete;
    RunningComponentRegistry& operator=(const RunningComponentRegistry&) = delete;
    virtual ~RunningComponentRegistry();

    BEGIN_COM_MAP(RunningComponentRegistry)
    COM_INTERFACE_ENTRY(IRunningComponentRegistry)
    END_COM_MAP()

    HRESULT RegisterRunningComponent(const _GUID& guid, IUnknown* component) override;
    HRESULT GetRunningComponent(const _GUID& guid, IUnknown** out) override;
    HRESULT RegisterObject(ICAFString* name, IUnknown* component) override;
    HRESULT GetObject(ICAFString* name, IUnknown** out) override;
    HRESULT Flush() override;

private:
    const RunningComponentEntry* FindGuid(const _GUID& guid) const;
    const RunningComponentEntry* FindName(const CAF::String& name) const;
    void Append(IUnknown* component, const _GUID* guid, const CAF::String& name);
    static HRESULT HandOut(const RunningComponentEntry* entry, IUnknown** out);

    utl::Array<RunningComponentEntry, true, true> mEntries;
};

} // namespace CAFCore
