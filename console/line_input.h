// Line input: the prompt, the line editor and the parse of the answer.
#pragma once
#include <string>
#include <string_view>
#include <variant>

#include "console/console.h"

namespace guess {

inline constexpr int INPUT_MAX_LENGTH = 255;

std::string input_text(Console& console, std::string_view prompt);
float input_number(Console& console, std::string_view prompt);

// Why a line is no answer: the message shown before "Redo from start"
// (none for a line that is not of the form of one value).
enum class ParseFailure { redo_from_start, overflow, type_mismatch };

std::variant<std::string, ParseFailure> parse_text_answer(std::string_view line);
std::variant<float, ParseFailure> parse_number_answer(std::string_view line);

}  // namespace guess
