#pragma once

// Puts the editor's real panels into the workspace tree's panel registry; the
// program calls it once at start-up, before the tree opens a panel.
void RegisterEditorPanels();
