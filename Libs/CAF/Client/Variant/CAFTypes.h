#pragma once

// The handlers of the framework's variant types: what a value of each type is
// and how it is copied, destroyed, written to and read from a binary stream
// and shown as text. The type dictionary keeps one handler per type.

#include "Base/ComBase.h"
#include "util/IndirectArray.h"

#include <cstdint>
#include <iosfwd>

struct IBinInStream;
struct IBinOutStream;

enum DictionaryDataType : std::uint32_t {
    kDT_None = 0,
    kDT_Uint32 = 1,
    kDT_Int32 = 2,
    kDT_Double = 3,
    kDT_CAFId = 4,
    kDT_DynamicId = 5,
    kDT_PersistObjPtr = 6,
    kDT_IAutoADIStringPtr = 7,
    kDT_Rect = 8,
    kDT_Size = 9,
    kDT_BinaryBlob = 10,
    kDT_IUnknown = 11,
};

namespace CAF {

class TypeHandler {
public:
    virtual ~TypeHandler() = default;
    // Destination, source; the number of bytes copied.
    virtual unsigned int Copy(void* dest, void const* src) = 0;
    virtual unsigned int Size(void const* data) = 0;
    virtual void Destroy(void* data) = 0;
    virtual HRESULT Write(void const* data, IBinOutStream* stream) = 0;
    // room is what the destination holds: a stored value that needs more is
    // refused (E_FAIL), its bytes passed over so that the stream stays in step.
    virtual HRESULT Read(IBinInStream* stream, void* data, unsigned int room) = 0;
    virtual void StreamAsText(std::ostream& os, void const* data) = 0;
    virtual DictionaryDataType Type() const = 0;
};

// Values without resources: copied byte for byte, destroyed by nothing.
class NoCleanupDataType : public TypeHandler {
public:
    unsigned int Copy(void* dest, void const* src) override;
    void Destroy(void* data) override;
    // The zero value.
    virtual void Init(void* data);
};

// Values stored as their bytes; shown as " {" bytes in hexadecimal "} ".
class SimpleTypeBase : public NoCleanupDataType {
public:
    HRESULT Write(void const* data, IBinOutStream* stream) override;
    HRESULT Read(IBinInStream* stream, void* data, unsigned int room) override;
    void StreamAsText(std::ostream& os, void const* data) override;
};

// A number, shown as such.
template <class T, DictionaryDataType D>
class SimpleType : public SimpleTypeBase {
public:
    unsigned int Size(void const*) override { return sizeof(T); }
    DictionaryDataType Type() const override { return D; }
    void StreamAsText(std::ostream& os, void const* data) override;
};

// A structure, shown as its bytes.
template <class T, DictionaryDataType D>
class SimpleStruct : public SimpleTypeBase {
public:
    unsigned int Size(void const*) override { return sizeof(T); }
    DictionaryDataType Type() const override { return D; }
};

class CAFIdType : public NoCleanupDataType {
public:
    unsigned int Size(void const*) override;
    HRESULT Write(void const* data, IBinOutStream* stream) override;
    HRESULT Read(IBinInStream* stream, void* data, unsigned int room) override;
    void StreamAsText(std::ostream& os, void const* data) override;
    DictionaryDataType Type() const override { return kDT_CAFId; }
};

// A DynId, stored as the class id (DynId << 16).
class DynamicId : public NoCleanupDataType {
public:
    unsigned int Size(void const*) override;
    HRESULT Write(void const* data, IBinOutStream* stream) override;
    HRESULT Read(IBinInStream* stream, void* data, unsigned int room) override;
    void StreamAsText(std::ostream& os, void const* data) override;
    DictionaryDataType Type() const override { return kDT_DynamicId; }
};

// u32 byte count n, then n bytes, in one block.
class BinaryBlobType : public NoCleanupDataType {
public:
    unsigned int Size(void const* data) override;
    void Init(void* data) override;
    HRESULT Write(void const* data, IBinOutStream* stream) override;
    HRESULT Read(IBinInStream* stream, void* data, unsigned int room) override;
    void StreamAsText(std::ostream& os, void const* data) override;
    DictionaryDataType Type() const override { return kDT_BinaryBlob; }
};

// An interface pointer holding one reference; not persisted.
class InterfacePtr : public TypeHandler {
public:
    unsigned int Copy(void* dest, void const* src) override;
    unsigned int Size(void const*) override;
    void Destroy(void* data) override;
    HRESULT Write(void const* data, IBinOutStream* stream) override;
    HRESULT Read(IBinInStream* stream, void* data, unsigned int room) override;
    void StreamAsText(std::ostream& os, void const* data) override;
    DictionaryDataType Type() const override { return kDT_IUnknown; }
};

class IAutoADIStringPtr : public InterfacePtr {
public:
    HRESULT Write(void const* data, IBinOutStream* stream) override;
    // The string read, with a new reference; what the destination held is not released.
    HRESULT Read(IBinInStream* stream, void* data, unsigned int room) override;
    void StreamAsText(std::ostream& os, void const* data) override;
    DictionaryDataType Type() const override { return kDT_IAutoADIStringPtr; }
};

// An IPersistObject pointer.
class PersistObjPtr : public InterfacePtr {
public:
    HRESULT Write(void const* data, IBinOutStream* stream) override;
    HRESULT Read(IBinInStream* stream, void* data, unsigned int room) override;
    DictionaryDataType Type() const override { return kDT_PersistObjPtr; }
};

// The process-wide table of handlers, indexed by type.
class TypeDictionary {
public:
    static TypeDictionary& GetInstance();

    // The type must be below the number of slots.
    TypeHandler* operator[](DictionaryDataType type) const { return GetHandler(type); }
    TypeHandler* GetHandler(DictionaryDataType type) const;
    // Slots: one per type up to the highest, slot 0 empty.
    unsigned int Count() const { return mHandlers.Count(); }
    // Takes the handler, replacing (and deleting) the one of its type.
    void AddType(TypeHandler* handler);

private:
    TypeDictionary();

    utl::IndirectArray<TypeHandler> mHandlers;
};

} // namespace CAF
