// Line input: the prompt, the line editor and the parse of the answer.
#pragma once
#include <string>
#include <string_view>
#include <variant>

#include "console/console.h"
#include "console/line_editor.h"

namespace guess {

std::string input_text(Console& console, std::string_view prompt);
float input_number(Console& console, std::string_view prompt);

// Edits one line at the cursor until Enter and gives it; Ctrl+C or
// Ctrl+Break ends the program with the break ending.
std::string read_line(Console& console);

// Why a line is no answer: the message shown before "Redo from start"
// (none for a line that is not of the form of one value).
enum class ParseFailure { redo_from_start, overflow, type_mismatch };

std::variant<std::string, ParseFailure> parse_text_answer(std::string_view line);
std::variant<float, ParseFailure> parse_number_answer(std::string_view line);

}  // namespace guess
