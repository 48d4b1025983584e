#pragma once

// The framework object's own interface and the ids under which the process
// finds the framework (and the optional boot-log service) in the class-object
// registry.

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"

inline constexpr _GUID CLSID_CAFFrameWork = {
    0x44522bd1, 0x0748, 0x4b25, {0x8c, 0xb0, 0x7e, 0x15, 0xd9, 0x54, 0xf0, 0xc6}};
inline constexpr _GUID IID_ICAFFrameWork = {
    0xe0f80763, 0x9913, 0x4e8b, {0xa0, 0x5d, 0x5c, 0x2a, 0x31, 0xc3, 0xe3, 0xb1}};
inline constexpr _GUID CLSID_CAFBootLog = {
    0x17cd7d16, 0x366b, 0x4589, {0x84, 0x2d, 0x9e, 0x4a, 0xb7, 0xfe, 0x39, 0xf4}};
inline constexpr _GUID IID_ICAFBootLog = {
    0x7bee019c, 0x5464, 0x4ad3, {0x83, 0xf7, 0x99, 0x2a, 0x49, 0xea, 0xbc, 0x33}};

struct ICAFFrameWork : IUnknown {
    static const IID& GetIID() { return IID_ICAFFrameWork; }

    virtual HRESULT Initialize() = 0;
    virtual HRESULT Cleanup() = 0;

protected:
    virtual ~ICAFFrameWork() = default;
};

// A service that takes boot-log lines; nothing in this program registers one.
struct ICAFBootLog : IUnknown {
    static const IID& GetIID() { return IID_ICAFBootLog; }

    virtual HRESULT Trace(ICAFString* text) = 0;

protected:
    virtual ~ICAFBootLog() = default;
};
