#pragma once

// CAFObjectDiags: the base of diagnosable framework objects. It announces the
// object's creation (Init) and destruction on the framework's debug subject;
// with no framework running it announces nothing. The object supplies
// QueryInterface, AddRef and Release.

#include "CAF/Client/COMClassObjectAccessor.h"
#include "CAF/Client/ICAFFrameWork.h"
#include "CAF/Client/IEventMap.h"
#include "CAF/Client/IObjectServices.h"
#include "CAF/String/CAFString.h"

#include <cstdint>

using DebugEventSourceAccessor = COMClassObjectAccessor<ISubject, &CLSID_CAFFrameWork>;

namespace CAF {

// The debug events; the data of each is named beside it.
enum DebugEvent : std::uint32_t {
    kObjectCreated = 0x80030000u, // IObjInfo*
    kReferenceCountChanged = 0x80030001u, // ReferenceCountRecord*
    kInterfaceQueried = 0x80030002u, // const _GUID*
    kObjectDestroyed = 0x80030003u, // IObjInfo*
    kTraceText = 0x80030005u, // TraceRecord*
    kFailedResult = 0x80030007u, // FailedResultRecord*
};

struct ReferenceCountRecord {
    IObjInfo* object;
    std::uint32_t count;
};

} // namespace CAF

class CAFObjectDiags : public IObjInfo {
public:
    CAFObjectDiags() = default;
    CAFObjectDiags(const CAFObjectDiags& other) : IObjInfo(), mName(other.mName) {}
    CAFObjectDiags& operator=(const CAFObjectDiags&) = delete;
    virtual ~CAFObjectDiags();

    // Announces the object; the lookup's failure when no framework runs.
    HRESULT Init();
    void Init(const char* name);

    void NotifyReferenceCountChange(std::uint32_t count);
    void NotifyQueryInterface(const _GUID& iid);

    HRESULT GetDiagObjectName(ICAFString** name) override;

private:
    HRESULT Send(std::uint32_t event, void* data);

    CAF::String mName;
};
