#pragma once

namespace utl {

// The cipher's start-up self-test: enciphering must change a buffer and
// deciphering must restore it, or the program stops.
class TestBlowfish {
public:
    TestBlowfish();
};

} // namespace utl
