#pragma once

// Where the windows of a root document's views were, and in which state, per
// view key (view class id and number).

#include "Base/ComBase.h"
#include "CAF/Client/IMessageHandler.h"

#include <cstdint>

inline constexpr _GUID IID_IWindowPositions = {
    0xbc9b62fd, 0xfad5, 0x4e26, {0xa5, 0x96, 0x29, 0xd0, 0x67, 0xae, 0xf2, 0x58}};

// The low bits hold the show state; bit 31 means the window is open.
using WindowState = std::uint32_t;
inline constexpr WindowState kWindowMinimized = 1;
inline constexpr WindowState kWindowMaximized = 2;
inline constexpr WindowState kWindowNormal = 3;
inline constexpr WindowState kWindowOpen = 0x80000000u;

struct tagWindowPosInfo {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    WindowState state = kWindowNormal;
    // Only stored and handed back.
    std::uint64_t extra = 0;
};

using tagIDL_CAFViewId = ViewId;

struct IWindowPositions : IUnknown {
    static const IID& GetIID() { return IID_IWindowPositions; }

    // E_FAIL, leaving the record as it is, for a key without an entry.
    virtual HRESULT GetWindowPosition(tagIDL_CAFViewId key, tagWindowPosInfo* info) = 0;
    virtual HRESULT SetWindowPosition(tagIDL_CAFViewId key, tagWindowPosInfo* info) = 0;

protected:
    ~IWindowPositions() = default;
};
