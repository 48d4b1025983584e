#pragma once

// Fe::FlatCopy: a copy of an editable fixture made for a workspace save,
// taken a piece at a time (Fe::fields::Piece: its head, a mode's head, a
// cell, a wheel) between the window's events, and made into a class on the
// save's worker. Its numbers are one block of bytes and its texts the
// document's own, shared: a copy of the document's records would be hundreds
// of blocks of the window's heap per fixture, which the worker, letting them
// go by the million, would leave that heap to sort on the window's next
// allocations.

#include "CAF/String/CAFString.h"
#include "source/FeFields.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace lxe {
class FixtureClass;
}

namespace Fe {

class FixtureDocument;

class FlatCopy {
public:
    // With the room for what a copy of about that size holds.
    explicit FlatCopy(fields::Size const& room);
    // Takes the document's pieces until `until` has passed (one at least);
    // true once the copy holds the whole document. The document must stay
    // as it was from the first call to the last.
    bool TakeMore(FixtureDocument const& fixture, std::chrono::steady_clock::time_point until);
    bool IsWhole() const { return mAt.stage == fields::Piece::kDone; }
    // Once whole: the document's fingerprint (Fe::Fingerprint).
    std::uint64_t Fingerprint() const { return mMixer.Hash(); }
    fields::Size const& Size() const { return mMixer.Counted(); }
    // Once whole, on any thread: the class of the document copied, which the
    // caller takes over.
    lxe::FixtureClass* MakeClass() const;

private:
    struct Writer;
    class Reader;

    void Grow(std::size_t count);

    std::unique_ptr<char[]> mBytes;
    std::size_t mUsed = 0;
    std::size_t mRoom = 0;
    std::vector<CAF::String> mTexts;
    fields::Mixer mMixer;
    fields::Piece mAt;
};

} // namespace Fe
