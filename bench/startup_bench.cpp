// The whole process of a program with scripted input, as
// `printf '3\n\n' | guess_b > /dev/null` runs it: start, first screen, menu
// answer, farewell, the key, the end and the last screen written out.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

extern char** environ;

namespace {

// Runs the program once with `keys` on standard input; its exit status, or -1.
int run_once(std::string_view keys) {
  int in[2];
  if (pipe(in) != 0) return -1;
  // The keys are fewer than a pipe holds: written before the program starts.
  (void)!write(in[1], keys.data(), keys.size());
  close(in[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, in[0]);
  char* argv[] = {const_cast<char*>(GUESS_B_PATH), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, GUESS_B_PATH, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void start_to_end(benchmark::State& state) {
  for (auto _ : state) {
    if (run_once("3\n\n") != 0) {
      state.SkipWithError("the program did not end with status 0");
      return;
    }
  }
  state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(start_to_end)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
