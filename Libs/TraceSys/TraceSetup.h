#pragma once

// The set-up record handed to TraceSysSetup.

struct _GUID;

struct TraceSetup {
    const char* rootLogPath; // folder above the company folder, ending in '/'; null keeps the default
    const char* appName; // never null
    const char* companyName; // never null
    const _GUID* appGuid; // may be null
    bool enableAppLog;
    bool enableBootLog;
};
