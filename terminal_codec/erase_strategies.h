// The erases a plan may begin with before its rows are drawn: where the
// terminal's erase fills with the background (bce), erasing a large part of
// the screen and writing only what is not blank there can be cheaper than
// writing every blank.
#pragma once
#include <vector>

#include "terminal_codec/screen_plan.h"

namespace guess {

struct EraseStrategy {
  enum class Kind {
    none,   // the rows drawn as they are
    all,    // the whole screen cleared
    below,  // from `row` to the end of the screen
    above,  // from the start of the screen to the end of `row`
  };
  Kind kind = Kind::none;
  int row = 0;
  int background = 0;  // the PC colour the erase fills with
};

// The whole screen cleared in its commonest background: a plan that starts
// from a terminal whose contents are unknown.
EraseStrategy clear_for_redraw(const ScreenPlan& base, int rows);

// The erases worth trying from `base`, drawing `rows` rows, the plain one
// first: the whole screen where more blanks are due than text would have to
// be written again, and from where each run of blank rows begins to the end
// and from the start to where each ends, where that holds of the part erased.
std::vector<EraseStrategy> erase_candidates(const ScreenPlan& base, int rows, bool erase_fills_background);

void apply(const EraseStrategy& erase, ScreenPlan& plan);

}  // namespace guess
