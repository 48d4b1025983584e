/*
 * Gives a container's enumerator its own copy of the item list. An ItemSnapshot copies every item
 * of the index in order, and the enumerator walks the snapshot's array between Begin and End, with
 * the snapshot handed over as its owner.
 */
#include "CAF/CAFCore/CafCoreContainerEnum.h"

#include "CAF/CAFCore/CafCoreIndex.h"
#include "CAF/CAFCore/Persist/CountedObject.h"
#include "CAF/Client/InterfaceEnum.h"
#include "CAF/Client/QueryAnswer.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "util/COMArray.h"

#include <new>

namespace CAFCore {

namespace {

// Owns the copied item list; the enumerator and its clones keep it alive.
class ItemSnapshot : public IUnknown, public ATL::CComObjectRootEx<ATL::CComSingleThreadModel> {
public:
    explicit ItemSnapshot(Index const& index) : mItems(index.GetCount() + 1, 0, 0, true, true)
    {
        for (IUnknown* item : index)
            mItems.Add(item);
    }
    virtual ~ItemSnapshot() = default;

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return CAF::AnswerQuery(this, iid, out, {});
    }
    ULONG AddRef() override { return CountedAddRef(this); }
    ULONG Release() override { return CountedRelease(this); }

    void* const* Begin() const { return mItems.Data(); }
    void* const* End() const { return mItems.Data() + mItems.Count(); }

private:
    utl::InterfaceArray<IUnknown> mItems;
};

} // namespace

HRESULT ContainerEnum::Create(Index const& index, IEnumUnknown** out)
{
    *out = nullptr;
    // With nothrow, a failed allocation gives null rather than an exception, so it is answered
    // with E_OUTOFMEMORY and *out stays null.
    ItemSnapshot* snapshot = new (std::nothrow) ItemSnapshot(index);
    if (!snapshot)
        return E_OUTOFMEMORY;
    // Begin and End point into the snapshot's array, so the enumerator is given owner to keep that
    // range alive.
    const COMPtr<IUnknown> owner(snapshot);
    return ADICOM::InterfaceEnum<IEnumUnknown, IUnknown>::Create(
        snapshot->Begin(), snapshot->End(), out, owner);
}

} // namespace CAFCore
