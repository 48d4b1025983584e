// The container record: u32 version 1, u32 count n, u32 0 - n, then the n
// items in index order, each as a shared object of the stream.

#include "CAF/CAFCore/CafCoreContainerImpl.h"

#include "CAF/CAFCore/Stream/IBinInStream.h"
#include "CAF/CAFCore/Stream/IBinOutStream.h"
#include "CAF/Client/Errors/CAFX.h"
#include "CAF/Client/ObjectFactoryAccess.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <vector>

namespace CAFCore {

namespace {

constexpr std::uint32_t kRecordVersion = 1;
constexpr HRESULT kBadVersion = static_cast<HRESULT>(0x80048204u);
constexpr HRESULT kBadCount = static_cast<HRESULT>(0x80048203u);

// The containers this thread is reading, outermost first: an item may be none
// of them, and nesting stops at ContainerImpl::kMaxNesting.
thread_local std::vector<IUnknown*> tReading;

class ReadingScope {
public:
    explicit ReadingScope(IUnknown* container) { tReading.push_back(container); }
    ~ReadingScope() { tReading.pop_back(); }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

    static bool TooDeep() { return tReading.size() > ContainerImpl::kMaxNesting; }
    static bool BeingRead(IUnknown* item)
    {
        return std::find(tReading.begin(), tReading.end(), item) != tReading.end();
    }
};

// A stream can recreate the item: it offers IPersistObject, has a class id and
// the factory knows a persistable class for it.
bool CanPersist(IUnknown* item)
{
    const COMQPtr<IPersistObject> persist(item);
    std::uint32_t classId = 0;
    if (!persist.IsValid() || FAILED(persist->GetObjId(&classId)))
        return false;
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    COMPtr<IUnknown> classObject;
    return factory
        && SUCCEEDED(factory->GetClassObject(classId, IID_IPersistClassObject, classObject.Receive()));
}

// The nesting height of the containers below a container (1 for one that
// holds no container), or 0 when an item cannot be written or the nesting is
// too deep. Heights already known are not walked again.
unsigned int WritableHeight(ContainerImpl& container, unsigned int depth,
                            std::unordered_map<ContainerImpl*, unsigned int>& known)
{
    const auto found = known.find(&container);
    if (found != known.end())
        return depth + found->second - 1 <= ContainerImpl::kMaxNesting ? found->second : 0;
    if (depth > ContainerImpl::kMaxNesting)
        return 0;
    // Marks the walk in progress: a container met again below itself fails.
    known[&container] = ContainerImpl::kMaxNesting + 1;
    unsigned int height = 1;
    for (IUnknown* item : container.GetOrderedIndex()) {
        if (!item)
            continue;
        if (!CanPersist(item))
            return 0;
        if (ContainerImpl* inner = ContainerImpl::FromItem(item)) {
            const unsigned int below = WritableHeight(*inner, depth + 1, known);
            if (below == 0)
                return 0;
            height = std::max(height, below + 1);
        }
    }
    known[&container] = height;
    return height;
}

} // namespace

HRESULT ContainerImpl::GetObjId(unsigned int*) const
{
    return E_NOTIMPL;
}

HRESULT ContainerImpl::CheckWritable() const
{
    std::unordered_map<ContainerImpl*, unsigned int> known;
    return WritableHeight(const_cast<ContainerImpl&>(*this), 1, known) != 0 ? S_OK : E_FAIL;
}

HRESULT ContainerImpl::Write(IBinOutStream* stream) const
{
    OrderedIndex const& index = GetOrderedIndex();
    const HRESULT writable = CheckWritable();
    if (FAILED(writable))
        return writable;
    const unsigned int count = index.GetCount();
    stream->WriteWord32(kRecordVersion);
    stream->WriteWord32(count);
    stream->WriteWord32(0u - count);
    for (IUnknown* item : index) {
        const HRESULT hr = stream->QueryWriteSharedObject(item);
        if (FAILED(hr))
            return hr;
    }
    return stream->StreamState();
}

// Whatever happens, the container ends either whole or empty, and its
// observers hear one revert pair for the emptying and one for the read.
HRESULT ContainerImpl::Read(IBinInStream* stream)
{
    ReadingScope reading(Identity());
    mIndex.Flush();
    mIndex.Suspend();
    HRESULT hr = E_FAIL;
    try {
        hr = ReadItems(stream);
    } catch (CAF::XCAF const& error) {
        hr = error.Result();
    } catch (std::exception const&) {
        hr = E_FAIL;
    }
    if (FAILED(hr))
        mIndex.Flush();
    mIndex.Resume();
    return hr;
}

HRESULT ContainerImpl::ReadItems(IBinInStream* stream)
{
    if (ReadingScope::TooDeep())
        return E_FAIL;
    std::uint32_t version = 0;
    std::uint32_t count = 0;
    std::uint32_t check = 0;
    for (std::uint32_t* word : {&version, &count, &check}) {
        const HRESULT hr = stream->ReadWord32(word);
        if (FAILED(hr))
            return hr;
    }
    if (version != kRecordVersion)
        return kBadVersion;
    if (count + check != 0)
        return kBadCount;
    // Every item takes at least its tag from the stream, so a short stream
    // ends the loop long before a large count would. Containers met once are
    // known not to lead back here, which keeps the checks linear.
    std::unordered_set<ContainerImpl*> seen;
    for (std::uint32_t k = 0; k < count; ++k) {
        COMPtr<IUnknown> item;
        HRESULT hr = stream->ReadSharedObjectAndQuery(IID_IUnknown, item.ReceiveVoid());
        if (SUCCEEDED(hr))
            hr = stream->StreamState();
        if (FAILED(hr))
            return hr;
        if (item.IsValid() && (ReadingScope::BeingRead(item) || IsReachableFrom(item, seen)))
            return E_FAIL;
        mIndex.AddItem(item);
    }
    return S_OK;
}

} // namespace CAFCore
