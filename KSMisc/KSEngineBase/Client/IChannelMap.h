#pragma once

// The lighting engine's map of a plan's channels and their attributes. The
// engine is not part of this program: only what attribute selections ask of
// the map is declared here.

#include "Base/ComBase.h"

inline constexpr _GUID IID_IChannelMap = {
    0x5c1e7a40, 0x2b9d, 0x4f63, {0x8e, 0x14, 0x6a, 0xd2, 0x90, 0x3b, 0x7c, 0x51}};

struct IChannelMap : IUnknown {
    static const IID& GetIID() { return IID_IChannelMap; }

    // The selection index (0..8191) of an attribute id.
    virtual unsigned int GetAttributeIndex(unsigned int attributeId) const = 0;
    // The selection index of a key (channel << 16 | attribute type).
    virtual unsigned int GetChannelAttributeIndex(unsigned int key) const = 0;
    // Channels are numbered from 0 below this.
    virtual int GetLastChannelNum() const = 0;
    // A channel's attributes have consecutive indexes, its intensity first.
    virtual unsigned int GetFirstAttributeIndex(int channel) const = 0;
    virtual unsigned int GetEndAttributeIndex(int channel) const = 0;
    virtual bool HasChannelAttribute(unsigned int key) const = 0;

protected:
    ~IChannelMap() = default;
};
