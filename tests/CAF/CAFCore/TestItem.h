#pragma once

#include "Support/ContainerItems.h"

#include <gtest/gtest.h>

namespace containertest {

// Every test ends with no test item alive.
class NoLeakTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(TestItem::Live(), 0) << "test items leaked or freed twice"; }
};

} // namespace containertest
