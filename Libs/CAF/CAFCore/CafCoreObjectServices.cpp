/*
 * Pairs a debug subject, aggregated into the owner, with a CObjInfoContainer that observes it, and
 * keeps ids in two maps locked by one mutex so an object can be found by id and an id by object.
 */
#include "CAF/CAFCore/CafCoreObjectServices.h"

#include "Base/Assert.h"

namespace CAFCore {

ObjectServices::ObjectServices(IUnknown* owner) : mDebugSubject(owner), mContainer(new CObjInfoContainer())
{
    // The container starts with count 0; this reference is held until the destructor, which
    // detaches it before releasing it.
    mContainer->AddRef();
    mDebugSubject.AttachObserver(mContainer);
}

ObjectServices::~ObjectServices()
{
    mDebugSubject.DetachObserver(mContainer);
    mLookupById.clear();
    mIdByObject.clear();
    mContainer->Release();
}

HRESULT ObjectServices::EnummerateObjects(IEnumObjects** out)
{
    return mContainer->EnummerateObjects(out);
}

HRESULT ObjectServices::GetDebugEventSubject(ISubject** out)
{
    if (!out)
        return E_POINTER;
    mDebugSubject.AddRef();
    *out = &mDebugSubject;
    return S_OK;
}

HRESULT ObjectServices::Close()
{
    return mContainer->Close();
}

HRESULT ObjectServices::DumpObjectDetails()
{
    mContainer->DumpDiagnostics();
    return S_OK;
}

HRESULT ObjectServices::OnObjectCreate(ICAFObject* object, std::uint32_t* id)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Ids only increase and are never reused, so 0 is never handed out.
    const std::uint32_t given = mNextId++;
    mLookupById[given] = object;
    mIdByObject[object] = given;
    *id = given;
    return S_OK;
}

HRESULT ObjectServices::OnObjectDestroy(ICAFObject* object)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mIdByObject.find(object);
    // An object that was never registered is ignored.
    if (it == mIdByObject.end())
        return S_OK;
    const auto jt = mLookupById.find(it->second);
    KS_ASSERT(jt != mLookupById.end());
    mLookupById.erase(jt);
    mIdByObject.erase(it);
    return S_OK;
}

HRESULT ObjectServices::LookupObject(std::uint32_t id, ICAFObject** out)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mLookupById.find(id);
    if (it == mLookupById.end())
        return E_FAIL;
    *out = it->second;
    if (*out)
        (*out)->AddRef();
    return S_OK;
}

HRESULT ObjectServices::PublishObject(ICAFObject*, const char*)
{
    return E_NOTIMPL;
}

HRESULT ObjectServices::UnPublishObject(ICAFObject*)
{
    return E_NOTIMPL;
}

} // namespace CAFCore
