// Whole-text checks of input files before their groups are read.
//
// A group runs from "$word" to the next "$end", as the group reader finds
// them: a "$" and the characters up to white space (a NUL is no white
// space, so "$con\0trol" is a word of its own). What lies outside the
// groups is a comment and may hold any byte.
// Tested by tests/runtime/input_text_test.cpp.
#include "runtime/input_text.hpp"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/process.hpp"
#include "runtime/strings.hpp"

namespace qv {

namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Every group a reader of the program asks for by name, of the deck or of a
// file a deck may stand in for (the basis, model and training libraries):
// a "$name" of the deck outside them is read by nothing, and its settings
// would vanish without a word. One table, so that a reader's new group is
// added here or its decks are refused. Besides these, "energy" with three
// digits: the steps of a numerical Hessian read back from the deck.
constexpr const char* kGroupNames[] = {
    // Every run: the task, the method and the molecule.
    "control", "system", "molecule", "scf", "dft", "grid", "integral", "guess", "optimize", "energy",
    // Settings of methods, tasks and analyses.
    "ci", "mcscf", "espmap", "d2edr2", "ce", "order", "mbf", "frep", "dynamic", "path", "dimer", "confine", "anchor",
    "thermo", "histo", "orient", "mol1", "mol2", "isogrid", "rb", "r_n", "walk", "surface", "uniq", "steric", "press",
    "multiply", "mpitest", "gtest", "chain", "coord", "reaction", "nmr", "c6p", "kinetic", "hferror", "fmatrix",
    "geometry", "matrix", "matrix1", "atoms", "dmtype", "ca", "cb", "parameter", "function",
    // The molecular basis functions and their fits.
    "file", "molbf", "moldf", "atom", "nbf", "bf", "sdf", "ndf", "dfit", "at_d", "at_c",
    // Libraries: basis sets, potentials, grids and model parameters.
    "basis", "basis2", "ecp", "sgrid", "am", "am1", "am2", "am3", "am_data", "mm", "mmdata", "mm_data", "mmfrag",
    "mm_frag", "mma_data", "mm0data", "qmdata", "qmctrl", "dmdata", "bmdata", "imdata",
    // Training molecules of the parameter fits.
    "mdf", "esp", "bond", "e2r6"};
constexpr char kStepGroup[] = "energy";  // "energy000" ...
constexpr std::size_t kStepDigits = 3;
constexpr int kMinAbbreviation = 3;
constexpr int kShownName = 33;  // characters of a group name a refusal shows, and the terminator

// The word behind the "$" at p: [p + 1, end).
std::size_t word_end(const char* text, std::size_t n, std::size_t p) {
  std::size_t e = p + 1;
  while (e < n && !is_space(text[e])) ++e;
  return e;
}

bool is_end(const char* text, std::size_t b, std::size_t e) {
  if (e - b != 3) return false;
  for (std::size_t k = 0; k < 3; ++k)
    if (std::tolower(static_cast<unsigned char>(text[b + k])) != "end"[k]) return false;
  return true;
}

void copy_word(const char* text, std::size_t b, std::size_t e, char* to, int bytes) {
  std::size_t k = 0;
  for (; b + k < e && k + 1 < static_cast<std::size_t>(bytes); ++k) {
    const char c = text[b + k];
    to[k] = std::isprint(static_cast<unsigned char>(c)) == 0
                ? '?'
                : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  to[k] = '\0';
}

std::string read_all(FILE* stream) {
  std::string text;
  std::rewind(stream);
  char chunk[1 << 16];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, stream)) > 0;) text.append(chunk, n);
  std::clearerr(stream);
  std::rewind(stream);
  return text;
}

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

}  // namespace

std::span<const char* const> group_names() { return kGroupNames; }

bool is_group_name(const char* word) {
  std::string w(word);
  for (char& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const char* name : kGroupNames)
    if (w == name) return true;
  const std::size_t stem = std::strlen(kStepGroup);
  if (w.size() != stem + kStepDigits || w.compare(0, stem, kStepGroup) != 0) return false;
  for (std::size_t k = stem; k < w.size(); ++k)
    if (std::isdigit(static_cast<unsigned char>(w[k])) == 0) return false;
  return true;
}

int unread_group(const char* text, std::size_t n, char* word, int word_bytes) {
  int line = 1;
  bool inside = false;
  for (std::size_t p = 0; p < n; ++p) {
    if (text[p] == '\n') {
      ++line;
      continue;
    }
    if (text[p] != '$') continue;
    const std::size_t e = word_end(text, n, p);
    if (is_end(text, p + 1, e)) {
      inside = false;
    } else if (!inside && e > p + 1) {
      // A name of letters, digits and '_' from a letter; any other "$..." is
      // no group of a reader and stays a comment.
      bool name = std::isalpha(static_cast<unsigned char>(text[p + 1])) != 0;
      for (std::size_t q = p + 1; q < e && name; ++q) name = name_char(text[q]);
      if (name) {
        const std::string w(text + p + 1, e - p - 1);
        if (!is_group_name(w.c_str())) {
          copy_word(text, p + 1, e, word, word_bytes);
          return line;
        }
        inside = true;
      }
    }
    p = e - 1;
  }
  return 0;
}

int nul_in_group(const char* text, std::size_t n, char* group, int group_bytes) {
  int line = 1;
  bool inside = false;
  for (std::size_t p = 0; p < n; ++p) {
    const char c = text[p];
    if (c == '\n') {
      ++line;
    } else if (c == '$') {
      const std::size_t e = word_end(text, n, p);
      for (std::size_t q = p + 1; q < e; ++q)
        if (text[q] == '\0') {
          copy_word(text, p + 1, e, group, group_bytes);
          return line;
        }
      if (is_end(text, p + 1, e)) {
        inside = false;
      } else if (e > p + 1) {
        inside = true;
        copy_word(text, p + 1, e, group, group_bytes);
      }
      p = e - 1;
    } else if (c == '\0' && inside) {
      return line;
    }
  }
  return 0;
}

int abbreviated_group(const char* text, std::size_t n, std::span<const char* const> names, char* word, int word_bytes,
                      const char** full) {
  int line = 1;
  for (std::size_t p = 0; p < n; ++p) {
    if (text[p] == '\n') {
      ++line;
      continue;
    }
    if (text[p] != '$') continue;
    const std::size_t e = word_end(text, n, p);
    const std::size_t len = e - p - 1;
    if (len >= static_cast<std::size_t>(kMinAbbreviation)) {
      std::string w(text + p + 1, len);
      for (char& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      const char* begun = nullptr;
      bool whole = false;
      for (const char* name : names) {
        if (w == name) whole = true;
        if (begun == nullptr && std::strlen(name) > len && std::strncmp(name, w.c_str(), len) == 0) begun = name;
      }
      if (begun != nullptr && !whole) {
        copy_word(text, p + 1, e, word, word_bytes);
        *full = begun;
        return line;
      }
    }
    p = e - 1;
  }
  return 0;
}

void check_input_text(FILE* stream, const char* who, const char* file) {
  const std::string text = read_all(stream);
  char group[kShownName];
  if (const int line = nul_in_group(text.data(), text.size(), group, sizeof group); line > 0)
    stopf(
        " %s '%s': line %d: a NUL byte in group '$%s'; allowed text only (a NUL byte only in a comment, outside"
        " the groups)\n",
        who, file, line, group);
}

void check_deck_text(FILE* stream, const char* file) {
  check_input_text(stream, "input file", file);
  const std::string text = read_all(stream);
  char word[kShownName];
  const char* full = nullptr;
  if (const int line = abbreviated_group(text.data(), text.size(), kGroupNames, word, sizeof word, &full); line > 0)
    stopf(" input file '%s': line %d: '$%s' names no group; a group name is written whole: '$%s'\n", file, line, word,
          full);
  if (const int line = unread_group(text.data(), text.size(), word, sizeof word); line > 0) {
    const std::string near = nearest_names(word, kGroupNames, "'$", "'");
    stopf(" input file '%s': line %d: no reader takes group '$%s', whose settings would be lost; %s%s\n", file, line,
          word, near.empty() ? "no group name is near it" : "the nearest group name is ", near.c_str());
  }
}

}  // namespace qv
