/*
 * Turns a Presenter value into the constant object that does its work, by using the value as an
 * index into one table. Checks at compile time keep the table complete and in enum order, so the
 * lookup needs no search. built_in() replaces a value outside the table, or one whose library is
 * left out, with the fallback.
 */
#include "graphics/presenter.h"

#include <array>

#include "graphics/half_blocks.h"
#include "graphics/kitty.h"
#include "graphics/sixel.h"

namespace guess {

namespace {

constexpr KittyPresenter KITTY;
constexpr SixelPresenter SIXEL;
constexpr HalfBlocksPresenter HALF_BLOCKS;

struct PresenterRow {
  Presenter id;
  const PresenterKind* kind;
};

// The presenters: a new one is its file and its row here.
constexpr PresenterRow PRESENTERS[] = {
    {Presenter::kitty, &KITTY},
    {Presenter::sixel, &SIXEL},
    {Presenter::blocks, &HALF_BLOCKS},
};

constexpr bool rows_in_presenter_order() {
  for (std::size_t i = 0; i < std::size(PRESENTERS); ++i)
    if (PRESENTERS[i].id != static_cast<Presenter>(i)) return false;
  return true;
}
static_assert(std::size(PRESENTERS) == static_cast<std::size_t>(Presenter::count),
              "PRESENTERS must have one row per Presenter");
static_assert(rows_in_presenter_order(), "the rows of PRESENTERS must stand in the order of Presenter");

constexpr auto PRESENTER_IDS = [] {
  std::array<Presenter, std::size(PRESENTERS)> ids{};
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = PRESENTERS[i].id;
  return ids;
}();

}  // namespace

void PresenterKind::append_window_background(std::string&, Rgb8) const {}

const PresenterKind& presenter_kind(Presenter presenter) {
  const auto i = static_cast<std::size_t>(presenter);
  return *PRESENTERS[i < std::size(PRESENTERS) ? i : static_cast<std::size_t>(FALLBACK_PRESENTER)].kind;
}

std::span<const Presenter> all_presenters() { return PRESENTER_IDS; }

GraphicsTarget built_in(GraphicsTarget target) {
  // The range test is needed although presenter_kind() falls back too: the fallback is built in,
  // so an out-of-range value would pass the second test and stay in the target.
  if (static_cast<std::size_t>(target.presenter) >= std::size(PRESENTERS) || !presenter_kind(target.presenter).built_in())
    target.presenter = FALLBACK_PRESENTER;
  return target;
}

}  // namespace guess
