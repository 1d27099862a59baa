/*
 * Lists the erases a screen plan could start with and carries out a chosen one on a plan.
 * erase_candidates() only reads the base plan, so a caller can apply() each candidate to a plan of
 * its own and compare the results.
 */
#include "terminal_codec/erase_strategies.h"

namespace guess {

EraseStrategy clear_for_redraw(const ScreenPlan& base, int rows) {
  return {EraseStrategy::Kind::all, 0, base.majority_background(1, rows)};
}

std::vector<EraseStrategy> erase_candidates(const ScreenPlan& base, int rows, bool erase_fills_background) {
  using Kind = EraseStrategy::Kind;
  std::vector<EraseStrategy> candidates{{Kind::none}};
  // Without bce an erase leaves the terminal's own colours: every blank must
  // be written anyway.
  if (!erase_fills_background) return candidates;
  if (base.worth_erasing(1, rows)) candidates.push_back(clear_for_redraw(base, rows));
  for (int r = 1; r <= rows; ++r) {
    if (!base.row_blank(r)) continue;
    const int bg = background_of(base.wanted(r, 1).attr);
    // Only the first row of a blank run starts an erase downwards, and only the last ends one from
    // the top. With rows 3-5 and 20-25 of 25 blank, the rows tried are 3 and 20 for below, 5 and
    // 25 for above, each kept only if worth_erasing() agrees.
    if ((r == 1 || !base.row_blank(r - 1)) && base.worth_erasing(r, rows)) candidates.push_back({Kind::below, r, bg});
    if ((r == rows || !base.row_blank(r + 1)) && base.worth_erasing(1, r)) candidates.push_back({Kind::above, r, bg});
  }
  return candidates;
}

void apply(const EraseStrategy& erase, ScreenPlan& plan) {
  switch (erase.kind) {
    case EraseStrategy::Kind::none: return;
    case EraseStrategy::Kind::all: plan.clear_all(erase.background); return;
    case EraseStrategy::Kind::below: plan.erase_below(erase.row, erase.background); return;
    case EraseStrategy::Kind::above: plan.erase_above(erase.row, erase.background); return;
  }
}

}  // namespace guess
