#pragma once

#include "CAF/CAFCore/Stream/IBinInStream.h"
#include "CAF/CAFCore/Stream/IBinOutStream.h"
#include "CAF/CAFCore/Stream/IObjectMap.h"
#include "CAF/CAFCore/Stream/IPersistObject.h"
#include "CAF/String/CAFString.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

namespace CAF {

// A client's handle on a binary output stream: holds one reference on it.
class OutStream {
public:
    explicit OutStream(IBinOutStream* stream) : mStream(stream) {}

    IBinOutStream* GetStream() const { return mStream; }
    IBinOutStream* operator->() const { return mStream; }

    // The bytes written so far to a memory stream (not its maps) and their
    // count; valid while the stream lives.
    void* GetBuffer(unsigned int* size) const;

    // u32 count, u32 0 - count, then each element through WriteSharedObject
    // (null for an element without IPersistObject). The first failure is
    // returned and ends the writing.
    template <class I>
    HRESULT WriteSharedObjects(utl::InterfaceArray<I> const& objects)
    {
        const unsigned int count = objects.Count();
        mStream->WriteWord32(count);
        mStream->WriteWord32(0u - count);
        for (I* object : objects) {
            const HRESULT hr = mStream->WriteSharedObject(COMQPtr<IPersistObject>(object));
            if (FAILED(hr))
                return hr;
        }
        return mStream->StreamState();
    }

private:
    COMPtr<IBinOutStream> mStream;
};

// A client's handle on a binary input stream, made over bytes in memory, a
// file or a given stream. A stream that could not be opened leaves the handle
// null (IsValid); a stream whose maps are bad throws CAF::XCAF from the
// constructor.
class InStream {
public:
    // The bytes must outlive the stream; they are read in place.
    InStream(unsigned char* data, unsigned long size);
    // An 8-bit path, reaching the file system byte for byte.
    explicit InStream(char const* path);
    explicit InStream(IBinInStream* stream);

    bool IsValid() const { return mStream.IsValid(); }
    IBinInStream* GetStream() const { return mStream; }
    IBinInStream* operator->() const { return mStream; }
    IObjectMap* GetObjectMap() const { return mObjectMap; }

    String ReadString();

    // Reads u32 count and u32 check, then count objects as I (null for one
    // that could not be read) into the emptied array. False when the two
    // words do not cancel, or when the stream fails before all are read.
    template <class I>
    bool ReadSharedObjects(utl::InterfaceArray<I>& objects)
    {
        objects.DetachRange(0, objects.Count(), true);
        unsigned int count = 0;
        unsigned int check = 0;
        mStream->ReadWord32(&count);
        mStream->ReadWord32(&check);
        if (count + check != 0)
            return false;
        for (unsigned int i = 0; i < count; ++i) {
            if (FAILED(mStream->StreamState()))
                return false;
            COMPtr<I> object;
            mStream->ReadSharedObjectAndQuery(InterfaceId<I>::Get(), object.ReceiveVoid());
            objects.Add(object.Get());
        }
        return SUCCEEDED(mStream->StreamState());
    }

private:
    void CreateObjectMap();

    COMPtr<IObjectMap> mObjectMap;
    COMPtr<IBinInStream> mStream;
};

} // namespace CAF
