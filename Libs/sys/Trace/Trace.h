#pragma once

// Everything of the trace front end.

#include "sys/Trace/Filter.h"
#include "sys/Trace/Group.h"
#include "sys/Trace/Printf.h"
#include "sys/Trace/Severity.h"
#include "sys/Trace/Startup.h"
#include "sys/Trace/StaticGroups.h"
#include "sys/Trace/TraceLogger.h"
#include "sys/Trace/TraceStream.h"
