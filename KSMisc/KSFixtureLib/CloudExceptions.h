#pragma once

// Failures of a fixture server exchange, thrown inside the step that handles a
// reply and caught by the slot that issued the request, never across threads.

namespace lxe {

// The server could not be reached, or answered with a transport or HTTP failure.
class XCloudNetwork {};

// The server refused the request, or its reply did not hold what was expected.
class XCloudDB {};

} // namespace lxe
