#include "CAF/Client/CAFDocument.h"

#include "CAF/Client/COMClassObjectAccessor.h"
#include "CAF/Client/ICAFFrameWork.h"
#include "CAF/Client/IDynamicIdFactory.h"
#include "util/COMPtr.h"

namespace CAF {

namespace {
using UniqueIdAllocatorAccessor = COMClassObjectAccessor<IUniqueIdAllocator, &CLSID_CAFFrameWork>;
}

Document::Document(IUnknown* documentBase) : mDocumentBase(documentBase)
{
    if (IUniqueIdAllocator* allocator = UniqueIdAllocatorAccessor::Get())
        allocator->AllocateId(&mUniqueId);
}

Document::~Document()
{
    IUniqueIdAllocator* allocator = UniqueIdAllocatorAccessor::Get();
    if (allocator && mUniqueId != kNoUniqueId)
        allocator->ReleaseId(mUniqueId);
    if (mDocumentBase)
        mDocumentBase->Release();
}

void Document::SuspendRevert()
{
    ++mRevertSuspendCount;
}

// An unmatched resume is ignored: a count below zero would swallow the
// revert of the next suspension.
void Document::ResumeRevert()
{
    if (mRevertSuspendCount <= 0)
        return;
    if (--mRevertSuspendCount == 0)
        NotifyRevert();
}

void Document::NotifyRevert()
{
    if (mRevertSuspendCount != 0)
        return;
    if (ISubject* subject = GetSubject())
        subject->NotifyObservers(kRevertEvent, nullptr);
}

// The document base keeps its subject alive as long as this document.
ISubject* Document::GetSubject()
{
    if (!mSubject && mDocumentBase) {
        COMPtr<ISubject> subject;
        mDocumentBase->QueryInterface(IID_ISubject, subject.ReceiveVoid());
        mSubject = subject.Get();
    }
    return mSubject;
}

} // namespace CAF
