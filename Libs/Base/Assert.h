#pragma once

// Always-on assertions for broken programming invariants. They survive NDEBUG:
// a broken invariant must stop the program in a release build too. Outside
// content (files, drops, servers) must be checked before it can reach one.

namespace ks {
[[noreturn]] void AssertionFailed(const char* expression, const char* file, int line) noexcept;
}

// Prints the expression exactly as written, with file and line, and aborts.
#define KS_ASSERT(cond) ((cond) ? static_cast<void>(0) : ::ks::AssertionFailed(#cond, __FILE__, __LINE__))

// For invariants whose reported text differs from the code that checks them.
#define KS_ASSERT_TEXT(cond, text)                                                                           \
    ((cond) ? static_cast<void>(0) : ::ks::AssertionFailed(text, __FILE__, __LINE__))
