#pragma once

// Framework ids (CAFId): static ids with bit 31 set (0x800000xx classes),
// dynamic ids (DynId << 16) | n, where the DynId is the per-process number the
// framework gives a GUID, and run-time ids from 0xFFF80000. Ids formed from a
// GUID are computed once per process and never stored: files store the GUID.
// Forming one needs the running framework; without it the program stops.

#include "Base/ComBase.h"
#include "CAF/Client/COMClassObjectAccessor.h"
#include "CAF/Client/ICAFFrameWork.h"
#include "CAF/Client/IDynamicIdFactory.h"

#include <cstdint>
#include <iosfwd>

using DynId = std::uint16_t;

namespace CAF {

// The framework's DynId of the GUID, asked for anew at every call.
DynId GetDynamicIdOf(const _GUID& guid);

} // namespace CAF

class CAFId {
public:
    static constexpr std::uint32_t kStaticBit = 0x80000000u;
    static constexpr std::uint32_t kFirstRunTimeId = 0xFFF80000u;
    // Run-time ids from here up stand for those a stream lists (one range per
    // stream, never allocated), so reading streams uses up no process ids.
    static constexpr std::uint32_t kFirstStreamRunTimeId = 0xFFFC0000u;

    constexpr CAFId(std::uint32_t id = 0) : mId(id) {}
    CAFId(const _GUID& guid, std::uint16_t n) : mId(std::uint32_t(CAF::GetDynamicIdOf(guid)) << 16 | n) {}

    // A new run-time id.
    static CAFId Allocate();

    constexpr operator std::uint32_t() const { return mId; }
    constexpr bool IsStatic() const { return (mId & kStaticBit) != 0; }

private:
    std::uint32_t mId;
};

// The text of ConvertCAFIDToString, one byte per unit.
std::ostream& operator<<(std::ostream& os, CAFId id);

using IDynamicIdFactoryAccessor = COMClassObjectAccessor<IDynamicIdFactory, &CLSID_CAFFrameWork>;

// The DynId of *guid, asked for once per process and shared by every id formed from it.
template <const _GUID* guid>
class CachedDynamicId {
public:
    static DynId GetDynId()
    {
        static const DynId smDynId = CAF::GetDynamicIdOf(*guid);
        return smDynId;
    }
};

template <const _GUID* guid, std::uint32_t n>
class TypeIdClass {
public:
    static std::uint32_t GetId()
    {
        static const std::uint32_t smId = std::uint32_t(CachedDynamicId<guid>::GetDynId()) << 16 | n;
        return smId;
    }
};

// Event ids are formed as class ids are.
template <const _GUID* guid, std::uint32_t n>
class EventIdClass : public TypeIdClass<guid, n> {
};

// A fixed class id in the shape of TypeIdClass.
template <std::uint32_t id>
class StaticTypeIdClass {
public:
    static constexpr std::uint32_t GetId() { return id; }
};
