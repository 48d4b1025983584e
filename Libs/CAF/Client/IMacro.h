#pragma once

// Macros of a root document, as the host supplies them: each has a name, a
// menu text, a bitmap and an accelerator word, and is played as a block of
// messages. The framework makes only the termination condition of a block.

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"
#include "CAF/Client/IMessageHandler.h"

#include <cstdint>

inline constexpr _GUID IID_IMacro = {
    0x633a4a81, 0xa276, 0x4d34, {0xa8, 0xdd, 0x72, 0xdf, 0x82, 0x36, 0x52, 0x9d}};
inline constexpr _GUID IID_IMacroBlockTerminationCondition = {
    0x39dc82de, 0x867b, 0x4021, {0xad, 0xa5, 0xef, 0x46, 0x47, 0x8a, 0x54, 0x14}};

inline constexpr _GUID IID_IMessageContainer = {
    0x9849af33, 0xeb9f, 0x4345, {0xb1, 0x82, 0x1d, 0xac, 0x8e, 0xd9, 0xf8, 0x6e}};
inline constexpr _GUID IID_IMacroPlayer = {
    0x266b8cc3, 0x5976, 0x4960, {0xa4, 0x08, 0xdb, 0xe9, 0xd2, 0x7c, 0xab, 0xbc}};
inline constexpr _GUID IID_IMacroRecorder = {
    0x8ebfd7bd, 0x3d48, 0x4f3c, {0x98, 0xea, 0x49, 0xe1, 0x64, 0x81, 0xeb, 0x5a}};
inline constexpr _GUID IID_IMacroPlayerClass = {
    0x0ecc1c85, 0x70dc, 0x4e9c, {0x91, 0x01, 0x31, 0xe9, 0xcf, 0x71, 0xa4, 0x92}};

// Class ids of the host's macro services.
inline constexpr std::uint32_t kMacroPlayerClassId = 0x80000015u;
inline constexpr std::uint32_t kMacroRecorderClassId = 0x80000022u;
inline constexpr std::uint32_t kMacroPlayerClassClassId = 0x80000025u;

struct IMacro : IUnknown {
    static const IID& GetIID() { return IID_IMacro; }

    virtual HRESULT GetName(ICAFString** name) = 0;
    virtual HRESULT GetMenuText(ICAFString** text) = 0;
    virtual HRESULT GetBitmap(void** bitmap) = 0;
    // (code << 16) | modifiers.
    virtual HRESULT GetAccelerator(std::uint32_t* packedKey) = 0;

protected:
    ~IMacro() = default;
};

using TerminationConditionFlags = std::uint32_t;

struct IMacroBlockTerminationCondition : IUnknown {
    static const IID& GetIID() { return IID_IMacroBlockTerminationCondition; }

    virtual HRESULT Continue(TerminationConditionFlags flags, short* go) = 0;

protected:
    ~IMacroBlockTerminationCondition() = default;
};

// The messages of a macro, in playing order.
struct IMessageContainer : IUnknown {
    static const IID& GetIID() { return IID_IMessageContainer; }

    virtual HRESULT GetCount(unsigned int* count) = 0;
    virtual HRESULT GetMessage(unsigned int index, IMessage** out) = 0;

protected:
    ~IMessageContainer() = default;
};

struct IMacroPlayer : IUnknown {
    static const IID& GetIID() { return IID_IMacroPlayer; }

    // Non-zero while a macro plays.
    virtual HRESULT IsPlaying(short* playing) = 0;
    virtual HRESULT Play(IMessageContainer* messages, IMacroBlockTerminationCondition* condition) = 0;
    // Plays the messages as a block inside the macro that is playing.
    virtual HRESULT PlayBlock(IMessageContainer* messages, IMacroBlockTerminationCondition* condition) = 0;

protected:
    ~IMacroPlayer() = default;
};

struct IMacroRecorder : IUnknown {
    static const IID& GetIID() { return IID_IMacroRecorder; }

    // Non-zero while recording.
    virtual HRESULT IsRecording(short* recording) = 0;

protected:
    ~IMacroRecorder() = default;
};

struct IMacroPlayerClass : IUnknown {
    static const IID& GetIID() { return IID_IMacroPlayerClass; }

    // A player that sends to the handler, with a reference.
    virtual HRESULT CreatePlayer(IMessageHandler* handler, IMacroPlayer** out) = 0;

protected:
    ~IMacroPlayerClass() = default;
};
