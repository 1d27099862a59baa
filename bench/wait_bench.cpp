// Processor time while a program waits for a key on the real terminal host:
// the Swedish program runs in a pseudo-terminal, is brought to a wait, and
// its user and system time are read from /proc before and after some seconds.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

// A program on a pseudo-terminal of 80 x 25 whose output is read and dropped.
class PtyProgram {
 public:
  explicit PtyProgram(const char* path) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      execl(path, path, static_cast<char*>(nullptr));
      _exit(127);
    }
    reader_ = std::thread([this] {
      char buf[4096];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        received_ += static_cast<std::size_t>(n);
      }
    });
  }
  ~PtyProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    stop_ = true;
    reader_.join();
    close(master_);
  }
  bool started() const { return pid_ > 0 && master_ >= 0; }
  void type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }
  pid_t pid() const { return pid_; }
  std::size_t received() const { return received_; }
  // The scheduler state letter: S while it sleeps in a wait, Z once it has ended.
  char run_state() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() ? all[close + 2] : '?';
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> received_{0};
  std::thread reader_;
};

// keys: what brings the program from its first screen to the wait measured.
void waiting(benchmark::State& state, const char* keys) {
  for (auto _ : state) {
    PtyProgram program(GUESS_B_PATH);
    if (!program.started()) {
      state.SkipWithError("could not start the program on a pseudo-terminal");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    program.type(keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const CpuUse before = cpu_use(program.pid());
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(WINDOW);
    const CpuUse after = cpu_use(program.pid());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // It must have drawn its screen and still be waiting, not have ended.
    if (before.seconds < 0 || after.seconds < 0 || program.received() < 500 || program.run_state() == 'Z') {
      state.SkipWithError("the program is not waiting on its screen");
      return;
    }
    state.SetIterationTime(wall);
    state.counters["cpu_ms_per_s"] = (after.seconds - before.seconds) * 1000.0 / wall;
    state.counters["wakeups_per_s"] = (after.sleeps - before.sleeps) / wall;
    state.counters["resolution_ms"] = after.resolution * 1000.0;
    state.counters["screen_bytes"] = static_cast<double>(program.received());
  }
}

// The menu prompt: line input waiting for its first key.
BENCHMARK_CAPTURE(waiting, line_input_at_menu, "")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
// The best-result screen: wait_key.
BENCHMARK_CAPTURE(waiting, wait_key_best_result, "2\r")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
