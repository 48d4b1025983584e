/*
 * Reports a failed assertion on standard error and flushes it so the line survives the abort that
 * ends the program.
 */
#include "Base/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace ks {

void AssertionFailed(const char* expression, const char* file, int line) noexcept
{
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace ks
