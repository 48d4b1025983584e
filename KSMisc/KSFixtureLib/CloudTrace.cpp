/*
 * Writes one message to the cloud trace group: under the group's lock the text and a terminating
 * null go into its stream, then TraceMsg emits them at the severity given.
 */
#include "KSFixtureLib/CloudTrace.h"

#include <mutex>

namespace lxe {

sys::trace::Group clouddb_group("ks.fixlib.cloud", true);

void TraceCloud(const std::string& text, sys::trace::Severity severity)
{
    if (!clouddb_group.IsEnabled())
        return;
    std::lock_guard<sys::trace::Group> lock(clouddb_group);
    clouddb_group.GetStream() << text << '\0';
    clouddb_group.TraceMsg(severity);
}

void TraceCloudError(const std::string& text)
{
    clouddb_group.Enable(true);
    TraceCloud(text, sys::trace::Error);
}

} // namespace lxe
