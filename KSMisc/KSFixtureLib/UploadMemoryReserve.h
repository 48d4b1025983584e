#pragma once

// lxe::UploadMemoryReserve: address space held while an upload runs. Qt's
// network thread allocates where no handler of ours can catch a shortage, and
// std::bad_alloc there ends the program: the first allocation that fails, on
// any thread, frees the reserve and is retried, and the upload, seeing the
// reserve spent, stops at its next step saying what was not sent.

#include <cstddef>

namespace lxe {

class UploadMemoryReserve {
public:
    // Enough for the network thread to finish its step (a TLS handshake, a
    // request's buffers) after the shortage began.
    static constexpr std::size_t kBytes = 8u << 20;

    // Maps the reserve and installs the handler, chained to the one before;
    // throws std::bad_alloc when the reserve cannot be mapped. One at a time.
    explicit UploadMemoryReserve(std::size_t bytes = kBytes);
    UploadMemoryReserve(UploadMemoryReserve const&) = delete;
    UploadMemoryReserve& operator=(UploadMemoryReserve const&) = delete;
    // Restores the handler before and frees what is left of the reserve.
    ~UploadMemoryReserve();

    // An allocation failed and the reserve was given up for it.
    bool Spent() const;
    // Whether the reserve's size could be mapped now besides the reserve:
    // a network failure with no room left is a shortage of memory.
    bool RoomLeft() const;

private:
    std::size_t mBytes;
};

} // namespace lxe
