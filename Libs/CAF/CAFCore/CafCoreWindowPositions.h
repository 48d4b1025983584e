#pragma once

// CAFCore::WindowPositions: the window rectangle and state of each view key of
// a root document, kept in key order and written to the binary stream. The
// owning document supplies the IUnknown operations.

#include "CAF/Client/IWindowPositions.h"
#include "MacWin/my_windows.h"

#include <cstdint>
#include <map>

namespace CAF {
class InStream;
class OutStream;
} // namespace CAF

namespace CAFCore {

class WindowPositions : public IWindowPositions {
public:
    static constexpr std::uint32_t kVersion = 1;

    // One key's window: a new entry is all zero but for the state, 3 (normal, closed).
    using WindowPosEntry = tagWindowPosInfo;

    // Keys in order of view class id, then number, both unsigned.
    struct KeyOrder {
        bool operator()(const ViewId& a, const ViewId& b) const
        {
            return a.mViewClass != b.mViewClass ? a.mViewClass < b.mViewClass : a.mNumber < b.mNumber;
        }
    };
    using Map = std::map<ViewId, WindowPosEntry, KeyOrder>;

    HRESULT GetWindowPosition(tagIDL_CAFViewId key, tagWindowPosInfo* info) override;
    HRESULT SetWindowPosition(tagIDL_CAFViewId key, tagWindowPosInfo* info) override;

    // Each makes the entry when missing.
    void SetWindowPosition(ViewId key, const tagRECT& rect);
    void SetWindowState(ViewId key, WindowState state);
    void SetOpenState(ViewId key, bool open);

    // Version, count, then per entry: view class id, number, entry version,
    // left, right, top, bottom (each cut to 32 bits) and state.
    void Write(CAF::OutStream& out) const;
    // All or nothing: on any bad or missing value the entries stay as they were.
    bool Read(CAF::InStream& in);

    const Map& GetEntries() const { return mEntries; }

private:
    Map mEntries;
};

} // namespace CAFCore
