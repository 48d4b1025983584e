#include "sys/Trace/Printf.h"

#include "Base/Assert.h"
#include "sys/CLocale.h"
#include "sys/Trace/StaticGroups.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace sys::trace {

namespace {

// Formats in the C locale on this thread only: the application may have set
// another one for the whole process.
void FormatInCLocale(char* text, std::size_t size, const char* format, va_list arguments)
{
    const CLocaleScope scope;
    std::vsnprintf(text, size, format, arguments);
}

} // namespace

void printf(const char* format, ...)
{
    KS_ASSERT(format != nullptr);
    char text[TraceStream::kBufferSize];
    va_list arguments;
    va_start(arguments, format);
    FormatInCLocale(text, sizeof text, format, arguments);
    va_end(arguments);

    Group& group = groups::global;
    if (!group.IsEnabled())
        return;
    const std::lock_guard<Group> lock(group);
    group.GetStream() << text << '\0';
    group.TraceMsg(Info);
}

const char* ProcessRttiName(const char* name)
{
    const char kPrefix[] = "class ";
    const std::size_t prefixLength = sizeof kPrefix - 1;
    if (std::strlen(name) > 5 && std::strncmp(name, kPrefix, prefixLength) == 0)
        return name + prefixLength;
    return name;
}

} // namespace sys::trace
