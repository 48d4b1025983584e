#pragma once

// A call into Qt's code, where no exception may reach a catch of ours (a
// destructor is such a barrier already). Debian builds Qt's libraries, all
// but its core, without exception tables: an exception thrown inside them
// (std::bad_alloc) unwinds through their frames without running their
// destructors, and leaves what they were building half done, such as a reply
// in its network manager. Through this noexcept barrier it ends the program
// at once instead, with its crash report and the stack intact.
//
// The call runs in a frame of its own: with cleanups in the barrier's frame,
// an exception could end the program with its type no longer known to the
// report. That frame's cleanups, and those of the functions it calls, do run
// on the way to the barrier, so none of them may destroy what Qt's code
// changes: an object Qt fills is made by a barrier of its own and held by
// the caller, outside the call that fills it.

namespace ks {

namespace detail {

// How deep this thread is in calls that run Qt's code alone.
inline thread_local int tQtAloneDepth = 0;

template <class Call>
[[gnu::noinline]] decltype(auto) CallOutOfLine(Call& call)
{
    return call();
}

struct QtAloneScope {
    QtAloneScope() { ++tQtAloneDepth; }
    ~QtAloneScope() { --tQtAloneDepth; }
    QtAloneScope(const QtAloneScope&) = delete;
    QtAloneScope& operator=(const QtAloneScope&) = delete;
};

template <class Call>
[[gnu::noinline]] decltype(auto) CallAloneOutOfLine(Call& call)
{
    const QtAloneScope alone;
    return call();
}

} // namespace detail

template <class Call>
decltype(auto) CallIntoQt(Call&& call) noexcept
{
    return detail::CallOutOfLine(call);
}

// A call into Qt's code that reaches none of ours able to take a shortage
// (no signal, no event loop), such as building and sending a request. A
// shortage of operator new there ends the program where it happens, with its
// report (the new handler, CallIntoQt.cpp), before anything unwinds: on the
// way to the barrier, cleanups of Qt's core (which has exception tables)
// would meet objects its other libraries left half built. A shortage Qt
// throws itself (from its containers) ends at the barrier. The request is
// held outside, as above:
//
//     QNetworkRequest request = ks::CallIntoQtAlone([&] { return QNetworkRequest(url); });
//     return ks::CallIntoQtAlone([&] { request.setSslConfiguration(tls); return manager.get(request); });
template <class Call>
decltype(auto) CallIntoQtAlone(Call&& call) noexcept
{
    return detail::CallAloneOutOfLine(call);
}

// Memory held for a shortage (the upload's reserve): the one new handler
// asks it first to free some, and the failing allocation tries again when it
// did; otherwise the shortage goes on as above. Set while the memory is
// held, null when none is: the handler itself never changes, so no thread
// can find one that is going away.
using ShortageRelief = bool (*)() noexcept;
void SetShortageRelief(ShortageRelief relief) noexcept;

} // namespace ks
