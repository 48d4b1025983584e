#pragma once

// A read of a FIFO waits for a writer for ever. While the object lives, a
// late alarm ends such waits, and Fired() tells the test that the code under
// test waited. From then on, each second in turn holds the FIFO open for
// writing (a waiting open returns) and lets it go (a waiting read ends), so
// code that opens it again, or retries after the signal, cannot hang the
// test. No thread is started: the alarm's handler does only what a signal
// handler may.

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
        sHeld = -1;
        struct sigaction action = {};
        action.sa_handler = [](int) {
            sFired = 1;
            if (sHeld >= 0) {
                ::close(sHeld);
                sHeld = -1;
            } else {
                // Read and write: opens at once, with or without a reader.
                sHeld = ::open(sPath.c_str(), O_RDWR | O_NONBLOCK);
            }
            ::alarm(1);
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
        if (sHeld >= 0)
            ::close(sHeld);
        sHeld = -1;
    }

    bool Fired() const { return sFired != 0; }

private:
    static inline std::string sPath;
    static inline volatile std::sig_atomic_t sFired = 0;
    static inline volatile std::sig_atomic_t sHeld = -1;
    struct sigaction mOld = {};
};

} // namespace ks::test
