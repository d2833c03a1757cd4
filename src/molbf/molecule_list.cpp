// The molecule list of the fitting tasks and its per-element weights.
//
// The group is read item by item from the stream: a setting (":dir", "* w")
// counts as one only before the first name, so that a name written after
// the first one is never taken for a setting. The capacities the callers
// fix (names, characters per name) are checked: an overlong list is an
// input error, not a reason to write past the buffer.
// Tested in tests/molbf/molecule_list_test.cpp.
#include "molbf/molecule_list.hpp"

#include <cctype>
#include <cstring>
#include <string>

#include "runtime/arena.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr char kGroup[] = "file";

// Next non-blank character, left in the stream.
int peek(FILE* in) {
  int c;
  do c = std::fgetc(in);
  while (c != EOF && std::isspace(c));
  if (c != EOF) std::ungetc(c, in);
  return c;
}

// The next blank-delimited word.
std::string word(FILE* in) {
  std::string w;
  peek(in);
  int c;
  while ((c = std::fgetc(in)) != EOF && !std::isspace(c)) w.push_back(static_cast<char>(c));
  if (c != EOF) std::ungetc(c, in);
  return w;
}

// Weights scale the molecules' terms against each other: a weight is a
// finite number from 0 (left out) to kMaxWeight, so that their sums and
// products stay finite.
constexpr double kMaxWeight = 1e6;

// The weight behind "*" (of the molecule named, or of all when null).
double weight(FILE* in, const char* name) {
  std::fgetc(in);  // the asterisk
  const std::string text = word(in);
  double w = 0.0;
  const char* end = nullptr;
  if (!parse_real(text.c_str(), &w, &end) || *end != '\0' || !(w >= 0.0 && w <= kMaxWeight))
    refuse_in(kGroup, "weight%s%s = %s; allowed 0 <= weight <= %g", name != nullptr ? " of " : "",
              name != nullptr ? name : "", text.c_str(), kMaxWeight);
  return w;
}

}  // namespace

int mbf_list(MbfMoleculeList& list, FILE* in, bool with_weights, int max, int len) {
  std::rewind(in);
  if (keyword(in, kGroup, 1) == 0) return -1;
  list.names = arena_alloc<char*>(max > 0 ? max : 1);
  char* buffer = arena_alloc<char>(int64_t{max + 1} * len);
  list.directory = buffer + int64_t{max} * len;
  list.directory[0] = '\0';
  list.weights = with_weights ? arena_alloc<double>(max > 0 ? max : 1) : nullptr;
  double fallback = 1.0;
  int count = 0;
  int64_t at = 0;
  const int64_t room = int64_t{max} * len;
  for (;;) {
    const int c = peek(in);
    if (c == EOF) stopf("$%s: no $end", kGroup);
    if (c == '$') {
      std::string w = word(in);
      for (char& x : w) x = static_cast<char>(std::tolower(static_cast<unsigned char>(x)));
      if (w == "$end") break;
      stopf("$%s: %s before $end", kGroup, w.c_str());
    }
    if (count == 0 && c == ':') {
      std::fgetc(in);
      const std::string dir = word(in);
      if (static_cast<int64_t>(dir.size()) >= len) stopf("$%s: directory longer than %d characters", kGroup, len - 1);
      std::memcpy(list.directory, dir.c_str(), dir.size() + 1);
      continue;
    }
    if (count == 0 && c == '*') {
      fallback = weight(in, nullptr);
      continue;
    }
    const std::string name = word(in);
    if (count >= max) stopf("$%s: more than %d molecules", kGroup, max);
    if (static_cast<int64_t>(name.size()) >= len || at + static_cast<int64_t>(name.size()) + 1 > room)
      stopf("$%s: name %.40s longer than the list holds", kGroup, name.c_str());
    list.names[count] = buffer + at;
    std::memcpy(buffer + at, name.c_str(), name.size() + 1);
    at += static_cast<int64_t>(name.size()) + 1;
    double w = fallback;
    if (peek(in) == '*') w = weight(in, name.c_str());
    if (list.weights != nullptr) list.weights[count] = w;
    ++count;
  }
  return count;
}

void mbf_watm(double* out, const double* weights, const int32_t* const* elements, const int32_t* Nq, int nelem,
              int K) {
  for (int z = 0; z < nelem; ++z) out[z] = 0.0;
  for (int i = 0; i < K; ++i) {
    const double w = weights != nullptr ? weights[i] : 1.0;
    for (int q = 0; q < Nq[i]; ++q) {
      const int z = elements[i][q];
      if (z < 0 || z >= nelem) stopf("mbf_watm: element %d of molecule %d outside 0 .. %d", z, i + 1, nelem - 1);
      out[z] += w;
    }
  }
}

}  // namespace qv
