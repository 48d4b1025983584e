#include "utils/SettingWarnings.h"

#include "sys/Trace/StaticGroups.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Warnings no target took stay up to this many; the oldest go first.
constexpr std::size_t kMaxWaiting = 200;

struct WarningQueue {
    std::mutex mutex;
    std::vector<std::string> waiting;
    SettingWarnings::Target target;
    bool deliveryPosted = false;
};

WarningQueue& Queue()
{
    static WarningQueue queue;
    return queue;
}

// On the GUI thread, outside the sink's lock: the target may read settings.
void DeliverWaiting()
{
    WarningQueue& queue = Queue();
    std::vector<std::string> lines;
    SettingWarnings::Target target;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.deliveryPosted = false;
        if (!queue.target)
            return;
        lines.swap(queue.waiting);
        target = queue.target;
    }
    for (std::string const& line : lines)
        target(line);
}

void TraceWarning(std::string const& text)
{
    sys::trace::Group& app = sys::trace::groups::app;
    if (!app.IsEnabled())
        return;
    std::lock_guard<sys::trace::Group> lock(app);
    app.GetStream() << text << '\0';
    app.TraceMsg(sys::trace::Warning);
}

// The store's check of a key against the table warns about the program's own
// use of a key (one outside the table, or read as another type), which the
// user cannot act on: such lines go to the log only.
bool IsAboutTheProgramsUse(const spdlog::details::log_msg& message)
{
    return message.source.funcname != nullptr && std::strcmp(message.source.funcname, "checkSetting") == 0;
}

class SettingWarningSink : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& message) override
    {
        const std::string text = "Settings: " + std::string(message.payload.data(), message.payload.size());
        TraceWarning(text);
        if (IsAboutTheProgramsUse(message))
            return;
        WarningQueue& queue = Queue();
        QCoreApplication* application = QCoreApplication::instance();
        bool post = false;
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            if (queue.waiting.size() >= kMaxWaiting)
                queue.waiting.erase(queue.waiting.begin());
            queue.waiting.push_back(text);
            post = application != nullptr && queue.target && !queue.deliveryPosted;
            queue.deliveryPosted = queue.deliveryPosted || post;
        }
        if (post)
            QMetaObject::invokeMethod(application, &DeliverWaiting, Qt::QueuedConnection);
    }

    void flush_() override {}
};

} // namespace

void SettingWarnings::Route()
{
    static const bool routed = [] {
        spdlog::default_logger()->sinks().push_back(std::make_shared<SettingWarningSink>());
        return true;
    }();
    (void)routed;
}

void SettingWarnings::SetTarget(Target target)
{
    {
        WarningQueue& queue = Queue();
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.target = std::move(target);
    }
    DeliverWaiting();
}
