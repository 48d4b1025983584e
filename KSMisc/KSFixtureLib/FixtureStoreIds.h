#pragma once

// The ids of the fixture stores. Every id is an unsigned 64-bit value that
// means something only within the store that issued it; a composite store
// carries the slot of its child in the top 16 bits of a fixture id.

#include "Base/Assert.h"

#include <cstdint>

namespace lxe {

// A slot of the composite store.
enum StoreIndex : unsigned int { kLocalStore = 0, kCloudStore = 1, kProductionStore = 2 };
constexpr unsigned int kStoreCount = 3;

// The value and the unsigned order that every id has.
template <class Id>
class StoreIdValue {
public:
    constexpr std::uint64_t GetIndex() const { return mIndex; }

    friend constexpr bool operator==(Id a, Id b) { return a.GetIndex() == b.GetIndex(); }
    friend constexpr bool operator!=(Id a, Id b) { return a.GetIndex() != b.GetIndex(); }
    friend constexpr bool operator<(Id a, Id b) { return a.GetIndex() < b.GetIndex(); }

protected:
    constexpr StoreIdValue() = default;
    constexpr explicit StoreIdValue(std::uint64_t index) : mIndex(index) {}

    std::uint64_t mIndex = 0;
};

// One fixture class of a store.
class FixtureId : public StoreIdValue<FixtureId> {
public:
    constexpr FixtureId() = default;
    constexpr explicit FixtureId(std::uint64_t index) : StoreIdValue(index) {}
};

// One mode of one fixture: the fixture id shifted left by 8 and the mode number.
class ModeId : public StoreIdValue<ModeId> {
public:
    static constexpr unsigned int kModeBits = 8;

    constexpr ModeId() = default;
    constexpr explicit ModeId(std::uint64_t index) : StoreIdValue(index) {}
    // The fixture id must leave room for the mode number.
    ModeId(FixtureId fixtureId, unsigned char mode)
    {
        KS_ASSERT_TEXT(fixtureId.GetIndex() < (1ull << (64 - kModeBits)),
                       "fixtureId.GetIndex() < (1ull << (64 - 8))");
        mIndex = fixtureId.GetIndex() << kModeBits | mode;
    }

    constexpr FixtureId GetFixtureId() const { return FixtureId(mIndex >> kModeBits); }
    constexpr unsigned char GetMode() const { return static_cast<unsigned char>(mIndex & 0xFF); }
};

// One manufacturer of a store, valid for the store's latest manufacturer index.
class ManufacturerId : public StoreIdValue<ManufacturerId> {
public:
    constexpr ManufacturerId() = default;
    constexpr explicit ManufacturerId(std::uint64_t index) : StoreIdValue(index) {}

    // All bits set: no manufacturer (the composite's lookup tables).
    static constexpr ManufacturerId None() { return ManufacturerId(~std::uint64_t(0)); }
    constexpr bool IsNone() const { return mIndex == ~std::uint64_t(0); }
};

} // namespace lxe
