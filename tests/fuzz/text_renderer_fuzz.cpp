// The text renderer on screens made by arbitrary operations: after every
// frame, the terminal model that reads its bytes must show the screen, with no
// sequence it does not know, for terminals with and without bce, in both
// colour modes, at several sizes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/terminal_model.h"
#include "terminal_codec/text_renderer.h"

using namespace guess;

namespace {

constexpr TerminalSize SIZES[] = {{25, 80}, {24, 80}, {40, 100}, {10, 30}};

void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool bce = data[0] & 1;
  const TextColors colors = data[0] & 2 ? TextColors::truecolor : data[0] & 0x40 ? TextColors::none : TextColors::ansi16;
  TerminalSize term_size = SIZES[(data[0] >> 2) % 4];
  TextRenderer renderer(colors, bce);
  test::TerminalModel term(term_size, colors, bce);
  TextScreen screen;
  std::size_t i = 1;
  auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
  CursorShape cursor = CursorShape::hidden;
  int frames = 0;
  while (i < size && frames < 64) {
    ConsoleState& st = screen.state();
    const std::uint8_t op = next();
    switch (op % 9) {
      case 0: {  // a cell
        const int r = next() % TEXT_ROWS + 1, c = next() % TEXT_COLUMNS + 1;
        screen.put_cell(r, c, Cell{next(), next()});
        continue;
      }
      case 1:  // a text at the cursor
        st.foreground = next() % 32;
        st.background = next() % 8;
        for (int n = next() % 90; n > 0; --n) screen.print_char(next());
        continue;
      case 2:
        screen.line_end();
        continue;
      case 3:
        st.background = next() % 8;
        screen.clear();
        continue;
      case 4:
        st.cursor_row = next() % TEXT_ROWS + 1;
        st.cursor_col = next() % (TEXT_COLUMNS + 1) + 1;
        continue;
      case 5:
        st.key_line_shown = next() & 1;
        screen.draw_row_25();
        continue;
      case 6: {  // a resize: the terminal keeps nothing known
        const TerminalSize now = SIZES[next() % 4];
        if (now.rows != term_size.rows || now.cols != term_size.cols) {
          term_size = now;
          term = test::TerminalModel(term_size, colors, bce);
        }
        renderer.invalidate();
        continue;
      }
      case 7:
        cursor = static_cast<CursorShape>(next() % 3);
        continue;
      default:
        break;
    }
    // A frame.
    std::string out;
    renderer.render(screen, cursor, term_size, out);
    ++frames;
    if (std::string e = term.feed(out); !e.empty()) fail("frame " + std::to_string(frames) + ": " + e);
    if (!fits(term_size)) continue;
    if (std::string e = term.differs(screen, cursor); !e.empty()) fail("frame " + std::to_string(frames) + ": " + e);
  }
  return 0;
}
