#pragma once

// lxe::UploadMemoryReserve: address space held while an upload runs. Qt's
// network threads allocate where no handler of ours can catch a shortage, and
// std::bad_alloc there ends the program: each allocation that fails, on any
// thread, frees a slice of the reserve and is retried, and the upload, seeing
// the reserve spent, stops at its next step saying what was not sent. Qt's
// containers allocate with malloc and throw without asking the handler; the
// application's event dispatch hands such a shortage over (TakeShortage).

#include <cstddef>

namespace lxe {

class UploadMemoryReserve {
public:
    // Enough for the network threads to finish their step (a TLS handshake, a
    // request's buffers, a warning's text) after the shortage began: measured
    // on Upload Cef of a 31 MB file under address-space limits of 150-190 MiB.
    static constexpr std::size_t kSliceBytes = 4u << 20;
    static constexpr int kSlices = 4;

    // Maps the slices and installs the handler, chained to the one before;
    // throws std::bad_alloc when they cannot be mapped. Made while another is
    // held (an upload asked for while one runs), it holds nothing and shares
    // the other's state.
    explicit UploadMemoryReserve(std::size_t sliceBytes = kSliceBytes, int slices = kSlices);
    UploadMemoryReserve(UploadMemoryReserve const&) = delete;
    UploadMemoryReserve& operator=(UploadMemoryReserve const&) = delete;
    // Restores the handler before and frees what is left of the reserve.
    ~UploadMemoryReserve();

    // A shortage thrown past the handler while a reserve is held: a slice is
    // given up, so the thread can go on, and the reserve counts as spent.
    // False, doing nothing, when no reserve is held.
    static bool TakeShortage();

    // An allocation failed and a slice was given up for it.
    bool Spent() const;
    // Whether a slice's size could be mapped now besides the reserve: a
    // network failure with no room left is a shortage of memory.
    bool RoomLeft() const;

private:
    std::size_t mSliceBytes;
    bool mHolder = false;
};

} // namespace lxe
