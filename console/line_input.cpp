#include "console/line_input.h"

#include "console/line_editor.h"

namespace guess {

namespace {

// Prompts and the messages of a bad answer are printed character by
// character: no print rule, so a long one simply wraps.
void print_chars(Console& console, std::string_view t) {
  for (char c : t) console.text().print_char(static_cast<std::uint8_t>(c));
}

void show_cursor_for(Console& console, const LineEditor& editor) {
  console.set_cursor(editor.insert_mode() ? CursorShape::block : CursorShape::underline);
}

// Asks again until parse gives a value: "Redo from start", after the
// message of an answer that cannot be held.
template <typename Parse>
auto input_value(Console& console, std::string_view prompt, Parse parse) {
  for (;;) {
    print_chars(console, prompt);
    const std::string line = read_line(console);
    console.text().line_end();
    auto result = parse(line);
    if (result.index() == 0) return std::get<0>(std::move(result));
    const ParseFailure failure = std::get<1>(result);
    console.text().line_end();
    if (failure != ParseFailure::redo_from_start) {
      print_chars(console, failure == ParseFailure::overflow ? "Overflow" : "Type mismatch");
      console.text().line_end();
    }
    print_chars(console, "Redo from start");
    console.text().line_end();
  }
}

}  // namespace

std::string read_line(Console& console) {
  LineEditor editor;
  LineView view(console.text());
  view.show(editor.line(), editor.position());
  show_cursor_for(console, editor);
  for (;;) {
    const EditResult result = editor.feed(console.read_key());
    if (result.beep) console.beep();
    if (result.toggle_key_line) {
      ConsoleState& state = console.state();
      state.key_line_shown = !state.key_line_shown;
      console.text().draw_row_25();
    }
    switch (result.action) {
      case EditAction::more:
        view.show(editor.line(), editor.position());
        show_cursor_for(console, editor);
        break;
      case EditAction::enter:
        view.show(editor.line(), editor.position());
        console.set_cursor(CursorShape::hidden);
        return editor.line();
      case EditAction::break_key:
        // "*Break*" goes right behind the typed line.
        view.show(editor.line(), static_cast<int>(editor.line().size()));
        console.set_cursor(CursorShape::hidden);
        console.break_ending();
    }
  }
}

std::string input_text(Console& console, std::string_view prompt) {
  return input_value(console, prompt, parse_text_answer);
}

float input_number(Console& console, std::string_view prompt) {
  return input_value(console, prompt, parse_number_answer);
}

}  // namespace guess
