/*
 * Writes one report folder using fixed buffers and raw system calls only. The constructor composes
 * a hidden name and a final name. Begin creates the hidden folder and its report file; Write,
 * AddAttachment and WriteBacktrace append to it; Finish closes the file and renames the folder. A
 * writer whose Begin failed writes nothing.
 */
#include "source/SentryIntegration/ReportWriter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace crash {

namespace {

constexpr char kReportFile[] = "report.txt";

// Appends to a NUL-terminated path buffer; false, leaving it unusable, when it does not fit.
class PathText {
public:
    PathText(char* buffer, std::size_t size) : mBuffer(buffer), mSize(size) { mBuffer[0] = '\0'; }

    bool Append(const char* text)
    {
        const std::size_t length = std::strlen(text);
        // The text must fit together with its NUL, so with size 8 it stays at most 7 characters.
        // Once one append fails, every later one fails too.
        if (!mOk || mLength + length >= mSize)
            return mOk = false;
        std::memcpy(mBuffer + mLength, text, length + 1);
        mLength += length;
        return true;
    }

    bool AppendNumber(unsigned long long number)
    {
        char digits[24];
        return Append(FormatNumber(number, digits));
    }

    bool Ok() const { return mOk; }

    // Decimal digits at the end of a 24-byte buffer; returns the first.
    static const char* FormatNumber(unsigned long long number, char (&digits)[24])
    {
        // 24 bytes hold the 20 digits of the largest 64-bit value plus the NUL. Digits are written
        // backwards from the end: 305 gives '5', '0', '3' and returns a pointer to "305", and the
        // do-while makes zero print "0".
        char* cursor = digits + sizeof digits - 1;
        *cursor = '\0';
        do {
            *--cursor = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        return cursor;
    }

private:
    char* mBuffer;
    std::size_t mSize;
    std::size_t mLength = 0;
    bool mOk = true;
};

void WriteAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        // An interrupted write is retried and a short write advances through the rest. A failure
        // or a zero-byte write ends the attempt silently.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace

ReportWriter::ReportWriter(const char* reportsDir, unsigned long sequence)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    PathText hidden(mHiddenDir, kPathSize);
    PathText visible(mFinalDir, kPathSize);
    // With reportsDir "/r", time 1000, pid 42 and sequence 3, the names are
    // "/r/.1000-42-3.partial" and "/r/1000-42-3"; the leading dot hides the folder while it fills.
    for (PathText* path : {&hidden, &visible}) {
        path->Append(reportsDir);
        path->Append(path == &hidden ? "/." : "/");
        path->AppendNumber(static_cast<unsigned long long>(now.tv_sec));
        path->Append("-");
        path->AppendNumber(static_cast<unsigned long long>(::getpid()));
        path->Append("-");
        path->AppendNumber(sequence);
    }
    hidden.Append(".partial");
    // A failed append sticks, so one Ok check covers the whole chain.
    mNamed = hidden.Ok() && visible.Ok();
}

ReportWriter::~ReportWriter()
{
    if (mFd >= 0)
        ::close(mFd);
}

bool ReportWriter::Begin()
{
    // mkdir fails when the folder exists already, so two writers never share a folder.
    if (!mNamed || ::mkdir(mHiddenDir, 0700) != 0)
        return false;
    char path[kPathSize];
    PathText file(path, sizeof path);
    if (!file.Append(mHiddenDir) || !file.Append("/") || !file.Append(kReportFile))
        return false;
    mFd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return mFd >= 0;
}

void ReportWriter::Write(const char* text)
{
    Write(text, std::strlen(text));
}

void ReportWriter::Write(const char* text, std::size_t size)
{
    if (mFd >= 0)
        WriteAll(mFd, text, size);
}

void ReportWriter::WriteNumber(unsigned long long number)
{
    char digits[24];
    Write(PathText::FormatNumber(number, digits));
}

void ReportWriter::AddAttachment(const char* path, const char* copyName)
{
    // The copy is made first so the line can say whether it worked; a missing source is still
    // listed.
    const bool copied = CopyFile(path, copyName);
    Write("attachment: ");
    Write(copyName);
    Write(copied ? " copied\n" : " missing\n");
}

bool ReportWriter::CopyFile(const char* path, const char* copyName)
{
    char target[kPathSize];
    PathText copy(target, sizeof target);
    if (!copy.Append(mHiddenDir) || !copy.Append("/") || !copy.Append(copyName))
        return false;
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // O_EXCL makes a repeated copy name fail instead of overwriting an earlier copy.
    const int out = ::open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = out >= 0;
    char buffer[4096];
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Reading zero bytes means end of file and success; a read error marks the copy
            // failed.
            ok = got == 0;
            break;
        }
        WriteAll(out, buffer, static_cast<std::size_t>(got));
    }
    if (out >= 0)
        ::close(out);
    ::close(in);
    return ok;
}

void ReportWriter::WriteBacktrace()
{
    if (mFd < 0)
        return;
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, mFd);
}

bool ReportWriter::Finish()
{
    if (mFd < 0)
        return false;
    const bool closed = ::close(mFd) == 0;
    // mFd is cleared so the destructor never closes it twice. If close or rename fails, the folder
    // keeps its hidden name.
    mFd = -1;
    return closed && ::rename(mHiddenDir, mFinalDir) == 0;
}

} // namespace crash
