#pragma once

namespace CAF {

// The start-up self-test of CAF::String; stops the program when it fails.
struct StringTests {
    StringTests();
};

} // namespace CAF
