#include "graphics/choice.h"

#include <span>
#include <vector>

#include "graphics/presenter.h"
#include "terminal_codec/terminal_codes.h"

namespace guess {

namespace {

bool equal_ignoring_case(std::string_view value, std::string_view lower_word) {
  if (value.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

// The distinct colour the SGR query sets: an answer that repeats it kept it whole.
constexpr std::string_view PROBE_COLOR = "38;2;1;2;3";

}  // namespace

std::vector<std::string_view> string_replies(std::string_view replies, std::string_view intro) {
  std::vector<std::string_view> bodies;
  for (std::size_t p = replies.find(intro); p != std::string_view::npos; p = replies.find(intro, p + 1)) {
    const std::size_t end = replies.find(codes::ST, p);
    const std::size_t at = p + intro.size();
    bodies.push_back(replies.substr(at, end == std::string_view::npos ? end : end - at));
  }
  return bodies;
}

std::optional<std::vector<std::string_view>> device_attributes(std::string_view replies) {
  constexpr std::string_view INTRO = codes::CSI_PRIVATE;
  for (std::size_t p = replies.find(INTRO); p != std::string_view::npos; p = replies.find(INTRO, p + 1)) {
    std::size_t i = p + INTRO.size();
    std::vector<std::string_view> params;
    std::size_t start = i;
    while (i < replies.size() && ((replies[i] >= '0' && replies[i] <= '9') || replies[i] == ';')) {
      if (replies[i] == ';') {
        params.push_back(replies.substr(start, i - start));
        start = i + 1;
      }
      ++i;
    }
    if (i >= replies.size() || replies[i] != 'c') continue;
    params.push_back(replies.substr(start, i - start));
    return params;
  }
  return std::nullopt;
}

// The names the setting takes, in the table's order (the help's), of the
// presenters built in.
std::span<const std::string_view> graphics_setting_names() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> v;
    for (const Presenter p : all_presenters())
      if (presenter_kind(p).built_in()) v.push_back(presenter_kind(p).name());
    return v;
  }();
  return names;
}

// A presenter that is not built in is no setting: the choice is then made
// as without one.
std::optional<Presenter> presenter_setting(std::string_view setting) {
  for (const Presenter p : all_presenters()) {
    const PresenterKind& kind = presenter_kind(p);
    if (kind.built_in() && equal_ignoring_case(setting, kind.name())) return p;
  }
  return std::nullopt;
}

std::string graphics_queries() {
  std::string q;
  for (const Presenter p : all_presenters()) q += presenter_kind(p).query();
  q += codes::CSI;
  q += PROBE_COLOR;
  q += 'm';
  q += codes::ASK_SGR_STATE;
  q += codes::RESET_ATTRIBUTES;
  q += codes::ASK_DEVICE_ATTRIBUTES;
  return q;
}

bool replies_complete(std::string_view replies) { return device_attributes(replies).has_value(); }

Presenter choose_presenter(std::string_view replies, bool inside_multiplexer) {
  // A multiplexer passes no graphics protocol on reliably.
  if (inside_multiplexer) return FALLBACK_PRESENTER;
  for (const Presenter p : all_presenters())
    if (presenter_kind(p).built_in() && presenter_kind(p).answered_in(replies)) return p;
  return FALLBACK_PRESENTER;
}

bool replies_show_truecolor(std::string_view replies) {
  // DECRQSS answer: ESC P 1 $ r <SGR> m ESC \, the colour with ';' or ':' separators.
  for (const std::string_view reply : string_replies(replies, codes::SGR_STATE_REPLY)) {
    std::string sgr(reply);
    for (char& c : sgr)
      if (c == ':') c = ';';
    // "38;2;;1;2;3" (an empty colour space) says the same.
    if (sgr.find("38;2;1;2;3") != std::string::npos || sgr.find("38;2;;1;2;3") != std::string::npos) return true;
  }
  return false;
}

bool needs_query(const GraphicsFacts& facts) {
  return !presenter_setting(facts.setting) && !facts.inside_multiplexer && facts.can_ask;
}

GraphicsTarget choose_target(const GraphicsFacts& facts, std::string_view replies) {
  GraphicsTarget t;
  bool truecolor = facts.colorterm_truecolor || facts.terminfo_truecolor;
  if (const auto setting = presenter_setting(facts.setting)) {
    t.presenter = *setting;
  } else if (needs_query(facts)) {
    t.presenter = choose_presenter(replies, false);
    truecolor = truecolor || replies_show_truecolor(replies) || presenter_kind(t.presenter).answer_means_truecolor();
  } else {
    t.presenter = FALLBACK_PRESENTER;
  }
  t.presenter = built_in(t).presenter;
  t.depth = truecolor ? ColorDepth::truecolor : facts.term_256 ? ColorDepth::ansi256 : ColorDepth::ansi16;
  t.erase_fills_background = facts.erase_fills_background;
  return t;
}

GraphicsTarget with_cell_size(GraphicsTarget t, TerminalSize size) {
  t.cell_width = size.cols > 0 && size.pixel_width > 0 ? size.pixel_width / size.cols : 0;
  t.cell_height = size.rows > 0 && size.pixel_height > 0 ? size.pixel_height / size.rows : 0;
  // A cell no font has (a window reported in the wrong unit, or garbage)
  // says nothing about the cells: the guess is better than a picture of
  // gigapixels. A cell of no pixels is as unknown.
  if (t.cell_width <= 0 || t.cell_height <= 0 || t.cell_width > MAX_CELL_WIDTH || t.cell_height > MAX_CELL_HEIGHT)
    t.cell_width = t.cell_height = 0;
  return t;
}

}  // namespace guess
