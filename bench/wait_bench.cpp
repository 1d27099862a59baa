// Processor time while a program waits for a key on the real terminal host:
// the Swedish program runs in a pseudo-terminal, is brought to a wait, and
// its user and system time are read from /proc before and after some seconds.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/pty_program.h"

namespace {

constexpr auto WINDOW = std::chrono::seconds(4);

// Processor time of a process so far, in seconds, and how often it has gone to
// sleep: from the scheduler's account (nanoseconds) where the kernel keeps
// one, else from utime + stime (clock ticks).
struct CpuUse {
  double seconds = -1;
  double sleeps = 0;
  double resolution = 0;  // seconds
};

CpuUse cpu_use(pid_t pid) {
  CpuUse use;
  std::ifstream sched("/proc/" + std::to_string(pid) + "/sched");
  for (std::string line; std::getline(sched, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, line.find_first_of(" :"));
    const double value = std::atof(line.c_str() + colon + 1);
    if (key == "se.sum_exec_runtime") use.seconds = value / 1000.0, use.resolution = 1e-9;
    if (key == "nr_voluntary_switches") use.sleeps = value;
  }
  if (use.seconds >= 0) return use;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = all.rfind(')');  // the command name may hold blanks
  if (close == std::string::npos) return use;
  std::istringstream fields(all.substr(close + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stoull(f);
    if (i == 15) stime = std::stoull(f);
  }
  const auto ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  use.seconds = static_cast<double>(utime + stime) / ticks;
  use.resolution = 1.0 / ticks;
  return use;
}

// The scheduler state letter: S while it sleeps in a wait, Z once it has ended.
char run_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = all.rfind(')');
  return close != std::string::npos && close + 2 < all.size() ? all[close + 2] : '?';
}

// keys: what brings the program from its first screen to the wait measured.
void waiting(benchmark::State& state, const char* keys) {
  for (auto _ : state) {
    // 80 x 25; what it draws is read as it comes.
    guess::test::PtyProgram program({{GUESS_B_PATH}, {{"TERM", "xterm-256color"}}});
    if (!program.started()) {
      state.SkipWithError("could not start the program on a pseudo-terminal");
      return;
    }
    program.read_for(std::chrono::milliseconds(500));
    program.type(keys);
    program.read_for(std::chrono::milliseconds(500));
    const CpuUse before = cpu_use(program.pid());
    const auto t0 = std::chrono::steady_clock::now();
    program.read_for(WINDOW);
    const CpuUse after = cpu_use(program.pid());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // It must have drawn its screen and still be waiting, not have ended.
    if (before.seconds < 0 || after.seconds < 0 || program.output().size() < 500 || run_state(program.pid()) == 'Z') {
      state.SkipWithError("the program is not waiting on its screen");
      return;
    }
    state.SetIterationTime(wall);
    state.counters["cpu_ms_per_s"] = (after.seconds - before.seconds) * 1000.0 / wall;
    state.counters["wakeups_per_s"] = (after.sleeps - before.sleeps) / wall;
    state.counters["resolution_ms"] = after.resolution * 1000.0;
    state.counters["screen_bytes"] = static_cast<double>(program.output().size());
  }
}

// The menu prompt: line input waiting for its first key.
BENCHMARK_CAPTURE(waiting, line_input_at_menu, "")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
// The best-result screen: wait_key.
BENCHMARK_CAPTURE(waiting, wait_key_best_result, "2\r")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
