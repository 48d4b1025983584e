#include "CAF/CAFCore/CafCoreCommand.h"

#include "Base/Assert.h"
#include "CAF/Client/QueryAnswer.h"

#include <typeinfo>

namespace CAFCore {

CommandClass* CommandImpl::smClassObject = nullptr;

// ---- CommandClass

CommandClass::CommandClass() : CAFClassObjectBase(kTypeId, CAF::String(typeid(CommandClass).name()))
{
    KS_ASSERT(CommandImpl::smClassObject == nullptr);
    CommandImpl::smClassObject = this;
}

CommandClass::~CommandClass()
{
    CommandImpl::smClassObject = nullptr;
}

HRESULT CommandClass::QueryInterface(const _GUID& iid, void** out)
{
    if (IsEqualGUID(iid, IID_ISubject))
        return CAF::HandOut<ISubject>(this, true, out);
    return AnswerQuery(iid, out, {&IID_ICAFCommandClass});
}

// ---- CommandGroupClass

CommandGroupClass::CommandGroupClass()
    : CAFClassObjectBase(kTypeId, CAF::String(typeid(CommandGroupClass).name()))
{
}

HRESULT CommandGroupClass::QueryInterface(const _GUID& iid, void** out)
{
    return AnswerQuery(iid, out, {&IID_ICAFCommandGroupClass});
}

} // namespace CAFCore
