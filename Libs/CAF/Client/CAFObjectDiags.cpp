/*
 * Announces each object event through Send to the framework's debug subject; every call fails
 * quietly when no framework runs.
 */
#include "CAF/Client/CAFObjectDiags.h"

CAFObjectDiags::~CAFObjectDiags()
{
    Send(CAF::kObjectDestroyed, static_cast<IObjInfo*>(this));
}

HRESULT CAFObjectDiags::Init()
{
    return Send(CAF::kObjectCreated, static_cast<IObjInfo*>(this));
}

void CAFObjectDiags::Init(const char* name)
{
    mName = CAF::String(name);
}

// The record lives on the stack, so it is valid only while observers are being notified.
void CAFObjectDiags::NotifyReferenceCountChange(std::uint32_t count)
{
    CAF::ReferenceCountRecord record{this, count};
    Send(CAF::kReferenceCountChanged, &record);
}

void CAFObjectDiags::NotifyQueryInterface(const _GUID& iid)
{
    Send(CAF::kInterfaceQueried, const_cast<_GUID*>(&iid));
}

HRESULT CAFObjectDiags::GetDiagObjectName(ICAFString** name)
{
    mName.GetADIStringI(name);
    return S_OK;
}

HRESULT CAFObjectDiags::Send(std::uint32_t event, void* data)
{
    // The subject is looked up anew on each send. When none is found, E_FAIL is returned, and the
    // destructor and notify methods ignore that result.
    ISubject* subject = DebugEventSourceAccessor::Get();
    if (!subject)
        return E_FAIL;
    return subject->NotifyObservers(event, data);
}
