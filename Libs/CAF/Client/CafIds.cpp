/*
 * Asks the framework's dynamic id factory for the numbers of GUIDs, for new run-time ids and for
 * the text of ids, and asserts that the two id requests succeed.
 */
#include "CAF/Client/CafIds.h"

#include "Base/Assert.h"
#include "CAF/String/CAFString.h"

#include <ostream>

namespace CAF {

namespace {

// Every request goes through here, so a framework that is not running stops at this assert rather
// than at a call through null.
IDynamicIdFactory* GetFactory()
{
    IDynamicIdFactory* factory = IDynamicIdFactoryAccessor::Get();
    KS_ASSERT(factory);
    return factory;
}

} // namespace

DynId GetDynamicIdOf(const _GUID& guid)
{
    DynId dynId = 0;
    const HRESULT hr = GetFactory()->GetDynamicId(guid, &dynId);
    KS_ASSERT_TEXT(SUCCEEDED(hr), "(((long)(hr)) >= 0)");
    return dynId;
}

} // namespace CAF

CAFId CAFId::Allocate()
{
    std::uint32_t id = 0;
    const HRESULT hr = CAF::GetFactory()->AllocateCaf(&id);
    KS_ASSERT_TEXT(SUCCEEDED(hr), "(((long)(hr)) >= 0)");
    return CAFId(id);
}

std::ostream& operator<<(std::ostream& os, CAFId id)
{
    ICAFString* text = nullptr;
    CAF::GetFactory()->ConvertCAFIDToString(id, &text);
    return os << CAF::AdoptString(text).c_str();
}
