// process.cpp - posix_spawn with the environment built before the spawn, and a wait on a pidfd so
// that a hang is caught without a poll.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

// This process's own environment, copied as the base for each child's.
extern char** environ;

namespace test_support {
namespace {

// Monotonic seconds, unaffected by wall-clock changes, used only for the reported durations.
double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The test's environment with the command's changes.
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  // Starts from a copy of every NAME=value entry of this process.
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& change : changes) {
    // A leading '-' removes NAME; anything else is taken as NAME=value and replaces it.
    const bool remove = !change.empty() && change[0] == '-';
    const std::string name = remove ? change.substr(1) : change.substr(0, change.find('='));
    for (auto it = env.begin(); it != env.end();) {
      // Matching the name plus '=' means removing HOME leaves HOMEDIR untouched, and every
      // duplicate entry of the name is dropped.
      if (it->compare(0, name.size() + 1, name + "=") == 0) it = env.erase(it);
      else ++it;
    }
    // The new setting goes at the end, after any old one has been taken out.
    if (!remove) env.push_back(change);
  }
  return env;
}

// Builds a null-terminated array of pointers into strings, which must outlive it and must not be
// resized while it is in use.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

Process::Process(const Command& command) {
  std::vector<std::string> argv = command.argv;
  std::vector<std::string> env = Environment(command.env);
  // argv and env stay alive in this frame until posix_spawn has used them, as Pointers requires.
  std::vector<char*> argp = Pointers(argv), envp = Pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only the child changes into dir; the test's own working directory is left alone.
  if (!command.dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.dir.c_str());
  // The child's stdin is /dev/null, so a program that reads input sees end of file instead of
  // waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, command.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // When err equals out, stderr becomes a copy of stdout's descriptor, so both share one open file
  // and one offset rather than two truncating opens of the same file.
  if (command.err == command.out)
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, command.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  startedAt_ = Now();
  // An empty argv or a failed spawn leaves pid_ at -1; argp[0] is used as a path, since
  // posix_spawn does not search PATH.
  if (argv.empty() || posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // A process that never started counts as ended, so Signal, Running, Wait and the destructor
  // never touch pid -1, and Wait returns status -1.
  if (pid_ < 0) ended_ = true;
}

Process::~Process() {
  if (!ended_) {
    // Kills and then reaps, so a test that did not wait leaves no zombie behind.
    Signal(SIGKILL);
    Wait();
  }
}

void Process::Signal(int signal) {
  if (!ended_) kill(pid_, signal);
}

bool Process::Running() {
  if (ended_) return false;
  int status = 0;
  rusage usage{};
  // With WNOHANG, wait4 returns 0 while the child still runs; only its own pid means it ended and
  // has been reaped.
  const pid_t got = wait4(pid_, &status, WNOHANG, &usage);
  if (got != pid_) return true;
  ended_ = true;
  result_.seconds = Now() - startedAt_;
  result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives megabytes.
  result_.peakMb = double(usage.ru_maxrss) / 1024;
  return false;
}

Ended Process::Wait(double hangGuardSeconds) {
  if (ended_) return result_;
  // A pidfd becomes readable when the child ends; without one (an old kernel) the wait blocks and
  // CTest's time-out is the guard.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd >= 0) {
    pollfd ready{pidfd, POLLIN, 0};
    int got = 0;
    // The guard is given in seconds but poll takes milliseconds, so 300 becomes 300000; a signal
    // that interrupts poll just restarts it.
    do got = poll(&ready, 1, static_cast<int>(hangGuardSeconds * 1000));
    while (got < 0 && errno == EINTR);
    close(pidfd);
    // A result of 0 means the time ran out with the child still alive; it is killed, and the
    // blocking wait below reaps it.
    if (got == 0) {
      result_.hung = true;
      kill(pid_, SIGKILL);
    }
  }
  // Keeps the hung flag set above across the refill of result_.
  const bool hung = result_.hung;
  int status = 0;
  rusage usage{};
  // Blocking reap, retried on EINTR; when no pidfd could be opened, this is the whole wait.
  while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ended_ = true;
  result_.seconds = Now() - startedAt_;
  result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result_.peakMb = double(usage.ru_maxrss) / 1024;
  result_.hung = hung;
  return result_;
}

void ForkedChild::Start(const std::function<bool()>& setUp) {
  int to[2], from[2];
  // The pipe to carries the go-ahead to end from parent to child, and from carries the set-up
  // verdict back.
  ASSERT_EQ(pipe(to), 0);
  ASSERT_EQ(pipe(from), 0);
  pid_ = fork();
  ASSERT_GE(pid_, 0);
  if (pid_ == 0) {
    // In the child: report the verdict, then block until the parent writes in Finish; _exit skips
    // exit handlers and test teardown in this copy.
    char c = setUp() ? 'y' : 'n';
    (void)!write(from[1], &c, 1);
    (void)!read(to[0], &c, 1);
    _exit(0);
  }
  close(to[0]);
  // Closing the parent's copy of the write end lets the read below see end of file, instead of
  // hanging, if the child dies before writing.
  close(from[1]);
  toChild_ = to[1];
  char c = 0;
  // Blocks until the child has finished setUp.
  ASSERT_EQ(read(from[0], &c, 1), 1);
  close(from[0]);
  ASSERT_EQ(c, 'y') << "the child could not set up";
}

void ForkedChild::Finish() {
  // Returns when nothing was started or it is already finished; setting pid_ to -1 below makes the
  // destructor's call a no-op.
  if (pid_ <= 0) return;
  (void)!write(toChild_, "x", 1);
  int status = 0;
  waitpid(pid_, &status, 0);
  close(toChild_);
  pid_ = -1;
}

Ended Run(const Command& command) {
  // Wait reaps the child, so the destructor finds it ended and does nothing.
  Process process(command);
  return process.Wait();
}

bool PollUntil(const std::function<bool()>& check, const std::function<bool()>& still, double hangGuardSeconds) {
  const double until = Now() + hangGuardSeconds;
  for (;;) {
    if (check()) return true;
    // Checks one last time after the guard runs out or still turns false, so a state reached at
    // the last moment still counts.
    if ((still && !still()) || Now() > until) return check();
    // Waits 5 ms between checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace test_support
