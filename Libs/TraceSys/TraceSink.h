#pragma once

// Where filtered messages go: a file of their own or a callback.

#include "TraceSys/TraceMessage.h"

#include <boost/function.hpp>

#include <fstream>
#include <string>

namespace cj::tracesys {

class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void HandleMessage(const TraceMessage& message) = 0;
};

// Writes each message line and one further line feed, flushing every line.
class FileLoggerOutput : public TraceSink {
public:
    // A file that cannot be opened leaves the sink silent.
    explicit FileLoggerOutput(const std::string& path, bool flushEveryLine = true);
    void HandleMessage(const TraceMessage& message) override;

private:
    std::ofstream mStream;
    bool mFlushEveryLine;
};

using TraceFunction = boost::function<void(unsigned int, unsigned int, const char*)>;

class FunctionLoggerOutput : public TraceSink {
public:
    explicit FunctionLoggerOutput(TraceFunction function) : mFunction(std::move(function)) {}
    void HandleMessage(const TraceMessage& message) override;

private:
    TraceFunction mFunction;
};

} // namespace cj::tracesys
