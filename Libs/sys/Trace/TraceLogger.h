#pragma once

// Where a group's finished message goes, and the process's one trace logger,
// which hands messages to the trace system under its own lock.

#include "TraceSys/CriticalSection.h"
#include "sys/Trace/Severity.h"

namespace sys::trace {

class Group;

class TraceLogger {
public:
    virtual void Trace(const Group& group, Severity severity, const char* text) = 0;
    virtual void Trace(const Group& group, Severity severity, const char* text, unsigned int instance) = 0;

protected:
    ~TraceLogger() = default;
};

class TraceSysImp : public TraceLogger {
public:
    void Trace(const Group& group, Severity severity, const char* text) override;
    void Trace(const Group& group, Severity severity, const char* text, unsigned int instance) override;

private:
    CriticalSection mLock;
};

// Never destroyed: groups may still trace while the process exits.
TraceSysImp& GetTraceSys();

} // namespace sys::trace
