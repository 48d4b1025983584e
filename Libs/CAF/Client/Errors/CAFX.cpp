/*
 * Builds XCAF exceptions: a framework result code gets its message from a fixed table, and any
 * other code gets the general text.
 */
#include "CAF/Client/Errors/CAFX.h"

#include "Base/Assert.h"

#include <cstdint>

namespace CAF {
namespace {

// Order matters: entry i is the text of the code part 0x8200 + i.
const char* const errorMsg[] = {
    "Map in stream bad",
    "Uint over max size",
    "Uint not equal",
    "Array input error",
    "Bad Version number",
    "Need Version update",
    "Invalid Version Number",
    "Disk Full",
    "Growable MemMap Corrupted Region",
    "Unable To Create Streamed Object",
    "Too Many Documents Open",
    "Document Already Open",
    "Unsupported Old File Version",
    "General File Read Error",
};

const char* const kGeneralMsg = "XCAF Exception, no further information";

// Facility 4 with bit 15 or bit 9 of the code part set.
bool is_cafhr(long code)
{
    const auto hr = static_cast<std::uint32_t>(code);
    // Bits 16 to 28 form the facility; bits 29 to 31 take no part in the test.
    const std::uint32_t facility = (hr >> 16) & 0x1FFFu;
    return facility == 4 && (hr & 0x8200u) != 0;
}

} // namespace

XCAF::XCAF() : mResult(E_FAIL), mMessage(kGeneralMsg)
{
}

XCAF::XCAF(long code) : mResult(static_cast<HRESULT>(code)), mMessage(MakeMsg(code))
{
}

XCAF::XCAF(char const* text) : mResult(E_FAIL), mMessage(text ? text : "")
{
}

std::string XCAF::MakeMsg(long code)
{
    return is_cafhr(code) ? MakeMsgForCAF_HR(code) : std::string(kGeneralMsg);
}

std::string XCAF::MakeMsgForCAF_HR(long code)
{
    KS_ASSERT_TEXT(is_cafhr(code), "is_cafhr");
    // Example: 0x80048203 has facility 4 and bit 15 set; subtracting 0x8200 and keeping the low 16
    // bits gives index 3, "Array input error".
    const std::uint32_t index = (static_cast<std::uint32_t>(code) - 0x8200u) & 0xFFFFu;
    KS_ASSERT(index < sizeof(errorMsg) / sizeof(errorMsg[0]));
    return errorMsg[index];
}

} // namespace CAF
