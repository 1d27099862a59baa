// The Finnish logo: reading and drawing the shipped LOGO.BMP on the headless
// console (no pacing), and how many reads the host is asked for.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "console/console.h"
#include "headless/headless_host.h"
#include "editions/edition.h"
#include "logo/byte_file.h"
#include "logo/logo.h"

using namespace guess;

namespace {

void read_and_draw_logo(benchmark::State& state) {
  const std::filesystem::path drive = GUESS_DRIVE_A_DIR;
  std::size_t reads = 0;
  for (auto _ : state) {
    HeadlessHost host;
    Console console(host, "GUESS_A ");
    ByteFiles files(console, drive);
    show_logo(FINNISH_EDITION, console, files);
    if (console.mode() != VideoMode::graphics) {
      state.SkipWithError("the shipped logo was not drawn");
      return;
    }
    reads = files.host_reads();
    benchmark::DoNotOptimize(console.graphics().pixels().data());
  }
  std::error_code ec;
  state.counters["host_reads"] = static_cast<double>(reads);
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(drive / "LOGO.BMP", ec));
}
BENCHMARK(read_and_draw_logo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
