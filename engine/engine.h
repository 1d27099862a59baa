// The game engine shared by every edition: the run state, the start, the menu,
// the game, the best-result screen and the farewell screen.
#pragma once
#include <string>

#include "console/console.h"
#include "editions/edition.h"

namespace guess {

inline constexpr float NO_RECORD = 1000;
inline constexpr float QUIT_GUESS = 666;
inline constexpr float GUESS_MIN = 1;
inline constexpr float GUESS_MAX = 100;
inline constexpr int text_color = 2;
inline constexpr int highlight_color = 20;

struct RunState {
  float tries = 0;
  float best_tries = NO_RECORD;
  std::string best_name;
  float secret = 0;
  float guess = 0;
  std::string menu_choice;
};

// The logo display of the programs that have one; the engine only calls it.
using LogoDisplay = void (*)(const Edition&, Console&);

[[noreturn]] void run_program(const Edition& edition, Console& console, LogoDisplay show_logo = nullptr);
[[noreturn]] void run_menu(const Edition& edition, Console& console, RunState& state, LogoDisplay show_logo);
void play_game(const Edition& edition, Console& console, RunState& state);
void show_best_result(const Edition& edition, Console& console, RunState& state);
[[noreturn]] void show_farewell(const Edition& edition, Console& console, RunState& state, LogoDisplay show_logo);

}  // namespace guess
