#pragma once

#include "CAF/CAFCore/Persist/BinInStreamImpl.h"
#include "CAF/CAFCore/Persist/BinOutStreamImpl.h"
#include "CAF/Client/CAFObjectDiags.h"
#include "MacWin/atl/CComObjectRootEx.h"

#include <fstream>

namespace CAFCore {

// A new file buffer opened on the path with the open mode (std::ios_base
// bits), or null when the file cannot be opened.
std::filebuf* CreateOpenFileStreamBuf(char const* path, int mode);

// A binary output stream on a file, which it opens itself: an open mode with
// ate continues the stream already in the file. A file that cannot be opened
// leaves the stream failed.
class StorageBinOutStream : public BinOutStreamImpl {
public:
    StorageBinOutStream(char const* path, int mode);

    // The mode the file is opened with: out and binary, plus in for a stream
    // that is continued (ate or app); ate and out of the given mode are dropped.
    static int GetOpenFlags(int mode);
};

class StorageBinInStream : public BinInStreamImpl {
public:
    StorageBinInStream(char const* path, int mode);
};

// The counted forms the stream class objects hand out.
class CAFIStreamBinOutStream : public StorageBinOutStream,
                               public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>,
                               public CAFObjectDiags {
public:
    CAFIStreamBinOutStream(char const* path, int mode);

    HRESULT QueryInterface(_GUID const& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
};

class CAFIStreamBinInStream : public StorageBinInStream,
                              public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>,
                              public CAFObjectDiags {
public:
    CAFIStreamBinInStream(char const* path, int mode);

    HRESULT QueryInterface(_GUID const& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
};

} // namespace CAFCore
