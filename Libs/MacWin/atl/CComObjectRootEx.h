#pragma once

// The reference-count base of ATL-style objects. A standalone object counts in
// m_dwRef; the inner object of an aggregate keeps its owner in the same field
// instead and forwards every IUnknown operation there.

#include "Base/ComBase.h"

#include <cstdint>

namespace ATL {

// Objects used by one thread at a time: the count is a plain 32-bit integer.
struct CComSingleThreadModel {
    static std::int32_t Increment(std::int32_t* count) { return ++*count; }
    static std::int32_t Decrement(std::int32_t* count) { return --*count; }
};

template <class ThreadModel>
class CComObjectRootEx {
public:
    using _ThreadModel = ThreadModel;

    CComObjectRootEx() : m_pOuterUnknown(nullptr) {}

    std::int32_t InternalAddRef() { return ThreadModel::Increment(&m_dwRef); }
    std::int32_t InternalRelease() { return ThreadModel::Decrement(&m_dwRef); }

    ULONG OuterAddRef() { return m_pOuterUnknown->AddRef(); }
    ULONG OuterRelease() { return m_pOuterUnknown->Release(); }
    HRESULT OuterQueryInterface(const _GUID& iid, void** out)
    {
        return m_pOuterUnknown->QueryInterface(iid, out);
    }

    union {
        std::int32_t m_dwRef;
        IUnknown* m_pOuterUnknown;
    };
};

} // namespace ATL
