// Who holds an flock that this process cannot take: read from /proc/locks, which lists every lock
// of the machine with the process that took it and the file's device and inode.
#pragma once
#include <string>

namespace steamlocal {

// "pid 1234 (steamctl)" for the process holding an exclusive or shared flock on the file open at
// fd, or "another program" when the system does not say.
std::string lockHolderOf(int fd);

}  // namespace steamlocal
