// Placeholder until line input lands.
#include "console/line_input.h"

namespace guess {

std::string input_text(Console& console, std::string_view prompt) {
  console.print_text(prompt);
  std::string line;
  for (Key k = console.read_key(); k.ch != 13; k = console.read_key()) line += static_cast<char>(k.ch);
  console.text().line_end();
  return line;
}
float input_number(Console& console, std::string_view prompt) {
  auto v = parse_number_answer(input_text(console, prompt));
  return std::holds_alternative<float>(v) ? std::get<float>(v) : 0.0f;
}
std::variant<std::string, ParseFailure> parse_text_answer(std::string_view line) { return std::string(line); }
std::variant<float, ParseFailure> parse_number_answer(std::string_view line) {
  return std::string(line).empty() ? 0.0f : std::stof(std::string(line));
}

}  // namespace guess
