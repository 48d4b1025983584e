#pragma once

// The engine's cell interface: one cell of a patched fixture, with what a plan
// gives it (names, texts, channel, start dimmer, calibration). The channel,
// scene and settings types belong to the lighting engine, which is not part of
// this program; they are declared only as far as a cell uses them.

#include "Base/ComBase.h"
#include "CAF/String/IADIString.h"

#include <cstdint>

struct IFixture;
struct IFixtureClass;
struct IScene;
struct ISceneFixture;

inline constexpr _GUID IID_IFixtureCell = {
    0x4b9e2f17, 0xc830, 0x4d5a, {0x9f, 0x61, 0x07, 0xa8, 0x3d, 0xe2, 0x5b, 0xc4}};
// The event id of the cells' start-dimmer notifications is formed from it.
inline constexpr _GUID GUID_Light = {
    0x91c7d05a, 0x3f28, 0x4e6b, {0xa4, 0x19, 0xd2, 0x6e, 0x80, 0x5f, 0x13, 0x7b}};

// The engine's channel; a cell only keeps the pointer.
struct IChannel;

// Four pairs of 32-bit calibration values.
struct CalibrationData {
    struct Pair {
        std::int32_t mFirst = 0;
        std::int32_t mSecond = 0;
        bool operator==(Pair const& other) const
        {
            return mFirst == other.mFirst && mSecond == other.mSecond;
        }
    };
    static constexpr int kNumPairs = 4;
    Pair mPairs[kNumPairs];

    bool operator==(CalibrationData const& other) const
    {
        for (int i = 0; i < kNumPairs; ++i)
            if (!(mPairs[i] == other.mPairs[i]))
                return false;
        return true;
    }
};

struct POINT3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

struct FixtureSettings {
    bool mFlag1 = false;
    bool mFlag2 = false;
    bool mFlag3 = false;
};

// What a cell's start-dimmer notification carries.
struct CellStartDimmerChange {
    IFixtureCell* mCell;
    long mOwnStartDimmer;
};

struct IFixtureCell : IUnknown {
    static const IID& GetIID() { return IID_IFixtureCell; }

    virtual HRESULT GetCompartmentIndex(unsigned int* index) = 0;
    // With a reference, or null.
    virtual HRESULT GetFixture(IFixture** out) = 0;
    virtual HRESULT GetInstanceName(ICAFString** out) = 0;
    // The fixture's class with a reference, or null.
    virtual HRESULT GetLightClass(IFixtureClass** out) = 0;
    // Per cell or per fixture, as the class addresses its cells.
    virtual HRESULT GetStartDimmer(long* dimmer) const = 0;
    // Not supported.
    virtual HRESULT GetNumberOfChannels(unsigned int* count) = 0;
    virtual HRESULT SetInstanceName(ICAFString* name) = 0;
    virtual HRESULT SetStartDimmer(long dimmer) = 0;
    // Index 0 to 3; E_FAIL for another.
    virtual HRESULT GetWayline(unsigned int index, ICAFString** out) = 0;
    virtual HRESULT SetWayline(unsigned int index, ICAFString* text) = 0;
    virtual HRESULT GetGroup(ICAFString** out) = 0;
    virtual HRESULT SetGroup(ICAFString* text) = 0;
    virtual HRESULT GetGel(ICAFString** out) = 0;
    virtual HRESULT SetGel(ICAFString* text) = 0;
    // The class name, ": " and the cell's number from 1.
    virtual HRESULT GetTypeName(ICAFString** out) = 0;
    virtual HRESULT InvokePropertiesDialog(void* parent) = 0;
    // Not supported.
    virtual HRESULT CreateSceneInstance(IScene* scene, unsigned int id, ISceneFixture** out) = 0;
    virtual HRESULT GetChannelNumber(long* number) const = 0;
    virtual HRESULT GetHidden(bool* hidden) const = 0;
    // Without a reference.
    virtual IChannel* GetChannel() const = 0;
    virtual HRESULT GetCalibrationData(CalibrationData const** out) const = 0;
    virtual HRESULT SetCalibrationData(CalibrationData const* data) = 0;
    virtual HRESULT GetCalcPosition(POINT3* out) = 0;
    // The scale as a DMX level.
    virtual std::uint8_t GetFixtureScale() const = 0;
    virtual HRESULT GetFixtureSettings(FixtureSettings* out) = 0;
    virtual HRESULT SetChannelNumber(long number, IChannel* channel) = 0;

protected:
    ~IFixtureCell() = default;
};
