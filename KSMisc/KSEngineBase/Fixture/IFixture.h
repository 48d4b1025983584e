#pragma once

// The engine's fixture interfaces: an engine fixture (one patched mode of a
// fixture class), the enumerator of its cells, the early release of its
// references (IObjectLifeTime) and its position. The lighting engine that
// would hold them is not part of this program; positions are declared only as
// far as a fixture uses them.

#include "Base/ComBase.h"

#include <cstdint>

struct IFixtureCell;
struct IFixtureClass;

inline constexpr _GUID IID_IFixture = {
    0x7e0b3c21, 0x94d6, 0x4a8f, {0xb2, 0x5c, 0x1d, 0x63, 0xe8, 0x0a, 0x47, 0x9e}};
inline constexpr _GUID IID_IEnumCells = {
    0x2f6a9d84, 0x53c1, 0x4e07, {0x9b, 0x3e, 0x81, 0xc4, 0x5a, 0x2d, 0xf6, 0x10}};
inline constexpr _GUID IID_IObjectLifeTime = {
    0xa34c81e5, 0x0d7b, 0x4c92, {0x86, 0xf1, 0x3e, 0x5b, 0x27, 0xd9, 0x0c, 0x68}};
// A position is a persistable object with an adjuster site.
inline constexpr _GUID IID_IPosition = {
    0xd8197b36, 0x6e42, 0x4135, {0xa0, 0x7d, 0xc5, 0x92, 0x1f, 0x48, 0xb3, 0xea}};

struct IPosition : IUnknown {
    static const IID& GetIID() { return IID_IPosition; }

protected:
    ~IPosition() = default;
};

struct IEnumCells : IUnknown {
    static const IID& GetIID() { return IID_IEnumCells; }

    virtual HRESULT Next(ULONG count, IFixtureCell** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumCells** out) = 0;

protected:
    ~IEnumCells() = default;
};

// Breaks the references an object holds before its last holder lets it go.
struct IObjectLifeTime : IUnknown {
    static const IID& GetIID() { return IID_IObjectLifeTime; }

    virtual HRESULT Cleanup() = 0;

protected:
    ~IObjectLifeTime() = default;
};

inline constexpr _GUID IID_IDrawingItem = {
    0x0c4f6e93, 0x8a25, 0x47d1, {0xbd, 0x02, 0x69, 0x3a, 0xe7, 0x14, 0xc5, 0x8f}};

// What draws a fixture on a plan; nothing in this program makes one.
struct IDrawingItem : IUnknown {
    static const IID& GetIID() { return IID_IDrawingItem; }

protected:
    ~IDrawingItem() = default;
};

struct IFixture : IUnknown {
    static const IID& GetIID() { return IID_IFixture; }

    // The kind of fixture a mode proposes: 1 default, 2 wash, 5 moving, 8 spot,
    // 11 several cells, 13 effects, 16 smoke, 17 laser.
    using UserType = std::uint16_t;

    // Without a reference.
    virtual IFixtureClass* GetFixtureClass() = 0;
    // The cells and the counted class stay as they are.
    virtual HRESULT ChangeType(IFixtureClass* fixtureClass) = 0;
    virtual HRESULT GetPosition(IPosition** out) = 0;
    // Null clears it.
    virtual HRESULT SetPosition(IPosition* position) = 0;
    virtual HRESULT EnumCells(IEnumCells** out) = 0;
    // The index must lie below the cell count.
    virtual HRESULT GetCell(long index, IFixtureCell** out) = 0;
    virtual HRESULT SetStartDimmer(long dimmer) = 0;
    virtual HRESULT GetStartDimmer(long* dimmer) const = 0;
    // Unit numbers 0 to 999.
    virtual void SetUnit(long unit) = 0;
    virtual long GetUnit() = 0;
    virtual unsigned int GetCellCount() = 0;
    // Without a reference; nothing in this program sets one.
    virtual IDrawingItem* GetDrawingItem() = 0;
    virtual bool ShowOnLXPlan() = 0;
    virtual void SetShowOnLXPlan(bool show) = 0;
    virtual unsigned int GetMode() const = 0;
    virtual unsigned int GetVersionNumber() const = 0;
    virtual UserType GetUserType() const = 0;
    virtual void SetUserType(UserType type) = 0;
    // The type the fixture's mode proposes, else 1.
    virtual void SetDefaultUserType() = 0;
    virtual unsigned int GetControlGroup() const = 0;
    virtual void SetControlGroup(unsigned int group) = 0;

protected:
    ~IFixture() = default;
};
