#pragma once

// The class objects of commands (0x80000013) and command groups (0x80000014).
// The framework's start registers one of each; so far they are the class
// objects alone, without the commands and groups they make.

#include "CAF/Client/CAFClassObjectBase.h"
#include "CAF/Client/CAFSubject.h"
#include "CAF/Client/IObjectFactory.h"

#include <cstdint>

inline constexpr _GUID IID_ICAFCommandClass = {
    0xae06f94b, 0x51b5, 0x4bfd, {0x97, 0x6f, 0x7d, 0x6a, 0x14, 0xd5, 0x5c, 0x66}};
inline constexpr _GUID IID_ICAFCommandGroupClass = {
    0x8f36e879, 0x9ae5, 0x4ddd, {0xac, 0xaa, 0x9b, 0x0c, 0x9f, 0x60, 0x9b, 0xb2}};

struct ICAFCommandClass : ICAFClassObject {
    static const IID& GetIID() { return IID_ICAFCommandClass; }

protected:
    ~ICAFCommandClass() = default;
};

struct ICAFCommandGroupClass : ICAFClassObject {
    static const IID& GetIID() { return IID_ICAFCommandGroupClass; }

protected:
    ~ICAFCommandGroupClass() = default;
};

namespace CAFCore {

class CommandClass;

class CommandImpl {
public:
    // The one command class; null before it is built and after it is gone.
    static CommandClass* smClassObject;
};

// The command class object; a process has at most one. It is also the subject
// that tells observers when the set of commands changes.
class CommandClass : public CAFClassObjectBase<ICAFCommandClass>, public CAF::Subject {
public:
    static constexpr std::uint32_t kTypeId = 0x80000013u;

    CommandClass();
    ~CommandClass() override;

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    // One count for both faces.
    ULONG AddRef() override { return CAFClassObjectBase::AddRef(); }
    ULONG Release() override { return CAFClassObjectBase::Release(); }
};

class CommandGroupClass : public CAFClassObjectBase<ICAFCommandGroupClass> {
public:
    static constexpr std::uint32_t kTypeId = 0x80000014u;

    CommandGroupClass();

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
};

} // namespace CAFCore
