#pragma once

// A call into Qt's code, where no exception may reach a catch of ours (a
// destructor is such a barrier already). Debian builds Qt's libraries, all
// but its core, without exception tables: an exception thrown inside them
// (std::bad_alloc) unwinds through their frames without running their
// destructors, and leaves what they were building half done, such as a reply
// in its network manager. Through this noexcept barrier it ends the program
// at once instead, with its crash report and the stack intact.

//
// The call runs in a frame of its own: a call that makes and drops objects
// (a request) would otherwise give the barrier cleanups of its own, and an
// exception would then unwind Qt's frames down to them before it ends the
// program, its type no longer known to the report.

#include <utility>

namespace ks {

namespace detail {

template <class Call>
[[gnu::noinline]] decltype(auto) CallOutOfLine(Call& call)
{
    return call();
}

} // namespace detail

template <class Call>
decltype(auto) CallIntoQt(Call&& call) noexcept
{
    return detail::CallOutOfLine(call);
}

} // namespace ks
