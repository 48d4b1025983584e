#pragma once

// IFixtureClass: one fixture definition as the library, the import, the editor
// and the main window hold it, with the vocabulary it speaks in (flags, stored
// forms, beam and address types, the info record and the upload record).

#include "Base/ComBase.h"
#include "CAF/CAFCore/Persist/PersistClass.h"
#include "CAF/String/IADIString.h"

#include <cstdint>
#include <string>

struct AttributeDefnStruct;
struct IAdjuster;
struct IFixture;
struct IIndex;

inline constexpr _GUID IID_IFixtureClass = {
    0x20bbbf96, 0x9fad, 0x42bc, {0x94, 0x3d, 0xb8, 0x01, 0x26, 0xb3, 0x4f, 0x3c}};
inline constexpr _GUID IID_IDrawing = {
    0x6d5acfc4, 0x976b, 0x4934, {0xaa, 0x37, 0x74, 0x61, 0xfa, 0x07, 0xae, 0xe2}};

// A drawing of a fixture. Nothing in this program makes one.
struct IDrawing : IUnknown {
    static const IID& GetIID() { return IID_IDrawing; }

protected:
    ~IDrawing() = default;
};

namespace lxe {

// Stored by the class, set and read by others; readers keep kFixtureFlagsKept.
using FixtureFlags = std::uint64_t;
constexpr FixtureFlags kFixtureFlagLocked = 0x01;
constexpr FixtureFlags kFixtureFlagIntegrityFailed = 0x02;
constexpr FixtureFlags kFixtureFlagProduction = 0x04;
constexpr FixtureFlags kFixtureFlagLocal = 0x08;
constexpr FixtureFlags kFixtureFlagRemoved = 0x10;
constexpr FixtureFlags kFixtureFlagsKept = 0x1f;

// The stored text form of a class.
enum FixtureFormat : std::uint32_t { kFixtureFormatJson = 0, kFixtureFormatEncipheredHex = 1 };

// 32-bit numbers the class stores, copies and streams; any value is kept.
enum LightType : std::uint32_t { kLightTypeDefault = 0, kLightTypeMultiAttribute = 1 };
// Beam types 1 and 2 choose which beam angles the class offers.
enum FixtureBeamType : std::uint32_t { kBeamType1 = 1, kBeamType2 = 2 };
enum AddressType : std::uint32_t { kAddressPerCell = 1, kAddressPerFixture = 2 };

// What GetInfo fills.
struct FixtureClassInfo {
    float mTiltPanAngle1 = 0;
    float mTiltPanAngle2 = 0;
    float mWeight = 0;
    std::uint32_t mPower = 0;
    std::uint32_t mCompartments = 0;
    std::uint8_t mSwitch2 = 0;
    std::uint8_t mIntelligent = 0;
};

// State of the cloud transfer, written by others through UploadState.
struct CloudUploadState {
    // The source text the class was imported from (UTF-8); written to the JSON
    // as "OriginalData" when not empty.
    std::string mImportText;
    // Update the fixture on the server instead of adding one.
    bool mUpdateExisting = false;
};

} // namespace lxe

// Results are 32-bit; 0 is success. Strings and objects handed out carry one
// reference.
struct IFixtureClass : IUnknown {
    static const IID& GetIID() { return IID_IFixtureClass; }

    virtual HRESULT Clone(IFixtureClass** out) const = 0;
    // Points at the GUID inside the class.
    virtual HRESULT GetLightClassId(_GUID const** out) = 0;
    virtual HRESULT GetLightName(ICAFString** out) = 0;
    virtual HRESULT GetManufacturer(ICAFString** out) = 0;
    // 1 and null for a mode number not below the mode count.
    virtual HRESULT CreateFixture(unsigned int mode, IFixture** out) = 0;
    virtual HRESULT GetDrawing(IDrawing** out) = 0;
    virtual HRESULT EditClass(void* parent, IIndex* index) = 0;
    virtual HRESULT GetCategory(ICAFString** out) = 0;
    // Without notification or undo.
    virtual HRESULT SetCategory(ICAFString* text) = 0;
    virtual HRESULT GetGelSize(unsigned int* out) const = 0;
    virtual HRESULT GetFixtureId(_GUID* out) const = 0;
    virtual bool IsIntelligent() const = 0;
    virtual unsigned int GetPowerInWatts() const = 0;
    virtual HRESULT GetFixtureImageName(ICAFString** out) const = 0;
    virtual void SetImageFileName(ICAFString* name) = 0;
    virtual void RefreshFixtureFromImageCache() = 0;
    virtual void SetBeamType(lxe::FixtureBeamType type) = 0;
    // Writes the beam type and returns it.
    virtual lxe::FixtureBeamType GetBeamType(lxe::FixtureBeamType* out) = 0;
    virtual HRESULT GetInfo(lxe::FixtureClassInfo* out) const = 0;
    // The weight adjuster itself, without a reference.
    virtual IAdjuster* GetWeight() = 0;
    // Writes both and returns the home tilt.
    virtual unsigned int GetHomePanTilt(unsigned int* pan, unsigned int* tilt) const = 0;
    virtual void SetHomePanTilt(unsigned int pan, unsigned int tilt) = 0;
    // Clears *out, then whether the cell of the mode has an attribute of that type.
    virtual bool GetAttributeInfo(unsigned int mode, unsigned int cell, unsigned int attribute,
                                  AttributeDefnStruct* out) const = 0;
    // The mode (and cell) numbers must be in range; each count is written and returned.
    virtual unsigned int GetNumAttributes(unsigned int mode, unsigned int* out) const = 0;
    virtual unsigned int GetNumAttributes(unsigned int mode, unsigned int count, unsigned int* out) const = 0;
    virtual unsigned int GetNumAttributesOnCell(unsigned int mode, unsigned int cell,
                                                unsigned int* out) const = 0;
    virtual unsigned int GetNumOfCells(unsigned int mode, unsigned int* out) const = 0;
    virtual HRESULT GetJsonDefn(ICAFString** out) = 0;
    // Format 1 and the enciphered text.
    virtual HRESULT AsDBRep(unsigned int* format, ICAFString** out) = 0;
    // Writes the address type and returns it.
    virtual lxe::AddressType GetDMXAddressType(lxe::AddressType* out) = 0;
    virtual lxe::CloudUploadState& UploadState() = 0;

protected:
    ~IFixtureClass() = default;
};
