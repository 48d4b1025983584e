#include "Support/DocManagerHostObjects.h"
#include "Support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

namespace {

// The host's message factory and window sites join the framework once it runs.
class HostClassesEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ks::test::TestMsgFactory::Register();
        ks::test::TestWindowSites::Register();
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ks::test::FrameworkEnvironment);
    ::testing::AddGlobalTestEnvironment(new HostClassesEnvironment);
    return RUN_ALL_TESTS();
}
