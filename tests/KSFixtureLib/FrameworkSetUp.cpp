// The component framework for the whole test program, as main starts it:
// .ksfix files are written through its streams.

#include "Support/FrameworkEnvironment.h"

namespace {

const auto* const gFramework = ::testing::AddGlobalTestEnvironment(new ks::test::FrameworkEnvironment);

} // namespace
