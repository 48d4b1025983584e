#pragma once

// CAFCore::ObjectFactoryImpl: the framework's object factory. It keeps one
// class object per class id (the first registration wins), creates objects
// through them, and lists the classes of a category in class-id order.
// Classes registered between BeginRegistration and EndRegistration carry that
// extension's index. Objects are created on the sync threads too: the table is
// locked, and class objects are called outside the lock.

#include "CAF/Client/IObjectFactory.h"
#include "CAF/String/CAFString.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "MacWin/atl/ComMap.h"
#include "util/Array.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace CAFCore {

struct CompareCO {
    static std::uint32_t GetKey(ICAFClassObject* classObject);
};

// The class objects of one category, kept by class id while an enumerator refers to them.
class CategoryClassObjects : public IUnknown {
public:
    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override;

    utl::SortedInterfaceArray<ICAFClassObject, CompareCO>& Objects() { return mObjects; }

private:
    virtual ~CategoryClassObjects() = default;

    ULONG mRefCount = 0;
    utl::SortedInterfaceArray<ICAFClassObject, CompareCO> mObjects;
};

class ObjectFactoryImpl : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>, public IObjectFactory {
public:
    static constexpr std::uint32_t kDefaultExtension = 0;

    ObjectFactoryImpl();
    ObjectFactoryImpl(const ObjectFactoryImpl&) = delete;
    ObjectFactoryImpl& operator=(const ObjectFactoryImpl&) = delete;
    virtual ~ObjectFactoryImpl();

    BEGIN_COM_MAP(ObjectFactoryImpl)
    COM_INTERFACE_ENTRY(IObjectFactory)
    END_COM_MAP()

    HRESULT CreateObject(IUnknown* outer, std::uint32_t classId, const _GUID& iid, IUnknown** out) override;
    HRESULT CreateStreamedObject(std::uint32_t classId, IBinInStream* stream, IUnknown** out) override;
    HRESULT GetClassObject(std::uint32_t classId, const _GUID& iid, IUnknown** out) override;
    HRESULT RegisterClassObject(ICAFClassObject* classObject) override;
    HRESULT UnRegisterClassObject(ICAFClassObject* classObject) override;
    HRESULT RegisterClassObjectEnum(IEnumClassObjects* classObjects) override;
    HRESULT UnRegisterClassObjectEnum(IEnumClassObjects* classObjects) override;
    HRESULT EnumCategory(const _GUID* category, IEnumClassObjects** out) override;
    HRESULT FlushFactory() override;
    HRESULT BeginRegistration(ICAFString* extensionName) override;
    HRESULT EndRegistration() override;
    HRESULT GetObjectExtensionHandle(std::uint32_t classId, std::uint32_t* extension) override;
    HRESULT GetExtensionName(std::uint32_t extension, ICAFString** name) override;
    HRESULT GetCategoryCount(const _GUID* category, std::int64_t* count) override;

    // Both null, or both naming equal GUIDs.
    static bool CategoriesEqual(const _GUID* a, const _GUID* b);

private:
    struct FactoryEntry {
        ICAFClassObject* classObject; // one reference
        const _GUID* category; // as the class object gave it, not a copy
        std::uint32_t extension;
    };

    COMPtr<ICAFClassObject> Find(std::uint32_t classId) const;

    std::map<std::uint32_t, FactoryEntry> mFactories;
    utl::Array<CAF::String, true, true> mExtensionNames;
    std::uint32_t mExtension = kDefaultExtension;
    mutable std::mutex mMutex;
};

// A factory of its own, apart from the framework's.
class CObjectFactory : public ObjectFactoryImpl {};

struct ObjectFactoryClassObject {
    // A new standalone factory with reference count 0.
    static IObjectFactory* CreateObjectFactory();
};

} // namespace CAFCore
