/*
 * Keeps one class object per class id in a map, each holding one reference taken at registration
 * along with its category pointer and the extension index current at that time. CreateObject,
 * CreateStreamedObject and GetClassObject all get their class object through Find, which copies a
 * referenced pointer while the table is locked. The class object is then called after the lock is
 * released. EnumCategory copies the matching class objects into a counted CategoryClassObjects
 * that the enumerator walks. FlushFactory, which the destructor also calls, empties the table and
 * drops every registration reference. Extension names only grow: index 0 is "Default", and each
 * BeginRegistration appends a name and makes it current until EndRegistration.
 */
#include "CAF/CAFCore/CafCoreObjectFactory.h"

#include "Base/Assert.h"
#include "CAF/Client/InterfaceEnum.h"
#include "CAF/Client/QueryAnswer.h"
#include "MacWin/atl/CComObject.h"

#include <vector>

namespace CAFCore {

namespace {
using EnumClassObjects = ADICOM::InterfaceEnum<IEnumClassObjects, ICAFClassObject>;
}

// ---- CompareCO and CategoryClassObjects

std::uint32_t CompareCO::GetKey(ICAFClassObject* classObject)
{
    // Starting at 0 means a null class object gives key 0.
    std::uint32_t typeId = 0;
    if (classObject)
        classObject->GetTypeId(&typeId);
    return typeId;
}

HRESULT CategoryClassObjects::QueryInterface(const _GUID& iid, void** out)
{
    return CAF::AnswerQuery<IUnknown>(this, iid, out, {});
}

ULONG CategoryClassObjects::Release()
{
    // The count is copied before the delete, because the member is gone once the object deletes
    // itself.
    const ULONG count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

// ---- ObjectFactoryImpl

ObjectFactoryImpl::ObjectFactoryImpl() : mExtensionNames(0, 8)
{
    // Index 0 must be "Default" to match kDefaultExtension, so that GetExtensionName works for
    // classes registered outside any Begin/End pair.
    mExtensionNames.Add(CAF::String("Default"));
}

ObjectFactoryImpl::~ObjectFactoryImpl()
{
    FlushFactory();
}

HRESULT ObjectFactoryImpl::CreateObject(IUnknown* outer, std::uint32_t classId, const _GUID& iid,
                                        IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The reference Find returns keeps the class object alive during the call below, even if
    // FlushFactory releases the table's reference at the same moment.
    const COMPtr<ICAFClassObject> classObject = Find(classId);
    COMQPtr<IGenericClassObject> generic(classObject.Get(), IID_IGenericClassObject);
    // A class object that does not answer IGenericClassObject ends in E_FAIL, whatever the real
    // reason.
    if (!generic.IsValid())
        return E_FAIL;
    return generic->CreateObject(outer, iid, out);
}

HRESULT ObjectFactoryImpl::CreateStreamedObject(std::uint32_t classId, IBinInStream* stream, IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    COMPtr<IUnknown> found;
    // Lookup and query failures are passed on unchanged, for example E_FAIL for an unregistered
    // class id.
    const HRESULT hr = GetClassObject(classId, IID_IPersistClassObject, found.Receive());
    if (FAILED(hr))
        return hr;
    // The query handed out an IPersistClassObject.
    auto* persist = static_cast<IPersistClassObject*>(static_cast<void*>(found.Get()));
    return persist->CreateStreamedObject(classId, stream, out);
}

HRESULT ObjectFactoryImpl::GetClassObject(std::uint32_t classId, const _GUID& iid, IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const COMPtr<ICAFClassObject> classObject = Find(classId);
    if (!classObject.IsValid())
        return E_FAIL;
    // The query adds the caller's reference; the local pointer drops its own when the method
    // returns.
    return classObject->QueryInterface(iid, reinterpret_cast<void**>(out));
}

HRESULT ObjectFactoryImpl::RegisterClassObject(ICAFClassObject* classObject)
{
    if (!classObject)
        return E_FAIL;
    // Held for the call: a refused class object created with count 0 goes with it.
    const COMPtr<ICAFClassObject> held(classObject);
    // The type id and category are read before locking, so the class object is never called while
    // the table is locked.
    std::uint32_t classId = 0;
    classObject->GetTypeId(&classId);
    const _GUID* category = nullptr;
    classObject->GetCategory(&category);
    std::lock_guard<std::mutex> lock(mMutex);
    // The table is left unchanged, so the first registration of an id stays in place.
    if (mFactories.count(classId) != 0)
        return E_FAIL;
    // This is the table's own reference, which FlushFactory gives back; the reference in held goes
    // away when the method returns.
    classObject->AddRef();
    // mExtension is read under the same lock that BeginRegistration and EndRegistration take.
    mFactories.emplace(classId, FactoryEntry{classObject, category, mExtension});
    return S_OK;
}

HRESULT ObjectFactoryImpl::UnRegisterClassObject(ICAFClassObject*)
{
    return E_NOTIMPL;
}

HRESULT ObjectFactoryImpl::RegisterClassObjectEnum(IEnumClassObjects* classObjects)
{
    ICAFClassObject* next = nullptr;
    // Each Next hands out one referenced object, and the loop stops at the first result other than
    // S_OK. Refused duplicates are skipped quietly, and the enumerator's reference is always
    // dropped after registration has taken its own. A null enumerator registers nothing and still
    // returns S_OK.
    while (classObjects && classObjects->Next(1, &next, nullptr) == S_OK) {
        RegisterClassObject(next);
        if (next)
            next->Release();
    }
    return S_OK;
}

HRESULT ObjectFactoryImpl::UnRegisterClassObjectEnum(IEnumClassObjects*)
{
    return E_NOTIMPL;
}

HRESULT ObjectFactoryImpl::EnumCategory(const _GUID* category, IEnumClassObjects** out)
{
    if (!out)
        return E_POINTER;
    COMPtr<CategoryClassObjects> owner(new CategoryClassObjects());
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& [classId, entry] : mFactories) {
            // The sorted array places each object by CompareCO::GetKey, so the enumeration comes
            // out in class-id order.
            if (CategoriesEqual(category, entry.category))
                owner->Objects().Add(entry.classObject);
        }
    }
    void** data = owner->Objects().Data();
    // The enumerator walks the array's raw pointer range, and owner is passed so that this range
    // lives as long as the enumerator does.
    return EnumClassObjects::Create(data, data + owner->Objects().Count(), out, owner.Get());
}

HRESULT ObjectFactoryImpl::FlushFactory()
{
    std::map<std::uint32_t, FactoryEntry> flushed;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The swap happens under the lock and the releases happen outside it, so a class object's
        // final release never runs while the table is locked. A second flush finds an empty map.
        flushed.swap(mFactories);
    }
    for (const auto& [classId, entry] : flushed)
        entry.classObject->Release();
    return S_OK;
}

HRESULT ObjectFactoryImpl::BeginRegistration(ICAFString* extensionName)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mExtensionNames.Add(CAF::String(extensionName));
    // The new name's index is the last one. For example, after "Default" the first extension gets
    // 1 and the next gets 2. The same name given twice gets two indices.
    mExtension = mExtensionNames.Count() - 1;
    return S_OK;
}

HRESULT ObjectFactoryImpl::EndRegistration()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mExtension = kDefaultExtension;
    return S_OK;
}

HRESULT ObjectFactoryImpl::GetObjectExtensionHandle(std::uint32_t classId, std::uint32_t* extension)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto pos = mFactories.find(classId);
    // An unknown class id is only asserted; the lookup result is used regardless.
    KS_ASSERT(pos != mFactories.end());
    *extension = pos->second.extension;
    return S_OK;
}

HRESULT ObjectFactoryImpl::GetExtensionName(std::uint32_t extid, ICAFString** name)
{
    std::lock_guard<std::mutex> lock(mMutex);
    KS_ASSERT(extid < mExtensionNames.Count());
    mExtensionNames[extid].GetADIStringI(name);
    return S_OK;
}

HRESULT ObjectFactoryImpl::GetCategoryCount(const _GUID* category, std::int64_t* count)
{
    std::lock_guard<std::mutex> lock(mMutex);
    *count = 0;
    for (const auto& [classId, entry] : mFactories) {
        if (CategoriesEqual(category, entry.category))
            ++*count;
    }
    return S_OK;
}

bool ObjectFactoryImpl::CategoriesEqual(const _GUID* a, const _GUID* b)
{
    // If either pointer is null, they match only when both are null. Otherwise GUIDs are compared
    // by value, so two different pointers to equal GUIDs match.
    if (!a || !b)
        return a == b;
    return IsEqualGUID(*a, *b);
}

COMPtr<ICAFClassObject> ObjectFactoryImpl::Find(std::uint32_t classId) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mFactories.find(classId);
    // The reference is added before the lock is released, so the entry cannot be flushed away in
    // between.
    return it == mFactories.end() ? COMPtr<ICAFClassObject>()
                                  : COMPtr<ICAFClassObject>(it->second.classObject);
}

IObjectFactory* ObjectFactoryClassObject::CreateObjectFactory()
{
    // CComObject gives the factory its IUnknown implementation. The count starts at 0, so the
    // caller's first AddRef is what owns it.
    return new ATL::CComObject<CObjectFactory>();
}

} // namespace CAFCore
