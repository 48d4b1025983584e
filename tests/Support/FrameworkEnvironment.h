#pragma once

// Starts the component framework once for a whole test program, as main does,
// and cleans it up at the end, so leaks of framework objects show under
// LeakSanitizer. Use from the program's TestMain.cpp:
//   ::testing::AddGlobalTestEnvironment(new ks::test::FrameworkEnvironment);

#include "CAF/CAFCore/CafCore.h"
#include "MacWin/my_windows.h"

#include <gtest/gtest.h>

namespace ks::test {

class FrameworkEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        CoInitialize(0);
        CAFCore::InitCAFCore();
        ASSERT_NE(CAFCore::GetFramework(), nullptr);
    }
    void TearDown() override
    {
        CAFCore::CleanupCAFCore();
        CoUninitialize();
    }
};

} // namespace ks::test
