/*
 * Counts fingerprints in a process-wide relaxed atomic and computes them: the document is fed
 * piece by piece through fields::PutPiece into one mixer, whose hash is the fingerprint.
 */
#include "source/FeFingerprint.h"

#include "source/FeFields.h"

#include <atomic>

namespace Fe {

namespace {

std::atomic<std::uint64_t> gFingerprintsTaken{0};

} // namespace

std::uint64_t FingerprintsTaken()
{
    return gFingerprintsTaken.load(std::memory_order_relaxed);
}

void CountFingerprint()
{
    gFingerprintsTaken.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t Fingerprint(FixtureDocument const& fixture, fields::Size* size)
{
    CountFingerprint();
    fields::Mixer mixer;
    fields::Piece at;
    // Each call puts the piece at `at` and advances it. The empty body repeats until PutPiece
    // reports that no piece is left.
    while (fields::PutPiece(mixer, fixture, at)) {
    }
    if (size != nullptr)
        *size = mixer.Counted();
    return mixer.Hash();
}

} // namespace Fe
