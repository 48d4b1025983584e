#pragma once

// QueryInterface for an object whose interfaces all share one face: IUnknown
// and the given ids hand out the face with one reference; anything else gives
// null and E_NOINTERFACE; a null out pointer gives E_POINTER.

#include "Base/ComBase.h"

#include <initializer_list>

namespace CAF {

inline bool IsAnyOf(const _GUID& iid, std::initializer_list<const _GUID*> ids)
{
    for (const _GUID* id : ids) {
        if (IsEqualGUID(iid, *id))
            return true;
    }
    return false;
}

// The face with one reference when known, else null and E_NOINTERFACE.
template <class I>
HRESULT HandOut(I* face, bool known, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!known)
        return E_NOINTERFACE;
    face->AddRef();
    *out = face;
    return S_OK;
}

// p with one reference; null and E_FAIL when there is none.
template <class I>
HRESULT HandOutOrFail(I* p, I** out)
{
    if (!out)
        return E_POINTER;
    *out = p;
    if (!p)
        return E_FAIL;
    p->AddRef();
    return S_OK;
}

template <class I>
HRESULT AnswerQuery(I* face, const _GUID& iid, void** out, std::initializer_list<const _GUID*> ids)
{
    return HandOut(face, IsEqualGUID(iid, IID_IUnknown) || IsAnyOf(iid, ids), out);
}

} // namespace CAF
