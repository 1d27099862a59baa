// A program on a pseudo-terminal of its own, driven from the other side: its
// output read with deadlines and kept, keys typed, the terminal hung up, the
// program waited for. For tests and benchmarks alike (no test framework).
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace guess::test {

struct PtySetup {
  std::vector<std::string> argv;  // the program (looked for in PATH) and its arguments
  // Changes to this process's environment: a value sets the name, none removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> env = {};
  int rows = 25, cols = 80;
  int pixel_width = 0, pixel_height = 0;
  // The program's session has no controlling terminal (as under setsid, or
  // su -c): the terminal is its standard input and output all the same.
  bool controlling = true;
  // The display (standard output and error) is a second pseudo-terminal of
  // its own; the keys come from the first, which is the controlling one.
  bool display_apart = false;
  // The program is a job below a shell, as job control runs it: a process
  // group of its own in the terminal's foreground, under a session leader
  // that waits for it (and, unlike an interactive shell, leaves the terminal
  // to it while it is stopped). Without it the program leads its session,
  // a process group with no shell above it.
  bool job_control = false;
  // This side keeps the keys' terminal open too, so that what is left in its
  // input after the program has ended can be read (left_in_input).
  bool keep_input = false;
};

class PtyProgram {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PtyProgram(const PtySetup& setup);
  // Kills what is still running of it (its process group) and waits for it.
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Everything read so far from the display.
  const std::string& output() const { return output_; }
  // With the display apart: what the program wrote to the keys' terminal.
  std::string keys_terminal_output();
  // The terminal gave its last byte: the program and all it started have
  // let go of it, or it was hung up.
  bool output_ended() const { return ended_; }

  // Waits up to `wait` for output and reads at most `most` bytes of it; how
  // many it read (0: none came in time, or the output has ended).
  std::size_t read_some(std::chrono::milliseconds wait, std::size_t most = 65536);
  // Reads until `text` stands in the output at or after `from`; false when
  // the time is up or the output ends first.
  bool read_until(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(5), std::size_t from = 0);
  // Reads until nothing has come for `quiet`, or `limit` has passed.
  void read_until_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit);
  // Reads whatever comes for this long, or until the output ends.
  void read_for(std::chrono::milliseconds time);

  // Whether the keys were all written.
  bool type(std::string_view keys);
  // The terminal goes away: the program gets its hang-up.
  void hang_up();
  // The terminal stops taking output, as one that is frozen or has sent
  // XOFF: from now on every write of the program waits, at once rather than
  // once the kernel's buffer has filled. Whether it could be done.
  bool stop_output();
  // Reads to the end of the output and waits for the program: its exit
  // status, 128 + the signal that ended it, -1 when it has not ended in time
  // (the destructor kills it then).
  int finish(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Output taken again after stop_output.
  bool resume_output();

  // The settings of the keys' terminal and of the display's, as one
  // comparable word ("none" when they cannot be read).
  std::string settings() const;
  std::string display_settings() const;
  // The keys' terminal's settings as they were before the program started,
  // read before it could change them.
  const std::string& settings_before() const { return settings_before_; }
  // With keep_input: the bytes still waiting in the keys' terminal's input,
  // which a shell would read next (read without waiting; none left after).
  std::string left_in_input();

 private:
  int master_ = -1;   // the keys' terminal
  int display_ = -1;  // the display's: master_ itself unless apart
  int kept_ = -1;     // keep_input: this side's descriptor of the keys' terminal
  pid_t pid_ = -1;
  pid_t waited_for_ = -1;  // the program, or with job_control its session leader
  bool ended_ = false, waited_ = false;
  std::string output_;
  std::string settings_before_;
};

}  // namespace guess::test
