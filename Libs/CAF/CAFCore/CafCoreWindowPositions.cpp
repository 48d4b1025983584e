#include "CAF/CAFCore/CafCoreWindowPositions.h"

#include "CAF/CAFCore/Persist/CAFStreams.h"

#include <algorithm>
#include <limits>

namespace CAFCore {

namespace {

// Coordinates travel as 32 bits: a larger value is clamped, not wrapped.
std::uint32_t Coordinate(std::int64_t value)
{
    constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::clamp(value, kLow, kHigh)));
}

bool ReadWord(IBinInStream* in, std::uint32_t& value)
{
    return SUCCEEDED(in->ReadWord32(&value));
}

bool ReadCoordinate(IBinInStream* in, std::int64_t& value)
{
    std::uint32_t word = 0;
    if (!ReadWord(in, word))
        return false;
    value = static_cast<std::int32_t>(word);
    return true;
}

// The entry after its key: version 1, left, right, top, bottom, state.
bool ReadEntry(IBinInStream* in, tagWindowPosInfo& entry)
{
    std::uint32_t version = 0;
    return ReadWord(in, version) && version == WindowPositions::kVersion && ReadCoordinate(in, entry.left)
        && ReadCoordinate(in, entry.right) && ReadCoordinate(in, entry.top)
        && ReadCoordinate(in, entry.bottom) && ReadWord(in, entry.state);
}

} // namespace

HRESULT WindowPositions::GetWindowPosition(tagIDL_CAFViewId key, tagWindowPosInfo* info)
{
    const auto found = mEntries.find(key);
    if (found == mEntries.end() || !info)
        return E_FAIL;
    *info = found->second;
    return S_OK;
}

HRESULT WindowPositions::SetWindowPosition(tagIDL_CAFViewId key, tagWindowPosInfo* info)
{
    if (!info)
        return E_POINTER;
    mEntries[key] = *info;
    return S_OK;
}

void WindowPositions::SetWindowPosition(ViewId key, const tagRECT& rect)
{
    WindowPosEntry& entry = mEntries[key];
    entry.left = rect.left;
    entry.top = rect.top;
    entry.right = rect.right;
    entry.bottom = rect.bottom;
}

void WindowPositions::SetWindowState(ViewId key, WindowState state)
{
    mEntries[key].state = state;
}

void WindowPositions::SetOpenState(ViewId key, bool open)
{
    WindowState& state = mEntries[key].state;
    state = open ? (state | kWindowOpen) : (state & ~kWindowOpen);
}

void WindowPositions::Write(CAF::OutStream& out) const
{
    out->WriteWord32(kVersion);
    out->WriteWord32(static_cast<std::uint32_t>(mEntries.size()));
    for (const auto& [key, entry] : mEntries) {
        out->WriteCAFId(key.mViewClass);
        out->WriteWord32(key.mNumber);
        out->WriteWord32(kVersion);
        out->WriteWord32(Coordinate(entry.left));
        out->WriteWord32(Coordinate(entry.right));
        out->WriteWord32(Coordinate(entry.top));
        out->WriteWord32(Coordinate(entry.bottom));
        out->WriteWord32(entry.state);
    }
}

// The count is not trusted for an allocation: entries are read one at a time
// until the count is reached or a value is missing.
bool WindowPositions::Read(CAF::InStream& in)
{
    IBinInStream* stream = in.GetStream();
    std::uint32_t version = 0;
    std::uint32_t count = 0;
    if (!ReadWord(stream, version) || version != kVersion || !ReadWord(stream, count))
        return false;
    Map read;
    for (std::uint32_t i = 0; i < count; ++i) {
        ViewId key;
        if (FAILED(stream->ReadCAFId(&key.mViewClass)) || !ReadWord(stream, key.mNumber))
            return false;
        // A later entry of the same key wins.
        if (!ReadEntry(stream, read[key]))
            return false;
    }
    // The extra value is only ever set through the interface: a read keeps it.
    for (auto& [key, entry] : read) {
        const auto kept = mEntries.find(key);
        if (kept != mEntries.end())
            entry.extra = kept->second.extra;
    }
    mEntries.swap(read);
    return true;
}

} // namespace CAFCore
