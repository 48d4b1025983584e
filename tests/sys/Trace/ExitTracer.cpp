// Constructed before any trace group or the trace system exists (this unit links
// first and includes no trace header), so destroyed after all of them would be:
// its destructor traces while the process exits.

void TraceAtExit();

namespace {

struct ExitTracer {
    ~ExitTracer() { TraceAtExit(); }
};

ExitTracer gExitTracer;

} // namespace
