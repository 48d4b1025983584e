#pragma once

#include "CAF/String/IADIString.h"
#include "CAF/String/StringRep.h"

#include <cstdint>
#include <iosfwd>
#include <string>

struct IBinInStream;
struct IBinOutStream;

namespace CAF {

// The framework's text: a reference-counted, copy-on-write UTF-16 string, one
// pointer to the units of a StringRep. Never null: an empty string shares one
// empty representation. Copies on different threads may share a representation;
// a single String object is not itself thread-safe.
//
// 8-bit text is widened byte by byte with sign extension (0x80-0xFF become
// U+FF80-U+FFFF), and c_str gives back the low byte of each unit, so 8-bit text
// survives the round trip; utf8StdString gives UTF-8.
class String {
public:
    // ---- construction and assignment
    String();
    String(String const& other);
    String(char const* text);
    String(std::string const& utf8);
    String(char16_t const* text);
    String(unsigned short const* text);
    String(char16_t const* text, int nchars);
    String(wchar_t const* text);
    String(unsigned long n, char16_t unit);
    // A private buffer of n units for the caller to fill; the first two arguments are unused.
    String(void* module, unsigned int id, int n);
    String(ICAFString* text);
    // Reads the stream form; throws CAF::XCAF 0x80048204 on a wrong version.
    explicit String(IBinInStream* stream);
    ~String();

    String& operator=(String const& other);
    String& operator=(char const* text);
    String& operator=(ICAFString* text);

    void InitDefault();
    void Init(char const* text);
    void InitUtf8(std::string const& utf8);
    void Init(char16_t const* text);
    void Init(wchar_t const* text);
    void Init(unsigned int const* text);
    // BSTR text is not supported: the string becomes empty.
    void Init(unsigned short* bstr);
    void DoAddRef();
    void DoRelease();

    // ---- across interfaces
    void MakeValidStringRep(ICAFString* text);
    void MakeValidStringRepAndRelease(ICAFString* text);
    void GetADIStringI(ICAFString** out) const;
    ICAFString* GetADIStringINoAddRef() const;
    // After an interface operation stored an ICAFString* (with one reference) into A.
    void PostSetFixup();
    void PostSetBStrFixup();
    // After 8-bit text was stored into A.
    void PostCStrStterFixup();
    void SetVariant(tagVARIANT* variant);

    // ---- access
    std::uint32_t Count() const { return Rep()->Count(); }
    std::uint32_t Len() const { return Count() - 1; }
    std::uint32_t length() const { return Len(); }
    std::uint32_t Size() const { return Rep()->Capacity(); }
    std::uint32_t GetSize() const { return Size(); }
    StringRep* Rep() const { return StringRep::FromUnits(A); }
    StringRep* GetRep() const { return Rep(); }
    std::uint32_t* GetCountRef() { return Rep()->CountRef(); }
    bool IsShared() const { return Rep()->Shared(); }
    // Valid until the representation is freed or its units change.
    char const* c_str() const;
    // Throws std::range_error on an unpaired surrogate.
    std::string utf8StdString() const;
    void IntegrityCheck() const;

    // ---- comparison
    bool operator==(String const& other) const;
    bool operator!=(String const& other) const { return !(*this == other); }
    bool operator<(String const& other) const;
    bool CaseInsensitiveEqual(String const& other) const;
    static bool CaseInsensitiveEqual(char16_t const* a, char16_t const* b);
    static int CompareStr(char16_t const* a, char16_t const* b);
    static bool StrEqual(char16_t const* a, char16_t const* b);
    // Whether text begins with prefix.
    static bool subcmp(char16_t const* text, char16_t const* prefix);

    // ---- change; each makes the representation private first
    String& operator+=(String const& other);
    void OpPlusEquals(String const& other);
    String& operator+=(char16_t const* text);
    String& operator+=(char const* text);
    // Removes units first .. last - 1.
    void remove(unsigned long first, unsigned long last);
    void SetChar(unsigned int index, char16_t unit);
    void SetChar(unsigned int index, char byte);
    void to_upper();
    void to_lower();
    void Clear();
    void clear() { Clear(); }
    String& erase();
    StringRep* NewRep();
    StringRep* SetRep();
    void Set(unsigned long n);
    char16_t* SetSize(unsigned int size);
    void ClearAndSetSize(unsigned int size);
    void Resize(unsigned int size);
    void COW();
    void DoCOW();
    char16_t* CloneData(unsigned int size) const;

    // ---- search; -1 when nothing is found
    long find(char c, unsigned long start = 0) const;
    long find(String const& other, unsigned long pos = 0) const;
    // Index 0 is never examined.
    long find_last_of(char16_t unit) const;
    long find_first_not_of(char16_t const* set, unsigned long start = 0) const;
    long find_last_not_of(char16_t const* set, unsigned long start = ~0ul) const;
    long find_last_not_of(char16_t unit, unsigned long start = ~0ul) const;
    static bool ContainedIn(char16_t const* set, char16_t unit);
    static bool AllWhiteSpace(String const& text);
    String SubStr(int start, int count) const;
    String substr(int start, int count) const;

    // ---- text functions
    static std::uint32_t StrLenUTF16(char16_t const* text);
    static std::uint32_t StrLenUTF32(unsigned int const* text);
    static void ConvertStr(char16_t const* text, std::string& out);
    static unsigned long ConvertAnsiToUtf16(char const* text, char16_t* buffer, unsigned long size);
    static unsigned long ConvertUTF32ToUTF16(unsigned int const* text, char16_t* buffer, unsigned long size);

    // ---- stream form: u32 1, u32 count with terminator, the units
    void Write(IBinOutStream* stream) const;

    char16_t* A;

private:
    void Adopt(StringRep* rep);
    void InitUnits(char16_t const* units, std::uint32_t length);
    void AdoptOrDefault(StringRep* rep);
    void Read(IBinInStream* stream);
    void AppendUnits(char16_t const* units, std::uint32_t length);
    void ChangeUnits(char16_t (*map)(char16_t));
};

std::ostream& operator<<(std::ostream& os, String const& text);

// 8-bit comparison: -1, 0 or 1.
int CompareStr(char const* a, char const* b);

// The string an interface operation handed out with one reference, which this
// takes over; null gives the empty string.
String AdoptString(ICAFString* handed);

} // namespace CAF
