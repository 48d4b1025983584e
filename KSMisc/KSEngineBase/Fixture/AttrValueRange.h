#pragma once

// lxe::AttrValueRange: one zone of a DMX channel's values (a wheel slot, a gobo,
// a shutter zone) with its text, an optional colour, the CEF command it was
// imported from and an invert flag. A plain value; lists own their ranges.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/ChannelFunctionCommandType.h"
#include "json++/jsonxx.h"
#include "util/Colour.h"

#include <cstdint>
#include <optional>

namespace CAF {
class InStream;
class OutStream;
} // namespace CAF

namespace lxe {

class AttrValueRange {
public:
    AttrValueRange();
    AttrValueRange(unsigned short dmxLo, unsigned short dmxHi, ChannelFunctionCommandType command);
    AttrValueRange(unsigned short dmxLo, unsigned short dmxHi, CAF::String const& description);
    AttrValueRange(unsigned short dmxLo, unsigned short dmxHi, CAF::String const& description,
                   utl::Colour& colour);
    explicit AttrValueRange(CAF::InStream& in);
    // Throws jsonxx::cjj::XJson for a missing or mistyped required key.
    explicit AttrValueRange(jsonxx::Object const& json);

    // Reads a record of version 1 to 4; throws CAF::XCAF for any other version.
    void Read(CAF::InStream& in);
    void Write(CAF::OutStream& out) const;
    void ToJson(jsonxx::Object& json) const;

    // The command takes no part: ranges are equal by what they show.
    bool operator==(AttrValueRange const& other) const;
    bool operator!=(AttrValueRange const& other) const { return !(*this == other); }

    // Black when the range has no colour.
    utl::Colour GetColour() const;
    void SetColour(utl::Colour colour);
    void SetInvert(bool invert) { mInvert = invert; }
    // The editor changes ranges in place.
    void SetDescription(CAF::String const& description) { mDescription = description; }
    void SetDmxLo(unsigned short dmxLo) { mDmxLo = dmxLo; }
    void SetDmxHi(unsigned short dmxHi) { mDmxHi = dmxHi; }
    void SetCefCommand(ChannelFunctionCommandType command) { mCefCommand = command; }

    CAF::String const& GetDescription() const { return mDescription; }
    unsigned short GetDmxLo() const { return mDmxLo; }
    unsigned short GetDmxHi() const { return mDmxHi; }
    bool HasColour() const { return mColour.has_value(); }
    ChannelFunctionCommandType GetCefCommand() const { return mCefCommand; }
    bool IsInverted() const { return mInvert; }

private:
    CAF::String mDescription;
    std::uint16_t mDmxLo = 0;
    std::uint16_t mDmxHi = 0;
    std::optional<utl::Colour> mColour;
    ChannelFunctionCommandType mCefCommand = kNoCommand;
    bool mInvert = false;
};

} // namespace lxe
