// Input-group reader.
//
// A group is "$name", then items "name = value ...", then "$end". namelist
// reads every occurrence of one group into the caller's table; keyword finds
// or tests a "$word". A number needs more look-ahead than a FILE* can give
// back (in "1e+x" the "e+" is no exponent), so namelist takes the whole
// stream into memory and leaves the stream where its reading stopped.
// Every store is bounded by the entry's count: text by its size in bytes,
// numbers by their element count, whatever the index or repeat count says.
// Tested by tests/runtime/namelist_test.cpp.
#include "runtime/namelist.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/input_text.hpp"
#include "runtime/process.hpp"
#include "runtime/strings.hpp"

namespace qv {

namespace {

constexpr int kNameMax = 71;   // characters of an item name
constexpr int kWordMax = 255;  // characters of the word behind "$"
// Element count of a numeric entry without a target: its values are dropped.
constexpr std::int64_t kDropCount = 1073741824;
constexpr std::int64_t kIntMax = 2147483647;
constexpr int kPrinted = -5;  // unreadable, and the reason is printed

bool is_space(int c) { return c != EOF && std::isspace(c) != 0; }

// A stream is read by one thread only: the unlocked read skips the lock each
// character would take, most of a small run's reading of the library files.
struct FileSource {
  FILE* f;
  int get() { return getc_unlocked(f); }
  void unget(int c) {
    if (c != EOF) std::ungetc(c, f);
  }
};

// The stream's contents and the read position.
struct Cursor {
  std::string text;
  std::size_t pos = 0;
  int get() { return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : EOF; }
  void unget(int c) {
    if (c != EOF) --pos;
  }
  int peek() const { return pos < text.size() ? static_cast<unsigned char>(text[pos]) : EOF; }
  void skip_space() {
    while (is_space(peek())) ++pos;
  }
};

// mode != 0: on to the next "$" whose word equals word, repeatedly; mode 0:
// the next non-blank must be "$" and its word. The word ends at white space;
// a longer one is read kWordMax characters at a time.
template <class Source>
int find_word(Source& in, const char* word, int mode) {
  const std::size_t want = std::strlen(word);
  for (;;) {
    int c;
    if (mode != 0) {
      do c = in.get();
      while (c != EOF && c != '$');
      if (c == EOF) return 0;
    } else {
      do c = in.get();
      while (is_space(c));
      if (c != '$') {
        in.unget(c);
        return 0;
      }
    }
    char got[kWordMax + 1];
    std::size_t n = 0;
    while (n < kWordMax) {
      c = in.get();
      if (c == EOF || is_space(c)) {
        in.unget(c);
        break;
      }
      got[n++] = static_cast<char>(c);
    }
    got[n] = '\0';
    lcase(got);
    if (n > 0 && n == want && std::memcmp(got, word, n) == 0) return 1;
    if (mode == 0) return 0;
  }
}

// Item name: up to white space, "(", ")", "=" or "$" (a tab is a blank, as
// everywhere in a deck). Returns its length, 0 when none, kNameMax + 1 when
// it is longer than kNameMax (name then holds its first kNameMax characters).
int read_name(Cursor& in, char (&name)[kNameMax + 1]) {
  in.skip_space();
  int n = 0;
  for (int c = in.peek(); c != EOF && !is_space(c) && std::strchr("()=$", c) == nullptr; c = in.peek()) {
    if (n == kNameMax) {
      name[n] = '\0';
      return kNameMax + 1;
    }
    name[n++] = static_cast<char>(c);
    ++in.pos;
  }
  name[n] = '\0';
  return n;
}

// Decimal integer with optional sign after optional white space; on failure
// (none, or outside 32 bits) the position is kept.
bool read_int(Cursor& in, std::int64_t& v) {
  const std::size_t start = in.pos;
  in.skip_space();
  const bool neg = in.peek() == '-';
  if (neg || in.peek() == '+') ++in.pos;
  std::int64_t x = 0;
  int digits = 0;
  for (; std::isdigit(in.peek()) != 0; ++in.pos, ++digits) {
    if (x <= kIntMax) x = 10 * x + (in.peek() - '0');  // saturates above 32 bits
  }
  if (digits == 0 || x > (neg ? kIntMax + 1 : kIntMax)) {
    in.pos = start;
    return false;
  }
  v = neg ? -x : x;
  return true;
}

enum class Got { kNone, kNumber, kBeyond };

// Decimal floating-point number ("-1", ".5", "2.", "1.5e-3"); an exponent
// mark without digits is not part of it. A number beyond double precision
// (infinite, or strtod's ERANGE: 1e400, 1e-320) is kBeyond, with the
// position behind it; on kNone the position is kept.
Got read_real(Cursor& in, double& v) {
  const std::size_t start = in.pos;
  in.skip_space();
  const std::size_t first = in.pos;
  if (in.peek() == '-' || in.peek() == '+') ++in.pos;
  int digits = 0;
  for (; std::isdigit(in.peek()) != 0; ++in.pos) ++digits;
  if (in.peek() == '.') {
    ++in.pos;
    for (; std::isdigit(in.peek()) != 0; ++in.pos) ++digits;
  }
  if (digits == 0) {
    in.pos = start;
    return Got::kNone;
  }
  if (in.peek() == 'e' || in.peek() == 'E') {
    const std::size_t mark = in.pos++;
    if (in.peek() == '-' || in.peek() == '+') ++in.pos;
    if (std::isdigit(in.peek()) == 0) {
      in.pos = mark;
    } else {
      while (std::isdigit(in.peek()) != 0) ++in.pos;
    }
  }
  errno = 0;
  v = std::strtod(in.text.substr(first, in.pos - first).c_str(), nullptr);
  return std::isfinite(v) && errno != ERANGE ? Got::kNumber : Got::kBeyond;
}

struct Value {
  std::int64_t i = 0;
  double r = 0.0;
  std::int64_t repeat = 1;
  std::size_t first = 0;  // where its text begins and ends in the stream
  std::size_t last = 0;
};

// One value with its optional fraction (doubles) and repeat count:
// "v", "a/b", "v*n", "a/b*n"; a zero divisor gives kBeyond like an
// infinite number. On kNone the position is kept.
Got read_value(Cursor& in, int type, Value& v) {
  const std::size_t start = in.pos;
  in.skip_space();
  v.first = in.pos;
  if (type == kGroupInt) {
    if (!read_int(in, v.i)) {
      // Digits that do not fit 32 bits are a number beyond its range.
      std::size_t p = in.pos;
      if (p < in.text.size() && (in.text[p] == '-' || in.text[p] == '+')) ++p;
      if (p >= in.text.size() || std::isdigit(static_cast<unsigned char>(in.text[p])) == 0) return Got::kNone;
      while (p < in.text.size() && std::isdigit(static_cast<unsigned char>(in.text[p])) != 0) ++p;
      in.pos = p;
      v.last = p;
      return Got::kBeyond;
    }
  } else {
    const Got got = read_real(in, v.r);
    if (got != Got::kNumber) {
      v.last = in.pos;
      return got;
    }
    const std::size_t after = in.pos;
    in.skip_space();
    if (in.peek() == '/') {
      ++in.pos;
      double d;
      const Got div = read_real(in, d);
      if (div == Got::kNone) {
        in.pos = start;
        return Got::kNone;
      }
      v.last = in.pos;
      if (div == Got::kBeyond || !std::isfinite(v.r / d)) return Got::kBeyond;
      v.r /= d;
    } else {
      in.pos = after;
    }
  }
  v.last = in.pos;
  const std::size_t after = in.pos;
  in.skip_space();
  v.repeat = 1;
  if (in.peek() == '*') {
    ++in.pos;
    if (!read_int(in, v.repeat)) {
      in.pos = start;
      return Got::kNone;
    }
  } else {
    in.pos = after;
  }
  return Got::kNumber;
}

// The entry's name with the element index of a value, "x" or "x(3)".
std::string element_name(const GroupEntry& e, std::int64_t at) {
  std::string name = e.name;
  if (e.count > 1) name += "(" + std::to_string(at + 1) + ")";
  return name;
}

// Stores v from element at on, at most up to count, and moves at behind it.
void store(const GroupEntry& e, std::int64_t count, std::int64_t& at, const Value& v) {
  if (v.repeat < 1) return;
  const std::int64_t end = at + (v.repeat < count - at ? v.repeat : count - at);
  if (e.target != nullptr) {
    if (e.type == kGroupInt) {
      auto* t = static_cast<std::int32_t*>(e.target);
      for (std::int64_t k = at; k < end; ++k) t[k] = static_cast<std::int32_t>(v.i);
    } else {
      auto* t = static_cast<double*>(e.target);
      for (std::int64_t k = at; k < end; ++k) t[k] = v.r;
    }
  }
  at = end;
}

// Numeric item after its name: optional "(i)" or "(i,j)" (packed lower
// triangle, both from 1), "=", values. Returns 0, -2 (unreadable), kPrinted
// (a number beyond double precision, its line printed) or -4 (a value
// outside the entry's Allowed, its line printed).
int read_numbers(Cursor& in, const GroupEntry& e, const char* group) {
  const std::int64_t count = e.target != nullptr ? e.count : kDropCount;
  std::int64_t at = 0;
  const std::size_t before = in.pos;
  in.skip_space();
  if (in.peek() == '(') {
    ++in.pos;
    std::int64_t i;
    std::int64_t j = 0;
    if (!read_int(in, i)) return -2;
    in.skip_space();
    const bool pair = in.peek() == ',';
    if (pair) {
      ++in.pos;
      if (!read_int(in, j)) return -2;
      in.skip_space();
    }
    if (in.peek() != ')') return -2;
    ++in.pos;
    if (i < 1 || (pair && j < 1)) return -2;
    if (pair) {
      const std::int64_t r = i > j ? i : j;
      const std::int64_t c = i > j ? j : i;
      at = r * (r - 1) / 2 + c - 1;
    } else {
      at = i - 1;
    }
  } else {
    in.pos = before;
  }
  // The values stay where the next name is expected and end the group.
  if (at >= count) return 0;
  in.skip_space();
  if (in.peek() != '=') return -2;
  ++in.pos;
  // Checks the value read, then stores it.
  auto take = [&](Got got, const Value& v) {
    const std::string text = in.text.substr(v.first, v.last - v.first);
    if (got == Got::kBeyond) {
      std::printf("*** error in '$%s' reading variable '%s' : %s is beyond the range of %s\n", group,
                  element_name(e, at).c_str(), text.c_str(),
                  e.type == kGroupInt ? "32-bit integers" : "double precision");
      return kPrinted;
    }
    // "2gb": the letters would be read as the next key.
    if (std::isalpha(in.peek()) != 0 && in.pos == v.last) {
      std::size_t end = in.pos;
      while (end < in.text.size() && std::isalnum(static_cast<unsigned char>(in.text[end])) != 0) ++end;
      std::printf("*** error in '$%s' : %s = %s; allowed %s%s%s, without letters behind it\n", group,
                  element_name(e, at).c_str(), in.text.substr(v.first, end - v.first).c_str(),
                  e.type == kGroupInt ? "a whole number" : "a number", e.unit != nullptr ? " of " : "",
                  e.unit != nullptr ? e.unit : "");
      return kPrinted;
    }
    if (!allows(e.allowed, e.type == kGroupInt ? static_cast<double>(v.i) : v.r)) {
      std::printf("*** error in '$%s' : %s = %s; allowed %s\n", group, element_name(e, at).c_str(), text.c_str(),
                  allowed_text(e.allowed, e.name));
      return -4;
    }
    store(e, count, at, v);
    return 0;
  };
  Value v;
  in.skip_space();
  const std::size_t values = in.pos;
  Got got = read_value(in, e.type, v);
  if (got == Got::kNone) return -2;
  if (const int rc = take(got, v); rc != 0) return rc;
  // A comma with no space behind it joins what follows to this key's
  // values ("0.01,x,0", "0.01,0,0,0.2"): the value is bad, not a key.
  auto joined = [&] {
    const int c = in.peek();
    return c != EOF && !is_space(c) && c != '$';
  };
  while (at < count) {
    bool comma = false;  // the last character passed is a comma
    while (is_space(in.peek()) || in.peek() == ',') comma = in.text[in.pos++] == ',';
    got = read_value(in, e.type, v);
    if (got == Got::kNone) {
      if (comma && joined()) return -2;
      break;
    }
    if (const int rc = take(got, v); rc != 0) return rc;
  }
  if (in.peek() == ',' && (++in.pos, joined())) {
    std::size_t end = in.pos;
    while (end < in.text.size() && !is_space(in.text[end])) ++end;
    std::printf("*** error in '$%s' : %s = %s; allowed %lld values at most\n", group, e.name,
                in.text.substr(values, end - values).c_str(), static_cast<long long>(count));
    return kPrinted;
  }
  return 0;
}

// Text item after its name: a quoted text behind "=", else the next word
// ("=" optional; a word opening with a double quote is the empty text).
// Returns 0 or -2 (nothing readable, or longer than the target).
int read_text(Cursor& in, const GroupEntry& e) {
  std::string value;
  bool have = false;
  in.skip_space();
  if (in.peek() == '=') {
    ++in.pos;
    in.skip_space();
    if (in.peek() == '"') {
      ++in.pos;
      const std::size_t close = in.text.find('"', in.pos);
      if (close == std::string::npos) {
        in.pos = in.text.size();
      } else if (close > in.pos) {
        value.assign(in.text, in.pos, close - in.pos);
        in.pos = close + 1;
        have = true;
      }
    }
  }
  if (!have) {
    in.skip_space();
    const std::size_t first = in.pos;
    while (in.peek() != EOF && !is_space(in.peek())) ++in.pos;
    if (in.pos == first) return e.target != nullptr ? -2 : 0;
    value.assign(in.text, first, in.pos - first);
    if (value[0] == '"') value.clear();
  }
  if (e.target == nullptr) return 0;
  if (e.count < 1 || value.size() > static_cast<std::size_t>(e.count) - 1) return -2;
  std::memcpy(e.target, value.data(), value.size());
  static_cast<char*>(e.target)[value.size()] = '\0';
  return 0;
}

// First entry, in table order, whose name begins with the word.
const GroupEntry* match(std::span<const GroupEntry> entries, const char* word, int len) {
  for (const GroupEntry& e : entries) {
    if (e.name != nullptr && std::strncmp(e.name, word, static_cast<std::size_t>(len)) == 0) return &e;
  }
  return nullptr;
}

// A text key with nothing behind it ("functional= $end", "theory= basis=x"):
// the next word would be read as its value, so that the group's "$end" or
// the next key is lost and the line would name the wrong thing. Prints the
// refusal and returns true when the word behind the key (and its "=") opens
// with "$" or is a key of the group followed by "=". The position is kept.
bool text_value_missing(Cursor& in, const char* group, const GroupEntry& e, std::span<const GroupEntry> entries) {
  const std::size_t start = in.pos;
  in.skip_space();
  if (in.peek() == '=') ++in.pos;
  in.skip_space();
  const std::size_t first = in.pos;
  std::size_t end = first;
  while (end < in.text.size() && !is_space(static_cast<unsigned char>(in.text[end]))) ++end;
  const std::string word = in.text.substr(first, end - first);
  std::size_t name = 0;
  while (name < word.size() && (std::isalnum(static_cast<unsigned char>(word[name])) != 0 || word[name] == '_')) ++name;
  bool key = false;
  if (name > 0 && name <= static_cast<std::size_t>(kNameMax)) {
    in.pos = first + name;
    in.skip_space();
    if (in.peek() == '=') {
      std::string lower = word.substr(0, name);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      key = match(entries, lower.c_str(), static_cast<int>(name)) != nullptr;
    }
  }
  in.pos = start;
  if (word.empty() || (word[0] != '$' && !key)) return false;
  std::printf("*** error in '$%s' : %s is given no value ('%s' follows it%s)\n", group, e.name, word.c_str(),
              key ? ", a key of this group" : "");
  return true;
}

// Keys that other programs' decks write in a group where this program has
// none, and where they are written here.
struct OtherKey {
  const char* key;
  const char* is;
};
constexpr OtherKey kOtherKeys[] = {
    {"charge", "$molecule charge"},          {"multiplicity", "$molecule multiplicity"},
    {"mult", "$molecule multiplicity"},      {"spin", "$molecule multiplicity"},
    {"units", "$molecule units"},            {"symmetry", "$molecule symmetry"},
    {"maxiter", "$scf iterations"},          {"maxit", "$scf iterations"},
    {"max_iter", "$scf iterations"},         {"scf_maxiter", "$scf iterations"},
    {"conv", "$scf convergence"},            {"e_convergence", "$scf convergence"},
    {"d_convergence", "$scf convergence"},   {"reference", "$scf restrict (0 unrestricted, 1 restricted)"},
    {"memory", "$system memory (MB)"},       {"functional", "$dft functional"},
    {"xc", "$dft functional"},               {"method", "$control theory"},
    {"set", "$molecule set"},                {"basis_set", "$molecule set"},
    {"steps", "$optimize steps"},            {"freeze_core", "$scf core"},
};

// Units that other programs' decks write behind a size, which this program
// reads as a key of their own.
constexpr const char* kSizeUnits[] = {"b", "kb", "mb", "gb", "tb", "kib", "mib", "gib", "tib"};

// What follows "unknown name W": a unit behind the value of the key before
// it (previous), the keys of the group nearest to W, else where W is written
// instead (a group of its own, another group's key or this group's), else
// every key of the group.
std::string unknown_advice(const char* group, const char* word, const char* previous, bool too_long,
                           std::span<const GroupEntry> entries) {
  if (too_long) return "...: longer than any key (" + std::to_string(kNameMax) + " characters at most)";
  std::vector<const char*> keys;
  for (const GroupEntry& e : entries)
    if (e.name != nullptr) keys.push_back(e.name);
  if (std::isdigit(static_cast<unsigned char>(word[0])) != 0 || word[0] == '-' || word[0] == '+' || word[0] == '.')
    return "; a number where a key is due: more values than the key before it takes";
  for (const char* unit : kSizeUnits) {
    if (std::strcmp(word, unit) != 0) continue;
    const GroupEntry* e =
        previous[0] != '\0' ? match(entries, previous, static_cast<int>(std::strlen(previous))) : nullptr;
    if (e != nullptr && e->unit != nullptr)
      return "; a unit where a key is due: " + std::string(e->name) + " is a whole number of " + e->unit +
             ", written without a unit";
    if (e != nullptr) return "; a unit where a key is due: " + std::string(e->name) + " is written without a unit";
  }
  const std::string near = nearest_names(word, keys);
  if (!near.empty()) return "; the nearest key of $" + std::string(group) + " is " + near;
  if (is_group_name(word) && std::strcmp(word, group) != 0)
    return std::string("; $") + word + " is a group of its own: $" + word + " ... $end";
  const std::size_t g = std::strlen(group);
  for (const OtherKey& k : kOtherKeys) {
    if (std::strcmp(word, k.key) != 0) continue;
    if (std::strncmp(k.is + 1, group, g) == 0 && k.is[g + 1] == ' ')
      return "; the key of $" + std::string(group) + " is " + std::string(k.is + g + 2);
    return std::string("; the key is ") + k.is;
  }
  std::string all;
  for (const char* k : keys) all += std::string(all.empty() ? "" : ", ") + k;
  return "; the keys of $" + std::string(group) + " are " + all;
}

// What follows "reading variable 'K'": the index, the missing "=" or what
// stands where the value is due, and the kind of value wanted.
std::string unreadable_advice(Cursor& in, std::size_t after_name, const GroupEntry& e) {
  in.pos = after_name;
  in.skip_space();
  if (in.peek() == '(' && e.type != kGroupText) {
    const std::size_t open = in.pos;
    const std::size_t close = in.text.find_first_of(")=$", open);
    bool ok = close != std::string::npos && in.text[close] == ')';
    int parts = 0;
    for (std::size_t p = open + 1; ok && p <= close; ++parts) {
      std::size_t q = p;
      while (q < close && (is_space(static_cast<unsigned char>(in.text[q])) != 0)) ++q;
      const std::size_t digits = q;
      while (q < close && std::isdigit(static_cast<unsigned char>(in.text[q])) != 0) ++q;
      ok = q > digits && q - digits < 10 && std::strtol(in.text.c_str() + digits, nullptr, 10) >= 1;
      while (q < close && (is_space(static_cast<unsigned char>(in.text[q])) != 0)) ++q;
      ok = ok && (q == close || in.text[q] == ',');
      p = q + 1;
    }
    if (!ok || parts > 2) {
      const std::size_t shown = close == std::string::npos ? std::min(in.text.size(), open + 20) : close + 1;
      return " : index '" + in.text.substr(open, shown - open) + "'; allowed (i) or (i,j), whole numbers from 1";
    }
    in.pos = close + 1;
    in.skip_space();
  }
  if (in.peek() != '=') return e.type == kGroupText ? " : nothing to read" : " : no '=' behind it";
  ++in.pos;
  in.skip_space();
  const std::size_t first = in.pos;
  if (in.peek() == '"') {
    const std::size_t close = in.text.find('"', first + 1);
    in.pos = close == std::string::npos ? in.text.size() : close + 1;
  } else {
    while (in.peek() != EOF && !is_space(in.peek())) ++in.pos;
  }
  constexpr std::size_t kShown = 40;
  std::string value = in.text.substr(first, std::min(in.pos - first, kShown));
  if (in.pos - first > kShown) value += "...";
  char kind[96];
  if (e.type == kGroupText)
    std::snprintf(kind, sizeof kind, "a text of at most %d characters", e.count - 1);
  else
    std::snprintf(kind, sizeof kind, "%s%s%s", e.type == kGroupInt ? "a whole number" : "a number",
                  e.unit != nullptr ? " of " : "", e.unit != nullptr ? e.unit : "");
  if (value.empty()) return std::string(" : nothing behind '='; allowed ") + kind;
  return " : " + value + "; allowed " + kind;
}

int read_groups(Cursor& in, const char* group, std::span<const GroupEntry> entries) {
  while (find_word(in, group, 1) != 0) {
    char word[kNameMax + 1];
    char last[kNameMax + 1] = "";
    for (;;) {
      const int len = read_name(in, word);
      if (len == 0) break;
      lcase(word);
      char previous[kNameMax + 1];  // the key before this word, "" for the first
      std::memcpy(previous, last, sizeof previous);
      std::memcpy(last, word, sizeof last);
      const GroupEntry* e = len > kNameMax ? nullptr : match(entries, word, len);
      if (e == nullptr) {
        std::printf("*** error in '$%s' : unknown name %s%s\n", group, word,
                    unknown_advice(group, word, previous, len > kNameMax, entries).c_str());
        return -1;
      }
      const std::size_t after_name = in.pos;
      if (e->type == kGroupText && text_value_missing(in, group, *e, entries)) return -2;
      const int rc = e->type == kGroupText ? read_text(in, *e) : read_numbers(in, *e, group);
      if (rc != 0) {
        if (rc == kPrinted) return -2;
        if (rc == -2)
          std::printf("*** error in '$%s' reading variable '%s'%s\n", group, word,
                      unreadable_advice(in, after_name, *e).c_str());
        return rc;
      }
    }
    if (find_word(in, "end", 0) == 0) {
      std::printf("*** error in '$%s' : no '$end' found, '%s'\n", group, last);
      return -3;
    }
  }
  return 0;
}

}  // namespace

bool allows(const Allowed& a, double v) {
  if (a.alt_meaning != nullptr && v == a.alt) return true;
  const bool lo = a.lo_open ? v > a.lo : v >= a.lo;
  const bool hi = a.hi_open ? v < a.hi : v <= a.hi;
  return lo && hi;
}

const char* allowed_text(const Allowed& a, const char* key) {
  static char text[256];
  int n = 0;
  const bool lo = std::isfinite(a.lo);
  const bool hi = std::isfinite(a.hi);
  if (lo && hi)
    n = std::snprintf(text, sizeof text, "%g %s %s %s %g", a.lo, a.lo_open ? "<" : "<=", key,
                      a.hi_open ? "<" : "<=", a.hi);
  else if (lo)
    n = std::snprintf(text, sizeof text, "%s %s %g", key, a.lo_open ? ">" : ">=", a.lo);
  else if (hi)
    n = std::snprintf(text, sizeof text, "%s %s %g", key, a.hi_open ? "<" : "<=", a.hi);
  else
    n = std::snprintf(text, sizeof text, "any number");
  if (a.alt_meaning != nullptr && n >= 0 && static_cast<std::size_t>(n) < sizeof text)
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ", or %g (%s)", a.alt, a.alt_meaning);
  return text;
}

void refusal_line(const char* group, int line, const char* fmt, va_list args) {
  std::printf("*** error in '$%s' : ", group);
  if (line > 0) std::printf("line %d: ", line);
  std::vprintf(fmt, args);
  std::printf("\n");
}

void refuse_in(const char* group, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  refusal_line(group, 0, fmt, args);
  va_end(args);
  stop();
}

namespace {

// The powers of ten a double holds exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactInteger = std::uint64_t{1} << 53;

bool digit(char c) { return c >= '0' && c <= '9'; }

// A number of a data file most often has few digits and a small exponent:
// then its significand m and 10^|e| are exact doubles and one multiplication
// or division, rounded once, gives the correctly rounded value strtod gives
// (Clinger 1990). Any other form is left to strtod (false).
bool exact_short_real(const char* p, bool negative, double* v, const char** behind) {
  std::uint64_t m = 0;
  int digits = 0;
  int scale = 0;  // fraction digits taken into m
  for (; digit(*p); ++p) {
    if (m == 0 && *p == '0') continue;
    if (++digits > 18) return false;
    m = 10 * m + static_cast<std::uint64_t>(*p - '0');
  }
  if (*p == '.') {
    for (++p; digit(*p); ++p) {
      ++scale;
      if (m == 0 && *p == '0') continue;
      if (++digits > 18) return false;
      m = 10 * m + static_cast<std::uint64_t>(*p - '0');
    }
  }
  int exponent = 0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    const bool down = *q == '-';
    if (*q == '-' || *q == '+') ++q;
    if (!digit(*q)) return false;
    for (; digit(*q); ++q) {
      exponent = 10 * exponent + (*q - '0');
      if (exponent > 999) return false;
    }
    if (down) exponent = -exponent;
    p = q;
  }
  const int e = exponent - scale;
  if (m > kExactInteger || e < -22 || e > 22) return false;
  const double x = static_cast<double>(m);
  const double r = e >= 0 ? x * kExactPow10[e] : x / kExactPow10[-e];
  *v = negative ? -r : r;
  *behind = p;
  return true;
}

}  // namespace

bool parse_real(const char* text, double* v, const char** end) {
  const char* p = text;
  while (is_space(static_cast<unsigned char>(*p))) ++p;
  const char* q = p;
  if (*q == '-' || *q == '+') ++q;
  // strtod also takes "nan", "inf" and hexadecimal numbers: none is a
  // number of a parameter file.
  if (std::isdigit(static_cast<unsigned char>(*q)) == 0 &&
      !(*q == '.' && std::isdigit(static_cast<unsigned char>(q[1])) != 0))
    return false;
  if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) return false;
  const char* short_end = nullptr;
  if (exact_short_real(q, *p == '-', v, &short_end)) {
    if (end != nullptr) *end = short_end;
    return true;
  }
  char* behind = nullptr;
  errno = 0;
  const double x = std::strtod(p, &behind);
  if (behind == p || errno == ERANGE || !std::isfinite(x)) return false;
  *v = x;
  if (end != nullptr) *end = behind;
  return true;
}

int namelist(FILE* stream, const char* group, std::span<const GroupEntry> entries) {
  Cursor in;
  std::rewind(stream);
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, stream)) > 0;) in.text.append(chunk, n);
  const int rc = read_groups(in, group, entries);
  std::clearerr(stream);
  std::fseek(stream, static_cast<long>(in.pos), SEEK_SET);
  return rc;
}

int namelist(FILE* stream, const char* group, std::initializer_list<GroupEntry> entries) {
  return namelist(stream, group, std::span<const GroupEntry>(entries.begin(), entries.size()));
}

int keyword(FILE* stream, const char* word, int mode) {
  FileSource in{stream};
  return find_word(in, word, mode);
}

}  // namespace qv
