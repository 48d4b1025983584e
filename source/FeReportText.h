#pragma once

// The pieces of the editor's integrity report: 8-bit lines ended by CR LF.

#include <string>

namespace Fe {

inline std::string PassOrFailStr(bool pass)
{
    return pass ? "Pass" : "Fail";
}

inline std::string StreamLine(std::string const& text)
{
    return text + "\r\n";
}

} // namespace Fe
