#pragma once
// Who holds a serial device: the process whose advisory lock (flock, as the
// sender takes one on a port it opens) is on it, from the kernel's table of
// locks.
#include <string>

// The pid of the first FLOCK entry of `locks` (the text of /proc/locks) on
// the file of device `major`:`minor` and `inode`; 0 for none. Waiters'
// entries ("->") are not holders.
long flockHolderIn(const std::string& locks, unsigned major, unsigned minor, unsigned long inode);

// "process 4242, minicom" for the holder of the lock on the open file `fd`;
// empty when none is found (or the table cannot be read).
std::string portHolderOf(int fd);
