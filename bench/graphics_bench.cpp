// The graphics display: the bytes of the whole logo phase with the shipped
// LOGO.BMP for each presenter (every frame a real display is sent, on the
// pacer's schedule), and the cost of one paced sixel frame at large cells.
#include <benchmark/benchmark.h>

#include <chrono>

#include "console/console.h"
#include "editions/edition.h"
#include "headless/paced_frames.h"
#include "logo/byte_file.h"
#include "logo/logo.h"
#include "terminal_codec/graphics_display.h"
#include "graphics/renderer.h"

using namespace guess;

namespace {

struct PhaseFigures {
  std::size_t bytes = 0;
  int frames = 0;
  double longest_render_ms = 0;
};

PhaseFigures logo_phase(GraphicsTarget target, TerminalSize size, std::size_t budget) {
  GraphicsRenderer renderer(target);
  PhaseFigures f;
  PacedFrameHost host([&](const Frame& frame) {
    std::string out;
    const auto t0 = std::chrono::steady_clock::now();
    renderer.render(*frame.graphics, size, out, budget);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
    f.longest_render_ms = std::max(f.longest_render_ms, took.count());
    f.bytes += out.size();
    ++f.frames;
  });
  Console console(host, "GUESS_A ");
  ByteFiles files(console, GUESS_DRIVE_A_DIR);
  show_logo(FINNISH_EDITION, console, files);
  // The end presents the finished picture whole.
  std::string out;
  renderer.render(console.graphics(), size, out);
  f.bytes += out.size();
  return f;
}

void run_phase(benchmark::State& state, GraphicsTarget target, TerminalSize size, std::size_t budget) {
  PhaseFigures f;
  for (auto _ : state) f = logo_phase(target, size, budget);
  state.counters["logo_phase_KB"] = static_cast<double>(f.bytes) / 1000.0;
  state.counters["frames"] = f.frames;
  state.counters["longest_frame_ms"] = f.longest_render_ms;
}

constexpr std::size_t SIXEL_FRAME_PIXELS = GraphicsDisplay::PACED_FRAME_PIXELS;  // as the terminal host uses

void kitty_80x25(benchmark::State& s) {
  run_phase(s, {Presenter::kitty, ColorDepth::truecolor, 10, 20, true}, {25, 80, 800, 500}, GraphicsDisplay::UNBOUNDED);
}
void sixel_80x26_cells_8x16(benchmark::State& s) {
  run_phase(s, {Presenter::sixel, ColorDepth::truecolor, 8, 16, true}, {26, 80, 640, 416}, SIXEL_FRAME_PIXELS);
}
void sixel_80x25_cells_8x16(benchmark::State& s) {
  run_phase(s, {Presenter::sixel, ColorDepth::truecolor, 8, 16, true}, {25, 80, 640, 400}, SIXEL_FRAME_PIXELS);
}
void sixel_80x25_cells_32x64(benchmark::State& s) {
  run_phase(s, {Presenter::sixel, ColorDepth::truecolor, 32, 64, true}, {25, 80, 2560, 1600}, SIXEL_FRAME_PIXELS);
}
// The largest cell the display takes from a window (larger is treated as unknown): bands in pieces.
void sixel_80x25_cells_128x256(benchmark::State& s) {
  run_phase(s, {Presenter::sixel, ColorDepth::truecolor, 128, 256, true}, {25, 80, 80 * 128, 25 * 256},
            SIXEL_FRAME_PIXELS);
}
void blocks_truecolor(benchmark::State& s) {
  run_phase(s, {Presenter::blocks, ColorDepth::truecolor, 0, 0, true}, {25, 80}, GraphicsDisplay::UNBOUNDED);
}
void blocks_256(benchmark::State& s) {
  run_phase(s, {Presenter::blocks, ColorDepth::ansi256, 0, 0, true}, {25, 80}, GraphicsDisplay::UNBOUNDED);
}
void blocks_16(benchmark::State& s) {
  run_phase(s, {Presenter::blocks, ColorDepth::ansi16, 0, 0, true}, {25, 80}, GraphicsDisplay::UNBOUNDED);
}
BENCHMARK(kitty_80x25)->Unit(benchmark::kMillisecond);
BENCHMARK(sixel_80x26_cells_8x16)->Unit(benchmark::kMillisecond);
BENCHMARK(sixel_80x25_cells_8x16)->Unit(benchmark::kMillisecond);
BENCHMARK(sixel_80x25_cells_32x64)->Unit(benchmark::kMillisecond);
BENCHMARK(sixel_80x25_cells_128x256)->Unit(benchmark::kMillisecond);
BENCHMARK(blocks_truecolor)->Unit(benchmark::kMillisecond);
BENCHMARK(blocks_256)->Unit(benchmark::kMillisecond);
BENCHMARK(blocks_16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
