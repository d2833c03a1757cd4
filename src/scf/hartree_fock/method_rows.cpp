// The joined table of the method rows.
#include "scf/hartree_fock/method_rows.hpp"

#include <cstring>
#include <vector>

#include "runtime/process.hpp"

namespace qv {

namespace {

// Keeps pointers to the word and row entries handed in at start-up and answers lookups from them.
// The add functions fill two function-local lists, and the lookups go through joined, which stops
// the run unless both lists hold an entry. row_names and row_serves test a single row and need no
// joined table.
std::vector<const TheoryWord*>& words() {
  static std::vector<const TheoryWord*> w;
  return w;
}

std::vector<const MethodRow*>& rows() {
  static std::vector<const MethodRow*> r;
  return r;
}

// A reader before the start-up joined the rows would take every word for
// an unknown one.
void joined() {
  if (words().empty() || rows().empty()) stopf(" the method rows were read before start-up joined them\n");
}

bool begins(const char* word, const char* prefix) { return std::strncmp(word, prefix, std::strlen(prefix)) == 0; }

constexpr TheoryWord kWords[] = {
    {.word = "HF", .stored_gradient = true},
    {.word = "HF2", .scf = ScfClass::kSecondOrder, .stored_gradient = true, .valence = true},
    {.word = "PS_", .prefix = true, .road = Road::kGridProjected, .energies_only = true},
};

}  // namespace

// Only addresses are stored, so the table behind the span must outlive the lookups, as kWords
// does.
void add_theory_words(std::span<const TheoryWord> w) {
  for (const TheoryWord& x : w) words().push_back(&x);
}

void add_method_rows(std::span<const MethodRow> r) {
  for (const MethodRow& x : r) rows().push_back(&x);
}

void register_hartree_fock_rows() { add_theory_words(kWords); }

const TheoryWord* theory_word(const char* word) {
  joined();
  // Exact words go first, so a prefix joined earlier cannot hide them. "PS_x" equals none of this
  // folder's words and is left to the second pass, where "PS_" matches; the earliest joined match
  // wins.
  for (const TheoryWord* w : words())
    if (!w->prefix && std::strcmp(word, w->word) == 0) return w;
  for (const TheoryWord* w : words())
    if (w->prefix && begins(word, w->word)) return w;
  return nullptr;
}

// The span views the list itself, so adding words later may leave it dangling.
std::span<const TheoryWord* const> theory_words() {
  joined();
  return words();
}

ScfClass theory_scf_class(const char* word) {
  const TheoryWord* w = theory_word(word);
  return w != nullptr ? w->scf : ScfClass::kStandard;
}

std::span<const MethodRow* const> method_rows() {
  joined();
  return rows();
}

bool row_names(const MethodRow& r, const char* word) {
  for (int k = 0; k < kRowWords && r.words[k] != nullptr; ++k)
    if (r.prefix ? begins(word, r.words[k]) : std::strcmp(word, r.words[k]) == 0) return true;
  return false;
}

bool row_serves(Serves g, const MethodCase& c) {
  switch (g) {
    case Serves::kAny:
      return true;
    case Serves::kClosed:
      return c.closed;
    case Serves::kUnrestricted:
      return c.restricted == 0;
    case Serves::kDirectClosed:
      return c.direct && c.closed;
    case Serves::kDirectOpen:
      return c.direct && !c.closed;
    case Serves::kStored:
      return !c.direct;
    // Needs a restricted reference, unlike kDirectOpen, which a direct case with restricted = 0
    // and closed = false also meets.
    case Serves::kStoredOpen:
      return !c.direct && c.restricted != 0 && !c.closed;
    case Serves::kDirect:
      return c.direct;
    case Serves::kRestricted:
      return c.restricted != 0;
    case Serves::kRestrictedOpen:
      return c.restricted != 0 && !c.closed;
  }
  return false;
}

}  // namespace qv
