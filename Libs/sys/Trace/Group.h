#pragma once

// sys::trace::Group: a named, dotted trace group with its own lock and message
// stream. Callers trace by: IsEnabled(); Lock(); GetStream() << text << '\0';
// TraceMsg(severity); Unlock(). A group made with a parent resolves its name in
// the trace system at first use, so its first use must not be on two threads
// at once.

#include "TraceSys/CriticalSection.h"
#include "sys/Trace/Severity.h"
#include "sys/Trace/TraceStream.h"

#include <cstdint>
#include <string>

namespace sys::trace {

class Group : public CriticalSection {
public:
    // Resolves "Unmaned-Group", but the first use resolves the empty name.
    Group();
    Group(const char* name, bool defaultEnabled = true);
    Group(const std::string& name, bool defaultEnabled = true);
    // Comes into being as "<parent>.<name>" only when first used.
    Group(Group& parent, const char* name, bool defaultEnabled = true);
    Group(Group& parent, const std::string& name, bool defaultEnabled = true);

    // Renames and resolves at once as a top-level group, enabled by default.
    void SetGroupName(const std::string& name);

    // The effective flag: the group's own switch and those of all its ancestors.
    bool IsEnabled();
    std::uint32_t GetGroupId() const;
    std::uint32_t ResolveGroup() const;
    // The group's own switch; the effective flags follow at the next start.
    void Enable(bool enable);

    std::ostream& GetStream() { return mTraceStream.GetStream(); }
    void TraceMsg(Severity severity);
    void TraceClassMsg(Severity severity);
    void TraceInstanceMsg(Severity severity, unsigned int instance);

private:
    void ResolveIfNeeded() const;

    TraceStream mTraceStream;
    std::string mName;
    Group* mParent = nullptr;
    bool mDefaultEnabled = false;
    mutable bool mResolved = false;
    mutable std::uint32_t mGroupId = 0;
    mutable bool* mEnabled = nullptr;
};

} // namespace sys::trace
