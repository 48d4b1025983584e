#pragma once

// The largest file this process may write, for as long as the object lives:
// a full disk, even for root. SIGXFSZ is ignored meanwhile, so a write past
// the limit fails with an error instead of ending the process.

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace ks::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &mOld);
        mOldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mOld;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    FileSizeLimit(FileSizeLimit const&) = delete;
    FileSizeLimit& operator=(FileSizeLimit const&) = delete;
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldSignal);
    }

private:
    rlimit mOld{};
    void (*mOldSignal)(int) = nullptr;
};

} // namespace ks::test
