#pragma once

// The interface map of an ATL-style class: the interfaces its QueryInterface
// answers. IID_IUnknown is answered with the first entry.
//
//   class Inner : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>, public IFoo {
//       BEGIN_COM_MAP(Inner)
//           COM_INTERFACE_ENTRY(IFoo)              // answers IID_IFoo
//           COM_INTERFACE_ENTRY_IID(IID_IBar, IBar)
//       END_COM_MAP()
//   };

#include "Base/ComBase.h"

namespace ATL {

struct InterfaceMapEntry {
    const _GUID* iid; // null ends the map
    void* (*addRefAndCast)(void* object);
};

// Looks iid up in the map of object: a null out gives E_POINTER; an unknown id
// gives E_NOINTERFACE and a null *out; a hit gives the interface with one
// reference (taken through the interface, so an aggregated object counts on its owner).
HRESULT InternalQueryInterface(void* object, const InterfaceMapEntry* entries, const _GUID& iid, void** out);

} // namespace ATL

#define BEGIN_COM_MAP(Class)                                                                                 \
public:                                                                                                      \
    using _ComMapClass = Class;                                                                              \
    HRESULT _InternalQueryInterface(const _GUID& iid, void** out)                                            \
    {                                                                                                        \
        return ::ATL::InternalQueryInterface(static_cast<void*>(this), _GetEntries(), iid, out);             \
    }                                                                                                        \
    static const ::ATL::InterfaceMapEntry* _GetEntries()                                                     \
    {                                                                                                        \
        static const ::ATL::InterfaceMapEntry kEntries[] = {

#define COM_INTERFACE_ENTRY_IID(iid, Interface)                                                              \
    {&(iid), [](void* object) -> void* {                                                                     \
         Interface* itf = static_cast<_ComMapClass*>(object);                                                \
         itf->AddRef();                                                                                      \
         return itf;                                                                                         \
     }},

#define COM_INTERFACE_ENTRY(Interface) COM_INTERFACE_ENTRY_IID(IID_##Interface, Interface)

#define END_COM_MAP()                                                                                        \
    {                                                                                                        \
        nullptr, nullptr                                                                                     \
    }                                                                                                        \
    }                                                                                                        \
    ;                                                                                                        \
    return kEntries;                                                                                         \
    }
