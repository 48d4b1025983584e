/*
 * Sends one info line to the group, skipped while the group is disabled.
 */
#include "KSFixtureLib/LocalDBTrace.h"

#include "sys/Trace/Severity.h"

#include <mutex>

namespace lxe {

sys::trace::Group localfixturegroup("ks.fixlib.localdb", true);

void TraceLocalDB(std::string const& text)
{
    if (!localfixturegroup.IsEnabled())
        return;
    // Held so that no other thread writes into the shared stream before this message goes out.
    const std::lock_guard<sys::trace::Group> lock(localfixturegroup);
    localfixturegroup.GetStream() << text << '\0';
    localfixturegroup.TraceMsg(sys::trace::Info);
}

} // namespace lxe
