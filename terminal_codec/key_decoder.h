// Turns the bytes a terminal sends into keys of the keyboard service. Pure:
// bytes and the time they arrived in, keys out; no reads, no clock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key.h"

namespace guess {

struct KeyEvent {
  enum class Kind {
    key,          // a key for the program
    unmappable,   // a typed character that code page 437 lacks: beep
    reply,        // a terminal's answer to a query; never a key
  };
  Kind kind = Kind::key;
  Key key{};
  std::string reply;  // the whole sequence, for Kind::reply
};

// A key string of the terminal's terminfo entry: the capability and its bytes.
struct KeyString {
  std::string capability;  // such as "kdch1"
  std::string bytes;
};

// The capabilities whose strings the decoder takes from an entry: the
// cursor and editing keys, kf1 to kf12, and the shifted, Alt and Ctrl forms
// of the cursor and editing keys (kLFT, kDC5 and so on).
const std::vector<std::string>& key_string_capabilities();

class KeyDecoder {
 public:
  KeyDecoder() = default;
  // Also decodes the key strings of the terminal's entry, before the
  // built-in table: where the two differ, the entry is right for its
  // terminal. A string that cannot be told apart from other input (empty,
  // a lone Esc, one with a control character, the start of another key's
  // sequence or of a terminal's reply, a reply itself) is left to the
  // built-in table, so that no key is lost to an odd entry.
  explicit KeyDecoder(const std::vector<KeyString>& entry);
  // How many of the entry's strings are decoded.
  std::size_t entry_size() const { return entry_.size(); }

  static constexpr std::uint64_t ESC_TIMEOUT_MS = 50;
  // Longest escape sequence kept while waiting for its end; a longer one is
  // skipped up to its end.
  static constexpr std::size_t MAX_SEQUENCE = 64;
  // Longest string reply (OSC, DCS, APC, PM, SOS) kept; a longer one is skipped.
  static constexpr std::size_t MAX_STRING = 4096;

  // Bytes that arrived at now_ms (any monotonic milliseconds); decoded events
  // are appended to out. A sequence split across calls is joined: bytes read
  // late may have arrived in time, so only idle() ends what is unfinished.
  void feed(std::string_view bytes, std::uint64_t now_ms, std::vector<KeyEvent>& out);
  // Time has passed with no byte: a lone Esc, an unfinished sequence or a
  // string (kept or being skipped) that has waited ESC_TIMEOUT_MS is resolved;
  // what follows is decoded afresh.
  void idle(std::uint64_t now_ms, std::vector<KeyEvent>& out);
  // Resolves whatever is pending at once (the input has ended).
  void flush(std::vector<KeyEvent>& out);
  // The terminal has been asked questions whose answers may come until
  // until_ms (0: none due). Meanwhile an answer cut short by a slow link is
  // still an answer: bytes that can begin one (an Esc, an unfinished CSI,
  // a string up to MAX_ANSWER) wait for the rest until then, not only for
  // the Esc timeout, and what followed an Esc that waited is decoded as
  // what it is once it cannot continue an answer.
  // An answer begun by then waits up to ANSWER_PAUSE_MS after each of its
  // bytes, however long it takes.
  void expect_answers(std::uint64_t until_ms) { answers_until_ = until_ms; }
  static constexpr std::size_t MAX_ANSWER = 512;
  static constexpr std::uint64_t ANSWER_PAUSE_MS = 1000;
  // Forgets pending bytes (type-ahead dropped), but not the start of an
  // answer while answers are due: then only keys it turns out to be are
  // dropped. A reply being skipped stays skipped until it ends or times out.
  void clear();
  // Whether bytes are waiting for more, or a sequence is being skipped; then
  // idle() is due at deadline_ms().
  bool pending() const { return !pending_.empty() || skip_ != Skip::none; }
  std::uint64_t deadline_ms() const;
  // Bytes held back for a sequence not yet complete; below MAX_STRING after every feed.
  std::size_t pending_size() const { return pending_.size(); }

 private:
  enum class Skip { none, sequence, string };
  // What one step did with the front of the pending bytes: the bytes it
  // used, and whether the rest must wait for more bytes before it can be
  // decoded. A step that needs nothing more has used a byte or ended a skip.
  struct Step {
    std::size_t used = 0;
    bool needs_more = false;
    static constexpr Step take(std::size_t n) { return {n, false}; }
    static constexpr Step more(std::size_t n = 0) { return {n, true}; }
  };
  void decode(std::vector<KeyEvent>& out, bool final);
  Step step(std::string_view in, std::vector<KeyEvent>& out, bool final);
  // What is unfinished ends here: a skipped sequence or string with all it
  // holds, the rest resolved as at the end of the input.
  void end_unfinished(std::vector<KeyEvent>& out);
  // The pending bytes may be the start of an answer, which waits past the Esc timeout.
  bool holds_answer_start() const;
  Step decode_escape(std::string_view in, std::vector<KeyEvent>& out, bool final);
  // `mods`: modifier bits held besides those a sequence names (Alt, for an Esc before it).
  Step decode_csi(std::string_view in, std::uint8_t mods, std::vector<KeyEvent>& out, bool final);
  Step decode_ss3(std::string_view in, std::uint8_t mods, std::vector<KeyEvent>& out, bool final);
  // Esc before an escape: Alt with the key that the escape sends (terminals
  // that put Esc before a key's sequence for Alt), or Alt+Esc; behind an Esc
  // key a terminal's reply stays a reply.
  Step decode_alt_escape(std::string_view in, std::vector<KeyEvent>& out, bool final);
  // Esc before a character beyond ASCII. The editions' letters beyond ASCII
  // (ä, ö, å, ñ, ç) sit on keys whose Alt codes poll_key drops: dropped whole.
  Step decode_alt_character(std::string_view in, std::vector<KeyEvent>& out, bool final);
  Step decode_string(std::string_view in, std::vector<KeyEvent>& out, bool final);
  static Step decode_utf8(std::string_view in, std::vector<KeyEvent>& out, bool final);
  // Passes over the rest of a sequence too long to keep.
  Step skip(std::string_view in, bool final);

  struct EntryKey {
    std::string bytes;  // whole, Esc included
    std::optional<Key> key;      // nothing: a combination the PC does not report
    std::optional<Key> alt_key;  // with an Esc before it: Alt held too
  };
  // The entry's string that `in` starts with; nullptr for none.
  const EntryKey* entry_key_at(std::string_view in) const;

  std::vector<EntryKey> entry_;
  std::string pending_;
  std::uint64_t pending_since_ = 0;
  std::uint64_t answers_until_ = 0;
  bool drop_held_keys_ = false;  // what is pending was typed ahead: its keys are dropped
  Skip skip_ = Skip::none;
  bool skip_intermediates_ = false;  // the skipped sequence is past its parameters
};

}  // namespace guess
