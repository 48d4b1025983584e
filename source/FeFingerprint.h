#pragma once

// A fingerprint of everything an editable fixture holds, to tell whether it
// changed since a class was made from it (or it from a class) without making
// the class again: a workspace save encodes only the fixtures whose
// fingerprint moved. Edits reach the document by many roads (panels, models,
// pastes, renames) and none of them is tracked, so the fingerprint reads the
// whole document.

#include <cstdint>

namespace Fe {

class Fixture;

std::uint64_t Fingerprint(Fixture const& fixture);

} // namespace Fe
