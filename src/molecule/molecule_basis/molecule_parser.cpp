// The molecule group parser. The group is a line language of its own, read
// token by token:
//   header   charge = q | multiplicity = m | units = XY | symmetry = l [,] tol
//            | radius = r | connect [= a [, b]] | periodic a b c alpha beta gamma na nb nc
//   mode     a prefix of "cartesian" or of "z-matrix0"
//   atoms    Cartesian lines "Z x y z" or Z-matrix lines "Z i r j v k w", each
//            followed by the options a = exp, mass = u, type = text, k = n(order), ...
//   between  "/" (next fragment), charge = q, multiplicity = m, set(Z) = name
//   "$end"
// Lengths are converted from angstrom by 1/0.529177249 at the end, angles from
// degrees at once. Tokens are matched with look-ahead of whole words (an
// option "mass" must not swallow the "m" of "multiplicity"), so the reader
// keeps its own push-back and returns what is left to the stream at the end.
// Tested by tests/molecule/molecule_basis/molecule_parser_test.cpp.
#include "molecule/molecule_basis/molecule_parser.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "molecule/molecule_basis/connectivity.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/zmatrix.hpp"
#include "runtime/arena.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/strings.hpp"

namespace qv {

namespace {

constexpr int kNumberMax = INT32_MAX;  // |numbers| read; keeps n - 1 and |n| in range
constexpr int kHeaderItems = 5;        // the fifth item's word is the mode word as well
constexpr int kNameSlots = kMaxZ + 1;
constexpr int64_t kEntryBytes = sizeof(AtomEntry);
constexpr size_t kShownBytes = 40;  // of a refused word: a prefix, and its length

bool is_space(int c) { return c != EOF && std::isspace(c) != 0; }
bool is_digit(int c) { return c != EOF && std::isdigit(c) != 0; }
// A number must not run on into a word ("8.0" is no atomic number, "1e5x" no real).
bool ends_number(int c) { return c == EOF || !(std::isalnum(c) != 0 || c == '.' || c == '_'); }
bool is_prefix(const std::string& w, const char* full) {
  return !w.empty() && std::strncmp(w.c_str(), full, w.size()) == 0 && w.size() <= std::strlen(full);
}
std::string lower(std::string w) {
  lcase(w.data());
  return w;
}
// A refused word as a refusal shows it: whole when short, else a prefix and the length.
std::string shown(const std::string& w) {
  if (w.empty()) return "the end of the file";
  if (w.size() <= kShownBytes) return "'" + w + "'";
  return "'" + w.substr(0, kShownBytes) + "...' (" + std::to_string(w.size()) + " characters)";
}

// Characters of a stream with unlimited push-back: what was read since the
// last commit is kept, so that a failed match can be undone whole.
class Scanner {
 public:
  explicit Scanner(FILE* f) : f_(f) {}

  // Gives the look-ahead back to the stream (normally one character).
  void release() {
    for (char c : back_) std::ungetc(static_cast<unsigned char>(c), f_);
    back_.clear();
  }
  int get() {
    int c;
    if (!back_.empty()) {
      c = static_cast<unsigned char>(back_.back());
      back_.pop_back();
    } else {
      c = std::getc(f_);
    }
    if (c != EOF) taken_.push_back(static_cast<char>(c));
    return c;
  }
  void unget(int c) {
    if (c == EOF) return;
    taken_.pop_back();
    back_.push_back(static_cast<char>(c));
  }
  int peek() {
    const int c = get();
    unget(c);
    return c;
  }
  size_t mark() const { return taken_.size(); }
  void reset(size_t m) {
    while (taken_.size() > m) {
      back_.push_back(taken_.back());
      taken_.pop_back();
    }
  }
  void commit() { taken_.clear(); }
  // The line (from 1) of the last character the scanner took, 0 when the
  // stream cannot say (not seekable); the stream's position is kept.
  int line() {
    const long here = std::ftell(f_);
    if (here < 0) return 0;
    const long at = here - static_cast<long>(back_.size()) - 1;
    std::rewind(f_);
    int n = 1;
    for (long k = 0; k < at; ++k) {
      const int c = std::getc(f_);
      if (c == EOF) break;
      if (c == '\n') ++n;
    }
    std::fseek(f_, here, SEEK_SET);
    return n;
  }
  void skip_space() {
    int c;
    do c = get();
    while (is_space(c));
    unget(c);
  }
  // The next non-blank character, when it is ch.
  bool literal(char ch) {
    const size_t m = mark();
    skip_space();
    if (get() == static_cast<unsigned char>(ch)) return true;
    reset(m);
    return false;
  }
  // Characters up to white space or one of stops (empty at a stop or EOF).
  std::string word(const char* stops) {
    skip_space();
    std::string w;
    int c = get();
    while (c != EOF && !is_space(c) && (c == 0 || std::strchr(stops, c) == nullptr)) {
      w.push_back(static_cast<char>(c));
      c = get();
    }
    unget(c);
    return w;
  }
  bool integer(int* v) {
    const size_t m = mark();
    skip_space();
    std::string t;
    int c = get();
    if (c == '+' || c == '-') {
      t.push_back(static_cast<char>(c));
      c = get();
    }
    int digits = 0;
    while (is_digit(c)) {
      t.push_back(static_cast<char>(c));
      ++digits;
      c = get();
    }
    unget(c);
    errno = 0;
    const long long x = digits > 0 ? std::strtoll(t.c_str(), nullptr, 10) : 0;
    if (digits == 0 || !ends_number(peek()) || errno != 0 || x > kNumberMax || x < -kNumberMax) {
      reset(m);
      return false;
    }
    *v = static_cast<int>(x);
    return true;
  }
  // [sign] digits [. digits] [e [sign] digits], at least one digit, finite.
  bool real(double* v) {
    const size_t m = mark();
    skip_space();
    std::string t;
    int c = get();
    if (c == '+' || c == '-') {
      t.push_back(static_cast<char>(c));
      c = get();
    }
    int digits = 0;
    while (is_digit(c)) {
      t.push_back(static_cast<char>(c));
      ++digits;
      c = get();
    }
    if (c == '.') {
      t.push_back('.');
      c = get();
      while (is_digit(c)) {
        t.push_back(static_cast<char>(c));
        ++digits;
        c = get();
      }
    }
    if (digits > 0 && (c == 'e' || c == 'E')) {
      const size_t e = mark() - 1;
      std::string x(1, 'e');
      c = get();
      if (c == '+' || c == '-') {
        x.push_back(static_cast<char>(c));
        c = get();
      }
      int exponent_digits = 0;
      while (is_digit(c)) {
        x.push_back(static_cast<char>(c));
        ++exponent_digits;
        c = get();
      }
      if (exponent_digits > 0) {
        t += x;
      } else {
        unget(c);
        reset(e);
        c = get();
      }
    }
    unget(c);
    errno = 0;
    const double x = digits > 0 ? std::strtod(t.c_str(), nullptr) : 0.0;
    if (digits == 0 || !ends_number(peek()) || !std::isfinite(x) || errno == ERANGE) {
      reset(m);
      return false;
    }
    *v = x;
    return true;
  }

 private:
  FILE* f_;
  std::string back_;   // push-back, the next character last
  std::string taken_;  // read since the last commit
};

// The one line of a refusal: "*** error in '$group' : line L: " and the text
// (the line where the reader stands, left out when the stream cannot say).
void refusal(Scanner& in, const char* group, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void refusal(Scanner& in, const char* group, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  refusal_line(group, in.line(), fmt, args);
  va_end(args);
}

// " name = " and what read() takes, all or nothing; name in lower case.
template <class Read>
bool option(Scanner& in, const char* name, Read read) {
  const size_t m = in.mark();
  if (lower(in.word("=")) == name && in.literal('=') && read()) return true;
  in.reset(m);
  return false;
}

// Exponent, mass and type of the atom e->z (number `atom`, 0 when not
// known); -1 when the type does not fit or a value is out of its range.
int read_options(Scanner& in, const char* group, AtomEntry* e, int atom) {
  const auto value_due = [&](const char* name, const char* allowed) {
    const size_t m = in.mark();
    if (lower(in.word("=")) == name && in.literal('=')) {
      const std::string t = in.word("");
      refusal(in, group, "atom %d: %s = %s; allowed %s", atom, name, shown(t).c_str(), allowed);
      return true;
    }
    in.reset(m);
    return false;
  };
  e->nucexp = 0.0;
  e->mass = atmass(e->z);
  std::memset(e->setname, 0, sizeof e->setname);
  std::memset(e->atomtype, 0, sizeof e->atomtype);
  // A Gaussian nucleus needs a positive exponent (0: none given), a mass
  // must be positive where one is given.
  if (option(in, "a", [&] { return in.real(&e->nucexp); }) && e->nucexp < 0.0) {
    refusal(in, group, "atom %d: nucleus exponent a = %g is negative; allowed a >= 0", atom, e->nucexp);
    return -1;
  }
  if (value_due("a", "a finite number >= 0 (the nucleus exponent)")) return -1;
  if (option(in, "mass", [&] { return in.real(&e->mass); }) && !(e->mass > 0.0)) {
    refusal(in, group, "atom %d: mass = %g is not positive; allowed mass > 0 (u)", atom, e->mass);
    return -1;
  }
  if (value_due("mass", "a finite number > 0 (u)")) return -1;
  std::string type;
  if (!option(in, "type", [&] { return !(type = in.word("")).empty(); })) return 0;
  if (type.size() >= sizeof e->atomtype) {
    refusal(in, group, "atom %d: type = %s; allowed at most %zu characters", atom, shown(type).c_str(),
            sizeof e->atomtype - 1);
    return -1;
  }
  std::memcpy(e->atomtype, type.c_str(), type.size());
  return 1;
}

// An optional bond order "( n )" into *order.
void read_order(Scanner& in, int32_t* order) {
  const size_t m = in.mark();
  int v;
  if (in.literal('(') && in.integer(&v) && in.literal(')')) {
    *order = v;
    return;
  }
  in.reset(m);
}

// "k = n (order), n (order), ..." into k slots; returns the partners read.
int read_bonds(Scanner& in, int32_t* bonds, int32_t* orders, int k) {
  for (int s = 0; s < k; ++s) {
    bonds[s] = -1;
    orders[s] = 0;
  }
  if (k < 1) return 0;
  int n = 0;
  int v;
  if (!option(in, "k", [&] { return in.integer(&v); })) return 0;
  bonds[0] = v - 1;
  orders[0] = 1;
  read_order(in, &orders[0]);
  for (n = 1; n < k; ++n) {
    const size_t m = in.mark();
    if (!(in.literal(',') && in.integer(&v))) {
      in.reset(m);
      break;
    }
    bonds[n] = v - 1;
    orders[n] = 1;
    read_order(in, &orders[n]);
  }
  return n;
}

// A Z-matrix reference: a number, or a caret and a count back from the atom.
struct Ref {
  int value;
  bool caret;
};

bool read_ref(Scanner& in, Ref* r) {
  const size_t m = in.mark();
  const bool caret = in.literal('^');
  if (in.integer(&r->value)) {
    r->caret = caret;
    return true;
  }
  in.reset(m);
  return false;
}

// Z and `pairs` (reference, value) pairs, all or nothing.
bool read_zmt(Scanner& in, int* z, Ref* ref, double* value, int pairs) {
  const size_t m = in.mark();
  bool ok = in.integer(z);
  for (int p = 0; ok && p < pairs; ++p) ok = read_ref(in, &ref[p]) && in.real(&value[p]);
  if (!ok) in.reset(m);
  return ok;
}

std::string ref_text(const Ref& r) { return (r.caret ? "^" : "") + std::to_string(r.value); }

enum Key { kCharge, kMultiplicity, kUnits, kSymmetry, kRadius, kConnect, kPeriodic, kKeys };
constexpr const char* kKeyWords[kKeys] = {"charge", "multiplicity", "units",   "symmetry",
                                          "radius", "connect",      "periodic"};
// What each header item takes, for its refusal.
constexpr const char* kKeyValues[kKeys] = {"an integer",
                                           "an integer",
                                           "A, B, AB or BA",
                                           "an integer level, then optionally a tolerance (bohr)",
                                           "a finite number",
                                           "nothing, or = a [, b] with integers",
                                           "six finite numbers a b c alpha beta gamma and three integers na nb nc"};
constexpr const char kUnitCodes[] =
    "A, B, AB or BA (the unit of the input, then of the printed geometry: A angstrom, B bohr)";
constexpr const char kCartesianDue[] = "an atom line Z x y z, '/', charge =, multiplicity =, set =, z-matrix or $end";
constexpr const char kZmatrixDue[] = "a Z-matrix atom line, set = or $end";
constexpr const char kZmatrixLine[] =
    "Z, then i r, j angle, k torsion: whole numbers of earlier atoms (or ^m) and finite numbers";
constexpr const char kModeWords[] = "cartesian or z-matrix, then the atoms";
constexpr const char kHeadDue[] =
    "the mode word cartesian or z-matrix (after the items charge, multiplicity, units, symmetry, radius, connect,"
    " periodic)";

// One call of inp_coord.
class Parser {
 public:
  Parser(FILE* stream, const char* group, int* symlevel, double* symtol, int* bohrout, double* radius, double* cell,
         int* repeat, int* charge, int* multiplicity, int* connect)
      : in_(stream),
        group_(group),
        symlevel_(symlevel),
        symtol_(symtol),
        bohrout_(bohrout),
        radius_(radius),
        cell_(cell),
        repeat_(repeat),
        charge_(charge),
        multiplicity_(multiplicity),
        connect_(connect) {}

  // The group after its "$name": the number of atoms or -1.
  int run(AtomEntry** entries) {
    entries_ = static_cast<AtomEntry*>(memm(nullptr, 0, 1));
    const int n = group();
    in_.release();
    if (n < 0) {
      arena_free(entries_);
      entries_ = nullptr;
    }
    *entries = entries_;
    return n;
  }

 private:
  int group() {
    std::string w;
    int items = 0;
    for (;;) {
      w = lower(in_.word(" =$"));
      if (w.empty()) {
        const std::string t = in_.word("");
        if (t.empty()) return missing_end();
        if (lower(t) == "$end") return fail("no atoms before $end; allowed %s", kModeWords);
        return fail("%s where %s is due", shown(t).c_str(), kHeadDue);
      }
      int key = 0;
      while (key < kKeys && !is_prefix(w, kKeyWords[key])) ++key;
      if (key == kKeys) break;
      if (key == kCharge && header_value(kCharge)) {
        // The fifth item's word is the mode word too: its atoms may follow.
        if (charge_pair(*charge_, items + 1 == kHeaderItems)) return -1;
        if (++items == kHeaderItems) break;
        continue;
      }
      if (!header_value(static_cast<Key>(key))) {
        if (key == kUnits && !unit_word_.empty())
          return fail("units = %s (the code of its first two letters); allowed %s", shown(unit_word_).c_str(),
                      kUnitCodes);
        return fail("%s needs %s%s", kKeyWords[key], key == kPeriodic ? "" : "= and ", kKeyValues[key]);
      }
      if (++items == kHeaderItems) break;
    }
    // Tagged copies of a group in a listing are refused (not the molecule).
    if (items == 0 && (w.find('>') != std::string::npos || w[0] == '<'))
      return fail("%s where %s is due", shown(w).c_str(), kHeadDue);
    fragcharge_ = *charge_;
    fragmult_ = *multiplicity_;
    if (is_prefix(w, "cartesian")) return cartesian();
    if (is_prefix(w, "z-matrix0")) {
      if (periodic_) return fail("periodic cells take Cartesian atoms; allowed cartesian after periodic");
      keep_ = w != "z-matrix0";
      return zmatrix();
    }
    return fail("%s where %s is due", shown(w).c_str(), kHeadDue);
  }

  // The refusal line; the parse then ends with -1.
  int fail(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    refusal(in_, group_, "%s", text);
    return -1;
  }

  // "charge = 0 1", the charge and multiplicity of other programs' decks
  // as one pair: refused (true), naming both items. Among the atoms only a
  // second integer that ends its line is taken for one, as an atom line
  // begins with an integer too.
  bool charge_pair(int charge, bool among_atoms) {
    const size_t m = in_.mark();
    int c;
    do c = in_.get();
    while (c == ' ' || c == '\t');
    in_.unget(c);
    int second = 0;
    bool pair = (is_digit(c) || c == '+' || c == '-') && in_.integer(&second);
    if (pair && among_atoms) {
      do c = in_.get();
      while (c == ' ' || c == '\t');
      in_.unget(c);
      pair = c == '\n' || c == '\r' || c == EOF;
    }
    in_.reset(m);
    if (pair)
      fail("charge = %d %d: the charge and the multiplicity are two items; allowed charge = %d multiplicity = %d",
           charge, second, charge, second);
    return pair;
  }

  bool header_value(Key key) {
    switch (key) {
      case kCharge:
        return in_.literal('=') && in_.integer(charge_);
      case kMultiplicity:
        return in_.literal('=') && in_.integer(multiplicity_);
      case kUnits: {
        if (!in_.literal('=')) return false;
        const std::string code = in_.word("$");
        if (code.empty()) return false;
        // The code is the word's first two letters ("angstrom" reads as AN):
        // refused here, naming the word, when it is no code.
        unit_ = code.substr(0, 2);
        std::string upper = unit_;
        ucase(upper.data());
        if (upper != "A" && upper != "B" && upper != "AB" && upper != "BA") {
          unit_word_ = code;
          return false;
        }
        return true;
      }
      case kSymmetry: {
        if (!(in_.literal('=') && in_.integer(symlevel_))) return false;
        const size_t m = in_.mark();
        in_.literal(',');
        if (!in_.real(symtol_)) in_.reset(m);
        return true;
      }
      case kRadius:
        return in_.literal('=') && in_.real(radius_);
      case kConnect: {
        connect_[0] = -5;
        const size_t m = in_.mark();
        int first;
        if (!(in_.literal('=') && in_.integer(&first))) {
          in_.reset(m);
          return true;
        }
        connect_[0] = first;
        const size_t after = in_.mark();
        if (!(in_.literal(',') && in_.integer(&connect_[1]))) in_.reset(after);
        return true;
      }
      case kPeriodic: {
        for (int i = 0; i < 6; ++i)
          if (!in_.real(&cell_[i])) return false;
        for (int i = 0; i < 3; ++i)
          if (!in_.integer(&repeat_[i])) return false;
        for (int i = 3; i < 6; ++i) cell_[i] *= kDegree;
        periodic_ = true;
        return true;
      }
      case kKeys:
        break;
    }
    return false;
  }

  // Body word: up to white space, "(" or "="; a lone "(" or "=" is a word.
  std::string body_word() {
    std::string w = lower(in_.word("(="));
    if (w.empty()) {
      const int c = in_.get();
      if (c != EOF) w.push_back(static_cast<char>(c));
    }
    return w;
  }

  // The group runs to the end of the file, or into the next group's "$word".
  int missing_end(const std::string& next = "") {
    if (next.empty()) return fail("no $end: the file ends after %d atoms", count_);
    return fail("no $end before %s (after %d atoms)", shown(next).c_str(), count_);
  }

  int cartesian() {
    for (;;) {
      in_.commit();
      const size_t m = in_.mark();
      int z;
      double x[3];
      if (in_.integer(&z)) {
        // A line that opens with a whole number is an atom line.
        for (int k = 0; k < 3; ++k) {
          if (in_.real(&x[k])) continue;
          const std::string t = in_.word("");
          return fail("atom %d: %c = %s; allowed Z x y z, an atomic number and three finite numbers", count_ + 1,
                      "xyz"[k], shown(t).c_str());
        }
        AtomEntry* e = new_atom(z);
        if (!e) return -1;
        std::memcpy(e->xyz, x, sizeof x);
        if (!finish_atom(e)) return -1;
        continue;
      }
      in_.reset(m);
      const std::string w = body_word();
      if (w.empty()) return missing_end();
      if (w == "$end") return end(w);
      if (w[0] == '$') return missing_end(w);
      if (w == "set") {
        if (!basis_set()) return -1;
      } else if (w == "/") {
        if (count_ > 0) {
          ++frag_;
          fragcharge_ = 0;
          fragmult_ = 1;
        }
      } else if (is_prefix(w, "charge") || is_prefix(w, "multiplicity")) {
        int v;
        if (!(in_.literal('=') && in_.integer(&v))) {
          if (const int z = symbol_number(w); z > 0) return symbol(w, z);
          return fail("%s needs = and an integer", is_prefix(w, "charge") ? "charge" : "multiplicity");
        }
        if (is_prefix(w, "charge") && charge_pair(v, true)) return -1;
        (is_prefix(w, "charge") ? fragcharge_ : fragmult_) = v;
      } else if (is_prefix(w, "z-matrix0")) {
        if (periodic_ && count_ == 0)
          return fail("periodic cells take Cartesian atoms; allowed cartesian after periodic");
        keep_ = w != "z-matrix0";
        base_ = 1;
        return zmatrix();
      } else if (const int z = symbol_number(w); z > 0) {
        return symbol(w, z);
      } else {
        return fail("%s where %s is due", shown(w).c_str(), kCartesianDue);
      }
    }
  }

  int symbol(const std::string& w, int z) {
    return fail("'%s': atoms are given by atomic number: %d for %s", w.c_str(), z, atsymb(z));
  }

  // The atomic number of an element symbol in any case, else 0.
  static int symbol_number(const std::string& w) {
    for (int z = 1; z <= kMaxElement; ++z) {
      const char* s = atsymb(z);
      size_t k = 0;
      while (k < w.size() && s[k] != '\0' &&
             std::tolower(static_cast<unsigned char>(w[k])) == std::tolower(static_cast<unsigned char>(s[k])))
        ++k;
      if (k == w.size() && s[k] == '\0') return z;
    }
    return 0;
  }

  int zmatrix() {
    for (;;) {
      in_.commit();
      const int n = count_ + 1;  // atom number, counting from 1
      int z;
      Ref ref[3];
      double value[3];
      const int pairs = n - 1 < 3 ? n - 1 : 3;
      if (read_zmt(in_, &z, ref, value, pairs)) {
        AtomEntry* e = new_atom(z);
        if (!e || !place(e, n, ref, value) || !finish_atom(e)) return -1;
        continue;
      }
      if (in_.integer(&z)) {
        // A line that opens with a whole number is an atom line: name the
        // part that does not read.
        for (int p = 0; p < pairs; ++p) {
          const bool refd = read_ref(in_, &ref[p]);
          if (refd && in_.real(&value[p])) continue;
          const std::string t = in_.word("");
          return fail("atom %d: %s %d = %s; allowed %s", n, refd ? "value" : "reference", p + 1, shown(t).c_str(),
                      kZmatrixLine);
        }
      }
      const std::string w = body_word();
      if (w.empty()) return missing_end();
      if (w == "$end") return end(w);
      if (w[0] == '$') return missing_end(w);
      if (w != "set") {
        if (const int zs = symbol_number(w); zs > 0) return symbol(w, zs);
        return fail("%s where %s is due", shown(w).c_str(), kZmatrixDue);
      }
      if (!basis_set()) return -1;
    }
  }

  // 0-based index of a reference on the line of atom n; -1 when it names no
  // earlier atom. A caret counts back from atom n whatever the base.
  int64_t index(const Ref& r, int n) const {
    int64_t i;
    if (r.caret)
      i = (r.value > 0 ? int64_t{n} - r.value : int64_t{n} + r.value) - 1;
    else
      i = std::llabs(r.value) - int64_t{base_};
    return i >= 0 && i < n - 1 ? i : -1;
  }
  static bool positive(const Ref& r) { return r.value > 0; }

  // Position and coordinate entries of Z-matrix atom n (entry e = n - 1).
  bool place(AtomEntry* x, int n, const Ref* ref, const double* value) {
    const int e = n - 1;
    int32_t* f = x->zmat;
    if (n == 1) return true;  // at the origin
    if (n == 2) {
      // The number given for the first atom sets the numbering of the references.
      if (ref[0].caret ? ref[0].value != 1 : ref[0].value < 0) return bad_ref(ref[0]);
      base_ = ref[0].caret ? 1 : ref[0].value;
      zmrdist(value[0], n);
      x->xyz[2] = value[0];
      const int32_t stretch[5] = {keep_ ? 1 : 0, 1, 0, 0, 0};
      std::memcpy(f, stretch, sizeof stretch);
      return true;
    }
    int64_t at[3] = {-1, -1, -1};
    const int refs = n == 3 ? 2 : 3;
    for (int p = 0; p < refs; ++p) {
      at[p] = index(ref[p], n);
      for (int q = 0; q < p && at[p] >= 0; ++q)
        if (at[q] == at[p]) at[p] = -1;
      if (at[p] < 0) return bad_ref(ref[p]);
    }
    const int i = static_cast<int>(at[0]);
    const int j = static_cast<int>(at[1]);
    const double* a = entries_[i].xyz;
    const double* b = entries_[j].xyz;
    const double r = value[0];
    const bool angle_j = positive(ref[1]);
    const double v = angle_j ? value[1] * kDegree : value[1];
    // Entries: the stretch to i, then the angle e-i-j or the distance to j.
    const int32_t first[5] = {1, e, i, 0, 0};
    const int32_t second[5] = {angle_j ? 2 : 1, e, angle_j ? i : j, angle_j ? j : 0, 0};
    std::memcpy(f, first, sizeof first);
    std::memcpy(f + 5, second, sizeof second);
    if (n == 3) {
      if (angle_j)
        zmrab(x->xyz, a, b, nullptr, r, v, 0.0, n);
      else
        zmrrb(x->xyz, a, b, nullptr, r, v, 0.0, n);
      return true;
    }
    const int k = static_cast<int>(at[2]);
    const double* c = entries_[k].xyz;
    const bool torsion_k = positive(ref[2]);
    const double w = torsion_k || angle_j ? value[2] * kDegree : value[2];
    if (angle_j && torsion_k)
      zmrab(x->xyz, a, b, c, r, v, w, n);
    else if (angle_j)
      zmraa(x->xyz, a, b, c, r, v, w, n);
    else if (torsion_k)
      zmrrb(x->xyz, a, b, c, r, v, w, n);
    else
      zmrrr(x->xyz, a, b, c, r, v, w, n);
    // Third entry: the torsion e-i-j-k, the angle e-i-k or the distance to k.
    const int32_t third[5] = {torsion_k ? 3
                              : angle_j ? 2
                                        : 1,
                              e, torsion_k || angle_j ? i : k,
                              torsion_k ? j
                              : angle_j ? k
                                        : 0,
                              torsion_k ? k : 0};
    std::memcpy(f + 10, third, sizeof third);
    return true;
  }

  bool bad_ref(const Ref& r) {
    fail("atom %d: reference %s names no other earlier atom; allowed an earlier atom's number or ^m (m atoms back)",
         count_ + 1, ref_text(r).c_str());
    return false;
  }

  // A cleared entry for atom z on top of the entries; null when z is refused.
  AtomEntry* new_atom(int z) {
    // Masses, symbols, shells and radii exist up to kMaxElement; a larger
    // number would be clamped to the last element further on.
    if (z < -kMaxElement || z > kMaxElement) {
      fail("atom %d: atomic number %d lies beyond the element data (up to %d)", count_ + 1, z, kMaxElement);
      return nullptr;
    }
    const int64_t bytes = kEntryBytes * (int64_t{count_} + 1);
    entries_ = static_cast<AtomEntry*>(memm(entries_, static_cast<uint64_t>(bytes), 1));
    AtomEntry* e = entries_ + count_;
    std::memset(e, 0, sizeof *e);
    e->z = z;
    return e;
  }

  // Options, bond list and the state in force; counts the atom.
  bool finish_atom(AtomEntry* e) {
    if (read_options(in_, group_, e, count_ + 1) < 0) return false;
    const int n = read_bonds(in_, e->bonds, e->bondorder, kMolMaxBond);
    for (int s = 0; s < n; ++s) {
      if (e->bonds[s] < 0) {
        fail("atom %d: bond partner k = %d; allowed the number of another atom", count_ + 1, e->bonds[s] + 1);
        return false;
      }
    }
    std::memcpy(e->setname, names_[e->z < 0 ? -e->z : e->z], sizeof e->setname);
    e->setidx = setidx_;
    e->frag = frag_;
    e->fragcharge = fragcharge_;
    e->fragmult = fragmult_;
    ++count_;
    return true;
  }

  // "set [( Z )] = name" after the word "set".
  bool basis_set() {
    int z = -1;
    if (in_.literal('(')) {
      if (!(in_.integer(&z) && in_.literal(')'))) {
        const std::string t = in_.word(")=");
        if (const int zs = symbol_number(t); zs > 0)
          fail("set(%s): the element is given by atomic number: set(%d) for %s", t.c_str(), zs, atsymb(zs));
        else
          fail("set( needs an atomic number Z and ')'; allowed set = name, or set(Z) = name");
        return false;
      }
      if (z > kMaxElement) {
        fail("set(%d): atomic number beyond the element data (up to %d)", z, kMaxElement);
        return false;
      }
    }
    if (!in_.literal('=')) {
      fail("set needs = and a basis-set name");
      return false;
    }
    // A name is required; "$end" is none.
    const std::string name = in_.word("");
    if (name.empty() || name[0] == '$') {
      fail("set = %s; allowed a basis-set name", shown(name).c_str());
      return false;
    }
    if (name.size() >= static_cast<size_t>(kMolLabelBytes)) {
      fail("set = %s; allowed at most %d characters", shown(name).c_str(), kMolLabelBytes - 1);
      return false;
    }
    if (z >= 0) {
      std::memset(names_[z], 0, kMolLabelBytes);
      std::memcpy(names_[z], name.c_str(), name.size());
    } else {
      for (auto& slot : names_) {
        std::memset(slot, 0, kMolLabelBytes);
        std::memcpy(slot, name.c_str(), name.size());
      }
    }
    if (count_ > 0) ++setidx_;
    return true;
  }

  // "$end": bond partners known now, then the unit conversion.
  int end(const std::string& w) {
    if (count_ == 0) return fail("no atoms before %s; allowed %s", w.c_str(), kModeWords);
    for (int a = 0; a < count_; ++a) {
      for (int s = 0; s < kMolMaxBond; ++s) {
        const int32_t b = entries_[a].bonds[s];
        if (b >= count_ || b == a)
          return fail("atom %d: bond partner k = %d; allowed the number of another atom, 1 to %d", a + 1, b + 1,
                      count_);
      }
    }
    std::string code = unit_;
    ucase(code.data());
    if (code == "A" || code == "AB") {
      for (int a = 0; a < count_; ++a)
        for (double& x : entries_[a].xyz) x *= kAngstromToBohr;
      for (int i = 0; i < 3; ++i) cell_[i] *= kAngstromToBohr;
      *radius_ *= kAngstromToBohr;
    } else if (code != "B" && code != "BA") {
      return fail("units = %s; allowed %s", code.c_str(), kUnitCodes);
    }
    *bohrout_ = code == "B" || code == "AB" ? 1 : 0;
    return count_;
  }

  Scanner in_;
  const char* group_;
  int* symlevel_;
  double* symtol_;
  int* bohrout_;
  double* radius_;
  double* cell_;
  int* repeat_;
  int* charge_;
  int* multiplicity_;
  int* connect_;
  std::string unit_ = "A";
  std::string unit_word_;  // a units word that is no code
  bool periodic_ = false;
  AtomEntry* entries_ = nullptr;
  int count_ = 0;
  int frag_ = 0;
  int fragcharge_ = 0;
  int fragmult_ = 1;
  int setidx_ = 0;
  int base_ = 1;      // number by which the Z-matrix references call the first atom
  bool keep_ = true;  // the second atom's stretch starts a coordinate list
  char names_[kNameSlots][kMolLabelBytes] = {};
};

}  // namespace

int inp_coord(FILE* stream, const char* group, AtomEntry** entries, int* symlevel, double* symtol, int* bohrout,
              double* radius, double cell[6], int repeat[3], int* charge, int* multiplicity, int connect[2],
              int occurrence) {
  *entries = nullptr;
  *symlevel = 0;
  *symtol = 0.0;
  *bohrout = 0;
  *radius = 0.0;
  for (int i = 0; i < 6; ++i) cell[i] = 0.0;
  for (int i = 0; i < 3; ++i) repeat[i] = 0;
  *charge = 0;
  *multiplicity = 1;
  connect[0] = connect[1] = 0;

  std::string name = lower(group);
  if (occurrence > 0) {
    std::rewind(stream);
    for (int i = 0; i < occurrence; ++i)
      if (keyword(stream, name.c_str(), 1) == 0) return 0;
  } else if (keyword(stream, name.c_str(), 1) == 0) {
    return 0;
  }
  Parser p(stream, name.c_str(), symlevel, symtol, bohrout, radius, cell, repeat, charge, multiplicity, connect);
  return p.run(entries);
}

int inp_conn_1(FILE* stream, int32_t* bonds, int32_t* orders, int k) {
  Scanner in(stream);
  const int n = read_bonds(in, bonds, orders, k);
  in.release();
  return n;
}

int inp_at_1(FILE* stream, AtomEntry* entry) {
  Scanner in(stream);
  const int r = read_options(in, "molecule", entry, 0);
  in.release();
  return r;
}

int inp_zmt_1(FILE* stream, int* z, int* i, int* j, int* k, double* r, double* theta, double* phi, int n) {
  Scanner in(stream);
  const int pairs = !i ? 0 : !j ? 1 : !k ? 2 : 3;
  Ref ref[3];
  double value[3];
  const bool ok = read_zmt(in, z, ref, value, pairs);
  in.release();
  if (!ok) return -1;
  int* out[3] = {i, j, k};
  double* val[3] = {r, theta, phi};
  for (int p = 0; p < pairs; ++p) {
    const int m = ref[p].value;
    *out[p] = !ref[p].caret ? m : m > 0 ? n - m : -(n + m);
    *val[p] = value[p];
  }
  return 0;
}

void inp_conn_n(int32_t* bonds, int32_t* orders, int k, int n) {
  for (int j = 0; j < n; ++j) {
    for (int s = 0; s < k; ++s) {
      const int32_t b = bonds[int64_t{k} * j + s];
      if (b == -1) break;
      if (b < 0 || b >= n)
        stopf("*** error in '$molecule' : atom %d: bond partner k = %d; allowed the number of another atom, 1 to %d\n",
              j + 1, b + 1, n);
      int32_t* row = bonds + int64_t{k} * b;
      int t = 0;
      while (t < k && row[t] != j && row[t] != -1) ++t;
      if (t == k)
        stopf("*** error in '$molecule' : atom %d: bond to atom %d makes more than %d bond partners of atom %d\n",
              j + 1, b + 1, k, b + 1);
      row[t] = j;
      orders[int64_t{k} * b + t] = orders[int64_t{k} * j + s];
    }
  }
}

}  // namespace qv
