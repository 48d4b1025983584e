#pragma once

// The platform's data-transfer interface, declared so that classes which carry
// it keep their shape. Nothing on this platform transfers data through it: the
// structures it passes are never defined.

#include "Base/ComBase.h"

struct tagFORMATETC;
struct tagSTGMEDIUM;
struct IEnumFORMATETC;
struct IEnumSTATDATA;
struct IAdviseSink;

inline constexpr _GUID IID_IDataObject = {
    0x0000010e, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IDataObject : IUnknown {
    static const IID& GetIID() { return IID_IDataObject; }

    virtual HRESULT GetData(tagFORMATETC* format, tagSTGMEDIUM* medium) = 0;
    virtual HRESULT GetDataHere(tagFORMATETC* format, tagSTGMEDIUM* medium) = 0;
    virtual HRESULT QueryGetData(tagFORMATETC* format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(tagFORMATETC* format, tagFORMATETC* canonical) = 0;
    virtual HRESULT SetData(tagFORMATETC* format, tagSTGMEDIUM* medium, int release) = 0;
    virtual HRESULT EnumFormatEtc(std::uint32_t direction, IEnumFORMATETC** out) = 0;
    virtual HRESULT DAdvise(tagFORMATETC* format, std::uint32_t flags, IAdviseSink* sink,
                            std::uint32_t* connection) = 0;
    virtual HRESULT DUnadvise(std::uint32_t connection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA** out) = 0;

protected:
    ~IDataObject() = default;
};
