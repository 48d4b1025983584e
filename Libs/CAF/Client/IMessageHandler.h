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

struct IMessageHandler;

struct IMessage : IUnknown {
    static const IID& GetIID() { return IID_IMessage; }

    virtual HRESULT GetMsgId(std::uint32_t* id) const = 0;
    virtual HRESULT GetMsgFlags(std::uint32_t* flags) const = 0;
    virtual HRESULT GetMsgParams(const void** params) const = 0;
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
