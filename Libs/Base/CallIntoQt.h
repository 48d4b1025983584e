#pragma once

// A call into Qt's code, where no exception may reach a catch of ours (a
// destructor is such a barrier already). Debian builds Qt's libraries, all
// but its core, without exception tables: an exception thrown inside them
// (std::bad_alloc) unwinds through their frames without running their
// destructors, and leaves what they were building half done, such as a reply
// in its network manager. Through this noexcept barrier it ends the program
// at once instead, with its crash report and the stack intact.

#include <utility>

namespace ks {

template <class Call>
decltype(auto) CallIntoQt(Call&& call) noexcept
{
    return std::forward<Call>(call)();
}

} // namespace ks
