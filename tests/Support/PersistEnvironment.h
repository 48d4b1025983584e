#pragma once

// The framework for a test program of the binary stream, with the persistable
// test classes registered (Support/PersistTestNode.h).

#include "Support/FrameworkEnvironment.h"
#include "Support/PersistTestNode.h"

namespace persisttest {

class PersistEnvironment : public ks::test::FrameworkEnvironment {
public:
    void SetUp() override
    {
        FrameworkEnvironment::SetUp();
        RegisterTestClasses();
    }
};

} // namespace persisttest
