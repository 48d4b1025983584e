#pragma once

// The lighting engine's thread-safe set of attribute ids. The engine is not
// part of this program: only what attribute selections read is declared.

namespace lxe {

class AttributeSet {
public:
    virtual ~AttributeSet() = default;

    // How many ids the set can hold; each read takes the set's lock.
    virtual unsigned int Size() const = 0;
    // The first id at or after 'from' in the set, or Size() when there is none.
    virtual unsigned int NextId(unsigned int from) const = 0;
};

} // namespace lxe
