/*
 * Declares interfaces only, each with a GetIID that hands back its constant below for
 * QueryInterface. The command class object is the hub. It builds commands from arguments or from a
 * resource, and maps native command ids to framework ids and back. It handles native commands and
 * enable queries, and lists a context's commands or adds them to a menu. Groups collect commands,
 * and the enumerator walks them in the usual COM fashion.
 */
#pragma once

// Commands of a framework application: the handler that runs them, the enabler
// a command-enable query fills, the command itself, its groups and its class
// object. Command and enable handlers answer 0 when they took the id, 1 when not.

#include "Base/ComBase.h"
#include "CAF/Client/IObjectFactory.h"

#include <cstdint>

// Inline constexpr gives these ids one definition across every file that includes this header.
inline constexpr _GUID IID_ICAFCommandHandler = {
    0xe1f6374a, 0x68da, 0x4b62, {0xad, 0x1a, 0xea, 0x8b, 0xdf, 0xbb, 0xfd, 0xca}};
inline constexpr _GUID IID_ICAFCommandEnabler = {
    0x6b59feae, 0xa87f, 0x46bc, {0xaf, 0xd3, 0xb4, 0xc5, 0xcb, 0xfa, 0xb3, 0xf6}};
inline constexpr _GUID IID_ICAFCommand = {
    0x612351d2, 0xa385, 0x4284, {0xab, 0x92, 0xa8, 0xd5, 0x7f, 0xfc, 0xad, 0xad}};
inline constexpr _GUID IID_ICAFEnumCommand = {
    0x68f133ad, 0xccb0, 0x4bd5, {0xad, 0x9c, 0x08, 0x17, 0xfd, 0x6c, 0x84, 0x57}};
inline constexpr _GUID IID_ICAFCommandGroup = {
    0x9b976956, 0x0ea7, 0x42bf, {0xb4, 0xae, 0x53, 0xb1, 0xed, 0xde, 0x97, 0x52}};
inline constexpr _GUID IID_ICAFContextDescription = {
    0x286f3a20, 0xf6ff, 0x46a2, {0xbf, 0xa7, 0xfb, 0x87, 0x84, 0x49, 0xec, 0x3d}};
inline constexpr _GUID IID_ICAFMenu = {
    0xcf7e9391, 0xa659, 0x4653, {0x9d, 0xf8, 0x7c, 0xe5, 0xbd, 0xd4, 0x59, 0x84}};
inline constexpr _GUID IID_ICAFCommandClass = {
    0xae06f94b, 0x51b5, 0x4bfd, {0x97, 0x6f, 0x7d, 0x6a, 0x14, 0xd5, 0x5c, 0x66}};
inline constexpr _GUID IID_ICAFCommandGroupClass = {
    0x8f36e879, 0x9ae5, 0x4ddd, {0xac, 0xaa, 0x9b, 0x0c, 0x9f, 0x60, 0x9b, 0xb2}};

struct ICAFCommandEnabler : IUnknown {
    static const IID& GetIID() { return IID_ICAFCommandEnabler; }

    // NUL-terminated UTF-16.
    virtual HRESULT SetText(const char16_t* text) = 0;
    virtual HRESULT Enable(int enabled) = 0;

protected:
    // Protected and non-virtual, so no caller can delete the object through this interface; its
    // lifetime goes through Release.
    ~ICAFCommandEnabler() = default;
};

// What a command's handler object implements: Command runs an id, and CommandEnable fills the
// enabler for it.
struct ICAFCommandHandler : IUnknown {
    static const IID& GetIID() { return IID_ICAFCommandHandler; }

    virtual HRESULT Command(unsigned int id) = 0;
    virtual HRESULT CommandEnable(unsigned int id, ICAFCommandEnabler* enabler) = 0;

protected:
    ~ICAFCommandHandler() = default;
};

struct ICAFCommand : IUnknown {
    static const IID& GetIID() { return IID_ICAFCommand; }

    // Text setters take char16_t strings; the toolbar texts come back as ICAFString objects
    // through GetToolBarInfo.
    virtual HRESULT SetMenuPath(const char16_t* path) = 0;
    // (code << 16) | modifiers.
    virtual HRESULT SetAccelerator(std::uint32_t packedKey) = 0;
    // The bitmap travels as an untyped pointer, and GetToolBarInfo hands back the same kind.
    virtual HRESULT SetBitmap(void* bitmap) = 0;
    // These two texts come back as text1 and text2 of GetToolBarInfo.
    virtual HRESULT SetToolBarInfo(const char16_t* text1, const char16_t* text2) = 0;
    virtual HRESULT SetToolTip(const char16_t* text) = 0;
    virtual HRESULT SetHelpHint(const char16_t* text) = 0;
    // Each out pointer may be null; strings come with a reference.
    virtual HRESULT GetToolBarInfo(void** bitmap, ICAFString** text1, ICAFString** text2) = 0;
    // Hands back the key in SetAccelerator's packed form: key code 0x41 with modifiers 0x3 packs
    // to 0x00410003.
    virtual HRESULT GetKeyCode(std::uint32_t* packedKey) = 0;
    // The platform id of the command, the kind of id that the class object's native-id methods
    // take.
    virtual HRESULT GetWindowsCmdId(std::uint32_t* nativeId) = 0;

protected:
    ~ICAFCommand() = default;
};

struct ICAFEnumCommand : IUnknown {
    static const IID& GetIID() { return IID_ICAFEnumCommand; }

    // Usual COM enumerator shape: Next writes up to count commands into out, and the number
    // written into fetched.
    virtual HRESULT Next(ULONG count, ICAFCommand** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    // Clone gives a second enumerator over the same commands.
    virtual HRESULT Clone(ICAFEnumCommand** out) = 0;

protected:
    ~ICAFEnumCommand() = default;
};

struct ICAFCommandGroup : IUnknown {
    static const IID& GetIID() { return IID_ICAFCommandGroup; }

    virtual HRESULT AddCommand(ICAFCommand* command) = 0;
    virtual HRESULT DelCommand(ICAFCommand* command) = 0;

protected:
    ~ICAFCommandGroup() = default;
};

// Supplied by the host: which commands belong to a context.
struct ICAFContextDescription : IUnknown {
    static const IID& GetIID() { return IID_ICAFContextDescription; }

    virtual HRESULT GetName(ICAFString** name) = 0;
    // 0 when the context (possibly null) belongs to this description.
    virtual HRESULT IsContext(IUnknown* context) = 0;

protected:
    ~ICAFContextDescription() = default;
};

// Supplied by the host: the menu commands are added to.
struct ICAFMenu : IUnknown {
    static const IID& GetIID() { return IID_ICAFMenu; }

    virtual HRESULT AddItem(const char16_t* menuPath, ICAFCommand* command) = 0;

protected:
    ~ICAFMenu() = default;
};

// A class object rather than a single command: its methods take ids, so one instance answers for
// many commands.
struct ICAFCommandClass : ICAFClassObject {
    static const IID& GetIID() { return IID_ICAFCommandClass; }

    // The arguments match the ICAFCommand setters: menu path, packed key, bitmap, the two toolbar
    // texts, tooltip and help hint.
    virtual HRESULT Create(std::uint32_t id, const char16_t* menuPath, std::uint32_t packedKey, void* bitmap,
                           const char16_t* toolBar1, const char16_t* toolBar2, const char16_t* toolTip,
                           const char16_t* helpHint, IUnknown* handlerObject, ICAFCommand** out) = 0;
    // The resource arrives as an untyped pointer, like the bitmap that Create takes.
    virtual HRESULT CreateFromResource(std::uint32_t id, void* resource, const char16_t* text,
                                       IUnknown* handlerObject, ICAFCommand** out) = 0;
    virtual HRESULT CanHandleCommand(std::uint32_t nativeId) = 0;
    virtual HRESULT HandleCommand(std::uint32_t nativeId) = 0;
    virtual HRESULT HandleCommandEnable(std::uint32_t nativeId, ICAFCommandEnabler* enabler) = 0;
    // The hint and status texts of a native id come back as ICAFString objects.
    virtual HRESULT GetHintText(std::uint32_t nativeId, ICAFString** text) = 0;
    virtual HRESULT GetStatusText(std::uint32_t nativeId, ICAFString** text) = 0;
    virtual HRESULT EnumCommands(ICAFContextDescription* description, ICAFEnumCommand** out) = 0;
    virtual HRESULT GetCommand(std::uint32_t nativeId, ICAFCommand** out) = 0;
    virtual HRESULT AddToMenu(ICAFContextDescription* description, ICAFMenu* menu) = 0;
    virtual HRESULT GetNativeCommandRange(std::uint32_t* first, std::uint32_t* last) = 0;
    // There are three ways to map ids. This one reports success through its HRESULT, while the two
    // below return the id directly and have no separate failure result.
    virtual HRESULT GetCAFCommandID(std::uint32_t nativeId, std::uint32_t* id) = 0;
    virtual std::uint32_t NativeCommandIdToCAFCommandId(std::uint32_t nativeId) = 0;
    virtual std::uint32_t CAFCommandIdToNativeCommadId(std::uint32_t id) = 0;
    virtual HRESULT Suspend() = 0;
    virtual HRESULT Resume() = 0;

protected:
    ~ICAFCommandClass() = default;
};

struct ICAFCommandGroupClass : ICAFClassObject {
    static const IID& GetIID() { return IID_ICAFCommandGroupClass; }

    // A null group GUID makes a group whose commands keep their ids.
    virtual HRESULT Create(const _GUID* group, IUnknown* handlerObject, IUnknown* contextSource,
                           ICAFCommandGroup** out) = 0;

protected:
    ~ICAFCommandGroupClass() = default;
};
