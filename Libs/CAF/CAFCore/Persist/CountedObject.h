#pragma once

#include "Base/ComBase.h"

namespace CAFCore {

// AddRef and Release of the stream classes on their single-threaded count
// (ATL::CComObjectRootEx): the object deletes itself at 0.
template <class T>
ULONG CountedAddRef(T* self)
{
    return static_cast<ULONG>(self->InternalAddRef());
}

template <class T>
ULONG CountedRelease(T* self)
{
    const auto count = self->InternalRelease();
    if (count == 0)
        delete self;
    return static_cast<ULONG>(count);
}

} // namespace CAFCore
