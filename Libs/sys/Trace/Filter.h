#pragma once

// A trace filter in the trace system, selecting groups for its routes.

namespace sys::trace {

class Group;

class Filter {
public:
    // The name is not used.
    explicit Filter(const char* name);
    void EnableGroup(const Group& group);

private:
    unsigned int mHandle = 0;
};

} // namespace sys::trace
