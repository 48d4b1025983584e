/*
 * Runs the view tests with three global environments. gtest sets them up in the order they are
 * added: the framework first, then registration of the message factory, then the document host.
 */
#include "Support/FrameworkEnvironment.h"
#include "Support/FrameworkHostObjects.h"

#include <gtest/gtest.h>

namespace {

// The host's message factory joins the framework once it runs.
class MessageFactoryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ks::test::TestMsgFactory::Register(); }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ks::test::FrameworkEnvironment);
    ::testing::AddGlobalTestEnvironment(new MessageFactoryEnvironment);
    ::testing::AddGlobalTestEnvironment(new ks::test::DocumentHostEnvironment);
    return RUN_ALL_TESTS();
}
