// The basis library file and its reader. A library (or the input deck) holds
// groups "$name ... $end"; a basis group gives, per element kind, contracted
// Gaussian shells. Element kind: a distinct pair (|Z|, basis label); a label
// may hold "&"-separated alternatives (orbital basis, second orbital and fit
// basis, ESP basis). Patterns of "set = " lines are "*" or "|"-separated
// names.
//
// Coefficients are stored for unnormalised primitives r^l exp(-a r^2): the
// file gives coefficients of normalised primitives, multiplied on reading by
// 1 / sqrt(S1r(2l + 2, 2a)); second and fourth coefficients (small
// components) are further divided by the speed of light c.
//
// The word readers below serve every reader of library groups (basis, ECP,
// kinetic corrections, grid sets): words are separated by white space and
// "=" is a word of its own.
#pragma once
#include <string>
#include <cstdint>
#include <cstdio>

namespace qv {

inline constexpr int kMaxKindShells = 512;       // shells per element kind
inline constexpr int kMaxShellPrimitives = 192;  // primitives per shell
inline constexpr int kMaxBasisL = 9;             // highest l the integral code serves
inline constexpr int kPatternWidthFactor = 8;    // pattern and default words: 8 label widths

// Basis type codes (the "type = " word of a basis group).
inline constexpr int kBasisSegmented = 0;  // default and any unknown word
inline constexpr int kBasisGeneral = 1;    // "general", segmented layout
inline constexpr int kBasisGc = 2;         // "gc", general-contraction layout
inline constexpr int kBasisCanonic = 3;    // "canonic", general contraction with a skipped line

// Coefficient modes: 0 one coefficient per primitive (c1), 1 two (large and
// small component, c1 and c2), any other value four for l > 0 (the two
// spin-orbit partners) and two for l = 0 (c3, c4 then copy c1, c2).

// One staged shell of the reader: 965 doubles.
struct StagedShell {
  int32_t l;
  int32_t n;  // primitives
  double reserved[4];
  double exponent[kMaxShellPrimitives];  // bohr^-2, scaled
  double c[4][kMaxShellPrimitives];      // c1 .. c4 of unnormalised primitives
};
static_assert(sizeof(StagedShell) == 965 * 8);

// Distinct kinds of natom atoms (|z|, label of label_width bytes, compared up
// to its terminator), numbered in order of first appearance: writes kind_z,
// kind_labels (label_width bytes each) and kind_of_atom; returns the count.
int nbset(int32_t* kind_z, char* kind_labels, int32_t* kind_of_atom, const int32_t* z, const char* labels,
          int label_width, int natom);
// 2 for the pattern "*"; 1 when the label's alternative (the part with
// 0-based index alternative of the "&"-separated label, or its last part)
// equals one of the pattern's "|"-separated names; else 0.
int bset_str(const char* pattern, const char* label, int label_width, int alternative);
// Slater shell (principal quantum number n, angular momentum l, exponent
// zeta) as ng Gaussians: ng exponents a_i zeta^2 and coefficients
// c_i zeta^(l + 3/2) of unnormalised r^l exp(-a r^2). Refuses (stops) an
// expansion it has no table row for.
void sto_ng(double* exponents, double* coefficients, int n, int l, int ng, double zeta);
// Reads the group of the library (empty path: standard input) for nkinds
// kinds. *shells gets the staging area (kMaxKindShells per kind, one arena
// block the caller frees), nshells the shells read per kind (0: none, which
// is reported). c: speed of light (a "c137" line is checked against it when
// c > 0); *type the basis type code; nucleus: code in/out or null; mode: the
// coefficient mode. kind_sets (or null) gets label_width bytes per kind: the
// set that gave its entry, the first name of the entry's "set =" pattern
// (empty: none). Every error prints one line and stops.
void inpbset(StagedShell** shells, int32_t* nshells, const int32_t* kind_z, const char* kind_labels,
             const char* library, const char* group, double c, int32_t* type, int32_t* nucleus, int label_width,
             int alternative, int nkinds, int mode, char* kind_sets = nullptr);

// The sets the last library group read holds for element z, each by the
// first name of its set line ("STO-3G, 3-21G ..."), recorded for the elements
// it had no data for; "" for any other element. The refusal of an atom left
// without functions names them.
std::string lib_sets_of(int z);
// For a label that names one of those sets in other letters (a part of an
// "a&b" label as well): " (set names keep their letter case: 'cc-pVDZ', not
// 'CC-PVDZ')", or for 6-31G(d) " (the library names 6-31G(d) '6-31G*')";
// "" otherwise.
std::string lib_set_case(int z, const std::string& label);

// Library word readers, shared by the readers of library groups.
// Opens the library for reading: an empty path gives standard input,
// rewound. Only a regular file is opened (a directory or a FIFO is refused
// without waiting); on failure null, with the code for file_reason in *error
// when given.
FILE* lib_open(const char* path, int* error = nullptr);
// Closes the library unless it is standard input.
void lib_close(FILE* f);
// Next word into word (size bytes with the terminator); returns its length,
// 0 at the end of the file, -1 when it is longer than size - 1 (the word is
// then skipped and word holds its first size - 1 characters).
int lib_word(FILE* f, char* word, int size);
// A whole word as a 32-bit integer / a finite double.
// Whether a library word equals a lower-case key word, in either case.
bool lib_word_is(const char* word, const char* lower);
bool word_int(const char* word, int32_t* value);
bool word_real(const char* word, double* value);
// Next word as a 32-bit integer / a finite double; false when it is none.
bool lib_int(FILE* f, int32_t* value);
bool lib_real(FILE* f, double* value);
// After the name of a setting: "=" and the value word. Returns the value's
// length, 0 when "=" or the value is missing, -1 when it is too long.
int lib_value(FILE* f, char* value, int size);
// Next word of the current line, like lib_word; 0 at the end of the line
// (which is then read) or of the file.
int lib_line_word(FILE* f, char* word, int size);
// The numbers of the next line that is not blank, at most max of them:
// returns their count, -1 when the line holds a word that is no number or
// more than max numbers, 0 at the end of the file.
int lib_line_reals(FILE* f, double* values, int max);

}  // namespace qv
