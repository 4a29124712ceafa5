// log_lock_test.cpp - AppLog.txt and the single-instance lock against what another local user can
// plant (symlinks, FIFOs, files of their own, a lock name taken first), and a start with no display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/testing.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUid = 54321;  // a user who is not the one running the tests

// A scratch folder as the working directory, with the lock's environment cleared.
class LogLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    fs::current_path(dir_);
    for (const char* name : {"SHOOTER_LOCK_FILE", "XDG_RUNTIME_DIR"}) {
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
      unsetenv(name);
    }
    options_.singleInstanceLock = true;
    options_.lockTag = "-test-" + std::to_string(getpid());
  }
  void TearDown() override {
    kit_testing::Reset();
    unsetenv("SHOOTER_LOCK_FILE");
    unsetenv("XDG_RUNTIME_DIR");
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    fs::current_path(home_);
  }
  // InitKit, and then whileRunning, with stderr caught; alarm turns a hang into a failure.
  int Start(std::string* err = nullptr, const std::function<void()>& whileRunning = {}) {
    kit_testing::Reset();
    kit_testing::Configure(options_);
    testing::internal::CaptureStderr();
    alarm(120);
    const int result = InitKit();
    alarm(0);
    if (result == 0 && whileRunning) whileRunning();
    const std::string text = testing::internal::GetCapturedStderr();
    if (err) *err = text;
    return result;
  }
  static bool Root() { return geteuid() == 0; }

  // The per-user lock socket's name, as another process would have to guess it.
  sockaddr_un LockAddress(socklen_t& length) const {
    const std::string name = "shooter-kit-lock-uid-" + std::to_string(geteuid()) + options_.lockTag;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    name.copy(addr.sun_path + 1, sizeof addr.sun_path - 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return addr;
  }

  fs::path home_;
  const test_support::ScratchDir scratch_{"loglock"};
  const fs::path dir_ = scratch_.Path();
  std::vector<std::pair<std::string, std::string>> saved_;
  kit_testing::Options options_;
};

TEST_F(LogLockTest, CreatedLogIsPrivateAndAnOwnOldOneIsTruncated) {
  ASSERT_EQ(Start(), 0);
  EndKit();
  struct stat st;
  ASSERT_EQ(stat("AppLog.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string first = test_support::ReadFile("AppLog.txt");
  EXPECT_NE(first.find("InitKit"), std::string::npos);

  std::ofstream("AppLog.txt", std::ios::app) << "an old line\n";
  ASSERT_EQ(Start(), 0);
  EndKit();
  kit::Log("after the end");  // the fallback appends
  const std::string second = test_support::ReadFile("AppLog.txt");
  EXPECT_EQ(second.find("an old line"), std::string::npos) << "the old log is truncated";
  EXPECT_NE(second.find("EndKit\nafter the end\n"), std::string::npos) << second;
}

// Something another user planted where the kit opens a file, and the reason the kit must give.
struct PlantCase {
  const char* name;
  std::function<void()> plant;
  const char* why;
  bool needsRoot;
};

// Whatever was planted as AppLog.txt is left as it was, the start goes on, and stderr says why.
TEST_F(LogLockTest, PlantedLogIsNeitherFollowedNorWaitedOn) {
  const PlantCase cases[] = {
      {"symlink to a victim's file", [] { std::ofstream("thesis.txt") << "thesis"; fs::create_symlink("thesis.txt", "AppLog.txt"); },
       "symbolic link", false},
      {"dangling symlink", [] { fs::create_symlink("created.txt", "AppLog.txt"); }, "symbolic link", false},
      {"FIFO without a reader", [] { mkfifo("AppLog.txt", 0666); }, "not a regular file", false},
      {"directory", [] { fs::create_directory("AppLog.txt"); }, "", false},
      {"hard link to a victim's file",
       [] { std::ofstream("thesis.txt") << "thesis"; fs::create_hard_link("thesis.txt", "AppLog.txt"); }, "hard link", false},
      {"another user's readable file",
       [] {
         std::ofstream("AppLog.txt") << "thesis";
         chmod("AppLog.txt", 0666);
         (void)!chown("AppLog.txt", kOtherUid, kOtherUid);
       },
       "another user", true},
  };
  for (const PlantCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !Root()) continue;  // only root can make a file another user owns
    fs::remove_all("AppLog.txt");
    fs::remove_all("thesis.txt");
    c.plant();
    struct stat before;
    ASSERT_EQ(lstat("AppLog.txt", &before), 0);
    std::string err;
    ASSERT_EQ(Start(&err, [] { kit::Log("a line for the log"); }), 0);
    EndKit();
    testing::internal::CaptureStderr();
    kit::Log("after the end");  // the fallback path makes the same checks
    const std::string late = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("AppLog.txt is not written"), std::string::npos) << err;
    EXPECT_NE(err.find(c.why), std::string::npos) << err;
    EXPECT_NE(err.find("a line for the log"), std::string::npos) << "the log goes to stderr instead";
    EXPECT_NE(late.find("after the end"), std::string::npos) << late;
    struct stat after;
    ASSERT_EQ(lstat("AppLog.txt", &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_size, before.st_size);
    if (fs::exists("thesis.txt")) {
      EXPECT_EQ(test_support::ReadFile("thesis.txt"), "thesis");
    }
    EXPECT_FALSE(fs::exists("created.txt"));
  }
}

TEST_F(LogLockTest, FifoWithAReaderIsNotWrittenTo) {
  ASSERT_EQ(mkfifo("AppLog.txt", 0600), 0);
  const int reader = open("AppLog.txt", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string err;
  ASSERT_EQ(Start(&err), 0);
  EndKit();
  char buffer[64];
  EXPECT_LE(read(reader, buffer, sizeof buffer), 0) << "nothing reached the reader";
  close(reader);
  EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
}

// The running instance's log keeps exactly what it had; the lock goes with the instance.
TEST_F(LogLockTest, SecondInstanceIsRefusedAndLeavesTheFirstOnesLogAlone) {
  test_support::ForkedChild first;
  first.Start([this] {
    kit_testing::Configure(options_);
    if (InitKit() != 0) return false;
    kit::Log("the first instance runs");
    return true;
  });
  const std::string before = test_support::ReadFile("AppLog.txt");
  ASSERT_NE(before.find("the first instance runs"), std::string::npos);
  std::string err;
  EXPECT_EQ(Start(&err), -1);
  EXPECT_NE(err.find("another instance is running"), std::string::npos) << err;
  EXPECT_EQ(test_support::ReadFile("AppLog.txt"), before);
  first.Finish();
  ASSERT_EQ(Start(&err), 0) << "the name died with the first instance: " << err;
  EXPECT_EQ(err, "");
  EndKit();
}

// A name bound first by another user neither blocks this user's game nor passes for an instance.
TEST_F(LogLockTest, LockSocketPlantedByAnotherUserDoesNotBlock) {
  if (!Root()) GTEST_SKIP() << "needs root to act as a second user";
  for (bool listening : {true, false}) {
    SCOPED_TRACE(listening ? "listening" : "bound only");
    test_support::ForkedChild planter;
    socklen_t length = 0;
    const sockaddr_un addr = LockAddress(length);
    planter.Start([&addr, length, listening] {
      if (setgid(kOtherUid) != 0 || setuid(kOtherUid) != 0) return false;
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      return bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0 && (!listening || listen(fd, 1) == 0);
    });
    std::string err;
    ASSERT_EQ(Start(&err), 0);
    EndKit();
    EXPECT_NE(err.find(listening ? "held by another user (uid 54321)" : "does not answer"), std::string::npos) << err;
    EXPECT_NE(err.find("starting without the single-instance lock"), std::string::npos) << err;
    EXPECT_NE(test_support::ReadFile("AppLog.txt").find("starting without the single-instance lock"), std::string::npos);
  }
}

// A lock file that cannot be used is reported as what it is, and the game starts without the lock.
TEST_F(LogLockTest, LockFileProblemsAreReportedAndTheStartGoesOn) {
  const PlantCase cases[] = {
      {"symlink to a file of the planter's choosing", [] { fs::create_symlink("chosen", "lock"); }, "symbolic link", false},
      {"folder that does not exist", [] { setenv("SHOOTER_LOCK_FILE", "missing/lock", 1); }, "No such file or directory",
       false},
      {"FIFO", [] { mkfifo("lock", 0666); }, "not a regular file", false},
      {"another user's file", [] {
         std::ofstream("lock") << "";
         (void)!chown("lock", kOtherUid, kOtherUid);
       }, "belongs to another user", true},
  };
  for (const PlantCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !Root()) continue;
    fs::remove_all("lock");
    setenv("SHOOTER_LOCK_FILE", "lock", 1);
    c.plant();
    std::string err;
    ASSERT_EQ(Start(&err), 0);
    EndKit();
    EXPECT_NE(err.find(c.why), std::string::npos) << err;
    EXPECT_NE(err.find("starting without the single-instance lock"), std::string::npos) << err;
    EXPECT_EQ(err.find("another instance"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists("chosen"));
  }
}

// XDG_RUNTIME_DIR holds the lock only when it is this user's private folder.
TEST_F(LogLockTest, RuntimeFolderIsUsedOnlyWhenPrivate) {
  fs::create_directory("shared");
  chmod("shared", 01777);
  fs::create_directory("private");
  chmod("private", 0700);
  setenv("XDG_RUNTIME_DIR", (dir_ / "shared").c_str(), 1);
  std::string err;
  ASSERT_EQ(Start(&err), 0);
  EXPECT_FALSE(fs::exists("shared/shooter-kit.lock"));
  EndKit();

  setenv("XDG_RUNTIME_DIR", (dir_ / "private").c_str(), 1);
  ASSERT_EQ(Start(&err), 0);
  struct stat st;
  ASSERT_EQ(stat("private/shooter-kit.lock", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const int other = open("private/shooter-kit.lock", O_RDWR);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "held while the kit runs";
  EndKit();
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
  EXPECT_EQ(err, "");
}

// The real game with the display taken away: SDL's invisible fallback is refused, and every failed
// start says why on stderr, not only in AppLog.txt.
TEST_F(LogLockTest, StartWithoutAUsableDisplayIsRefusedOnStderr) {
  struct {
    const char* env;
    int status;
    const char* says;  // on stderr and in AppLog.txt
  } const cases[] = {
      {"-SDL_VIDEODRIVER", 255, "no usable display"},
      {"SDL_VIDEODRIVER=nonexistent", 255, "SDL_Init failed: nonexistent not available"},
      // Asked for by name it starts (and then shows the missing map, until the test ends it).
      {"SDL_VIDEODRIVER=dummy", 0, "video driver dummy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env);
    fs::remove("AppLog.txt");
    test_support::Process game({{SHOOTER_GAME_BINARY},
                                dir_,
                                {"-DISPLAY", "-WAYLAND_DISPLAY", c.env, "SDL_AUDIODRIVER=dummy", "SHOOTER_LOCK_FILE=lock"},
                                "/dev/null",
                                dir_ / "stderr.txt"});
    ASSERT_TRUE(game.Started());
    if (c.status == 0) {
      // It runs on: its log names the driver once InitKit is through; then it is ended here.
      test_support::PollUntil([&] { return test_support::ReadFile("AppLog.txt").find(c.says) != std::string::npos; },
                              [&] { return game.Running(); });
      game.Signal(SIGKILL);
    }
    const test_support::Ended end = game.Wait();
    EXPECT_FALSE(end.hung);
    if (c.status != 0)
      EXPECT_EQ(end.status, c.status);
    else
      EXPECT_NE(end.status, 255);
    const std::string err = test_support::ReadFile("stderr.txt");
    EXPECT_NE(test_support::ReadFile("AppLog.txt").find(c.says), std::string::npos) << test_support::ReadFile("AppLog.txt");
    if (c.status != 0)
      EXPECT_NE(err.find(std::string("shooter: System: InitKit: ") + c.says), std::string::npos) << err;
    else
      EXPECT_EQ(err.find("InitKit"), std::string::npos) << err;
  }
}

// Whatever the second start's environment, it finds the first: the uid's socket is always held, and
// the runtime folder's file as well when there is a usable one.
TEST_F(LogLockTest, ASecondStartInAnotherEnvironmentIsStillRefused) {
  fs::create_directory("private");
  chmod("private", 0700);
  fs::create_directory("other");
  chmod("other", 0700);
  fs::create_directory("shared");
  chmod("shared", 01777);
  const std::string priv = (dir_ / "private").string(), other = (dir_ / "other").string(),
                    shared = (dir_ / "shared").string();
  struct {
    const char* name;
    const char* first;   // XDG_RUNTIME_DIR of each start; nullptr: unset
    const char* second;
    bool planted;        // the first start's lock file is a symlink another user planted
  } const cases[] = {
      {"private, then unset", priv.c_str(), nullptr, false},
      {"private, then empty", priv.c_str(), "", false},
      {"private, then another private folder", priv.c_str(), other.c_str(), false},
      {"unset, then private", nullptr, priv.c_str(), false},
      {"shared, then private", shared.c_str(), priv.c_str(), false},
      {"private with a planted lock file, then unset", priv.c_str(), nullptr, true},
  };
  auto use = [](const char* folder) {
    if (folder)
      setenv("XDG_RUNTIME_DIR", folder, 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("private/shooter-kit.lock");
    if (c.planted) fs::create_symlink("chosen", "private/shooter-kit.lock");
    use(c.first);
    testing::internal::CaptureStderr();
    test_support::ForkedChild first;
    first.Start([this] {
      kit_testing::Configure(options_);
      return InitKit() == 0;
    });
    const std::string firstErr = testing::internal::GetCapturedStderr();
    if (c.planted) {
      EXPECT_NE(firstErr.find("the single-instance lock rests on the per-user lock socket alone"), std::string::npos)
          << firstErr;
    }
    use(c.second);
    std::string err;
    EXPECT_EQ(Start(&err), -1);
    EXPECT_NE(err.find("another instance is running"), std::string::npos) << err;
    first.Finish();
    EXPECT_EQ(Start(&err), 0) << err;
    EndKit();
    EXPECT_FALSE(fs::exists("chosen"));
  }
}

// A log that cannot be written (here a file size limit, as a full disk would refuse) is said once
// on stderr with the reason; the rest of the log goes there, and the game goes on.
TEST_F(LogLockTest, ALogThatCannotBeWrittenIsSaidOnceAndTheGameGoesOn) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], 2);  // a pipe has no size limit
    const rlimit limit{2048, 2048};
    signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    kit_testing::Configure(options_);
    if (InitKit() != 0) _exit(4);
    for (int i = 0; i < 100; ++i) kit::Log("Test: line %d of a long log", i);
    ClearTargetScreen();
    PresentScreen();
    EndKit();
    kit::Log("Test: after the end");
    _exit(0);
  }
  close(out[1]);
  std::string err;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) err.append(buffer, std::size_t(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << err;
  const std::string said = "shooter: AppLog.txt cannot be written (File too large); the log goes to stderr";
  const std::size_t at = err.find(said);
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_EQ(err.find("cannot be written", at + said.size()), std::string::npos) << err;
  EXPECT_NE(err.find("Test: line 99 of a long log"), std::string::npos) << err;
  EXPECT_NE(err.find("System: EndKit"), std::string::npos) << err;
  EXPECT_NE(err.find("Test: after the end"), std::string::npos) << err;
  const std::string log = test_support::ReadFile("AppLog.txt");
  EXPECT_LE(log.size(), 2048u);
  EXPECT_EQ(log.find("line 99"), std::string::npos);
}

}  // namespace
