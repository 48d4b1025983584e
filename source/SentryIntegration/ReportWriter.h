#pragma once

// crash::ReportWriter: writes one report folder with async-signal-safe calls
// only, so it serves inside a fatal-signal handler as well. The folder is filled
// under a hidden name and renamed when complete: a reader never sees half a
// report. It allocates nothing; paths longer than its buffers fail Begin.

#include <cstddef>

namespace crash {

class ReportWriter {
public:
    static constexpr std::size_t kPathSize = 4096;

    // reportsDir: an existing folder; sequence tells reports of one process apart.
    ReportWriter(const char* reportsDir, unsigned long sequence);
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // Makes the hidden folder and its "report.txt".
    bool Begin();
    void Write(const char* text);
    void Write(const char* text, std::size_t size);
    void WriteNumber(unsigned long long number);
    // Copies the file into the report when it exists, and lists it either way.
    void AddAttachment(const char* path, const char* copyName);
    // The calling thread's stack, one frame a line.
    void WriteBacktrace();
    // Closes the report and gives the folder its final name.
    bool Finish();

private:
    bool CopyFile(const char* path, const char* copyName);

    char mHiddenDir[kPathSize];
    char mFinalDir[kPathSize];
    int mFd = -1;
    bool mNamed = false;
};

} // namespace crash
