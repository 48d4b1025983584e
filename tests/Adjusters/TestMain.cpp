// One framework for the whole test program: subjects reach their observers
// through its event map.

#include "CAF/CAFCore/CafCore.h"

#include <gtest/gtest.h>

namespace {

class FrameworkEnvironment : public ::testing::Environment {
public:
    void SetUp() override { CAFCore::InitCAFCore(); }
    void TearDown() override { CAFCore::CleanupCAFCore(); }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new FrameworkEnvironment);
    return RUN_ALL_TESTS();
}
