// lock.cpp - one game per user at a time: an abstract socket and a lock file, held for the kit's life.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "internal.h"

namespace {

int fileFd = -1;    // the lock file, when this start holds one
int socketFd = -1;  // the per-user socket's name, when this start holds it

enum class LockResult { taken, held, failed };

// The lock dies with the process, so a crash never leaves a stale one behind.
LockResult LockFile(const std::string& path, std::string& problem) {
  std::string why;
  const int fd = kit::OpenOwnFile(path.c_str(), O_RDWR, why);
  if (fd < 0) {
    problem = "cannot use the lock file " + path + ": " + why;
    return LockResult::failed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return LockResult::held;
    problem = "cannot lock " + path + ": " + std::strerror(error);
    return LockResult::failed;
  }
  fileFd = fd;
  return LockResult::taken;
}

// A socket name in the abstract namespace, holding the uid: nothing on disk to plant, and the kernel
// frees the name when the process dies. Another user can bind the name first, so a name in use
// counts as another instance only when its holder runs as this user.
LockResult LockSocket(std::string& problem) {
  const std::string name = "shooter-kit-lock-uid-" + std::to_string(geteuid()) + kit::TheHost().lockTag;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path + 1, name.data(), std::min(name.size(), sizeof addr.sun_path - 1));
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                             std::min(name.size(), sizeof addr.sun_path - 1));
  const auto* address = reinterpret_cast<const sockaddr*>(&addr);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    problem = std::string("cannot make the lock socket: ") + std::strerror(errno);
    return LockResult::failed;
  }
  if (bind(fd, address, length) == 0 && listen(fd, SOMAXCONN) == 0) {
    socketFd = fd;
    return LockResult::taken;
  }
  const int error = errno;
  close(fd);
  if (error != EADDRINUSE) {
    problem = "cannot take the lock socket @" + name + ": " + std::strerror(error);
    return LockResult::failed;
  }
  // Non-blocking: a full queue of earlier refused starts must not hang this one.
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ucred peer{};
  socklen_t peerSize = sizeof peer;
  LockResult result = LockResult::failed;
  if (probe < 0 || connect(probe, address, length) != 0)
    problem = "the lock socket @" + name + " is taken, and its holder does not answer: " + std::strerror(errno);
  else if (getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0)
    problem = "cannot tell who holds the lock socket @" + name + ": " + std::strerror(errno);
  else if (peer.uid != geteuid())
    problem = "the lock socket @" + name + " is held by another user (uid " + std::to_string(peer.uid) + ")";
  else
    result = LockResult::held;
  if (probe >= 0) close(probe);
  return result;
}

bool OwnPrivateFolder(const char* path) {
  struct stat st;
  return path && *path && lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void Release(int& fd) {
  if (fd >= 0) close(fd);  // frees the flock or the socket name
  fd = -1;
}

// One instance per user, whatever the environment: the uid's socket name is always taken, and the
// runtime folder's file too when that folder is usable, so a start that sees only one of them
// still finds the other instance. problem is set when a lock could not be taken for any other
// reason than another instance holding it; it ends with what this start holds instead.
LockResult TakeLock(std::string& where, std::string& problem) {
  if (const char* env = std::getenv("SHOOTER_LOCK_FILE"); env && *env) {
    const LockResult result = LockFile(where = env, problem);
    if (!problem.empty()) problem += "; starting without the single-instance lock";
    return result;
  }
  std::string socketProblem, fileProblem;
  if (LockSocket(socketProblem) == LockResult::held) {
    where = "the per-user lock socket";
    return LockResult::held;
  }
  std::string file;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); OwnPrivateFolder(run)) {
    file = std::string(run) + "/shooter-kit.lock";
    if (LockFile(file, fileProblem) == LockResult::held) {
      where = file;
      Release(socketFd);
      return LockResult::held;
    }
  }
  problem = socketProblem;
  if (!fileProblem.empty()) problem += (problem.empty() ? "" : "; ") + fileProblem;
  if (problem.empty()) return LockResult::taken;
  if (socketFd >= 0)
    problem += "; the single-instance lock rests on the per-user lock socket alone";
  else if (fileFd >= 0)
    problem += "; the single-instance lock rests on " + file + " alone";
  else
    problem += "; starting without the single-instance lock";
  return LockResult::taken;
}

}  // namespace

namespace kit {

bool TakeInstanceLock(std::string& problem) {
  if (!kit::TheHost().takesLock) return true;
  std::string where;
  if (TakeLock(where, problem) == LockResult::held) {
    std::fprintf(stderr, "shooter: another instance is running (it holds %s)\n", where.c_str());
    return false;
  }
  if (!problem.empty()) std::fprintf(stderr, "shooter: %s\n", problem.c_str());
  return true;
}

void ReleaseInstanceLock() {
  if (fileFd >= 0) flock(fileFd, LOCK_UN);
  Release(fileFd);
  Release(socketFd);
}

}  // namespace kit
