#pragma once

// Client access to registered class objects: ObjectFactoryClassObjectAccessor
// keeps the class object of one class id (asked again while it is not
// registered), ObjectFactory::GetClassObjects collects a category.

#include "Base/Assert.h"
#include "CAF/Client/COMClassObjectAccessor.h"
#include "CAF/Client/ICAFFrameWork.h"
#include "CAF/Client/IObjectFactory.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

#include <atomic>
#include <cstdint>
#include <mutex>

using ObjectFactoryAccessor = COMClassObjectAccessor<IObjectFactory, &CLSID_CAFFrameWork>;

// I: the class object's interface; TypeIdT: a class with a static GetId() (StaticTypeIdClass).
template <class I, class TypeIdT>
class ObjectFactoryClassObjectAccessor {
public:
    static I* Get()
    {
        const std::uint32_t now = CAF::FrameworkGeneration();
        if (smGeneration.load(std::memory_order_acquire) == now) {
            if (I* found = smClassObject.load(std::memory_order_acquire))
                return found;
        }
        std::lock_guard<std::mutex> lock(smMutex);
        I* found = smClassObject.load(std::memory_order_relaxed);
        if (smGeneration.load(std::memory_order_relaxed) != now || !found) {
            found = Ask();
            smClassObject.store(found, std::memory_order_release);
            smGeneration.store(now, std::memory_order_release);
        }
        return found;
    }

private:
    // The factory holds the class object for the life of the framework.
    static I* Ask()
    {
        IObjectFactory* factory = ObjectFactoryAccessor::Get();
        if (!factory)
            return nullptr;
        COMPtr<IUnknown> found;
        if (FAILED(factory->GetClassObject(TypeIdT::GetId(), InterfaceId<I>::Get(), found.Receive())))
            return nullptr;
        // The out pointer holds the I that the class object's query handed out.
        return static_cast<I*>(static_cast<void*>(found.Get()));
    }

    static inline std::atomic<I*> smClassObject{nullptr};
    static inline std::atomic<std::uint32_t> smGeneration{0xFFFFFFFFu};
    static inline std::mutex smMutex;
};

namespace ObjectFactory {

// Appends every registered class object of the category, as I, to the array.
// A class object that does not answer I is a programming error.
template <class I>
void GetClassObjects(const _GUID* category, utl::InterfaceArray<I>& array)
{
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    KS_ASSERT(factory);
    COMPtr<IEnumClassObjects> classes;
    factory->EnumCategory(category, classes.Receive());
    ICAFClassObject* next = nullptr;
    while (classes.IsValid() && classes->Next(1, &next, nullptr) == S_OK) {
        COMPtr<ICAFClassObject> classObject;
        classObject.Attach(next);
        COMPtr<I> object;
        if (classObject.IsValid())
            classObject->QueryInterface(InterfaceId<I>::Get(), object.ReceiveVoid());
        KS_ASSERT(object.IsValid());
        array.Add(object.Get());
    }
}

} // namespace ObjectFactory
