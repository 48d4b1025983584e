#pragma once

// Messages between framework objects and the handlers that take them, and the
// framework's message processor, which offers every message to its hooks first.

#include "Base/ComBase.h"

#include <cstdint>

inline constexpr _GUID IID_IMessageHandler = {
    0x3d231fa1, 0xbea1, 0x4256, {0x89, 0xaf, 0xe3, 0x14, 0x3e, 0xaf, 0x0a, 0xfb}};
inline constexpr _GUID IID_IMessage = {
    0x105f8924, 0xad1a, 0x4d5d, {0xa7, 0xfe, 0x3d, 0x14, 0xb9, 0x7f, 0x30, 0x2f}};
inline constexpr _GUID IID_IMessageProcessor = {
    0xc5811533, 0x1d8f, 0x4a11, {0x95, 0xff, 0x9e, 0x81, 0xa1, 0xa6, 0x78, 0x89}};
inline constexpr _GUID IID_IStandardMsgFactory = {
    0xaeb7f0a4, 0xab11, 0x4ae3, {0x97, 0x61, 0x06, 0xc1, 0x79, 0x63, 0xce, 0xf9}};

// Bit 0x8 marks a message addressed to particular handlers; other bits are carried.
using MsgFlags = std::uint32_t;
inline constexpr MsgFlags kMsgToTargets = 0x8u;

// The key of a view window: its view class id and its number; zero for no view.
struct ViewId {
    std::uint32_t mViewClass = 0;
    std::uint32_t mNumber = 0;

    bool operator==(const ViewId& other) const
    {
        return mViewClass == other.mViewClass && mNumber == other.mNumber;
    }
    bool operator!=(const ViewId& other) const { return !(*this == other); }
};

struct IMessageHandler;

struct IMessage : IUnknown {
    static const IID& GetIID() { return IID_IMessage; }

    virtual HRESULT GetMsgId(std::uint32_t* id) const = 0;
    virtual HRESULT GetMsgFlags(std::uint32_t* flags) const = 0;
    // The binary parameter block (u32 type signature, then the values), or null.
    virtual HRESULT GetMsgParams(const void** params) const = 0;
    // The bytes of that block, so that readers stay inside it.
    virtual HRESULT GetMsgParamsSize(std::uint32_t* size) const = 0;
    virtual HRESULT SetMsgSender(IMessageHandler* sender) = 0;
    // 0xFFFF when the handler is not one of the message's targets.
    virtual HRESULT GetTargetIndex(IMessageHandler* handler, std::uint16_t* index) const = 0;

protected:
    ~IMessage() = default;
};

struct ISimpleMessageHandler : IUnknown {
    // 1 means the message was handled and goes no further.
    virtual HRESULT DispatchADIMessage(const IMessage* message) = 0;

protected:
    ~ISimpleMessageHandler() = default;
};

struct IMessageHandler : ISimpleMessageHandler {
    static const IID& GetIID() { return IID_IMessageHandler; }

    virtual HRESULT AddChildHandler(IMessageHandler* child) = 0;
    virtual HRESULT DetachChildHandler(IMessageHandler* child) = 0;
    virtual HRESULT SetParent(IMessageHandler* parent) = 0;
    virtual HRESULT GetDefaultHandler(IMessageHandler** out) = 0;

protected:
    ~IMessageHandler() = default;
};

struct IMessageProcessor : IUnknown {
    static const IID& GetIID() { return IID_IMessageProcessor; }

    virtual HRESULT ProcessAndDispatch(const IMessage* message, IMessageHandler* handler) = 0;
    virtual HRESULT InstallMsgHook(IMessageHandler* hook) = 0;
    virtual HRESULT UnInstallMsgHook(IMessageHandler* hook) = 0;

protected:
    ~IMessageProcessor() = default;
};

// The standard message factory, the class object registered under 0x80000007
// by a framework application; this program has none of its own.
struct IStandardMsgFactory : IUnknown {
    static const IID& GetIID() { return IID_IStandardMsgFactory; }
    static constexpr std::uint32_t kClassId = 0x80000007u;

    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT Reserved6() = 0;
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    // The block is read with CAF::ParamBlockSize, so its size travels in its signature.
    virtual HRESULT CreateParamMessage(std::uint32_t id, MsgFlags flags, ViewId view, std::uint32_t key,
                                       const void* params, IMessage** out) = 0;
    virtual HRESULT CreateBinaryMessage(std::uint32_t id, MsgFlags flags, ViewId view, std::uint32_t key,
                                        std::uint32_t size, const void* bytes, IMessage** out) = 0;
    virtual HRESULT CreateMessage(std::uint32_t id, MsgFlags flags, ViewId view, std::uint32_t key,
                                  IMessage** out) = 0;

protected:
    ~IStandardMsgFactory() = default;
};
