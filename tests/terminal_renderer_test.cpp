#include "terminal/text_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"

namespace guess {
namespace {

// A small terminal that understands what the renderer sends: cursor moves,
// clearing, SGR colours and blink, cursor visibility and shape, UTF-8 text.
class MiniTerminal {
 public:
  MiniTerminal(TerminalSize size, TextColors colors) : size_(size), colors_(colors) {
    grid_.assign(size.rows, std::vector<Cell>(size.cols, Cell{' ', 0x07}));
  }

  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "only CSI sequences expected";
        std::size_t j = i + 2;
        while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7E)) ++j;
        ASSERT_LT(j, bytes.size());
        csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
        i = j + 1;
        continue;
      }
      ASSERT_GE(b, 0x20) << "control byte " << int(b) << " sent as text";
      char32_t u = b;
      std::size_t len = 1;
      if (b >= 0xF0) { u = b & 7; len = 4; }
      else if (b >= 0xE0) { u = b & 15; len = 3; }
      else if (b >= 0xC0) { u = b & 31; len = 2; }
      for (std::size_t k = 1; k < len; ++k) u = (u << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      i += len;
      put(u);
    }
  }

  Cell cell(int r, int c) const { return grid_[r - 1][c - 1]; }
  bool cursor_visible() const { return cursor_visible_; }
  CursorShape shape() const { return shape_; }
  int row() const { return row_; }
  int col() const { return col_; }
  int sync_depth() const { return sync_; }

 private:
  static int number(std::string_view s) { return s.empty() ? 0 : std::stoi(std::string(s)); }
  static std::vector<int> numbers(std::string_view s) {
    std::vector<int> v;
    std::size_t start = 0;
    for (;;) {
      const std::size_t semi = s.find(';', start);
      v.push_back(number(s.substr(start, semi - start)));
      if (semi == std::string_view::npos) break;
      start = semi + 1;
    }
    return v;
  }

  void csi(std::string_view params, char final) {
    if (params == "?2026" && final == 'h') { ++sync_; return; }
    if (params == "?2026" && final == 'l') { --sync_; return; }
    if (params == "?25" && final == 'h') { cursor_visible_ = true; return; }
    if (params == "?25" && final == 'l') { cursor_visible_ = false; return; }
    if (final == 'q') {
      shape_ = params == "2 " ? CursorShape::block : params == "4 " ? CursorShape::underline : CursorShape::hidden;
      return;
    }
    if (final == 'H') {
      const auto v = numbers(params);
      row_ = v.size() > 0 && v[0] ? v[0] : 1;
      col_ = v.size() > 1 && v[1] ? v[1] : 1;
      return;
    }
    if (final == 'J') {
      ASSERT_EQ(params, "2");
      for (auto& r : grid_) r.assign(size_.cols, Cell{' ', 0x07});
      return;
    }
    if (final == 'm') {
      const auto v = numbers(params);
      for (std::size_t k = 0; k < v.size(); ++k) {
        const int p = v[k];
        if (p == 0) { fg_ = 7; bg_ = 0; blink_ = false; }
        else if (p == 5) blink_ = true;
        else if (p >= 30 && p <= 37) { ASSERT_EQ(colors_, TextColors::ansi16); fg_ = from_ansi(p - 30); }
        else if (p >= 90 && p <= 97) { ASSERT_EQ(colors_, TextColors::ansi16); fg_ = 8 + from_ansi(p - 90); }
        else if (p >= 40 && p <= 47) { ASSERT_EQ(colors_, TextColors::ansi16); bg_ = from_ansi(p - 40); }
        else if ((p == 38 || p == 48) && k + 4 < v.size() && v[k + 1] == 2) {
          ASSERT_EQ(colors_, TextColors::truecolor);
          const int pc = from_rgb(v[k + 2], v[k + 3], v[k + 4]);
          ASSERT_GE(pc, 0) << "not a PC colour";
          (p == 38 ? fg_ : bg_) = pc;
          k += 4;
        } else {
          FAIL() << "unexpected SGR " << p;
        }
      }
      return;
    }
    FAIL() << "unexpected CSI " << params << final;
  }

  static int from_ansi(int a) {
    static constexpr int ANSI_TO_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ANSI_TO_PC[a];
  }
  static int from_rgb(int r, int g, int b) {
    static constexpr int RGB[16][3] = {{0, 0, 0},       {0, 0, 170},    {0, 170, 0},     {0, 170, 170},
                                       {170, 0, 0},     {170, 0, 170},  {170, 85, 0},    {170, 170, 170},
                                       {85, 85, 85},    {85, 85, 255},  {85, 255, 85},   {85, 255, 255},
                                       {255, 85, 85},   {255, 85, 255}, {255, 255, 85},  {255, 255, 255}};
    for (int i = 0; i < 16; ++i)
      if (RGB[i][0] == r && RGB[i][1] == g && RGB[i][2] == b) return i;
    return -1;
  }

  void put(char32_t u) {
    ASSERT_GE(row_, 1);
    ASSERT_LE(row_, size_.rows);
    ASSERT_LE(col_, size_.cols) << "text written past the last column";
    const int byte = unicode_to_cp437(u);
    ASSERT_GE(byte, 0);
    grid_[row_ - 1][col_ - 1] =
        Cell{byte == ' ' ? std::uint8_t(' ') : static_cast<std::uint8_t>(byte),
             static_cast<std::uint8_t>(bg_ * 16 + fg_ + (blink_ ? 128 : 0))};
    ++col_;
  }

  TerminalSize size_;
  TextColors colors_;
  std::vector<std::vector<Cell>> grid_;
  int row_ = 1, col_ = 1, fg_ = 7, bg_ = 0, sync_ = 0;
  bool blink_ = false, cursor_visible_ = true;
  CursorShape shape_ = CursorShape::block;
};

// What the terminal must show of a cell: byte 0 is drawn as a blank.
Cell visible(Cell c) { return Cell{c.ch == 0 ? std::uint8_t(' ') : c.ch, c.attr}; }

void expect_same(const MiniTerminal& term, const TextScreen& screen, TerminalSize size, CursorShape cursor,
                 const std::string& what) {
  const int rows = std::min(size.rows, TEXT_ROWS);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= TEXT_COLUMNS; ++c) {
      const Cell want = visible(screen.cell(r, c)), got = term.cell(r, c);
      ASSERT_TRUE(want == got) << what << " row " << r << " col " << c << ": want " << int(want.ch) << "/"
                               << int(want.attr) << " got " << int(got.ch) << "/" << int(got.attr);
    }
  EXPECT_EQ(term.sync_depth(), 0) << what;
  EXPECT_EQ(term.cursor_visible(), cursor != CursorShape::hidden) << what;
  if (cursor != CursorShape::hidden) {
    EXPECT_EQ(term.shape(), cursor) << what;
    EXPECT_EQ(term.row(), std::min(screen.state().cursor_row, rows)) << what;
    EXPECT_EQ(term.col(), std::min(screen.state().cursor_col, TEXT_COLUMNS)) << what;
  }
}

TEST(TextRenderer, TerminalAlwaysShowsTheModel) {
  struct Setup {
    TerminalSize size;
    TextColors colors;
  };
  for (const Setup& s : {Setup{{25, 80}, TextColors::ansi16}, Setup{{25, 80}, TextColors::truecolor},
                         Setup{{24, 80}, TextColors::ansi16}, Setup{{50, 132}, TextColors::truecolor}}) {
    std::mt19937 rng(7);
    TextScreen screen;
    TextRenderer renderer(s.colors);
    MiniTerminal term(s.size, s.colors);
    for (int frame = 0; frame < 60; ++frame) {
      const int changes = frame == 0 ? 2000 : static_cast<int>(rng() % 40);
      for (int k = 0; k < changes; ++k)
        screen.put_cell(static_cast<int>(rng() % 25) + 1, static_cast<int>(rng() % 80) + 1,
                        Cell{static_cast<std::uint8_t>(rng() % 256), static_cast<std::uint8_t>(rng() % 256)});
      screen.state().cursor_row = static_cast<int>(rng() % 25) + 1;
      screen.state().cursor_col = static_cast<int>(rng() % 81) + 1;
      const CursorShape cursor = static_cast<CursorShape>(rng() % 3);
      std::string out;
      renderer.render(screen, cursor, s.size, out);
      term.feed(out);
      expect_same(term, screen, s.size, cursor,
                  "frame " + std::to_string(frame) + " size " + std::to_string(s.size.rows));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(TextRenderer, FirstFrameClearsThenOnlyChangesAreSent) {
  TextScreen screen;
  TextRenderer renderer(TextColors::ansi16);
  std::string first;
  renderer.render(screen, CursorShape::hidden, {25, 80}, first);
  EXPECT_EQ(first.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_NE(first.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_TRUE(first.ends_with("\x1b[?2026l"));
  // One attribute for the whole blank screen: the SGR is sent once.
  EXPECT_EQ(first.find("\x1b[0;"), first.rfind("\x1b[0;"));

  std::string same;
  renderer.render(screen, CursorShape::hidden, {25, 80}, same);
  EXPECT_EQ(same, "");

  screen.put_cell(10, 40, Cell{0x84, 0x02});
  std::string one;
  renderer.render(screen, CursorShape::hidden, {25, 80}, one);
  EXPECT_EQ(one, "\x1b[?2026h\x1b[10;40H\x1b[0;32;40m\xc3\xa4\x1b[?2026l");

  // Neighbouring changes in one attribute: one move, one SGR.
  for (int c = 1; c <= 5; ++c) screen.put_cell(3, c, Cell{static_cast<std::uint8_t>('a' + c), 0x02});
  std::string run;
  renderer.render(screen, CursorShape::hidden, {25, 80}, run);
  EXPECT_EQ(run, "\x1b[?2026h\x1b[3;1Hbcdef\x1b[?2026l");
}

TEST(TextRenderer, ColoursInBothModes) {
  struct Case {
    std::uint8_t attr;
    std::string ansi16, truecolor;
  };
  const Case cases[] = {
      {0x07, "\x1b[0;37;40m", "\x1b[0;38;2;170;170;170;48;2;0;0;0m"},
      {0x02, "\x1b[0;32;40m", "\x1b[0;38;2;0;170;0;48;2;0;0;0m"},
      {0x01, "\x1b[0;34;40m", "\x1b[0;38;2;0;0;170;48;2;0;0;0m"},
      {0x04, "\x1b[0;31;40m", "\x1b[0;38;2;170;0;0;48;2;0;0;0m"},
      {0x06, "\x1b[0;33;40m", "\x1b[0;38;2;170;85;0;48;2;0;0;0m"},
      {0x09, "\x1b[0;94;40m", "\x1b[0;38;2;85;85;255;48;2;0;0;0m"},
      {0x0C, "\x1b[0;91;40m", "\x1b[0;38;2;255;85;85;48;2;0;0;0m"},
      {0x0E, "\x1b[0;93;40m", "\x1b[0;38;2;255;255;85;48;2;0;0;0m"},
      {0x08, "\x1b[0;90;40m", "\x1b[0;38;2;85;85;85;48;2;0;0;0m"},
      {0x84, "\x1b[0;5;31;40m", "\x1b[0;5;38;2;170;0;0;48;2;0;0;0m"},  // red, blinking (colour 20)
      {0x1F, "\x1b[0;97;44m", "\x1b[0;38;2;255;255;255;48;2;0;0;170m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sgr_for_attribute(c.attr, TextColors::ansi16), c.ansi16) << int(c.attr);
    EXPECT_EQ(sgr_for_attribute(c.attr, TextColors::truecolor), c.truecolor) << int(c.attr);
  }
}

TEST(TextRenderer, CursorOnlyWhileALineIsEdited) {
  TextScreen screen;
  TextRenderer renderer(TextColors::ansi16);
  std::string out;
  renderer.render(screen, CursorShape::hidden, {25, 80}, out);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);

  screen.state().cursor_row = 5;
  screen.state().cursor_col = 81;  // a full row shows the cursor on its last column
  out.clear();
  renderer.render(screen, CursorShape::underline, {25, 80}, out);
  EXPECT_EQ(out, "\x1b[?2026h\x1b[5;80H\x1b[4 q\x1b[?25h\x1b[?2026l");

  out.clear();
  renderer.render(screen, CursorShape::block, {25, 80}, out);
  EXPECT_EQ(out, "\x1b[?2026h\x1b[5;80H\x1b[2 q\x1b[?2026l");

  out.clear();
  renderer.render(screen, CursorShape::hidden, {25, 80}, out);
  EXPECT_EQ(out, "\x1b[?2026h\x1b[?25l\x1b[?2026l");
}

TEST(TextRenderer, Row25OnlyOnATallEnoughTerminal) {
  TextScreen screen;
  screen.put_cell(25, 1, Cell{'K', 0x07});
  screen.put_cell(24, 1, Cell{'L', 0x07});
  TextRenderer renderer(TextColors::ansi16);
  std::string out;
  renderer.render(screen, CursorShape::hidden, {24, 80}, out);
  EXPECT_EQ(out.find("\x1b[25;"), std::string::npos);
  EXPECT_EQ(out.find('K'), std::string::npos);
  EXPECT_NE(out.find('L'), std::string::npos);
}

TEST(TextRenderer, SmallTerminalShowsANoticeThenTheGameWhenLargeEnough) {
  TextScreen screen;
  screen.put_cell(1, 1, Cell{'G', 0x02});
  TextRenderer renderer(TextColors::ansi16);
  std::string out;
  renderer.render(screen, CursorShape::hidden, {25, 79}, out);
  EXPECT_NE(out.find("Please make the window at least 80 x 24 (now 79 x 25)."), std::string::npos);
  EXPECT_EQ(out.find('G'), std::string::npos);

  // The game goes on underneath; nothing more is sent while the size stays.
  screen.put_cell(2, 1, Cell{'H', 0x02});
  out.clear();
  renderer.render(screen, CursorShape::hidden, {25, 79}, out);
  EXPECT_EQ(out, "");

  out.clear();
  renderer.render(screen, CursorShape::hidden, {10, 30}, out);
  EXPECT_NE(out.find("Please make the window at leas\x1b[?2026l"), std::string::npos) << "clipped to 30 columns";

  MiniTerminal term({25, 80}, TextColors::ansi16);
  out.clear();
  renderer.render(screen, CursorShape::hidden, {25, 80}, out);
  term.feed(out);
  expect_same(term, screen, {25, 80}, CursorShape::hidden, "after growing");
  EXPECT_EQ(size_notice({3, 12}), "Please make ");
}

TEST(TextRenderer, InvalidateRedrawsEverything) {
  TextScreen screen;
  screen.put_cell(7, 7, Cell{'x', 0x0A});
  TextRenderer renderer(TextColors::truecolor);
  std::string out;
  renderer.render(screen, CursorShape::hidden, {25, 80}, out);
  renderer.invalidate();
  MiniTerminal term({25, 80}, TextColors::truecolor);
  term.feed("\x1b[2J");  // whatever was there is gone after a resize
  out.clear();
  renderer.render(screen, CursorShape::hidden, {25, 80}, out);
  term.feed(out);
  expect_same(term, screen, {25, 80}, CursorShape::hidden, "after invalidate");
}

}  // namespace
}  // namespace guess
