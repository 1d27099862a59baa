// Placeholder until the engine lands.
#include "engine/engine.h"

namespace guess {

void run_program(const Edition&, Console& console, LogoDisplay) { console.end_program(); }
void run_menu(const Edition&, Console& console, RunState&, LogoDisplay) { console.end_program(); }
void play_game(const Edition&, Console&, RunState&) {}
void show_best_result(const Edition&, Console&, RunState&) {}
void show_farewell(const Edition&, Console& console, RunState&, LogoDisplay) { console.end_program(); }


}  // namespace guess
