#pragma once

namespace sys {

// exit() runs its handlers in the reverse order of their registration, and
// Qt registers the destruction of each of its registries when it first makes
// it. Work that needs those registries at exit (stopping the threads that use
// them) is run by the handler armed last: code that has just made such a
// registry arms it again. The work runs at each armed handler, so it must be
// safe to run more than once.
void RunFirstAtExit(void (*work)());

// Arms the handler again after a registry that exit destroys was made.
void ArmExitFirst();

} // namespace sys
