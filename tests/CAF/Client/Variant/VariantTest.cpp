/*
 * Tests CAF::Variant, a value tagged by a DictionaryDataType: its stream form and reading back,
 * equality, text form, references on held interfaces, typed accessors, and the process-wide
 * TypeDictionary of type handlers. Of, StringVariant and NoValue build variants from raw values.
 * Written writes one and strips the 16-byte stream header, and VariantReader reads one from bytes
 * placed behind that header. Counted is an IUnknown whose count shows when a variant adds or drops
 * references.
 */
#include "CAF/Client/Variant/CAFVariant.h"

#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/CAFCore/Persist/MemStreams.h"
#include "MacWin/my_windows.h"
#include "Support/PersistTestNode.h"
#include "Support/StreamBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace persisttest {
namespace {

using CAF::Variant;

constexpr std::uint32_t kNoValue = CAFVariantRep::kNoValue;

std::string Text(Variant const& v)
{
    std::ostringstream text;
    v.StreamStringRep(text);
    return text.str();
}

Variant StringVariant(CAF::String const& text)
{
    ICAFString* rep = text.GetADIStringINoAddRef();
    // As in Of, the constructor is passed the address of the value, here the string's interface
    // pointer.
    return Variant(kDT_IAutoADIStringPtr, &rep);
}

template <class T>
Variant Of(DictionaryDataType type, T value)
{
    return Variant(type, &value);
}

Variant NoValue(DictionaryDataType type)
{
    Variant v;
    // Setting the kNoValue bit on the type marks a typed variant that holds no value.
    v.mType = type | kNoValue;
    return v;
}

// The bytes a variant writes after the stream header (no maps).
std::string Written(Variant const& v)
{
    const std::string bytes = WriteStream([&](CAFCore::BinOutStreamImpl& out) {
        CAF::OutStream stream(&out);
        EXPECT_EQ(v.Write(stream), S_OK);
    });
    // The 16 bytes removed are the stream header, matching VariantReader's prefix.
    return bytes.substr(16);
}

// Reads one variant into target from a stream of the given data.
struct VariantReader {
    explicit VariantReader(std::string const& data)
        : mBytes(H("AA AA 09 55 03 00 00 00 00 00 00 00 00 00 00 00") + data),
          mStream(new CAFCore::CAFBinInMemStream(mBytes.data(), static_cast<unsigned int>(mBytes.size()))),
          mIn(mStream)
    {
    }
    std::string mBytes;
    IBinInStream* mStream;
    CAF::InStream mIn;
};

// An interface that counts its references and never deletes itself.
class Counted : public IUnknown {
public:
    HRESULT QueryInterface(_GUID const&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++mRefs); }
    // Release never deletes, so a Counted can live on the stack and its count can reach zero.
    ULONG Release() override { return static_cast<ULONG>(--mRefs); }
    int mRefs = 0;
};

TEST(VariantTest, StreamForm)
{
    const tagSIZE size{1, -2};
    struct Case {
        const char* name;
        Variant value;
        std::string bytes;
    };
    // The no-value form differs from the plain Uint32 form only in the type's top byte, 80, and
    // carries no data; an interface and an empty variant also write no data after the type.
    const Case kCases[] = {
        {"double", Of(kDT_Double, 1.0), H("01 00 03 00 00 00 00 00 00 00 00 00 F0 3F")},
        {"unsigned", Of(kDT_Uint32, 5u), H("01 00 01 00 00 00 05 00 00 00")},
        {"signed", Of(kDT_Int32, -2), H("01 00 02 00 00 00 FE FF FF FF")},
        {"static class id", Of(kDT_CAFId, 0x80000009u), H("01 00 04 00 00 00 09 00 00 80")},
        {"string",
         StringVariant(CAF::String("A")),
         H("01 00 07 00 00 00 01 00 00 00 02 00 00 00 41 00 00 00")},
        {"size", Of(kDT_Size, size), H("01 00 09 00 00 00 01 00 00 00 00 00 00 00 FE FF FF FF FF FF FF FF")},
        {"interface: not persisted", Of<IUnknown*>(kDT_IUnknown, nullptr), H("01 00 0B 00 00 00")},
        {"no value", NoValue(kDT_Uint32), H("01 00 01 00 00 80")},
        {"nothing", Variant(), H("01 00 00 00 00 00")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(c.value), c.bytes);
        VariantReader r(c.bytes);
        // Reading into a variant that already holds 99 checks that Read replaces both type and
        // value.
        Variant read = Of(kDT_Uint32, 99u);
        EXPECT_EQ(read.Read(r.mIn), S_OK);
        EXPECT_EQ(read.mType, c.value.mType);
        EXPECT_EQ(Written(read), c.bytes);
        // The stream stays healthy after each read, so no case reads past its bytes.
        EXPECT_EQ(r.mIn->StreamState(), S_OK);
    }
}

TEST(VariantTest, DynamicAndObjectValuesReadBack)
{
    const std::uint16_t dynId = CachedDynamicId<&GUID_TestNodes>::GetDynId();
    COMPtr<TestNode> node(new TestNode(kStaticNodeClass, 6, CAF::String("six")));
    IPersistObject* persist = node;
    const std::string bytes = WriteStream([&](CAFCore::BinOutStreamImpl& out) {
        CAF::OutStream stream(&out);
        // The dynamic id and the object go into one stream and are read back from it in that
        // order.
        Of(kDT_DynamicId, dynId).Write(stream);
        Variant(kDT_PersistObjPtr, &persist).Write(stream);
    });
    COMPtr<IBinInStream> in;
    in.Attach(new CAFCore::CAFBinInMemStream(bytes.data(), static_cast<unsigned int>(bytes.size())));
    in->AddRef();
    CAF::InStream stream(in);
    Variant dyn;
    EXPECT_EQ(dyn.Read(stream), S_OK);
    EXPECT_EQ(dyn.AsDynId(), dynId);
    Variant object;
    EXPECT_EQ(object.Read(stream), S_OK);
    ASSERT_EQ(object.GetType(), kDT_PersistObjPtr);
    IPersistObject* read = nullptr;
    // The object pointer is stored as raw bytes in mData, so it is copied out rather than cast.
    std::memcpy(&read, object.mData, sizeof read);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(static_cast<TestNode*>(static_cast<IPersistObject2*>(read))->mNumber, 6u);
}

TEST(VariantTest, ReadReleasesThePreviousValue)
{
    Counted held;
    IUnknown* pointer = &held;
    Variant v(kDT_IUnknown, &pointer);
    EXPECT_EQ(held.mRefs, 1);
    VariantReader r(H("01 00 01 00 00 00 07 00 00 00"));
    EXPECT_EQ(v.Read(r.mIn), S_OK);
    // Reading a Uint32 over the interface value releases the interface, taking its count from 1 to
    // 0.
    EXPECT_EQ(held.mRefs, 0);
    EXPECT_EQ(v.AsUint32(), 7u);
}

TEST(VariantTest, ReadRefusesWhatDoesNotFit)
{
    const std::string next = H("2A 00 00 00");
    struct Case {
        const char* name;
        std::string bytes;
        bool inStep;
    };
    // The first three cases fail but leave the stream just past the variant's bytes, so the next
    // word reads 0x2A, 42; for a blob counted beyond the stream only the failure is checked.
    const Case kCases[] = {
        {"blob longer than a variant", H("01 00 0A 00 00 00 64 00 00 00") + std::string(100, 'x'), true},
        {"rectangle", H("01 00 08 00 00 00") + std::string(32, 'r'), true},
        {"unknown type", H("01 00 0C 00 00 00"), true},
        {"blob counted beyond the stream", H("01 00 0A 00 00 00 FF FF FF 7F"), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        VariantReader r(c.bytes + next);
        Variant v = StringVariant(CAF::String("old"));
        EXPECT_EQ(v.Read(r.mIn), E_FAIL);
        EXPECT_FALSE(v.HasValue() && v.GetType() != kDT_None);
        unsigned int word = 0;
        r.mIn->ReadWord32(&word);
        if (c.inStep) {
            EXPECT_EQ(word, 42u);
        }
    }
    VariantReader fits(H("01 00 0A 00 00 00 02 00 00 00 0A FF"));
    Variant blob;
    EXPECT_EQ(blob.Read(fits.mIn), S_OK);
    // A two-byte blob fits, and its text lists the bytes in hex without leading zeros.
    EXPECT_EQ(Text(blob), "Binary Blob: 2 bytes:a, ff");
}

TEST(VariantTest, Equality)
{
    Counted object;
    IUnknown* pointer = &object;
    const tagSIZE size{3, 4};
    struct Case {
        const char* name;
        Variant a;
        Variant b;
        bool equal;
    };
    // A variant with no value equals its type's zero value, and types that differ are unequal; in
    // these cases sizes, interfaces and empty variants compare unequal even to the same value.
    const Case kCases[] = {
        {"unsigned without value is 0", NoValue(kDT_Uint32), Of(kDT_Uint32, 0u), true},
        {"unsigned and signed", Of(kDT_Uint32, 1u), Of(kDT_Int32, 1), false},
        {"signed", Of(kDT_Int32, -1), Of(kDT_Int32, -1), true},
        {"class ids", Of(kDT_CAFId, 7u), Of(kDT_CAFId, 8u), false},
        {"double without value is 0.0", NoValue(kDT_Double), Of(kDT_Double, 0.0), true},
        {"dynamic ids", Of<std::uint16_t>(kDT_DynamicId, 3), Of<std::uint16_t>(kDT_DynamicId, 3), true},
        {"strings", StringVariant(CAF::String("a")), StringVariant(CAF::String("a")), true},
        {"string without value is empty", NoValue(kDT_IAutoADIStringPtr), StringVariant(CAF::String()), true},
        {"same sizes", Of(kDT_Size, size), Of(kDT_Size, size), false},
        {"same interface", Of(kDT_IUnknown, pointer), Of(kDT_IUnknown, pointer), false},
        {"nothing", Variant(), Variant(), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(VariantTest, Text)
{
    Counted object;
    IUnknown* pointer = &object;
    std::ostringstream address;
    address << static_cast<void const*>(pointer);
    const char16_t lone[] = {u'x', 0xD800, 0};
    struct Case {
        const char* name;
        Variant value;
        std::string text;
    };
    // tagSIZE{1, 255} prints as 16 raw bytes, 1 and ff each followed by seven zeros; a lone
    // surrogate is replaced in the UTF-8 text, and an interface shows its address.
    const Case kCases[] = {
        {"unsigned", Of(kDT_Uint32, 4000000000u), "4000000000"},
        {"signed", Of(kDT_Int32, -3), "-3"},
        {"double", Of(kDT_Double, 2.5), "2.5"},
        {"class id", Of(kDT_CAFId, 9u), "CAFId ( 9)"},
        {"dynamic id", Of<std::uint16_t>(kDT_DynamicId, 3), "DynId ( 3)"},
        {"string", StringVariant(CAF::String("A")), "\"A\""},
        {"lone surrogate", StringVariant(CAF::String(lone)), "\"x\xEF\xBF\xBD\""},
        {"size", Of(kDT_Size, tagSIZE{1, 255}), " {1, 0, 0, 0, 0, 0, 0, 0, ff, 0, 0, 0, 0, 0, 0, 0} "},
        {"interface", Of(kDT_IUnknown, pointer), address.str()},
        {"nothing", Variant(), ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.value), c.text);
    }
    const tagRECT rect{1, 2, 3, 4};
    std::ostringstream text;
    Variant::StreamData(text, kDT_Rect, &rect);
    // Only the start of the rectangle's text is checked: its first field's leading bytes.
    EXPECT_EQ(text.str().substr(0, 8), " {1, 0, ");
}

TEST(VariantTest, CopiesShareInterfacesWithAReference)
{
    Counted object;
    IUnknown* pointer = &object;
    {
        Variant a(kDT_IUnknown, &pointer);
        Variant b(a);
        Variant c = Of(kDT_Uint32, 1u);
        c = b;
        // a, b and c each hold a reference, making 3; assigning a Uint32 to c releases c's,
        // leaving 2.
        EXPECT_EQ(object.mRefs, 3);
        c = Of(kDT_Uint32, 2u);
        EXPECT_EQ(object.mRefs, 2);
    }
    // Leaving the scope destroys the variants and drops their references.
    EXPECT_EQ(object.mRefs, 0);
    CAF::String text("copied");
    Variant s = StringVariant(text);
    Variant t(s);
    EXPECT_EQ(t.AsString(), text);
}

TEST(VariantTest, Accessors)
{
    EXPECT_EQ(Of(kDT_Uint32, 7u).AsUint32(), 7u);
    EXPECT_EQ(Of(kDT_Int32, -7).AsInt32(), -7);
    EXPECT_EQ(Of(kDT_Double, 0.5).AsDouble(), 0.5);
    EXPECT_EQ(Of(kDT_CAFId, 0x80000013u).AsCAFId(), 0x80000013u);
    EXPECT_EQ(NoValue(kDT_Int32).AsInt32(), 0);
    EXPECT_EQ(NoValue(kDT_IAutoADIStringPtr).AsString(), CAF::String());
    // Reading as the wrong type fails an assertion, as does building a blob variant through this
    // constructor.
    EXPECT_DEATH(Of(kDT_Int32, 1).AsUint32(), "GetType\\(\\) == kDT_Uint32");
    EXPECT_DEATH(Variant(kDT_BinaryBlob, "\0\0\0\0"), "data_type != kDT_BinaryBlob");
}

// A new handler takes its type's slot, replacing the one there.
[[noreturn]] void AddTypesAndExit()
{
    using Twelve = CAF::SimpleStruct<std::uint64_t, static_cast<DictionaryDataType>(12)>;
    CAF::TypeDictionary& dictionary = CAF::TypeDictionary::GetInstance();
    // Type 12 goes in the slot just past the 12 filled ones, raising the count to 13, while the
    // new kDT_Uint32 handler replaces the one already in its slot.
    auto* twelve = new Twelve;
    dictionary.AddType(twelve);
    auto* other = new CAF::SimpleType<unsigned int, kDT_Uint32>;
    dictionary.AddType(other);
    const bool placed = dictionary.Count() == 13 && dictionary[static_cast<DictionaryDataType>(12)] == twelve
        && dictionary[kDT_Uint32] == other;
    std::exit(placed ? 0 : 1);
}

TEST(VariantTest, TypeDictionary)
{
    CAF::TypeDictionary& dictionary = CAF::TypeDictionary::GetInstance();
    // The dictionary starts with 12 slots, 0 to 11; slot 0, kDT_None, has no handler, and each
    // other slot's handler reports its own type.
    ASSERT_EQ(dictionary.Count(), 12u);
    EXPECT_EQ(dictionary[kDT_None], nullptr);
    for (unsigned int type = 1; type < 12; ++type) {
        SCOPED_TRACE(type);
        ASSERT_NE(dictionary.GetHandler(static_cast<DictionaryDataType>(type)), nullptr);
        EXPECT_EQ(dictionary[static_cast<DictionaryDataType>(type)]->Type(), type);
    }
    // Indexing at or past the count fails an assertion.
    EXPECT_DEATH(dictionary[static_cast<DictionaryDataType>(12)], "i < mCount");
    // Checked in a child, since the dictionary is the process's.
    EXPECT_EXIT(AddTypesAndExit(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace persisttest
