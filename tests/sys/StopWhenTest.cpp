#include "sys/StopWhen.h"

#include <gtest/gtest.h>

namespace {

// The innermost StopWhen of the thread decides, for as long as it lives;
// without one nothing stops.
TEST(StopWhenTest, TheInnermostScopeDecides)
{
    EXPECT_FALSE(sys::StopAsked());
    bool outerStops = false;
    {
        const sys::StopWhen outer([&outerStops] { return outerStops; });
        EXPECT_FALSE(sys::StopAsked());
        outerStops = true;
        EXPECT_TRUE(sys::StopAsked());
        EXPECT_THROW(sys::ThrowIfStopAsked(), sys::ReadStopped);
        {
            const sys::StopWhen inner([] { return false; });
            EXPECT_FALSE(sys::StopAsked());
            EXPECT_NO_THROW(sys::ThrowIfStopAsked());
        }
        EXPECT_TRUE(sys::StopAsked());
    }
    EXPECT_FALSE(sys::StopAsked());
}

} // namespace
