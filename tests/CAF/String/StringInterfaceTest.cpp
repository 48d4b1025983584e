/*
 * Checks how CAF::String exchanges text through the ICAFString and IADIString interfaces.
 * ForeignString implements IADIString without being a StringRep, so a string must copy its text,
 * whereas a string's own StringRep is shared by handing out and adopting references. The fixup
 * tests first call DoRelease, then write a raw pointer into the string's storage as an outside
 * setter would. The matching fixup then turns that pointer into a valid representation. The
 * remaining tests exercise StringRep's interface methods, its reference counting and the
 * assertions behind unsupported calls.
 */
#include "StringTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using stringtest::Units;

// An IADIString that is not the framework's own representation.
class ForeignString : public CAF::IADIString {
public:
    // charSize lets a test report 8-bit characters, and copyFails forces CopyBytesFromFirstChar to
    // fail.
    ForeignString(std::u16string text, long charSize = 2, bool copyFails = false)
        : mText(std::move(text)), mCharSize(charSize), mCopyFails(copyFails)
    {
    }
    // Counts references without ever deleting, so a stack object stays valid and tests can read
    // the count.
    int refs = 1;

    // Refuses every interface, so nothing can reach this object as a StringRep through a query.
    HRESULT QueryInterface(_GUID const&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT SetBStr(unsigned short*) override { return E_NOTIMPL; }
    HRESULT GetBStr(unsigned short**) override { return E_NOTIMPL; }
    HRESULT IsEmpty(short*) override { return E_NOTIMPL; }
    HRESULT GetLength(long*) override { return E_NOTIMPL; }
    HRESULT IsEqual(ICAFString const*, short*) override { return E_NOTIMPL; }
    HRESULT IsShared(short*) override { return E_NOTIMPL; }
    int IsStringRep() override { return 0; }
    HRESULT CopyBytesFromFirstChar(long size, unsigned short* buffer) override
    {
        // size is in bytes and must cover the text and its terminator at two bytes per unit, for
        // example six for "ab".
        if (mCopyFails || size < long(2 * (mText.size() + 1)))
            return E_FAIL;
        std::memcpy(buffer, mText.c_str(), 2 * (mText.size() + 1));
        return S_OK;
    }
    HRESULT LengthAndCharSize(long* length, long* charSize) override
    {
        *length = static_cast<long>(mText.size());
        *charSize = mCharSize;
        return S_OK;
    }
    HRESULT GetCapacity(long*) override { return E_NOTIMPL; }
    HRESULT CreateNewString(long, ICAFString**) override { return E_NOTIMPL; }
    HRESULT Reserved1() override { return E_NOTIMPL; }
    HRESULT SetVariant(tagVARIANT*) const override { return E_NOTIMPL; }
    long Length() const override { return static_cast<long>(mText.size()); }
    void Delete() override {}
    char16_t const* utf16() const override { return mText.c_str(); }
    long Reserved2() override { return 0; }

private:
    std::u16string mText;
    long mCharSize;
    bool mCopyFails;
};

TEST(StringInterfaceTest, OwnRepresentationIsSharedAcrossTheInterface)
{
    CAF::String s("Zoom");
    ICAFString* handed = nullptr;
    // Handing out the interface adds a reference to s's own representation, so s becomes shared.
    s.GetADIStringI(&handed);
    EXPECT_EQ(handed, s.GetADIStringINoAddRef());
    EXPECT_TRUE(s.IsShared());
    // A String built from its own representation shares the unit buffer instead of copying it.
    CAF::String received(handed);
    EXPECT_EQ(received.A, s.A);
    // received still holds a reference, so releasing the handed one keeps the buffer alive for the
    // assignment below.
    handed->Release();
    CAF::String assigned("x");
    assigned = handed;
    EXPECT_EQ(assigned.A, s.A);
}

TEST(StringInterfaceTest, ForeignStringsAreCopied)
{
    ForeignString foreign(u"Iris");
    // A foreign string is copied through the interface, which leaves its reference count at 1 and
    // s unshared.
    CAF::String s(&foreign);
    EXPECT_EQ(Units(s), std::u16string(u"Iris"));
    EXPECT_FALSE(s.IsShared());
    EXPECT_EQ(foreign.refs, 1);
    CAF::String t;
    t = &foreign;
    EXPECT_EQ(Units(t), std::u16string(u"Iris"));

    struct Case {
        const char* name;
        ForeignString foreign;
    };
    // A reported character size of 1 and a failing copy both give the empty string.
    Case kUnusable[] = {{"8-bit characters", ForeignString(u"ab", 1)},
                        {"copy fails", ForeignString(u"ab", 2, true)}};
    for (Case& c : kUnusable) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CAF::String(&c.foreign).Count(), 1u);
    }
    ForeignString withNul(std::u16string(u"ab\0cd", 5));
    // An embedded NUL ends the copied text.
    EXPECT_EQ(Units(CAF::String(&withNul)), std::u16string(u"ab"));
    ForeignString empty(u"");
    CAF::String fromEmpty(&empty);
    // An empty foreign string still gets an unshared representation, unlike the shared empty
    // string built from empty literals.
    EXPECT_EQ(fromEmpty.Count(), 1u);
    EXPECT_FALSE(fromEmpty.IsShared());
}

TEST(StringInterfaceTest, MakeValidStringRepAndRelease)
{
    auto* foreign = new ForeignString(u"Prism");
    CAF::String s;
    // The foreign text is copied and the foreign reference is released, taking its count from 1 to
    // 0. Deleting the object afterwards leaves s intact.
    s.MakeValidStringRepAndRelease(foreign);
    EXPECT_EQ(foreign->refs, 0);
    EXPECT_EQ(Units(s), std::u16string(u"Prism"));
    delete foreign;
    // A null interface gives the empty string.
    s.MakeValidStringRepAndRelease(nullptr);
    EXPECT_EQ(s.Count(), 1u);
}

TEST(StringInterfaceTest, PostSetFixupAdoptsWhatAnOperationStored)
{
    CAF::String source("Frost");
    ICAFString* handed = nullptr;
    source.GetADIStringI(&handed);

    CAF::String adopted;
    // The current representation is released first, because the raw pointer written next replaces
    // it without any release.
    adopted.DoRelease();
    // Writing the interface pointer into A mimics a setter that stored an ICAFString where the
    // units pointer lives.
    std::memcpy(&adopted.A, &handed, sizeof handed);
    // For a string's own StringRep, the fixup adopts the stored reference and shares the buffer.
    adopted.PostSetFixup();
    EXPECT_EQ(adopted.A, source.A);

    ForeignString foreign(u"Focus");
    foreign.AddRef();
    ICAFString* foreignPtr = &foreign;
    CAF::String copied;
    copied.DoRelease();
    std::memcpy(&copied.A, &foreignPtr, sizeof foreignPtr);
    // For a foreign interface, the fixup copies the text and releases the reference taken above,
    // bringing the count back to 1.
    copied.PostSetFixup();
    EXPECT_EQ(Units(copied), std::u16string(u"Focus"));
    EXPECT_EQ(foreign.refs, 1);

    CAF::String none;
    none.DoRelease();
    none.A = nullptr;
    // A null stored pointer becomes the empty string.
    none.PostSetFixup();
    EXPECT_EQ(none.Count(), 1u);
}

TEST(StringInterfaceTest, OtherFixups)
{
    char const* text = "\xE9t\xE9";
    CAF::String fromBytes;
    fromBytes.DoRelease();
    std::memcpy(&fromBytes.A, &text, sizeof text);
    // The stored pointer is read as 8-bit text and widened with sign extension.
    fromBytes.PostCStrStterFixup();
    EXPECT_EQ(Units(fromBytes), std::u16string(u"\xFFE9t\xFFE9"));

    CAF::String fromBStr;
    fromBStr.DoRelease();
    fromBStr.A = nullptr;
    // A null pointer from a BSTR setter also becomes the empty string.
    fromBStr.PostSetBStrFixup();
    EXPECT_EQ(fromBStr.Count(), 1u);
}

TEST(StringInterfaceTest, RepresentationOperations)
{
    CAF::String s("Beam");
    CAF::StringRep* rep = s.Rep();
    short flag = 7;
    long value = 0;
    long charSize = 0;
    EXPECT_EQ(rep->IsStringRep(), 3);
    EXPECT_EQ(rep->IsEmpty(&flag), S_OK);
    EXPECT_EQ(flag, 0);
    // The empty representation writes 1 to flag, while the non-empty text wrote 0.
    EXPECT_EQ(CAF::String().Rep()->IsEmpty(&flag), S_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(rep->GetLength(&value), S_OK);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(rep->Length(), 4);
    EXPECT_EQ(rep->LengthAndCharSize(&value, &charSize), S_OK);
    EXPECT_EQ(charSize, 2);
    EXPECT_EQ(rep->GetCapacity(&value), S_OK);
    // GetCapacity reports 31 for a representation whose Size is 32.
    EXPECT_EQ(value, 31);
    EXPECT_EQ(rep->IsShared(&flag), S_OK);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(rep->utf16(), s.A);
    EXPECT_EQ(rep->Reserved1(), E_NOTIMPL);
    EXPECT_EQ(rep->Reserved2(), 0);

    CAF::String same("Beam");
    CAF::String other("Bean");
    EXPECT_EQ(rep->IsEqual(same.Rep(), &flag), S_OK);
    // A match is reported as -1, the VARIANT_BOOL form of true.
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(rep->IsEqual(other.Rep(), &flag), S_OK);
    EXPECT_EQ(flag, 0);

    unsigned short buffer[5];
    // The byte size must hold four units and the terminator, 10 bytes, so 9 fails.
    EXPECT_EQ(rep->CopyBytesFromFirstChar(9, buffer), E_FAIL);
    EXPECT_EQ(rep->CopyBytesFromFirstChar(10, buffer), S_OK);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer)), std::u16string(u"Beam"));

    ICAFString* created = nullptr;
    // CreateNewString returns an empty string with the requested capacity, which the test
    // releases.
    EXPECT_EQ(rep->CreateNewString(40, &created), S_OK);
    EXPECT_EQ(created->Length(), 0);
    EXPECT_EQ(created->GetCapacity(&value), S_OK);
    EXPECT_EQ(value, 40);
    created->Release();
}

TEST(StringInterfaceTest, QueryInterfaceAndCounting)
{
    CAF::String s("Beam");
    CAF::StringRep* rep = s.Rep();
    void* out = nullptr;
    // Each successful query adds a reference. After two queries the count is 3, so two Releases
    // return 2 and 1.
    EXPECT_EQ(rep->QueryInterface(IID_IAutoADIString, &out), S_OK);
    EXPECT_EQ(out, static_cast<CAF::IADIString*>(rep));
    EXPECT_EQ(rep->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(rep->Release(), 2u);
    EXPECT_EQ(rep->Release(), 1u);
    const _GUID kOther = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    // An unknown interface yields E_NOINTERFACE and clears the output pointer.
    EXPECT_EQ(rep->QueryInterface(kOther, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // A single extra reference makes s report shared, and DoRelease takes it away again.
    EXPECT_EQ(rep->AddRef(), 2u);
    s.DoRelease();
    EXPECT_FALSE(s.IsShared());
    s.DoAddRef();
    EXPECT_TRUE(s.IsShared());
    // This DoRelease balances DoAddRef, so the representation ends with the single reference that
    // s holds.
    s.DoRelease();
}

TEST(StringInterfaceDeathTest, UnsupportedOperationsStop)
{
    CAF::String s("Beam");
    ForeignString foreign(u"x");
    short flag = 0;
    // BStr access, variants and comparison with a foreign string are not supported and assert.
    EXPECT_DEATH(s.Rep()->SetBStr(nullptr), "Assertion failed: 0,");
    EXPECT_DEATH(s.Rep()->GetBStr(nullptr), "Assertion failed: 0,");
    EXPECT_DEATH(s.SetVariant(nullptr), "Assertion failed: 0,");
    EXPECT_DEATH(s.Rep()->IsEqual(&foreign, &flag), "Assertion failed: 0,");
    // Assigning a null interface asserts, although constructing from one gives the empty string.
    EXPECT_DEATH(s = static_cast<ICAFString*>(nullptr), "Assertion failed: iStr,");
}

} // namespace
