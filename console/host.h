// What the console needs from the place it runs in: a real terminal, or the
// headless host of the tests. The console keeps the models; a host only shows
// them, delivers keys and tells the time.
#pragma once
#include <chrono>
#include <optional>

#include "console/graphics_screen.h"
#include "console/key.h"
#include "console/text_screen.h"

namespace guess {

enum class CursorShape { hidden, underline, block };

enum class VideoMode { text = 0, graphics = 13 };

// Everything a display needs to show the current state.
struct Frame {
  VideoMode mode = VideoMode::text;
  const TextScreen* text = nullptr;
  const GraphicsScreen* graphics = nullptr;  // set in the graphics mode
  CursorShape cursor = CursorShape::hidden;  // at text->state() cursor position
};

struct TimeOfDay {
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

enum class WaitOutcome {
  ready,         // input may be waiting: poll again
  end_of_input,  // keys come from a source that has ended
  terminated,    // a signal from outside asks the program to end
};

// Slow steps of the graphics mode that a real display paces so that they can be seen.
enum class PaceStep { palette_register, video_byte };

class Host {
 public:
  virtual ~Host() = default;

  // The next key if one is waiting; never blocks.
  virtual std::optional<Key> poll_key() = 0;
  // Blocks (without using the processor) until input may be waiting or an event
  // needs the program's attention.
  virtual WaitOutcome wait_for_input() = 0;
  // The signal behind WaitOutcome::terminated.
  virtual int termination_signal() const { return 0; }
  // Drops every key typed ahead.
  virtual void drop_type_ahead() = 0;

  // Shows the frame; sends only what changed since the last call.
  virtual void present(const Frame& frame) = 0;
  virtual void beep() = 0;
  // A visible pause (the error ending's); the headless host returns at once.
  virtual void pause(std::chrono::milliseconds how_long) = 0;
  // Called after each slow graphics step; a real display shows the progress
  // at its own pace.
  virtual void pace(const Frame& frame, PaceStep step) { (void)frame; (void)step; }
  // Called when the program ends with the graphics picture shown, after it
  // has been presented whole: a real display keeps it in view for a while
  // (the picture is otherwise seen only while it is drawn).
  virtual void hold_picture() {}

  virtual TimeOfDay time_of_day() = 0;
};

}  // namespace guess
