#pragma once

// The observer lists of containers: interface pointers held with one reference
// each, told in the order they were attached. An observer may detach itself,
// or others, while it is being told.

#include "Base/Assert.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

namespace CAF {

template <class I>
class ObserverList {
public:
    explicit ObserverList(unsigned int room = 32) : mObservers(room, 0, 0, true, true) {}

    // Attaching an observer twice is a programming error.
    HRESULT Attach(I* observer)
    {
        KS_ASSERT_TEXT(mObservers.Find(observer) == utl::VoidPtrArray::kNotFound,
                       "mObservers.Find(observer) == (2147483647 *2U +1U)");
        mObservers.Add(observer);
        return S_OK;
    }
    // E_FAIL for an observer that is not attached.
    HRESULT Detach(I* observer) { return mObservers.Detach(observer) ? S_OK : E_FAIL; }
    void Clear() { mObservers.SetCount(0); }
    unsigned int GetCount() const { return mObservers.GetCount(); }

    template <class Call>
    void ForEach(Call call) const
    {
        for (unsigned int i = 0; i < mObservers.GetCount(); ++i) {
            const COMPtr<I> observer(mObservers[i]);
            call(observer.Get());
        }
    }

private:
    utl::InterfaceArray<I> mObservers;
};

} // namespace CAF
