#pragma once

#include "Base/ComBase.h"

#include <string>

namespace CAF {

// The framework's exception: a COM result code and its fixed text. Thrown and
// caught by value.
class XCAF {
public:
    XCAF();
    explicit XCAF(long code);
    explicit XCAF(char const* text);

    HRESULT Result() const { return mResult; }
    std::string const& Message() const { return mMessage; }

    // The text XCAF(code) carries.
    static std::string MakeMsg(long code);
    // The table text of a framework code; any other code is a broken invariant.
    static std::string MakeMsgForCAF_HR(long code);

private:
    HRESULT mResult;
    std::string mMessage;
};

} // namespace CAF
