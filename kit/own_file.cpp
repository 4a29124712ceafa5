// own_file.cpp - opening a file where other users may also write, for the log and the lock.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "internal.h"

namespace kit {

// The log and the lock live where other users may also write (the working folder, /tmp), so they
// are opened without following a symlink, without blocking on a FIFO, and kept only when they are
// regular files of this user's own. why says what was wrong.
int OpenOwnFile(const char* path, int flags, std::string& why) {
  const int fd = open(path, flags | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = errno == ELOOP ? "it is a symbolic link" : errno == ENXIO ? "it is not a regular file" : std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) why = std::strerror(errno);
  else if (!S_ISREG(st.st_mode)) why = "it is not a regular file";
  else if (st.st_uid != geteuid()) why = "it belongs to another user";
  else if (st.st_nlink != 1) why = "it has another name (a hard link)";
  else return fd;
  close(fd);
  return -1;
}

}  // namespace kit
