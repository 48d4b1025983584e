#pragma once

namespace utl {

// The byte buffer's start-up self-test: constructing it checks decoding,
// iteration and removal, and stops the program at the first failure.
class BinaryBlobTests {
public:
    BinaryBlobTests();
};

} // namespace utl
