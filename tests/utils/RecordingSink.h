#pragma once

// A spdlog sink for tests that keeps each message as "<level> <function>: <text>",
// the function being where the message was logged from.

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace settingstest {

class RecordingSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Called with each line as it arrives, besides keeping it.
    explicit RecordingSink(std::function<void(const std::string&)> echo = {}) : mEcho(std::move(echo)) {}

    // The lines so far, which are then forgotten.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> lines;
        lines.swap(mLines);
        return lines;
    }

    // Makes a new sink the default logger's only one.
    static std::shared_ptr<RecordingSink> InstallAsDefault(std::function<void(const std::string&)> echo = {})
    {
        auto sink = std::make_shared<RecordingSink>(std::move(echo));
        spdlog::default_logger()->sinks() = {sink};
        return sink;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& message) override
    {
        const auto level = spdlog::level::to_string_view(message.level);
        std::string line(level.data(), level.size());
        line += ' ';
        line += message.source.funcname != nullptr ? message.source.funcname : "?";
        line += ": ";
        line.append(message.payload.data(), message.payload.size());
        if (mEcho)
            mEcho(line);
        mLines.push_back(std::move(line));
    }

    void flush_() override {}

private:
    std::function<void(const std::string&)> mEcho;
    std::vector<std::string> mLines;
};

} // namespace settingstest
