/*
 * Implements the out-of-line parts of the client handles OutStream and InStream. Each InStream
 * constructor first asks the object factory for a fresh object map. It then opens its stream
 * through the input-stream class object found by class id. When a stream was made, it replaces the
 * fresh map with the stream's own.
 */
#include "CAF/CAFCore/Persist/CAFStreams.h"

#include "Base/Assert.h"
#include "CAF/CAFCore/Persist/IBinStreamClasses.h"
#include "CAF/CAFCore/Stream/IBinStreamBuffer.h"
#include "CAF/Client/CafIds.h"
#include "CAF/Client/ObjectFactoryAccess.h"

namespace CAF {
namespace {

using InStreamClassAccessor =
    ObjectFactoryClassObjectAccessor<IBinInStreamClass, StaticTypeIdClass<CAFCore::kBinInStreamClassId>>;

} // namespace

void* OutStream::GetBuffer(unsigned int* size) const
{
    COMQPtr<IBinStreamBuffer> buffer(mStream);
    // Only a stream that also exposes IBinStreamBuffer has a buffer; data stays null if GetBuffer
    // does not set it.
    KS_ASSERT(buffer.IsValid());
    void* data = nullptr;
    buffer->GetBuffer(&data, size);
    return data;
}

void InStream::CreateObjectMap()
{
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    // Without a factory mObjectMap stays null.
    if (factory)
        factory->CreateObject(nullptr,
                              CAFCore::kStreamObjectMapClassId,
                              IID_IObjectMap,
                              reinterpret_cast<IUnknown**>(mObjectMap.Receive()));
}

// The wrapper ends with the stream's own map (none for a memory or file stream
// made here) in place of the one it made.
InStream::InStream(unsigned char* data, unsigned long size)
{
    CreateObjectMap();
    // A missing class object or a failed create leaves mStream null, and then the fresh map is
    // kept.
    if (IBinInStreamClass* streams = InStreamClassAccessor::Get())
        streams->CreateMemStream(data, static_cast<unsigned int>(size), mStream.Receive());
    if (mStream.IsValid())
        mObjectMap = mStream->GetObjectMap();
}

InStream::InStream(char const* path)
{
    CreateObjectMap();
    // The 8-bit path is widened to 16-bit units, which FileSystemPath in the stream class narrows
    // back to the same bytes.
    const String widened(path);
    if (IBinInStreamClass* streams = InStreamClassAccessor::Get())
        streams->CreateFromFile(
            nullptr, reinterpret_cast<unsigned short const*>(widened.A), mStream.Receive());
    if (mStream.IsValid())
        mObjectMap = mStream->GetObjectMap();
}

InStream::InStream(IBinInStream* stream) : mStream(stream)
{
    CreateObjectMap();
    if (mStream.IsValid())
        mObjectMap = mStream->GetObjectMap();
}

String InStream::ReadString()
{
    ICAFString* text = nullptr;
    mStream->ReadADIString(&text);
    return AdoptString(text);
}

} // namespace CAF
