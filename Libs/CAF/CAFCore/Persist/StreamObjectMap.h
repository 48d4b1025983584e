#pragma once

#include "CAF/CAFCore/Persist/IBinStreamClasses.h"
#include "CAF/CAFCore/Stream/IObjectMap.h"
#include "CAF/CAFCore/Stream/IPersistObject.h"
#include "CAF/Client/CAFObjectDiags.h"
#include "CAF/Client/CafIds.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "util/COMPtr.h"

#include <map>

namespace CAFCore {

// The persistent ids of an input stream: each id maps to one object (one
// reference held; null allowed), entered once.
class StreamObjectMap : public IObjectMap,
                        public CAFObjectDiags,
                        public ATL::CComObjectRootEx<ATL::CComSingleThreadModel> {
public:
    using TypeId = StaticTypeIdClass<kStreamObjectMapClassId>;

    StreamObjectMap();

    HRESULT QueryInterface(_GUID const& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT MapObject(unsigned int id, IPersistObject2* object) override;
    HRESULT GetObject(unsigned int id, IPersistObject2** object) override;
    HRESULT Flush() override;

private:
    std::map<unsigned int, COMPtr<IPersistObject2>> mObjects;
};

} // namespace CAFCore
