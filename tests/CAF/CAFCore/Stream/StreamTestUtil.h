#pragma once

#include "CAF/CAFCore/Stream/BinIStream.h"
#include "CAF/CAFCore/Stream/BinOStream.h"

#include <initializer_list>
#include <sstream>
#include <string>

namespace streamtest {

inline std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

// The primitive writer with the parts a full writer adds.
class TestOStream : public CAFCore::BinOStream {
public:
    using BinOStream::BinOStream;
    HRESULT QueryInterface(_GUID const&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT WriteObjectEx(IUnknown*) override { return E_NOTIMPL; }
    void SetEmpty() override { BinOStream::SetEmpty(); }
};

// A buffer of fixed room whose sync can be made to fail.
class FixedBuf : public std::streambuf {
public:
    explicit FixedBuf(std::size_t room, bool syncFails = false) : mData(room, '\0'), mSyncFails(syncFails)
    {
        setp(mData.data(), mData.data() + room);
    }
    std::string Written() const { return std::string(pbase(), pptr()); }

protected:
    int sync() override { return mSyncFails ? -1 : 0; }

private:
    std::string mData;
    bool mSyncFails;
};

} // namespace streamtest
