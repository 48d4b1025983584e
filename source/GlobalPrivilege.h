#pragma once

// The signed-in user's rights, set at each cloud connection and read by the
// shell's commands and the editor, all on the GUI thread.

namespace privilege {

inline constexpr int kLimitedUser = 0;
inline constexpr int kAdministrator = 1;

// kLimitedUser until the first cloud connection.
extern int gGlobalPrivilege;

bool IsAdmin();
bool IsLimitedUser();

} // namespace privilege
