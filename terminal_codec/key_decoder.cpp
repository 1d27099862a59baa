#include "terminal_codec/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>

#include "console/cp437.h"
#include "console/pc_keyboard.h"
#include "terminal_codec/terminal_codes.h"

namespace guess {

namespace {

constexpr char ESC = codes::ESC;
constexpr char BEL = codes::BEL;
// Inside a string: CAN and SUB cancel it, as they do in a terminal's parser;
// Ctrl+C cancels it too and is the key it is, so that a break gets through an
// input that never ends its string.
constexpr char CTRL_C = '\x03';
constexpr char CAN = '\x18';
constexpr char SUB = '\x1a';

// Keys the decoder makes of single bytes: the PC's NUL (0 and 3, typed with
// Ctrl+2), and the Alt codes of 2, O and Esc.
constexpr Key CTRL_2 = Key::extended(3);
constexpr Key ALT_2 = Key::extended(*alt_scan_code('2'));
constexpr Key ALT_O = Key::extended(*alt_scan_code('o'));
constexpr Key ALT_ESC = Key::extended(*alt_scan_code(ESC));

// Modifier bits as the terminals number them (their parameter is 1 + these).
constexpr std::uint8_t SHIFT = 1, ALT = 2, CTRL = 4, META = 8;

// The key sequences, written without their leading Esc. CSI forms are listed
// without modifier parameters: "CSI 1;5C" is looked up as "[C" with Ctrl.
struct Sequence {
  std::string_view bytes;
  PcKey key;
  std::uint8_t mods;
};

constexpr Sequence SEQUENCES[] = {
    // xterm CSI forms
    {"[A", PcKey::up, 0}, {"[B", PcKey::down, 0}, {"[C", PcKey::right, 0}, {"[D", PcKey::left, 0},
    {"[H", PcKey::home, 0}, {"[F", PcKey::end, 0}, {"[E", PcKey::center, 0},
    {"[P", PcKey::f1, 0}, {"[Q", PcKey::f2, 0}, {"[R", PcKey::f3, 0}, {"[S", PcKey::f4, 0},
    {"[Z", PcKey::back_tab, 0},
    // SS3 forms (application cursor keys, F1-F4)
    {"OA", PcKey::up, 0}, {"OB", PcKey::down, 0}, {"OC", PcKey::right, 0}, {"OD", PcKey::left, 0},
    {"OH", PcKey::home, 0}, {"OF", PcKey::end, 0}, {"OE", PcKey::center, 0}, {"OM", PcKey::keypad_enter, 0},
    {"OP", PcKey::f1, 0}, {"OQ", PcKey::f2, 0}, {"OR", PcKey::f3, 0}, {"OS", PcKey::f4, 0},
    // the keypad in application mode (smkx): what its keys type with Num Lock
    {"Op", PcKey::keypad_0, 0}, {"Oq", PcKey::keypad_1, 0}, {"Or", PcKey::keypad_2, 0}, {"Os", PcKey::keypad_3, 0},
    {"Ot", PcKey::keypad_4, 0}, {"Ou", PcKey::keypad_5, 0}, {"Ov", PcKey::keypad_6, 0}, {"Ow", PcKey::keypad_7, 0},
    {"Ox", PcKey::keypad_8, 0}, {"Oy", PcKey::keypad_9, 0}, {"Oj", PcKey::keypad_star, 0},
    {"Ok", PcKey::keypad_plus, 0}, {"Om", PcKey::keypad_minus, 0}, {"On", PcKey::keypad_point, 0},
    {"Oo", PcKey::keypad_slash, 0}, {"OX", PcKey::keypad_equals, 0}, {"Ol", PcKey::keypad_comma, 0},
    // Linux console
    {"[[A", PcKey::f1, 0}, {"[[B", PcKey::f2, 0}, {"[[C", PcKey::f3, 0}, {"[[D", PcKey::f4, 0},
    {"[[E", PcKey::f5, 0}, {"[G", PcKey::center, 0},
    // VT220 forms
    {"[1~", PcKey::home, 0}, {"[2~", PcKey::insert, 0}, {"[3~", PcKey::del, 0}, {"[4~", PcKey::end, 0},
    {"[5~", PcKey::page_up, 0}, {"[6~", PcKey::page_down, 0}, {"[7~", PcKey::home, 0}, {"[8~", PcKey::end, 0},
    {"[11~", PcKey::f1, 0}, {"[12~", PcKey::f2, 0}, {"[13~", PcKey::f3, 0}, {"[14~", PcKey::f4, 0},
    {"[15~", PcKey::f5, 0}, {"[17~", PcKey::f6, 0}, {"[18~", PcKey::f7, 0}, {"[19~", PcKey::f8, 0},
    {"[20~", PcKey::f9, 0}, {"[21~", PcKey::f10, 0}, {"[23~", PcKey::f11, 0}, {"[24~", PcKey::f12, 0},
    // rxvt forms of modified keys
    {"[a", PcKey::up, SHIFT}, {"[b", PcKey::down, SHIFT}, {"[c", PcKey::right, SHIFT}, {"[d", PcKey::left, SHIFT},
    {"Oa", PcKey::up, CTRL}, {"Ob", PcKey::down, CTRL}, {"Oc", PcKey::right, CTRL}, {"Od", PcKey::left, CTRL},
    {"[2^", PcKey::insert, CTRL}, {"[3^", PcKey::del, CTRL}, {"[5^", PcKey::page_up, CTRL},
    {"[6^", PcKey::page_down, CTRL}, {"[7^", PcKey::home, CTRL}, {"[8^", PcKey::end, CTRL},
};

std::optional<Key> key_of(PcKey id, std::uint8_t mods) {
  const PcKeyCodes& c = codes_of(id);
  if (c.ch != 0 && !(mods & (ALT | META))) {
    const std::uint8_t s = (mods & CTRL) ? c.ctrl : (mods & SHIFT) ? c.shift : 0;
    return s != 0 ? Key::extended(s) : Key::character(c.ch);
  }
  const std::uint8_t s = (mods & CTRL) ? c.ctrl : (mods & (ALT | META)) ? c.alt : (mods & SHIFT) ? c.shift : c.plain;
  if (s == 0) return std::nullopt;
  return Key::extended(s);
}

// Terminfo's names for the keys, and the modifiers its suffixes stand for
// (kLFT is Shift+Left; kLFT5 Ctrl+Left, 3 Alt, 4 Shift+Alt, 6 Ctrl+Shift, 7 Ctrl+Alt).
struct Capability {
  std::string name;
  PcKey key;
  std::uint8_t mods;
};

const std::vector<Capability>& capabilities() {
  static const std::vector<Capability> all = [] {
    std::vector<Capability> c = {
        {"kcuu1", PcKey::up, 0},      {"kcud1", PcKey::down, 0},      {"kcub1", PcKey::left, 0},
        {"kcuf1", PcKey::right, 0},   {"khome", PcKey::home, 0},      {"kend", PcKey::end, 0},
        {"kpp", PcKey::page_up, 0},   {"knp", PcKey::page_down, 0},   {"kich1", PcKey::insert, 0},
        {"kdch1", PcKey::del, 0},     {"kcbt", PcKey::back_tab, 0},
        {"kri", PcKey::up, SHIFT},    {"kind", PcKey::down, SHIFT},
        // The keypad, named by place (ka1 upper left ... kc3 lower right) and by label.
        {"kent", PcKey::keypad_enter, 0}, {"ka1", PcKey::keypad_7, 0}, {"ka3", PcKey::keypad_9, 0},
        {"kb2", PcKey::keypad_5, 0},      {"kc1", PcKey::keypad_1, 0}, {"kc3", PcKey::keypad_3, 0},
        {"kpZRO", PcKey::keypad_0, 0},    {"kpADD", PcKey::keypad_plus, 0}, {"kpSUB", PcKey::keypad_minus, 0},
        {"kpMUL", PcKey::keypad_star, 0}, {"kpDIV", PcKey::keypad_slash, 0}, {"kpDOT", PcKey::keypad_point, 0},
        {"kpCMA", PcKey::keypad_comma, 0},
    };
    for (int f = 1; f <= 12; ++f)
      c.push_back({"kf" + std::to_string(f), static_cast<PcKey>(static_cast<int>(PcKey::f1) + f - 1), 0});
    struct Named {
      const char* name;
      PcKey key;
    };
    constexpr Named MODIFIED[] = {{"kUP", PcKey::up},      {"kDN", PcKey::down},      {"kLFT", PcKey::left},
                                  {"kRIT", PcKey::right},  {"kHOM", PcKey::home},     {"kEND", PcKey::end},
                                  {"kPRV", PcKey::page_up}, {"kNXT", PcKey::page_down}, {"kIC", PcKey::insert},
                                  {"kDC", PcKey::del}};
    constexpr std::uint8_t SUFFIX_MODS[] = {0, 0, 0, ALT, SHIFT | ALT, CTRL, SHIFT | CTRL, ALT | CTRL};
    for (const Named& n : MODIFIED) {
      c.push_back({n.name, n.key, SHIFT});
      for (int suffix = 3; suffix <= 7; ++suffix) c.push_back({n.name + std::to_string(suffix), n.key, SUFFIX_MODS[suffix]});
    }
    return c;
  }();
  return all;
}

const Sequence* find_sequence(std::string_view bytes) {
  for (const Sequence& s : SEQUENCES)
    if (s.bytes == bytes) return &s;
  return nullptr;
}

// The key typed behind an Esc that came within the timeout, with Alt held:
// its Alt code. Alt+Space is a blank on the PC. A control character is Ctrl
// with a key, and with Ctrl and Alt together the PC gives the Alt code of the key.
std::optional<Key> alt_form(char c) {
  const auto b = static_cast<std::uint8_t>(c);
  if (c == ' ') return Key::character(' ');
  if (auto s = alt_scan_code(c)) return Key::extended(*s);
  if (b == 0) return ALT_2;  // Ctrl+2
  if (b <= 26) return Key::extended(*alt_scan_code(static_cast<char>('a' + b - 1)));
  if (b >= 28 && b <= 31) return Key::extended(*alt_scan_code("\\]6-"[b - 28]));  // Ctrl+\ ] 6 -
  return std::nullopt;
}

bool is_parameter(char c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate(char c) { return c >= 0x20 && c <= 0x2F; }
bool is_final(char c) { return c >= 0x40 && c <= 0x7E; }

void push_key(std::vector<KeyEvent>& out, Key k) { out.push_back(KeyEvent{KeyEvent::Kind::key, k, {}}); }
void push_reply(std::vector<KeyEvent>& out, std::string_view r) {
  out.push_back(KeyEvent{KeyEvent::Kind::reply, Key{}, std::string(r)});
}

// A decimal parameter, or -1 when it is not one (sub-parameters after ':' are ignored).
int number_of(std::string_view field) {
  if (auto colon = field.find(':'); colon != std::string_view::npos) field = field.substr(0, colon);
  if (field.empty()) return 1;
  if (field.size() > 5) return -1;
  int v = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// A complete CSI sequence: "ESC [" params intermediates final.
struct Csi {
  std::string_view whole, params, intermediates;
  char final = 0;
  // The parameters split at ';': how many, and the first two.
  std::size_t count = 0;
  std::string_view first, second;
};

Csi parse_csi(std::string_view whole, std::size_t params_end) {
  Csi c;
  c.whole = whole;
  c.params = whole.substr(2, params_end - 2);
  c.intermediates = whole.substr(params_end, whole.size() - 1 - params_end);
  c.final = whole.back();
  if (c.params.empty()) return c;
  c.count = 1 + static_cast<std::size_t>(std::count(c.params.begin(), c.params.end(), ';'));
  const std::size_t semi = c.params.find(';');
  c.first = c.params.substr(0, semi);
  if (semi != std::string_view::npos) c.second = c.params.substr(semi + 1, c.params.find(';', semi + 1) - semi - 1);
  return c;
}

// The terminal's answers among the CSI sequences, one row each: a sequence
// that a row matches is a reply, never a key.
struct ReplyRule {
  std::string_view answer;
  bool (*matches)(const Csi&);
};

constexpr ReplyRule REPLY_RULES[] = {
    // Private markers and intermediates occur in no key.
    {"device attributes, private mode reports (CSI ? / > / = ...)",
     [](const Csi& c) { return !c.params.empty() && c.params[0] >= 0x3C; }},
    {"mode and setting reports (CSI ... $ y)", [](const Csi& c) { return !c.intermediates.empty(); }},
    // Without parameters "CSI c" is rxvt's Shift+Right.
    {"device attributes, status and window reports (CSI n c / n / t)",
     [](const Csi& c) { return c.count > 0 && std::string_view("cnt").find(c.final) != std::string_view::npos; }},
    // "CSI 1 ; modifier R" is a modified F3.
    {"a cursor position report (CSI row ; column R)",
     [](const Csi& c) {
       const int m = number_of(c.second);
       return c.final == 'R' && c.count >= 2 && !(c.count == 2 && number_of(c.first) == 1 && m >= 2 && m <= 16);
     }},
};

bool is_reply(const Csi& c) {
  return std::any_of(std::begin(REPLY_RULES), std::end(REPLY_RULES), [&](const ReplyRule& r) { return r.matches(c); });
}

// A complete CSI sequence that is no reply: its key, if it is one. `mods`
// are held besides those the sequence names (Alt, for an Esc before it).
std::optional<Key> csi_key(const Csi& c, std::uint8_t mods) {
  if (c.count > 2) return std::nullopt;  // a report no row knows, such as a window size
  const int modifier = c.count == 2 ? number_of(c.second) : 1;
  if (modifier < 1 || modifier > 16 || number_of(c.first) < 0) return std::nullopt;
  std::string canonical = "[";
  if (c.final == '~' || c.final == '^' || !(c.first.empty() || number_of(c.first) == 1)) canonical += c.first;
  canonical += c.final;
  const Sequence* s = find_sequence(canonical);
  if (!s) return std::nullopt;
  return key_of(s->key, static_cast<std::uint8_t>(s->mods | (modifier - 1) | mods));
}

// Whether a key string of an entry can be decoded before the built-in table
// without taking anything else's bytes: an Esc and printable bytes, no
// string introducer (OSC, DCS, APC, PM replies), no proper prefix that is a
// whole sequence of its own, not itself the start of a longer sequence
// (a CSI that ends in a parameter, "Esc O" and a modifier digit, a prefix of
// a built-in sequence), and no terminal reply.
bool usable_key_string(std::string_view s) {
  if (s.size() < 2 || s.size() > 16 || s[0] != ESC) return false;
  for (char c : s.substr(1))
    if (c < 0x20 || c > 0x7E) return false;
  if (std::string_view("P]_^\\").find(s[1]) != std::string_view::npos) return false;
  const char last = s.back();
  if (s[1] == '[' && (s.size() == 2 || is_parameter(last))) return false;
  if (s[1] == 'O' && (s.size() == 2 || (last >= '0' && last <= '9'))) return false;
  for (const Sequence& q : SEQUENCES)
    if (q.bytes.size() > s.size() - 1 && q.bytes.starts_with(s.substr(1))) return false;
  for (std::size_t k = 1; k <= s.size(); ++k) {
    KeyDecoder builtin;
    std::vector<KeyEvent> out;
    builtin.feed(s.substr(0, k), 0, out);
    if (k < s.size() && (!out.empty() || builtin.pending_size() != k)) return false;
    for (const KeyEvent& e : out)
      if (e.kind == KeyEvent::Kind::reply) return false;
  }
  return true;
}

}  // namespace

const std::vector<std::string>& key_string_capabilities() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Capability& c : capabilities()) n.push_back(c.name);
    return n;
  }();
  return names;
}

KeyDecoder::KeyDecoder(const std::vector<KeyString>& entry) {
  std::vector<EntryKey> keys;
  for (const Capability& c : capabilities()) {
    auto it = std::find_if(entry.begin(), entry.end(), [&](const KeyString& k) { return k.capability == c.name; });
    if (it == entry.end() || !usable_key_string(it->bytes)) continue;
    // Two keys with one string: the first (the plainer) keeps it.
    if (std::any_of(keys.begin(), keys.end(), [&](const EntryKey& k) { return k.bytes == it->bytes; })) continue;
    // A keypad key whose string is no SS3 form is sent with Num Lock off
    // (the Linux console's "Esc [ G"): its cursor key, as Shift gives it.
    const bool num_lock_off = codes_of(c.key).ch != 0 && !it->bytes.starts_with("\x1bO");
    const auto mods = static_cast<std::uint8_t>(c.mods | (num_lock_off ? SHIFT : 0));
    keys.push_back({it->bytes, key_of(c.key, mods), key_of(c.key, static_cast<std::uint8_t>(mods | ALT))});
  }
  // A string that starts another could only be told from it by waiting:
  // both are left to the built-in table.
  for (const EntryKey& k : keys) {
    const bool prefix = std::any_of(keys.begin(), keys.end(), [&](const EntryKey& o) {
      return &o != &k && (o.bytes.starts_with(k.bytes) || k.bytes.starts_with(o.bytes));
    });
    if (!prefix) entry_.push_back(k);
  }
}

const KeyDecoder::EntryKey* KeyDecoder::entry_key_at(std::string_view in) const {
  for (const EntryKey& k : entry_)
    if (in.starts_with(k.bytes)) return &k;
  return nullptr;
}

bool KeyDecoder::holds_answer_start() const {
  if (answers_until_ == 0 || skip_ != Skip::none || pending_.empty() || pending_[0] != ESC) return false;
  if (pending_.size() == 1) return true;
  // An unfinished CSI (not the Linux console's "Esc [ [") or string.
  if (std::string_view("[]P_^X").find(pending_[1]) == std::string_view::npos) return false;
  return pending_.size() <= MAX_ANSWER && !(pending_[1] == '[' && pending_.size() > 2 && pending_[2] == '[');
}

std::uint64_t KeyDecoder::deadline_ms() const {
  const std::uint64_t timeout = pending_since_ + ESC_TIMEOUT_MS;
  return holds_answer_start() ? std::max(timeout, answers_until_) : timeout;
}

void KeyDecoder::feed(std::string_view bytes, std::uint64_t now_ms, std::vector<KeyEvent>& out) {
  if (answers_until_ != 0 && now_ms >= answers_until_) answers_until_ = 0;
  // An Esc that waited past the timeout for an answer, and what came is no
  // answer's next byte: it was the Esc key (or a key with it).
  if (!bytes.empty() && pending_ == "\x1b" && holds_answer_start() && now_ms >= pending_since_ + ESC_TIMEOUT_MS &&
      std::string_view("[]P_^X\\").find(bytes[0]) == std::string_view::npos)
    end_unfinished(out);
  pending_.append(bytes);
  decode(out, false);
  if (pending()) pending_since_ = now_ms;
  // An answer begun while answers are due goes on as long as its bytes do.
  if (pending_.size() >= 2 && holds_answer_start())
    answers_until_ = std::max(answers_until_, now_ms + ANSWER_PAUSE_MS);
}

void KeyDecoder::idle(std::uint64_t now_ms, std::vector<KeyEvent>& out) {
  if (answers_until_ != 0 && now_ms >= answers_until_) answers_until_ = 0;
  if (pending() && now_ms >= deadline_ms()) end_unfinished(out);
}

void KeyDecoder::flush(std::vector<KeyEvent>& out) { end_unfinished(out); }

void KeyDecoder::clear() {
  if (holds_answer_start()) {
    drop_held_keys_ = true;
  } else {
    pending_.clear();
  }
}

void KeyDecoder::end_unfinished(std::vector<KeyEvent>& out) {
  if (skip_ != Skip::none) {
    // All a skipped string can hold back is an Esc that might have begun its
    // terminator: it goes with the string.
    if (skip_ == Skip::string) pending_.clear();
    skip_ = Skip::none;
  }
  decode(out, true);
}

namespace {

// The 8-bit forms of the introducers and of the string terminator: a
// terminal set to send them (or a link that passes them) answers with these.
char seven_bit_form(std::uint8_t b) {
  switch (b) {
    case 0x9B:  // CSI
    case 0x9D:  // OSC
    case 0x90:  // DCS
    case 0x9F:  // APC
    case 0x9E:  // PM
    case 0x98:  // SOS
    case 0x9C:  // ST
    case 0x8F:  // SS3
      return static_cast<char>(b - 0x40);
    default:
      return 0;
  }
}

// Tells ST in its 8-bit form (9C) from a byte of a UTF-8 character in a
// string's payload; given each byte of the string in turn.
class StringTerminator {
 public:
  bool is_8bit_st(char c) {
    const auto b = static_cast<std::uint8_t>(c);
    if (left_ > 0 && (b & 0xC0) == 0x80) {
      --left_;
      return false;
    }
    left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    return b == 0x9C;
  }

 private:
  int left_ = 0;
};

}  // namespace

void KeyDecoder::decode(std::vector<KeyEvent>& out, bool final) {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    if (const char c = seven_bit_form(static_cast<std::uint8_t>(pending_[pos])); c != 0 && skip_ == Skip::none)
      pending_.replace(pos, 1, std::string{ESC, c});  // outside a UTF-8 character here: the 8-bit form
    const std::string_view in(pending_.data() + pos, pending_.size() - pos);
    Step s;
    if (drop_held_keys_) {
      // The first thing decoded is what was held at a drop of type-ahead:
      // only a reply of it counts.
      std::vector<KeyEvent> held;
      s = step(in, held, final);
      for (KeyEvent& e : held)
        if (e.kind == KeyEvent::Kind::reply) out.push_back(std::move(e));
      if (s.used > 0) drop_held_keys_ = false;
    } else {
      s = step(in, out, final);
    }
    pos += s.used;
    if (s.needs_more) break;
  }
  pending_.erase(0, pos);
  if (pending_.empty()) drop_held_keys_ = false;
}

KeyDecoder::Step KeyDecoder::step(std::string_view in, std::vector<KeyEvent>& out, bool final) {
  if (skip_ != Skip::none) return skip(in, final);
  const auto b = static_cast<std::uint8_t>(in[0]);
  if (in[0] == ESC) return decode_escape(in, out, final);
  if (b >= 0x80) return decode_utf8(in, out, final);
  if (b == 0) {
    push_key(out, CTRL_2);  // Ctrl+2 / Ctrl+Space
  } else if (b == 0x7F || b == 0x08) {
    push_key(out, Key::character(8));
  } else {
    push_key(out, Key::character(b));
  }
  return Step::take(1);
}

KeyDecoder::Step KeyDecoder::skip(std::string_view in, bool final) {
  std::size_t i = 0;
  if (skip_ == Skip::sequence) {
    // The same grammar as a sequence that is kept: parameters, then
    // intermediates, then the final byte; anything else breaks it off and is
    // decoded on its own.
    for (; i < in.size(); ++i) {
      if (is_intermediate(in[i])) {
        skip_intermediates_ = true;
      } else if (!is_parameter(in[i]) || skip_intermediates_) {
        break;
      }
    }
    if (i == in.size()) return Step::more(i);
    if (is_final(in[i])) ++i;
    skip_ = Skip::none;
    return Step::take(i);
  }
  StringTerminator st;
  for (; i < in.size(); ++i) {
    if (in[i] == BEL || in[i] == CAN || in[i] == SUB || st.is_8bit_st(in[i])) {
      skip_ = Skip::none;
      return Step::take(i + 1);
    }
    if (in[i] == CTRL_C) {
      skip_ = Skip::none;
      return Step::take(i);
    }
    if (in[i] == ESC) {
      if (i + 1 == in.size()) {
        if (!final) return Step::more(i);  // wait for the byte behind it
        skip_ = Skip::none;
        return Step::take(i);
      }
      skip_ = Skip::none;
      return Step::take(in[i + 1] == '\\' ? i + 2 : i);
    }
  }
  return Step::more(i);
}

KeyDecoder::Step KeyDecoder::decode_escape(std::string_view in, std::vector<KeyEvent>& out, bool final) {
  if (in.size() == 1) {
    if (!final) return Step::more();
    push_key(out, Key::character(27));
    return Step::take(1);
  }
  if (const EntryKey* k = entry_key_at(in)) {
    if (k->key) push_key(out, *k->key);
    return Step::take(k->bytes.size());
  }
  const char c = in[1];
  switch (c) {
    case '[':
      return decode_csi(in, 0, out, final);
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      if (in.size() == 2 && final) break;  // nothing followed: Alt with that key
      return decode_string(in, out, final);
    case '\\':
      return Step::take(2);  // a string terminator left over from a reply cut short
    case 'O':
      return decode_ss3(in, 0, out, final);
    case ESC:
      return decode_alt_escape(in, out, final);
    default:
      break;
  }
  if (static_cast<std::uint8_t>(c) >= 0x80) return decode_alt_character(in, out, final);
  if (auto k = alt_form(c)) {
    push_key(out, *k);
    return Step::take(2);
  }
  // Esc followed by something that makes no key: the Esc key, and the byte
  // behind it decoded on its own.
  push_key(out, Key::character(27));
  return Step::take(1);
}

KeyDecoder::Step KeyDecoder::decode_ss3(std::string_view in, std::uint8_t mods, std::vector<KeyEvent>& out,
                                        bool final) {
  if (in.size() < 3) {
    if (!final) return Step::more();
    push_key(out, ALT_O);  // nothing followed
    return Step::take(2);
  }
  std::size_t len = 3;
  char f = in[2];
  if (f >= '2' && f <= '9') {  // a modifier digit between SS3 and its final byte
    if (in.size() < 4) return final ? Step::take(in.size()) : Step::more();
    mods = static_cast<std::uint8_t>(mods | (f - '1'));
    f = in[3];
    len = 4;
  }
  if (!is_final(f)) {
    push_key(out, ALT_O);
    return Step::take(2);
  }
  if (const Sequence* s = find_sequence(std::string{'O', f}))
    if (auto k = key_of(s->key, static_cast<std::uint8_t>(s->mods | mods))) push_key(out, *k);
  return Step::take(len);
}

KeyDecoder::Step KeyDecoder::decode_alt_escape(std::string_view in, std::vector<KeyEvent>& out, bool final) {
  const std::string_view rest = in.substr(1);
  if (rest.size() == 1) {
    if (!final) return Step::more();
    push_key(out, ALT_ESC);
    return Step::take(2);
  }
  if (const EntryKey* k = entry_key_at(rest)) {
    if (k->alt_key) push_key(out, *k->alt_key);
    return Step::take(1 + k->bytes.size());
  }
  std::vector<KeyEvent> inner;
  Step s;
  switch (rest[1]) {
    case '[':
      s = decode_csi(rest, ALT, inner, final);
      break;
    case 'O':
      s = decode_ss3(rest, ALT, inner, final);
      break;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
    case '\\':
      push_key(out, Key::character(27));  // the Esc key, then a terminal's reply
      return Step::take(1);
    default:
      push_key(out, ALT_ESC);  // then what follows on its own
      return Step::take(2);
  }
  if (s.needs_more && s.used == 0) return Step::more();
  for (KeyEvent& e : inner) {
    // A reply is no key that Alt could be held with: the Esc was a key of its own.
    if (e.kind == KeyEvent::Kind::reply) push_key(out, Key::character(27));
    out.push_back(std::move(e));
  }
  return Step{1 + s.used, s.needs_more};
}

KeyDecoder::Step KeyDecoder::decode_alt_character(std::string_view in, std::vector<KeyEvent>& out, bool final) {
  std::vector<KeyEvent> inner;
  const Step s = decode_utf8(in.substr(1), inner, final);
  if (s.needs_more) return Step::more();
  if (inner.empty()) {  // no character: the Esc key, the bytes behind it on their own
    push_key(out, Key::character(27));
    return Step::take(1);
  }
  return Step::take(1 + s.used);
}

KeyDecoder::Step KeyDecoder::decode_csi(std::string_view in, std::uint8_t mods, std::vector<KeyEvent>& out,
                                        bool final) {
  if (in.size() == 2) return final ? Step::take(2) : Step::more();
  if (in[2] == '[') {  // Linux console function keys: ESC [ [ letter
    if (in.size() < 4) return final ? Step::take(3) : Step::more();
    const std::string_view seq = in.substr(1, 3);
    if (const Sequence* s = find_sequence(seq)) {
      if (auto k = key_of(s->key, static_cast<std::uint8_t>(s->mods | mods))) push_key(out, *k);
      return Step::take(4);
    }
    return Step::take(is_final(in[3]) ? 4 : 3);
  }
  std::size_t i = 2;
  while (i < in.size() && is_parameter(in[i])) ++i;
  const std::size_t params_end = i;
  while (i < in.size() && is_intermediate(in[i])) ++i;
  if (i == in.size()) {
    if (i >= MAX_SEQUENCE) {
      skip_ = Skip::sequence;
      skip_intermediates_ = params_end < i;
      return Step::more(i);
    }
    return final ? Step::take(i) : Step::more();
  }
  if (!is_final(in[i])) return Step::take(i);  // broken off: dropped, the byte decoded on its own
  // Too long to have been kept had it come in pieces: dropped the same way.
  if (i >= MAX_SEQUENCE) return Step::take(i + 1);
  const Csi c = parse_csi(in.substr(0, i + 1), params_end);
  if (is_reply(c)) {
    push_reply(out, c.whole);
  } else if (auto k = csi_key(c, mods)) {
    push_key(out, *k);
  }
  return Step::take(i + 1);
}

KeyDecoder::Step KeyDecoder::decode_string(std::string_view in, std::vector<KeyEvent>& out, bool final) {
  StringTerminator st;
  for (std::size_t i = 2; i < in.size(); ++i) {
    if (in[i] == BEL) {
      if (i < MAX_STRING) push_reply(out, in.substr(0, i + 1));
      return Step::take(i + 1);
    }
    if (st.is_8bit_st(in[i])) {
      if (i < MAX_STRING) push_reply(out, std::string(in.substr(0, i)) + std::string(codes::ST));
      return Step::take(i + 1);
    }
    if (in[i] == CAN || in[i] == SUB) return Step::take(i + 1);  // cancelled: dropped with it
    if (in[i] == CTRL_C) return Step::take(i);                   // dropped; the key decoded on its own
    if (in[i] == ESC) {
      if (i + 1 == in.size()) break;
      if (in[i + 1] == '\\') {
        if (i < MAX_STRING) push_reply(out, in.substr(0, i + 2));
        return Step::take(i + 2);
      }
      return Step::take(i);  // cut short by another sequence: dropped
    }
  }
  if (final) return Step::take(in.size());
  if (in.size() >= MAX_STRING) {
    skip_ = Skip::string;
    return Step::more(in.back() == ESC ? in.size() - 1 : in.size());
  }
  return Step::more();
}

KeyDecoder::Step KeyDecoder::decode_utf8(std::string_view in, std::vector<KeyEvent>& out, bool final) {
  const Utf8Step step = guess::decode_utf8(in);
  switch (step.status) {
    case Utf8Step::Status::incomplete:
      return final ? Step::take(step.length) : Step::more();
    case Utf8Step::Status::invalid: {
      // Dropped up to the byte that broke it, and a broken character's
      // continuation bytes with it: they are no 8-bit introducers.
      // As many as its lead byte announces, however the reads end.
      const auto lead = static_cast<std::uint8_t>(in[0]);
      const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                                 : lead >= 0xE0 && lead <= 0xEF ? 3
                                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                : 1;
      std::size_t n = step.length;
      while (n < length && n < in.size() && (static_cast<std::uint8_t>(in[n]) & 0xC0) == 0x80) ++n;
      if (n < length && n == in.size() && !final) return Step::more();
      return Step::take(n);
    }
    case Utf8Step::Status::complete:
      break;
  }
  if (const int c = unicode_to_cp437(step.code_point); c < 0) {
    out.push_back(KeyEvent{KeyEvent::Kind::unmappable, Key{}, {}});
  } else {
    push_key(out, Key::character(static_cast<std::uint8_t>(c)));
  }
  return Step::take(step.length);
}

}  // namespace guess
