#include "web/browser/browser_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/host_rules.h"
#include "console/font8x16.h"
#include "console/pacer.h"
#include "console/program_end.h"
#include "web/page_colors.h"
#include "web/page_keys.h"

// The page's side (web/page/host.js) is reached through Module.page.
// clang-format off
EM_JS(void, page_set_tables, (const void* cells, const void* glyphs, const void* colors), {
  Module.page.setTables(HEAPU16.slice(cells >> 1, (cells >> 1) + 4096), HEAPU32.slice(glyphs >> 2, (glyphs >> 2) + 256),
                        HEAPU8.slice(colors, colors + 48));
});
EM_JS(void, page_show_text, (const void* cells, int row, int col, int cursor), {
  Module.page.showText(HEAPU8.subarray(cells, cells + 4000), row, col, cursor);
});
EM_JS(void, page_show_graphics, (const void* pixels, const void* rgb), {
  Module.page.showGraphics(HEAPU8.subarray(pixels, pixels + 64000), HEAPU8.subarray(rgb, rgb + 768));
});
// The next key event: -1 when none waits; else its modifiers (1 Shift, 2 Ctrl,
// 4 Alt, 8 pasted text) with the key's name and place, or the text, in buf
// (separated by a 0 byte).
EM_JS(int, page_take_event, (char* buf, int size), {
  const e = Module.page.takeEvent();
  if (!e) return -1;
  stringToUTF8(e.text + String.fromCharCode(0) + (e.code || ""), buf, size);
  return (e.shift ? 1 : 0) | (e.ctrl ? 2 : 0) | (e.alt ? 4 : 0) | (e.paste ? 8 : 0);
});
EM_JS(void, page_drop_events, (), { Module.page.dropEvents(); });
// Resolves when a key event waits, or after ms milliseconds (at least 0).
EM_ASYNC_JS(void, page_wait_event, (int ms), { await Module.page.waitEvent(Math.max(0, ms)); });
// Resolves when a key event waits, without a time limit.
EM_ASYNC_JS(void, page_wait_key, (), { await Module.page.waitEvent(null); });
EM_JS(void, page_beep, (), { Module.page.beep(); });
EM_JS(double, page_now_ms, (), { return performance.now(); });
EM_JS(void, page_time_of_day, (int* out), {
  const d = new Date();
  HEAP32[out >> 2] = d.getHours();
  HEAP32[(out >> 2) + 1] = d.getMinutes();
  HEAP32[(out >> 2) + 2] = d.getSeconds();
  HEAP32[(out >> 2) + 3] = Math.floor(d.getMilliseconds() / 10);
});
EM_JS(void, page_program_ended, (int status, const char* how), { Module.page.programEnded(status, UTF8ToString(how)); });
// clang-format on

namespace guess {

namespace {

static_assert(sizeof(Cell) == 2, "the page reads the cells as character, attribute pairs");

// Longest piece of an event's text taken at once; the page splits longer pastes.
constexpr int EVENT_TEXT_SIZE = 4096;

class BrowserHost final : public Host {
 public:
  BrowserHost() {
    std::array<std::uint32_t, 256> glyphs{};
    for (int b = 0; b < 256; ++b) glyphs[b] = cp437_to_unicode(static_cast<std::uint8_t>(b));
    // The text screen's cells as the VGA shows them: 9 x 16 dots, 16 rows of 9 bits per character.
    std::array<std::uint16_t, 256 * 16> cells{};
    for (int b = 0; b < 256; ++b)
      for (int y = 0; y < 16; ++y) cells[b * 16 + y] = nine_dot_row(static_cast<std::uint8_t>(b), y);
    page_set_tables(cells.data(), glyphs.data(), text_colors_rgb().data());
  }

  std::optional<Key> poll_key() override {
    while (keys_.empty() && take_event()) {
    }
    return keys_.pop();
  }

  WaitOutcome wait_for_input() override {
    if (keys_.empty()) page_wait_key();
    return WaitOutcome::ready;
  }

  void drop_type_ahead() override {
    keys_.clear();
    page_drop_events();
  }

  void present(const Frame& frame) override {
    if (frame.mode == VideoMode::graphics && frame.graphics) {
      const PaletteRgb rgb = palette_rgb(frame.graphics->palette());
      page_show_graphics(frame.graphics->pixels().data(), rgb.data());
      return;
    }
    if (!frame.text) return;
    const ConsoleState& s = frame.text->state();
    page_show_text(&frame.text->cell(1, 1), s.cursor_row, s.cursor_col, static_cast<int>(frame.cursor));
  }

  void beep() override { page_beep(); }

  void pause(std::chrono::milliseconds how_long) override { emscripten_sleep(static_cast<unsigned>(how_long.count())); }

  // The program runs on the page's only thread: a frame is seen when the
  // browser gets its turn, and the sleep is that turn. So a frame goes out
  // with every sleep, and when one is due while behind, with a turn of no
  // length.
  void pace(const Frame& frame, PaceStep step) override {
    if (!pacer_.add_step(step)) return;
    const std::uint64_t now = page_now_ns();
    const Pacer::Plan plan = pacer_.plan(now);
    if (!plan.present && plan.sleep_until_ns == 0) return;
    present(frame);
    const std::uint64_t wait = plan.sleep_until_ns > now ? plan.sleep_until_ns - now : 0;
    emscripten_sleep(static_cast<unsigned>((wait + 500'000) / 1'000'000));
    const std::uint64_t shown = page_now_ns();
    pacer_.presented(shown, shown);
  }

  TimeOfDay time_of_day() override {
    int t[4] = {};
    page_time_of_day(t);
    return TimeOfDay{t[0], t[1], t[2], t[3]};
  }

  // The finished picture is seen for a while before the text mode blanks it;
  // keys pressed while it was drawn, and the one that cuts the hold short, are dropped.
  void hold_picture() override {
    guess::hold_picture({.drop_type_ahead = [this] { drop_type_ahead(); },
                         .key_waiting = [this] { return poll_key().has_value(); },
                         .wait_until = [](std::chrono::steady_clock::time_point end) {
                           // A hold already over still waits no time, never without a limit.
                           const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                               end - std::chrono::steady_clock::now());
                           page_wait_event(static_cast<int>(std::max<std::int64_t>(0, left.count())) + 1);
                           return true;
                         }});
  }

 private:
  // Turns the next waiting event of the page into keys; false when none waits.
  bool take_event() {
    std::string buf(EVENT_TEXT_SIZE, '\0');
    const int flags = page_take_event(buf.data(), EVENT_TEXT_SIZE);
    if (flags < 0) return false;
    const std::size_t end = buf.find('\0'), code_end = buf.find('\0', end + 1);
    const std::string_view text = std::string_view(buf).substr(0, end);
    const std::string_view code = std::string_view(buf).substr(end + 1, code_end - end - 1);
    const std::vector<PageKey> keys =
        (flags & 8) ? pasted_keys(text)
                    : page_keys(PageKeyEvent{text, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, code});
    for (const PageKey& k : keys) {
      if (k.kind == PageKey::Kind::key) keys_.push(k.key);
      if (k.kind == PageKey::Kind::beep) beep();
    }
    return true;
  }

  static std::uint64_t page_now_ns() { return static_cast<std::uint64_t>(page_now_ms() * 1e6); }

  KeyQueue keys_;
  Pacer pacer_;
};

}  // namespace

int run_page_program(const Edition& edition, LogoDisplay show_logo) {
  // Drive A: is a folder of the page's own file system, filled by the page.
  setenv("GUESS_DRIVE_A", "/drive_a", 0);
  ProgramEnd end;
  try {
    BrowserHost host;
    end = run_to_end(host, edition.module_name, [&](Console& console) { run_program(edition, console, show_logo); });
  } catch (const std::exception& e) {
    page_program_ended(1, e.what());
    return 1;
  }
  const char* how = end.kind == ProgramEnd::Kind::fatal_error ? "fatal error"
                    : end.kind == ProgramEnd::Kind::break_key ? "break"
                                                              : "end";
  page_program_ended(end.exit_code, how);
  return end.exit_code;
}

}  // namespace guess
