/*
 * A reference-counted map from persistent ids to objects. MapObject fills it as an input stream is
 * read, GetObject looks ids up, and Flush empties it.
 */
#include "CAF/CAFCore/Persist/StreamObjectMap.h"

#include "CAF/CAFCore/Persist/CountedObject.h"
#include "CAF/Client/QueryAnswer.h"

namespace CAFCore {

StreamObjectMap::StreamObjectMap()
{
    Init();
}

HRESULT StreamObjectMap::QueryInterface(_GUID const& iid, void** out)
{
    return CAF::AnswerQuery<IObjectMap>(this, iid, out, {&IID_IObjectMap});
}

ULONG StreamObjectMap::AddRef()
{
    return CountedAddRef(this);
}

ULONG StreamObjectMap::Release()
{
    return CountedRelease(this);
}

HRESULT StreamObjectMap::MapObject(unsigned int id, IPersistObject2* object)
{
    // emplace keeps the first entry for an id, so mapping the same id again fails with E_FAIL and
    // leaves the original object in place.
    return mObjects.emplace(id, object).second ? S_OK : E_FAIL;
}

HRESULT StreamObjectMap::GetObject(unsigned int id, IPersistObject2** object)
{
    *object = nullptr;
    // *object is cleared first, so a missing id answers E_FAIL with a null output.
    const auto found = mObjects.find(id);
    if (found == mObjects.end())
        return E_FAIL;
    *object = COMPtr<IPersistObject2>(found->second).Detach();
    return S_OK;
}

HRESULT StreamObjectMap::Flush()
{
    mObjects.clear();
    return S_OK;
}

} // namespace CAFCore
