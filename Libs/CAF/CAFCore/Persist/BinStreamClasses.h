#pragma once

#include "CAF/CAFCore/Persist/IBinStreamClasses.h"
#include "CAF/Client/CAFClassObjectBase.h"

namespace CAFCore {

class BinInStreamImpl;
class BinOutStreamImpl;

// The class object of the binary output streams (0x80000009), registered
// when the framework starts.
class BinOutStreamClass : public CAFClassObjectBase<IBinOutStreamClass> {
public:
    BinOutStreamClass();

    HRESULT QueryInterface(_GUID const& iid, void** out) override;

    HRESULT CreateFromIStream(IStream* stream, IBinOutStream** out) override;
    HRESULT CreateStreamInStorage(IStorage* storage, unsigned short const* name,
                                  IBinOutStream** out) override;
    HRESULT CreateGrowableMemStream(unsigned int initialSize, IBinOutStream** out) override;
    HRESULT CreateFixedMemStream(void* buffer, unsigned int size, IBinOutStream** out) override;
    // Creates nothing and leaves out as it is.
    HRESULT CreateStreamCounter(IBinOutStream** out) override;
    // Created, or emptied when it exists.
    HRESULT CreateFile(unsigned short const* path, IBinOutStream** out) override;

    // Hands out a stream that set itself up, or destroys it: E_FAIL and null.
    static HRESULT ValidateStream(BinOutStreamImpl* stream, IBinOutStream** out);
};

// The class object of the binary input streams (0x80000008).
class BinInStreamClass : public CAFClassObjectBase<IBinInStreamClass> {
public:
    BinInStreamClass();

    HRESULT QueryInterface(_GUID const& iid, void** out) override;

    HRESULT CreateFromIStream(IStream* stream, IBinInStream** out) override;
    HRESULT CreateFromStreamInStorage(IObjectMap* map, IStorage* storage, unsigned short const* name,
                                      IBinInStream** out) override;
    HRESULT CreateMemStream(void* data, unsigned int size, IBinInStream** out) override;
    // The map, when given, becomes the stream's table of persistent ids.
    HRESULT CreateFromFile(IObjectMap* map, unsigned short const* path, IBinInStream** out) override;

    static HRESULT ValidateStream(BinInStreamImpl* stream, IBinInStream** out);
};

} // namespace CAFCore
