#pragma once

// Naming the trace system and starting it: the application calls the setters and
// then Start first thing in main. Before Start, messages are dropped.

#include "sys/ClassId.h"

#include <string>

namespace sys::trace {

void SetRootLogPath(const char* path);
void SetCompanyName(const char* name);
void SetApplicationName(const char* name);
void SetApplicationGuid(const ClassId& guid);
void EnableAppLog(bool enable);
void EnableBootLog(bool enable);
// Hands the settings to the trace system, which reads trace.ini.
void Start();

extern std::string gRootLogPath;
extern std::string gCompanyName;
extern std::string gAppName;
extern ClassId gAppGuid;
extern bool gHaveAppGuid;
extern bool gEnableAppLog;
extern bool gEnableBootLog;

} // namespace sys::trace
