/*
 * Two tests of one shared privilege level; any other value makes both false.
 */
#include "source/GlobalPrivilege.h"

namespace privilege {

int gGlobalPrivilege = kLimitedUser;

bool IsAdmin()
{
    return gGlobalPrivilege == kAdministrator;
}

bool IsLimitedUser()
{
    return gGlobalPrivilege == kLimitedUser;
}

} // namespace privilege
