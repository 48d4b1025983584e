#include "CAF/Client/CAFClassObject.h"

#include "CAF/Client/COMClassObjectAccessor.h"
#include "CAF/Client/ICAFFrameWork.h"
#include "CAF/Client/IObjectFactory.h"

#include <mutex>
#include <vector>

CAFClassObject* CAFClassObject::mHead = nullptr;

namespace {

// Built at first use, so class objects built before main can link in.
std::mutex& ListMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

CAFClassObject::CAFClassObject()
{
    std::lock_guard<std::mutex> lock(ListMutex());
    mNext = mHead;
    mHead = this;
}

CAFClassObject::~CAFClassObject()
{
    std::lock_guard<std::mutex> lock(ListMutex());
    for (CAFClassObject** link = &mHead; *link; link = &(*link)->mNext) {
        if (*link == this) {
            *link = mNext;
            break;
        }
    }
}

void CAFClassObject::RegisterAll()
{
    // A snapshot: the class objects that registration creates link themselves in.
    std::vector<CAFClassObject*> entries;
    {
        std::lock_guard<std::mutex> lock(ListMutex());
        for (CAFClassObject* entry = mHead; entry; entry = entry->mNext)
            entries.push_back(entry);
    }
    IObjectFactory* factory = COMClassObjectAccessor<IObjectFactory, &CLSID_CAFFrameWork>::Get();
    if (!factory)
        return;
    for (CAFClassObject* entry : entries)
        factory->RegisterClassObject(entry->CreateClassObject());
}
