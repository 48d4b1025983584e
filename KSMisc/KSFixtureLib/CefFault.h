#pragma once

// How the CEF import rejects a fixture's content: a standard string with one
// of these fixed texts, caught per fixture by the reader.

#include <string>

namespace lxe {

inline constexpr char kCefAssertFailed[] = "ASSERT failed";
inline constexpr char kCefColourNotFound[] = "Colour not found";
inline constexpr char kCefCellOutOfRange[] = "Cell out of range error";

[[noreturn]] inline void ThrowCefFault(char const* text = kCefAssertFailed)
{
    throw std::string(text);
}

// A structural fault of the file's content, never a broken invariant of ours.
inline void CefCheck(bool condition)
{
    if (!condition)
        ThrowCefFault();
}

} // namespace lxe
