// Input-group reader: "$name item = value ... $end" groups of the input deck
// and of library files.
#pragma once
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <span>

namespace qv {

constexpr int kGroupText = 0;
constexpr int kGroupInt = 1;    // int32_t targets
constexpr int kGroupReal = 2;   // double targets

// The values a numeric entry allows: lo to hi (an end left out when its
// flag says open), or else the one value alt with its meaning (a default
// such as -1 "from the table"). Every value read is checked as it is read,
// so that a group never hands on a value its reader cannot use.
struct Allowed {
  double lo = -HUGE_VAL;
  double hi = HUGE_VAL;
  bool lo_open = false;
  bool hi_open = false;
  const char* alt_meaning = nullptr;  // set: alt is allowed too
  double alt = 0.0;
};

constexpr Allowed from_to(double lo, double hi) { return {lo, hi, false, false, nullptr, 0.0}; }
constexpr Allowed at_least(double lo) { return {lo, HUGE_VAL, false, false, nullptr, 0.0}; }
constexpr Allowed above(double lo) { return {lo, HUGE_VAL, true, false, nullptr, 0.0}; }
constexpr Allowed above_below(double lo, double hi) { return {lo, hi, true, true, nullptr, 0.0}; }
constexpr Allowed or_value(Allowed a, double alt, const char* meaning) {
  a.alt = alt;
  a.alt_meaning = meaning;
  return a;
}
// A switch: 0 off, 1 on. Its readers test "non-zero", so that any other
// value would be taken as on without a word.
constexpr Allowed kOffOn = from_to(0, 1);
bool allows(const Allowed& a, double v);
// "lo <= key <= hi, or alt (meaning)": the text of a refusal (static buffer).
const char* allowed_text(const Allowed& a, const char* key);

// One entry of a reader's table. For numeric entries count is the number of
// elements of the target; for text it is the size of the target in bytes
// (terminator included): a longer value is refused. A null target reads the
// value and drops it.
struct GroupEntry {
  const char* name;  // lower case; any leading part selects it
  int type;
  int count;
  void* target;
  Allowed allowed = {};  // numeric entries: every value given must lie in it
  const char* unit = nullptr;  // numeric entries: the unit of the number ("MB"), named when letters follow it
};

// Reads every occurrence of the group (a later one overrides). Returns 0
// (absent or read), -1 unknown name (the line names the nearest keys, or
// where the key is written instead), -2 unreadable value (also a number
// beyond double precision: infinite, or under- or overflowing strtod, and
// a number with letters behind it: "2gb"),
// -3 no "$end", -4 a value outside its entry's Allowed. Every failure
// prints its one line, naming the group, the key and the value.
// Rewinds the stream first, so the stream must be seekable.
int namelist(FILE* stream, const char* group, std::span<const GroupEntry> entries);
int namelist(FILE* stream, const char* group, std::initializer_list<GroupEntry> entries);
// A value the group's reader finds unusable after reading (its allowed
// range depends on other keys or on the molecule): prints
// "*** error in '$group' : " and the text, then stops the group.
[[noreturn]] void refuse_in(const char* group, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The same line without the stop, for a reader that ends the group itself:
// "*** error in '$group' : ", "line L: " where line > 0, the text of fmt over args.
void refusal_line(const char* group, int line, const char* fmt, va_list args) __attribute__((format(printf, 3, 0)));

// A number of a parameter or data file: a decimal number (no "nan" or
// "inf" words) that is finite in double precision, strtod raising no
// ERANGE. Returns false otherwise; *end (when given) is behind the number.
bool parse_real(const char* text, double* v, const char** end = nullptr);

// mode != 0: search for "$word"; mode 0: the next non-blank must be "$word".
int keyword(FILE* stream, const char* word, int mode);

}  // namespace qv
