#pragma once

// A file that holds what is the user's alone (the settings with the signed-in
// address): made readable by its owner only before anything is written into
// it, and the settings store's atomic replacement keeps that mode.

#include <QString>

// Creates the file empty with owner-only rights, with its folder, where it is
// missing; else narrows its rights to the owner's.
void MakeOwnerOnlyFile(QString const& path);
