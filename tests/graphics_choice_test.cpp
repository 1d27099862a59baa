/*
 * Feeds literal terminal replies and sets of facts about the session to the functions that pick a
 * presenter and a colour depth, and compares the results with tables. Queries and replies are tied
 * together by the device attributes: graphics_queries asks for them last, and replies_complete
 * holds once their answer has arrived whole. choose_target then joins the setting, the other facts
 * and the replies into one GraphicsTarget, to which with_cell_size adds the pixel size of a cell.
 * Expectations for sixel depend on the build.
 */
#include "graphics/choice.h"
#include "graphics/presenter.h"

#include <gtest/gtest.h>

namespace guess {
namespace {

TEST(PresenterChoice, Table) {
  // A build without sixel must still draw a picture on a terminal that offers it, so the expected
  // value turns into blocks and one table serves both builds.
  const Presenter sixel_or_blocks = presenter_kind(Presenter::sixel).built_in() ? Presenter::sixel : Presenter::blocks;
  const std::string kitty_ok = "\x1b_Gi=31;OK\x1b\\";
  const std::string kitty_err = "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\";
  // The first number, 62, is the class; a 4 among the numbers after it announces sixel. da_plain
  // differs just in having 1 in that place.
  const std::string da_sixel = "\x1b[?62;4;6;22c";
  const std::string da_plain = "\x1b[?62;1;6;22c";
  const std::string da_vt100 = "\x1b[?1;2c";
  struct Case {
    std::string replies;
    // When true it outweighs the replies: the last row has both kitty's OK and attribute 4 and
    // still wants blocks.
    bool multiplexer;
    Presenter want;
  } cases[] = {
      {kitty_ok + da_plain, false, Presenter::kitty},
      {kitty_ok + da_sixel, false, Presenter::kitty},
      {kitty_err + da_sixel, false, sixel_or_blocks},
      {da_sixel, false, sixel_or_blocks},
      {da_plain, false, Presenter::blocks},
      {da_vt100, false, Presenter::blocks},
      {"\x1b[?4;1c", false, Presenter::blocks},  // 4 as the class is no attribute
      {"", false, Presenter::blocks},
      {"\x1b[?62;4", false, Presenter::blocks},  // half an answer
      {"garbage\x1b[?;;;x", false, Presenter::blocks},
      {kitty_ok + da_sixel, true, Presenter::blocks},
  };
  for (const Case& c : cases)
    EXPECT_EQ(choose_presenter(c.replies, c.multiplexer), c.want)
        << "replies " << c.replies.size() << " bytes, multiplexer " << c.multiplexer;
}

TEST(PresenterChoice, TheSettingNamesAPresenterInAnyCase) {
  // Every row's name: tests/graphics_presenters_test.cpp.
  EXPECT_EQ(presenter_setting("Kitty"), Presenter::kitty);
  EXPECT_EQ(presenter_setting(""), std::nullopt);
  EXPECT_EQ(presenter_setting("nonsense"), std::nullopt);
  // Case is forgiven but nothing is trimmed: the trailing space makes this an unknown name.
  EXPECT_EQ(presenter_setting("kitty "), std::nullopt);
}

TEST(PresenterChoice, OneRoundTripEndingWithTheDeviceAttributes) {
  const std::string q = graphics_queries();
  // rfind with position 0 can match at the start alone, so this is a starts-with test.
  EXPECT_EQ(q.rfind("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\", 0), 0u);
  EXPECT_NE(q.find("\x1bP$qm\x1b\\"), std::string::npos);
  // The attributes are asked for last because terminals answer in order: their reply marks the end
  // even where the kitty query got no answer.
  EXPECT_EQ(q.substr(q.size() - 7), "\x1b[0m\x1b[c");
  EXPECT_FALSE(replies_complete(""));
  // The kitty answer is whole, but the attributes answer stops before its final c, so reading must
  // go on.
  EXPECT_FALSE(replies_complete("\x1b_Gi=31;OK\x1b\\\x1b[?62;"));
  EXPECT_TRUE(replies_complete("\x1b_Gi=31;OK\x1b\\\x1b[?62;4c"));
}

TEST(PresenterChoice, TrueColourFromTheSgrAnswer) {
  struct Case {
    std::string replies;
    // True when the direct colour 1, 2, 3 comes back as such, with semicolons or colons and with
    // or without the empty field after the 2. 38;5;16 is a palette entry, and an answer cut off
    // before its m proves nothing.
    bool truecolor;
  } cases[] = {
      {"\x1bP1$r0;38;2;1;2;3m\x1b\\", true},
      {"\x1bP1$r0;38:2::1:2:3m\x1b\\", true},
      {"\x1bP1$r0;38:2:1:2:3m\x1b\\", true},
      {"\x1bP1$r0;38;5;16m\x1b\\", false},
      {"\x1bP0$r\x1b\\", false},
      {"", false},
      {"\x1bP1$r0;38;2;1;2;", false},
  };
  for (const Case& c : cases) EXPECT_EQ(replies_show_truecolor(c.replies), c.truecolor) << c.replies.substr(1);
}

TEST(PresenterChoice, TheTerminalIsAskedOnlyWhenAChoiceIsToBeMade) {
  const Presenter sixel_or_blocks = presenter_kind(Presenter::sixel).built_in() ? Presenter::sixel : Presenter::blocks;
  const std::string xterm_vt340 = "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?63;1;2;4;6;9;15;22c";
  const std::string kitty = "\x1b_Gi=31;OK\x1b\\\x1bP1$r0;38:2:1:2:3m\x1b\\\x1b[?62;c";
  struct Case {
    const char* name;
    // Filled by position, so a field inserted in the middle of GraphicsFacts shifts the values in
    // these rows.
    GraphicsFacts facts;
    std::string replies;
    // In the rows where this is false the replies are empty, and the choice rests on the facts
    // alone.
    bool asks;
    Presenter presenter;
    ColorDepth depth;
  } cases[] = {
      {"setting kitty", {"kitty", false, true, false, false, {}}, "", false, Presenter::kitty, ColorDepth::ansi16},
      {"setting blocks, COLORTERM", {"blocks", false, true, true, false, {}}, "", false, Presenter::blocks,
       ColorDepth::truecolor},
      {"setting sixel in tmux", {"sixel", true, true, false, true, {}}, "", false, sixel_or_blocks,
       ColorDepth::ansi256},
      {"tmux", {"", true, true, false, true, {}}, "", false, Presenter::blocks, ColorDepth::ansi256},
      {"tmux with Tc", {"", true, true, false, true, true, false}, "", false, Presenter::blocks,
       ColorDepth::truecolor},
      {"keys from a pipe", {"", false, false, false, false, {}}, "", false, Presenter::blocks, ColorDepth::ansi16},
      {"xterm in VT340 mode", {"", false, true, false, false, false, true}, xterm_vt340, true, sixel_or_blocks,
       ColorDepth::truecolor},
      {"kitty", {"", false, true, false, false, {}}, kitty, true, Presenter::kitty, ColorDepth::truecolor},
      {"no answer", {"", false, true, false, false, {}}, "", true, Presenter::blocks, ColorDepth::ansi16},
      {"garbage", {"", false, true, false, true, {}}, "\x1b[?xx;4c\x1bP1$r38;2;1;2m", true, Presenter::blocks,
       ColorDepth::ansi256},
      {"an unknown setting asks", {"vga", false, true, false, false, {}}, "\x1b[?62;4c", true, sixel_or_blocks,
       ColorDepth::ansi16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(needs_query(c.facts), c.asks) << c.name;
    const GraphicsTarget t = choose_target(c.facts, c.replies);
    EXPECT_EQ(t.presenter, c.presenter) << c.name;
    EXPECT_EQ(t.depth, c.depth) << c.name;
    EXPECT_EQ(t.erase_fills_background, c.facts.erase_fills_background) << c.name;
  }
}

TEST(PresenterChoice, CellSizeFromTheWindowsPixelsWhereItIsSensible) {
  struct Case {
    const char* name;
    TerminalSize size;
    // 640 / 80 = 8 and 400 / 25 = 16. If one direction is missing or out of range both are 0, so
    // half a size is not passed on.
    int cell_width, cell_height;  // 0 x 0: unknown
  } cases[] = {
      {"a usual font", {25, 80, 640, 400}, 8, 16},
      {"not told", {25, 80, 0, 0}, 0, 0},
      {"only the width told", {25, 80, 640, 0}, 0, 0},
      {"the largest sensible cell", {25, 80, 80 * MAX_CELL_WIDTH, 25 * MAX_CELL_HEIGHT}, MAX_CELL_WIDTH, MAX_CELL_HEIGHT},
      {"one pixel wider than that", {25, 80, 80 * (MAX_CELL_WIDTH + 1), 25 * MAX_CELL_HEIGHT}, 0, 0},
      {"one pixel taller than that", {25, 80, 80 * MAX_CELL_WIDTH, 25 * (MAX_CELL_HEIGHT + 1)}, 0, 0},
      {"65535 x 65535 pixels", {25, 80, 65535, 65535}, 0, 0},
      {"fewer pixels than cells", {25, 80, 40, 20}, 0, 0},
      {"no cells", {0, 0, 640, 400}, 0, 0},
      {"65535 x 65535 cells of one pixel", {65535, 65535, 65535, 65535}, 1, 1},
  };
  for (const Case& c : cases) {
    const GraphicsTarget t = with_cell_size(GraphicsTarget{}, c.size);
    EXPECT_EQ(t.cell_width, c.cell_width) << c.name;
    EXPECT_EQ(t.cell_height, c.cell_height) << c.name;
  }
}

}  // namespace
}  // namespace guess
