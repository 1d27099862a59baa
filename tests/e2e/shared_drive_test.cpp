// Several programs at once on one drive that has no logo: each creates the
// missing file, finds it empty and deletes it again, while the others do the
// same with the same name. Every one must end with the missing-logo message
// and leave nothing behind, however their steps interleave.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/every_edition.h"

extern char** environ;

namespace guess::e2e {
namespace {

const std::string BIN = GUESS_BIN_DIR;
constexpr int ROUNDS = 200;
// The Finnish farewell then the logo: quit at the menu, one key on the farewell screen.
constexpr std::string_view KEYS = "3\nk";
const std::string LOGO_MISSING =
    ShownTexts(*first_edition_that([](const Edition& e) { return e.shows_logo; }).edition).logo_not_found;

struct Running {
  pid_t pid = -1;
  int keys = -1;    // the write end of its standard input
  int screen = -1;  // the read end of its standard output
};

// Starts guess_a on the drive with pipes for its keys and its last screen.
Running start(const std::vector<char*>& env) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  const std::string program = BIN + "/guess_a";
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  Running r;
  const int err = posix_spawn(&r.pid, program.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (err != 0) throw std::runtime_error("posix_spawn failed");
  r.keys = in[1];
  r.screen = out[0];
  return r;
}

std::string read_all(int fd) {
  std::string s;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    s.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return s;
}

class SharedDrive : public ::testing::TestWithParam<int> {};

TEST_P(SharedDrive, EveryProgramReportsTheMissingLogoAndNothingStays) {
  const int programs = GetParam();
  char tmpl[] = "/tmp/guess-shared-drive-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path drive = tmpl;
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string_view(*e).rfind("GUESS_DRIVE_A=", 0) != 0) env_text.emplace_back(*e);
  env_text.push_back("GUESS_DRIVE_A=" + drive.string());
  std::vector<char*> env;
  for (std::string& s : env_text) env.push_back(s.data());
  env.push_back(nullptr);

  const auto began = std::chrono::steady_clock::now();
  for (int round = 0; round < ROUNDS && !HasFailure(); ++round) {
    std::vector<Running> running;
    for (int i = 0; i < programs; ++i) running.push_back(start(env));
    // All of them are waiting at the menu: the keys go out together, so that
    // their opens and deletions meet.
    for (const Running& r : running) {
      EXPECT_EQ(write(r.keys, KEYS.data(), KEYS.size()), static_cast<ssize_t>(KEYS.size()));
      close(r.keys);
    }
    for (int i = 0; i < programs; ++i) {
      // The last screen is small enough for the pipe: read it once the program has ended.
      int status = 0;
      ASSERT_EQ(waitpid(running[i].pid, &status, 0), running[i].pid);
      const std::string screen = read_all(running[i].screen);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "round " << round << ", program " << i << ", status " << status << "\n" << screen;
      EXPECT_NE(screen.find(LOGO_MISSING), std::string::npos) << "round " << round << ", program " << i << "\n"
                                                               << screen;
    }
    EXPECT_TRUE(std::filesystem::is_empty(drive)) << "round " << round << " left a file on the drive";
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  std::printf("%d rounds of %d programs: %lld ms\n", ROUNDS, programs, static_cast<long long>(took.count()));
  std::filesystem::remove_all(drive);
}

INSTANTIATE_TEST_SUITE_P(Programs, SharedDrive, ::testing::Values(2, 8),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "AtOnce"; });

}  // namespace
}  // namespace guess::e2e
