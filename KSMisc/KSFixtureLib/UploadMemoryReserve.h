#pragma once

// lxe::UploadMemoryReserve: address space held while an upload runs. Qt's
// network threads allocate where no handler of ours can catch a shortage, and
// std::bad_alloc there ends the program: each allocation that fails, on any
// thread, frees a slice of the reserve and is retried (the new handler asks
// the reserve first, Base/CallIntoQt.h), and the upload, seeing its reserve
// spent, stops at its next step saying what was not sent. Past the last
// slice a shortage is what it is without a reserve. One upload at a time
// holds it.

#include <cstddef>
#include <memory>

namespace lxe {

class UploadMemoryReserve {
public:
    // Enough for the network threads to finish their step (a TLS handshake, a
    // request's buffers, a warning's text) after the shortage began: measured
    // on Upload Cef of a 31 MB file under address-space limits of 150-190 MiB.
    static constexpr std::size_t kSliceBytes = 4u << 20;
    static constexpr int kSlices = 4;

    // Maps the slices and offers them to the new handler; null while another
    // upload holds the reserve. Throws std::bad_alloc when the slices cannot
    // be mapped.
    static std::unique_ptr<UploadMemoryReserve> Hold(std::size_t sliceBytes = kSliceBytes,
                                                     int slices = kSlices);
    // Whether an upload holds the reserve.
    static bool Held();

    UploadMemoryReserve(UploadMemoryReserve const&) = delete;
    UploadMemoryReserve& operator=(UploadMemoryReserve const&) = delete;
    // Takes the slices back from the new handler and frees what is left.
    ~UploadMemoryReserve();

    // An allocation failed while this reserve was held, and a slice was given up for it.
    bool Spent() const;
    // Whether a slice's size could be mapped now besides the reserve: a
    // network failure with no room left is a shortage of memory.
    bool RoomLeft() const;

private:
    UploadMemoryReserve(std::size_t sliceBytes, int slices);

    std::size_t mSliceBytes;
    // Which holding this is: a slice given up for an earlier one does not count.
    unsigned mGeneration;
};

} // namespace lxe
