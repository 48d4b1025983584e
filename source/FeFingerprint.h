#pragma once

// A fingerprint of everything an editable fixture holds, to tell whether it
// changed since a class was made from it (or it from a class) without making
// the class again: a workspace save encodes only the fixtures whose
// fingerprint moved. Edits reach the document by many roads (panels, models,
// pastes, renames): the workspace marks the fixtures a road was open to, and
// the fingerprint, which reads the whole document, tells which of those changed.

#include <cstdint>

namespace Fe {

class FixtureDocument;
namespace fields {
struct Size;
}

// With `size`: what a flat copy of it holds (Fe::FlatCopy).
std::uint64_t Fingerprint(FixtureDocument const& fixture, fields::Size* size = nullptr);
// How many fingerprints this process has taken, also with flat copies (Fe::FlatCopy).
std::uint64_t FingerprintsTaken();
void CountFingerprint();

} // namespace Fe
