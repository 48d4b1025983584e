#pragma once

// The array observers of a container, with their own suspension count: while
// it is non-zero they hear nothing, and the last resume sends them OnEndRevert.

#include "CAF/Client/Index/CAFArray.h"
#include "CAF/Client/Index/CAFObserverList.h"

#include <cstdint>

namespace CAF {

class ArrayObservers {
public:
    explicit ArrayObservers(unsigned int room = 32) : mObservers(room) {}

    HRESULT AttachObserver(IArrayObserver* observer) { return mObservers.Attach(observer); }
    HRESULT DetachObserver(IArrayObserver* observer) { return mObservers.Detach(observer); }
    // 0 suspends; non-zero resumes. A resume without a suspend gives E_FAIL.
    HRESULT EnableNotifications(short enable, IArray* array);

    void NotifyOnBeginInsert(IArray* array, unsigned int pos, unsigned int count);
    void NotifyOnEndInsert(IArray* array);
    void NotifyOnBeginRemove(IArray* array, unsigned int pos, unsigned int count);
    void NotifyOnEndRemove(IArray* array);
    void NotifyOnBeginRevert(IArray* array);
    void NotifyOnEndRevert(IArray* array);
    void NotifyOnItemInvalid(IArray* array, unsigned int pos, unsigned int code);

private:
    template <class Call>
    void Notify(Call call) const
    {
        if (mSuspendCount == 0)
            mObservers.ForEach(call);
    }

    ObserverList<IArrayObserver> mObservers;
    std::uint32_t mSuspendCount = 0;
};

} // namespace CAF
