// Reactions: read word by word. A reaction is "(" members ")" with an
// optional "* weight"; a member is an optional sign, an optional number and
// a molecule name. "A * w" outside a reaction sets the weight of the
// atomisation reactions.
#include "param/reactions.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/namelist.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Highest atomic number accepted; it sizes the tables of at_react, which are indexed directly by
// Z.
constexpr int kZmax = 102;

struct Words {
  std::string text;
  size_t at = 0;
  // Returns an empty string once the text is used up, which the callers take as the end of the
  // input.
  std::string next() {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    const size_t from = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return text.substr(from, at - from);
  }
  // " * %lf": the number after a "*" word, or false (nothing consumed).
  bool times(double* v) {
    // Remembered so that a word that is not a weight can be handed back to the caller's next read.
    const size_t back = at;
    std::string w = next();
    // Both "* 2" and "*2" are accepted. The number must fill its whole word, and a star without a
    // valid number stops the run instead of being handed back.
    std::string num;
    if (w == "*")
      num = next();
    else if (w.size() > 1 && w[0] == '*')
      num = w.substr(1);
    const char* end = nullptr;
    if (!num.empty() && parse_real(num.c_str(), v, &end) && *end == '\0') return true;
    if (!w.empty() && w[0] == '*') stopf("'%s'!\n", (w + (w == "*" ? " " + num : "")).c_str());
    at = back;
    return false;
  }
};

bool is_end(std::string w) {
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return w == "$end";
}

int find(const char* const* names, int nmol, const std::string& w) {
  // "A" is reserved for the atomisation weight, so a molecule of that name cannot be a member.
  // Among equal names the first one wins.
  if (w == "A") return -1;
  for (int j = 0; j < nmol; ++j)
    if (w == names[j]) return j;
  return -1;
}

}  // namespace

// With member null the call only counts: it returns the number of reactions and sets *offset to
// the end of the members. Otherwise offset needs one entry more than there are reactions. A
// negative n reads nothing, 0 sets no limit, and a positive n stops at reaction n + 1. *wa stays
// -1 when no "A" word occurs.
int inp_react(FILE* in, double* coef, double* weight, double* wa, int32_t* member, int32_t* offset,
              const char* const* names, int first, int nmol, int n) {
  *wa = -1;
  // Members are numbered from first, so they can follow entries already in the arrays.
  int next = first;
  auto done = [&](int count) {
    if (member != nullptr)
      offset[count] = next;
    else
      *offset = next;
    return count;
  };
  if (member != nullptr) offset[0] = first;
  if (n < 0) return done(0);
  Words ws;
  std::rewind(in);
  if (keyword(in, "reaction", 1) == 0) return done(0);
  char chunk[4096];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) ws.text.append(chunk, got);
  int count = 0;
  for (;;) {
    std::string w = ws.next();
    if (w.empty()) stopf(" reaction: no $end\n");
    if (is_end(w)) return done(count);
    if (w == "A") {
      double v;
      *wa = ws.times(&v) ? v : 1;
      continue;
    }
    if (w == ")") stopf(")!\n");
    if (w != "(" || (n > 0 && count == n)) stopf("'%s'!\n", w.c_str());
    if (member != nullptr) offset[count] = next;
    // States: 0 after "(", 1 after a sign, 2 after a number, 3 after a name.
    int state = 0;
    // Carries the sign and number up to the name: in "( a - 2 b )" a gets 1, then "-" sets -1, 2
    // makes it -2 and b gets -2. It cannot leak into the next member, because a sign has to come
    // first and resets it.
    double mult = 1;
    for (;;) {
      w = ws.next();
      if (w.empty()) stopf(" reaction: no $end\n");
      if (w == "A") stopf("A!\n");
      if (w == "(") stopf("(!\n");
      if (w == ")") {
        if (state != 3) stopf(")!\n");
        break;
      }
      // Names are tried before signs and numbers, so a molecule called "2" is read as a molecule.
      const int j = find(names, nmol, w);
      if (j >= 0) {
        if (state == 3) stopf("'%s'!\n", w.c_str());
        if (coef != nullptr) coef[next] = mult;
        if (member != nullptr) member[next] = j;
        ++next;
        state = 3;
        continue;
      }
      // A sign also opens a reaction: "( + a - 2 b )".
      if (w == "+" || w == "-") {
        if (state != 3 && state != 0) stopf("'%s'!\n", w.c_str());
        mult = w == "+" ? 1 : -1;
        state = 1;
        continue;
      }
      double x;
      const char* end = nullptr;
      // A number may stand only after "(" or a sign, so two numbers in a row or a number right
      // after a name stop the run.
      if (state == 2 || state == 3 || !parse_real(w.c_str(), &x, &end) || *end != '\0') stopf("'%s'!\n", w.c_str());
      mult *= x;
      state = 2;
    }
    double v;
    const double wt = ws.times(&v) ? v : 1;
    if (weight != nullptr) weight[count] = wt;
    ++count;
  }
}

// Writes one reaction per molecule that is not an atom reference: the molecule with 1, then each
// of its elements with minus its atom count. Water gives 1, -2 for Z = 1 and -1 for Z = 8. With
// member null only the sizes are found.
int at_react(double* coef, double* weight, int32_t* member, int32_t* offset, const MoleculeBlock* const* molecules,
             const TrainingSetEntry* entries, double wa, const char* const* names, int nmol) {
  int count[kZmax + 1] = {}, ref[kZmax + 1];
  for (int& r : ref) r = -1;
  for (int j = 0; j < nmol; ++j) {
    const MoleculeBlock* m = molecules[j];
    const char* name = names != nullptr ? names[j] : "";
    if (entries[j].atom != 0) {
      if (m->natom != 1) stopf(" reaction: the atom reference %s has %d atoms\n", name, m->natom);
      // The sign of z is ignored, here and in the counts below. If two references share an
      // element, the later one is used.
      const int Z = std::abs(m->z[0]);
      if (Z > kZmax) stopf(" reaction: the atom reference %s has Z = %d\n", name, Z);
      ref[Z] = j;
      continue;
    }
    for (int a = 0; a < m->natom; ++a) {
      const int Z = std::abs(m->z[a]);
      if (Z > kZmax) stopf(" reaction: atom %d of %s has Z = %d\n", a + 1, name, Z);
      ++count[Z];
    }
  }
  // The stop waits until the whole table is printed, so all elements without a reference show up
  // at once as "?!".
  bool missing = false;
  for (int Z = 0; Z <= kZmax; ++Z) {
    if (count[Z] == 0) continue;
    if (names != nullptr) std::printf(" %3d %6d %s\n", Z, count[Z], ref[Z] >= 0 ? names[ref[Z]] : "?!");
    if (ref[Z] < 0) missing = true;
  }
  if (missing) stopf(" reaction: an element of the atomisation reactions has no atom reference\n");
  int A = 0, next = 0;
  for (int j = 0; j < nmol; ++j) {
    if (entries[j].atom != 0) continue;
    const MoleculeBlock* m = molecules[j];
    int nz[kZmax + 1] = {};
    for (int a = 0; a < m->natom; ++a) ++nz[std::abs(m->z[a])];
    if (member != nullptr) {
      offset[A] = next;
      weight[A] = wa * entries[j].w[kWea];
      coef[next] = 1;
      member[next] = j;
    }
    ++next;
    // Going through Z in ascending order gives one member per element, however the atoms are
    // ordered in the molecule.
    for (int Z = 0; Z <= kZmax; ++Z) {
      if (nz[Z] == 0) continue;
      if (member != nullptr) {
        coef[next] = -nz[Z];
        member[next] = ref[Z];
      }
      ++next;
    }
    ++A;
  }
  // Closing offset: the members of reaction i are offset[i] to offset[i + 1] - 1. The sizing call
  // returns the total in its place.
  if (member != nullptr)
    offset[A] = next;
  else
    *offset = next;
  return A;
}

void print_react(const char* const* names, const double* coef, const int32_t* member, int count) {
  std::printf("(");
  for (int m = 0; m < count; ++m) {
    const double c = coef[m];
    std::printf(c >= 0 ? " + " : " - ");
    // A coefficient of 1 or -1 is left blank at the width of the printed number, which keeps the
    // names in line.
    if (std::abs(c) == 1)
      std::printf("     ");
    else
      std::printf("%4.1lf ", std::abs(c));
    std::printf("%-24s", names[member[m]]);
  }
  std::printf(" )");
}

}  // namespace qv
