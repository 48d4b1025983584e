/*
 * Forwards each array change to the attached observers through Notify, which drops every call
 * while the suspension count is non-zero. EnableNotifications moves that count up and down, and
 * the resume that brings it back to zero sends observers one OnEndRevert in place of the changes
 * dropped meanwhile.
 */
#include "CAF/Client/Index/CAFArrayObservers.h"

namespace CAF {

HRESULT ArrayObservers::EnableNotifications(short enable, IArray* array)
{
    if (enable == 0) {
        ++mSuspendCount;
        return S_OK;
    }
    if (mSuspendCount == 0)
        return E_FAIL;
    // The count is decremented before notifying because Notify checks it, so OnEndRevert reaches
    // observers only once the count is zero. Two suspends followed by two resumes send it once, on
    // the second resume.
    if (--mSuspendCount == 0)
        NotifyOnEndRevert(array);
    return S_OK;
}

void ArrayObservers::NotifyOnBeginInsert(IArray* array, unsigned int pos, unsigned int count)
{
    Notify([&](IArrayObserver* o) { o->OnBeginInsert(array, pos, count); });
}

void ArrayObservers::NotifyOnEndInsert(IArray* array)
{
    Notify([&](IArrayObserver* o) { o->OnEndInsert(array); });
}

void ArrayObservers::NotifyOnBeginRemove(IArray* array, unsigned int pos, unsigned int count)
{
    Notify([&](IArrayObserver* o) { o->OnBeginRemove(array, pos, count); });
}

void ArrayObservers::NotifyOnEndRemove(IArray* array)
{
    Notify([&](IArrayObserver* o) { o->OnEndRemove(array); });
}

void ArrayObservers::NotifyOnBeginRevert(IArray* array)
{
    Notify([&](IArrayObserver* o) { o->OnBeginRevert(array); });
}

void ArrayObservers::NotifyOnEndRevert(IArray* array)
{
    Notify([&](IArrayObserver* o) { o->OnEndRevert(array); });
}

void ArrayObservers::NotifyOnItemInvalid(IArray* array, unsigned int pos, unsigned int code)
{
    Notify([&](IArrayObserver* o) { o->OnItemInvalid(array, pos, code); });
}

} // namespace CAF
