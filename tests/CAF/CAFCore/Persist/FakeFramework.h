/*
 * Implements in memory the dynamic-id factory and object factory used by the stream tests.
 * FakeDynIds gives each new GUID the next index of its vector, and gives run-time ids counted up
 * from 0xFFF80000. FakeFactory maps a class id to a NodeClass and an extension handle, and creates
 * streamed objects by forwarding to that NodeClass, which builds a TestNode from the stream.
 * AddRef and Release only return 1, so these objects live as long as their owners, not by
 * reference counts.
 */
#pragma once

// TEMPORARY: a dynamic-id factory and an object factory for the stream tests
// until the framework core is merged.

#include "CAF/CAFCore/Persist/FrameworkStandIn.h"
#include "CAF/String/CAFString.h"
#include "Support/PersistTestNode.h"

#include <map>
#include <memory>
#include <vector>

namespace persisttest {

class FakeDynIds : public IDynamicIdFactory {
public:
    // Slot 0 is taken at construction, so GUIDs asked for later get ids from 1.
    FakeDynIds() { mGuids.push_back(_GUID{}); }
    HRESULT QueryInterface(_GUID const&, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // Linear search: a GUID not yet listed is appended and gets its new index, so repeated calls
    // for one GUID return the same id.
    HRESULT GetDynamicId(_GUID const& guid, unsigned short* id) override
    {
        for (std::size_t i = 0; i < mGuids.size(); ++i)
            if (mGuids[i] == guid) {
                *id = static_cast<unsigned short>(i);
                return S_OK;
            }
        mGuids.push_back(guid);
        *id = static_cast<unsigned short>(mGuids.size() - 1);
        return S_OK;
    }
    HRESULT GetGuid(unsigned short id, _GUID const** guid) override
    {
        *guid = id < mGuids.size() ? &mGuids[id] : nullptr;
        return *guid ? S_OK : E_FAIL;
    }
    HRESULT AllocateCaf(unsigned int* id) override
    {
        *id = 0xFFF80000u + mNextRunTime++;
        return S_OK;
    }

private:
    std::vector<_GUID> mGuids;
    unsigned int mNextRunTime = 0;
};

// A persist class object; with fails set it cannot create its objects.
class NodeClass : public IPersistClassObject {
public:
    NodeClass(unsigned int id, bool fails) : mId(id), mFails(fails) {}
    HRESULT QueryInterface(_GUID const& iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IPersistClassObject) {
            *out = static_cast<IPersistClassObject*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeId(unsigned int* id) const override
    {
        *id = mId;
        return S_OK;
    }
    // Only streamed creation is offered; plain creation always fails.
    HRESULT CreateObject(IUnknown*, _GUID const&, IUnknown** out) override
    {
        *out = nullptr;
        return E_FAIL;
    }
    HRESULT CreateStreamedObject(unsigned int id, IBinInStream* stream, IUnknown** out) override
    {
        *out = nullptr;
        // With fails set, creation reports E_FAIL before any TestNode is made.
        if (mFails)
            return E_FAIL;
        TestNode* node = new TestNode(id, stream);
        return node->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
    }

private:
    unsigned int mId;
    bool mFails;
};

class FakeFactory : public IObjectFactory {
public:
    HRESULT QueryInterface(_GUID const&, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // A second call for the same id replaces the earlier class. extension indexes mExtensions,
    // where 0 is "Default".
    void Register(unsigned int id, bool fails, unsigned int extension = 0)
    {
        mClasses[id] = {std::make_unique<NodeClass>(id, fails), extension};
    }
    void AddExtension(char const* name) { mExtensions.emplace_back(name); }
    HRESULT CreateStreamedObject(unsigned int id, IBinInStream* stream, IUnknown** out) override
    {
        *out = nullptr;
        auto found = mClasses.find(id);
        if (found == mClasses.end())
            return E_FAIL;
        return found->second.first->CreateStreamedObject(id, stream, out);
    }
    HRESULT GetClassObject(unsigned int id, _GUID const& iid, IUnknown** out) override
    {
        *out = nullptr;
        auto found = mClasses.find(id);
        if (found == mClasses.end())
            return E_FAIL;
        return found->second.first->QueryInterface(iid, reinterpret_cast<void**>(out));
    }
    HRESULT GetObjectExtensionHandle(unsigned int id, unsigned int* handle) override
    {
        *handle = mClasses.at(id).second;
        return S_OK;
    }
    HRESULT GetExtensionName(unsigned int handle, ICAFString** name) override
    {
        // at() throws std::out_of_range for a handle beyond the names added.
        mExtensions.at(handle).GetADIStringI(name);
        return S_OK;
    }

private:
    std::map<unsigned int, std::pair<std::unique_ptr<NodeClass>, unsigned int>> mClasses;
    // Index 0 is "Default"; AddExtension appends, so handles follow the order of calls.
    std::vector<CAF::String> mExtensions{CAF::String("Default")};
};

} // namespace persisttest
