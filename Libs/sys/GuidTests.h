#pragma once

// The start-up self-test of GUID text conversion. A static instance runs it
// before main; each check is an always-on assertion, so a failure stops the
// program, in release builds too.

#include "Base/ComBase.h"

namespace sys {

class GuidTests {
public:
    // The known values the checks convert back and forth.
    struct Vectors {
        _GUID guid; // 01020304-0506-0708-090A-0B0C0D0E0F10
        const char* bracedText; // its braced upper-case text
        const char* bareText; // the same without braces
        const char* uuidText; // a lower-case braced text
    };
    static const Vectors kVectors;

    GuidTests();
    static void Run(const Vectors& vectors);
};

} // namespace sys
