#pragma once

// A read of a FIFO waits for a writer for ever. While the object lives, a
// late alarm opens the FIFO's writing end, which ends such a wait, and
// Fired() tells the test that the code under test waited. No thread is
// started: the alarm's handler does only what a signal handler may.

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace ks::test {

class FifoWatchdog {
public:
    explicit FifoWatchdog(std::string const& fifo, unsigned seconds = 30)
    {
        sPath = fifo;
        sFired = 0;
        struct sigaction action = {};
        action.sa_handler = [](int) {
            sFired = 1;
            const int fd = ::open(sPath.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, &mOld);
        ::alarm(seconds);
    }
    FifoWatchdog(FifoWatchdog const&) = delete;
    FifoWatchdog& operator=(FifoWatchdog const&) = delete;
    ~FifoWatchdog()
    {
        ::alarm(0);
        ::sigaction(SIGALRM, &mOld, nullptr);
    }

    bool Fired() const { return sFired != 0; }

private:
    static inline std::string sPath;
    static inline volatile std::sig_atomic_t sFired = 0;
    struct sigaction mOld = {};
};

} // namespace ks::test
