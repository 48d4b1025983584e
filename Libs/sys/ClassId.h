#pragma once

// The 16-byte GUID that identifies classes, interfaces and fixtures. Its text,
// "{" + 8-4-4-4-12 upper-case digits + "}", is built on first use and kept by the
// object; a copy or an assignment takes the GUID only and builds its own text.
// Ordered maps and sorted lists of class ids use UuidCompare (the byte order in
// memory), never the text.

#include "Base/ComBase.h"

#include <atomic>

namespace sys {

class UuidRfc4122;

class ClassId {
public:
    enum TGenerate { Generate };

    ClassId();
    ClassId(const _GUID& guid);
    // A new random GUID.
    explicit ClassId(TGenerate);
    // GUID text with or without braces (see IsValidGuidStr); other text gives the null GUID.
    explicit ClassId(const char* text);
    ClassId(const ClassId& other);
    ClassId& operator=(const ClassId& other);
    ~ClassId();

    static ClassId FromRfc4122(const UuidRfc4122& uuid);

    // The braced upper-case text, owned by this object.
    const char* c_str() const;
    operator const char*() const { return c_str(); }

    const _GUID& GetGuid() const { return mGuid; }
    operator const _GUID&() const { return mGuid; }

    // -1, 0 or 1 over the 16 bytes as they lie in memory, first to last.
    static int UuidCompare(const ClassId& a, const ClassId& b);
    // 36 characters, or 38 whose first and last are not examined; dashes at 8,
    // 13, 18 and 23 of the 36, hexadecimal digits elsewhere.
    static bool IsValidGuidStr(const char* text);

    // Explicit, so that no comparison falls back to comparing text pointers.
    friend bool operator==(const ClassId& a, const ClassId& b) { return UuidCompare(a, b) == 0; }
    friend bool operator!=(const ClassId& a, const ClassId& b) { return UuidCompare(a, b) != 0; }
    friend bool operator<(const ClassId& a, const ClassId& b) { return UuidCompare(a, b) < 0; }
    friend bool operator==(const ClassId& a, const _GUID& b) { return IsEqualGUID(a.mGuid, b); }
    friend bool operator==(const _GUID& a, const ClassId& b) { return IsEqualGUID(a, b.mGuid); }
    friend bool operator!=(const ClassId& a, const _GUID& b) { return !IsEqualGUID(a.mGuid, b); }
    friend bool operator!=(const _GUID& a, const ClassId& b) { return !IsEqualGUID(a, b.mGuid); }

private:
    _GUID mGuid;
    // Null until first asked for; set once, so readers on several threads agree.
    mutable std::atomic<char*> mText;
};

} // namespace sys
