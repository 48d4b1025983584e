#pragma once

// One heap object made of an interface array (capacity 32, growth 32) and an
// enumerator over it. Create it with new, fill it, then hand out GetEnum():
// the object lives as long as its enumerator is referenced, and its destructor
// releases the elements as the interface array does.

#include "util/COMArray.h"
#include "util/OldIEnumInterface.h"

namespace utl {

template <class I, class IEnum = IEnumInterface<I>>
class InterfaceContainerWithIEnum : public InterfaceArray<I>, public OldIEnumInterface<I, IEnum> {
public:
    InterfaceContainerWithIEnum() : InterfaceArray<I>(32, 0, 32, true, true) {}

    // The enumerator, reset over the current elements, with one reference.
    IEnum* GetEnum()
    {
        this->SetRange(this->mData, this->mData + this->mCount);
        this->AddRef();
        return this;
    }
};

} // namespace utl
