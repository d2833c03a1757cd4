// Element data: symbols, the default shell structure and core definitions of
// the atomic calculations, the Gaussian finite-nucleus model and the Gaussian
// screening densities of neutral atoms.
//
// Tables carry their source in a comment; tables that follow from a rule
// (the electrons per l, the second mass-number table, core type 0) are built
// from it at compile time and checked by static_assert against the examples
// the rule was stated with.
//
// Finite nucleus: rms radius R = (0.836 A^(1/3) + 0.570) fm, converted with
// 52917.7249 fm per bohr; a Gaussian c exp(-b r^2) has <r^2> = 3/(2b), so
// b = 3/(2 R^2), and c = Z (b/pi)^(3/2) normalises it to the charge Z.
//
// Tests: tests/molecule/elements_test.cpp.
#include "molecule/elements.hpp"

#include <array>
#include <cmath>
#include <numbers>

#include "control/process.hpp"

namespace qv {

namespace {

constexpr int kRows = kMaxElement + 1;

// Element symbols, Z = 0 .. 105: IUPAC symbols H .. Lr; 104 and 105 under
// the older names kurchatovium and nielsbohrium.
constexpr char kSymbol[kRows][3] = {
    "?",  "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",  "Cl",
    "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br",
    "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",
    "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu",
    "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac",
    "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Ku", "Ns"};

// A run of atomic numbers ending at `last` that shares four values per l.
struct Range {
  int last;
  int32_t v[4];
};

// Minimal-basis shells per l (s, p, d, f). Ca, Sr, Ba and Ra carry the empty
// d shell of the following series, Li and Be the empty 2p shell.
constexpr Range kShellRanges[] = {{0, {0, 0, 0, 0}},  {2, {1, 0, 0, 0}},  {10, {2, 1, 0, 0}}, {18, {3, 2, 0, 0}},
                                  {19, {4, 3, 0, 0}}, {36, {4, 3, 1, 0}}, {37, {5, 4, 1, 0}}, {54, {5, 4, 2, 0}},
                                  {55, {6, 5, 2, 0}}, {57, {6, 5, 3, 0}}, {86, {6, 5, 3, 1}}, {87, {7, 6, 3, 1}},
                                  {89, {7, 6, 4, 1}}, {105, {7, 6, 4, 2}}};

// Default core shells per l. Na and Mg keep 2s and 2p in the valence; Ce-Yb
// and Th-No have the smaller cores 1s-3d and 1s-4f.
constexpr Range kCoreRanges[] = {{4, {0, 0, 0, 0}},   {12, {1, 0, 0, 0}}, {30, {2, 1, 0, 0}}, {48, {3, 2, 1, 0}},
                                 {57, {4, 3, 2, 0}},  {70, {3, 2, 1, 0}}, {80, {4, 3, 2, 1}}, {89, {5, 4, 3, 1}},
                                 {102, {4, 3, 2, 1}}, {105, {5, 4, 3, 2}}};

// Aufbau order 1s 2s 2p 3s 3p 4s 3d 4p 5s 4d 5p 6s 4f 5d 6p 7s 5f 6d 7p, by l.
constexpr int kFillOrder[] = {0, 0, 1, 0, 1, 0, 2, 1, 0, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1};

constexpr const int32_t* in_range(const Range* ranges, int count, int z) {
  for (int i = 0; i < count; i++)
    if (z <= ranges[i].last) return ranges[i].v;
  return ranges[count - 1].v;
}

// Default shell table: per Z twelve entries, shells[4], core[4], electrons[4].
using ShellTable = std::array<std::array<int32_t, 12>, kRows>;

consteval ShellTable make_shell_table() {
  ShellTable t{};
  constexpr int ns = sizeof kShellRanges / sizeof kShellRanges[0];
  constexpr int nc = sizeof kCoreRanges / sizeof kCoreRanges[0];
  for (int z = 0; z < kRows; z++) {
    const int32_t* s = in_range(kShellRanges, ns, z);
    const int32_t* c = in_range(kCoreRanges, nc, z);
    int left = z;
    int32_t e[4] = {0, 0, 0, 0};
    for (int l : kFillOrder) {
      int take = left < 2 * (2 * l + 1) ? left : 2 * (2 * l + 1);
      e[l] += take;
      left -= take;
    }
    // La-Yb and Ac-No: the first 4f (5f) electron of the order sits in 5d (6d).
    if ((z >= 57 && z <= 70) || (z >= 89 && z <= 102)) {
      e[3] -= 1;
      e[2] += 1;
    }
    for (int l = 0; l < 4; l++) {
      t[z][l] = s[l];
      t[z][4 + l] = c[l];
      t[z][8 + l] = e[l];
    }
  }
  return t;
}

constexpr ShellTable kShellTable = make_shell_table();

constexpr bool electrons_are(int z, int32_t s, int32_t p, int32_t d, int32_t f) {
  return kShellTable[z][8] == s && kShellTable[z][9] == p && kShellTable[z][10] == d && kShellTable[z][11] == f;
}
static_assert(electrons_are(24, 8, 12, 4, 0) && electrons_are(29, 8, 12, 9, 0));
static_assert(electrons_are(57, 12, 24, 21, 0) && electrons_are(58, 12, 24, 21, 1));
static_assert(electrons_are(70, 12, 24, 21, 13) && electrons_are(71, 12, 24, 21, 14));
static_assert(electrons_are(72, 12, 24, 22, 14) && electrons_are(90, 14, 30, 31, 15));
static_assert(electrons_are(103, 14, 30, 31, 28) && electrons_are(105, 14, 30, 33, 28));

// Entries written by ncore for element Z: s; s, p; s, p, d; s, p, d, f.
constexpr int core_entries(int z) { return z <= 2 ? 1 : z <= 18 ? 2 : z <= 56 ? 3 : 4; }

// Core types 1 .. 5 (type 0 is the default core above, cut to core_entries).
struct CoreTypeRange {
  int last;
  int32_t v[5][4];
};
constexpr CoreTypeRange kCoreTypes[] = {
    {2, {{0}, {0}, {0}, {0}, {0}}},
    {10, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    {18, {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    {36, {{2, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {54, {{3, 2, 1}, {2, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {56, {{4, 3, 2}, {3, 2, 1}, {2, 1, 0}, {1, 0, 0}, {0, 0, 0}}},
    {57, {{4, 3, 2, 0}, {3, 2, 1, 0}, {2, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}}},
    {70, {{3, 2, 1, 0}, {3, 2, 1, 0}, {2, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}}},
    {86, {{4, 3, 2, 1}, {3, 2, 1, 0}, {2, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}}},
    {89, {{5, 4, 3, 1}, {4, 3, 2, 1}, {3, 2, 1, 0}, {2, 1, 0, 0}, {1, 0, 0, 0}}},
    {102, {{4, 3, 2, 1}, {4, 3, 2, 1}, {3, 2, 1, 0}, {2, 1, 0, 0}, {1, 0, 0, 0}}},
    {kMaxElement, {{5, 4, 3, 2}, {4, 3, 2, 1}, {3, 2, 1, 0}, {2, 1, 0, 0}, {1, 0, 0, 0}}}};

// Mass numbers A for the finite nucleus, Z = 0 .. 118 (first table).
constexpr int32_t kMassNumber[kMaxNucleus + 1] = {0,   1,   4,   7,   9,   11,  12,  14,  16,  19,   //
                                                  20,  23,  24,  27,  28,  31,  32,  35,  40,  39,   //
                                                  40,  45,  48,  51,  52,  55,  56,  59,  58,  63,   //
                                                  64,  69,  74,  75,  80,  79,  84,  85,  88,  89,   //
                                                  90,  93,  98,  98,  102, 103, 106, 107, 114, 115,  //
                                                  120, 121, 130, 127, 132, 133, 138, 139, 140, 141,  //
                                                  144, 145, 152, 153, 158, 159, 162, 162, 168, 169,  //
                                                  174, 175, 180, 181, 184, 187, 192, 193, 195, 197,  //
                                                  202, 205, 208, 209, 209, 210, 222, 223, 226, 227,  //
                                                  232, 231, 238, 237, 244, 243, 247, 247, 251, 252,  //
                                                  257, 258, 259, 262, 263, 262, 266, 264, 277, 268,  //
                                                  281, 272, 285, 287, 289, 289, 289, 291, 293};

// Second table: the first with Nd, Dy, Ho and Er at 142, 164, 165, 166.
consteval std::array<int32_t, kMaxNucleus + 1> make_mass_number2() {
  std::array<int32_t, kMaxNucleus + 1> a{};
  for (int z = 0; z <= kMaxNucleus; z++) a[z] = kMassNumber[z];
  a[60] = 142;
  a[66] = 164;
  a[67] = 165;
  a[68] = 166;
  return a;
}
constexpr std::array<int32_t, kMaxNucleus + 1> kMassNumber2 = make_mass_number2();

// Screening densities: Gaussians (exponent in bohr^-2, population) of the
// Z - 1 other electrons of the neutral atom, tightest first. Only the rows
// below are available so far; the other elements' rows are fitted to the
// spherical densities of the program's own atomic solutions.
constexpr int kScreeningLast = 102;

constexpr int screening_count(int z) {
  return z <= 1 ? 0 : z <= 3 ? 1 : z <= 11 ? 2 : z <= 20 ? 3 : z <= 48 ? 4 : z <= 80 ? 5 : 6;
}

struct ScreeningRow {
  int z;
  int n;
  double exponent[kMaxScreening];
  double population[kMaxScreening];
};
constexpr ScreeningRow kScreening[] = {
    {2, 1, {1.886535}, {1.0}},
    {3, 1, {1.985487}, {2.0}},
    {6, 2, {8.368424, 0.317582}, {2.349057, 2.650943}},
    {8, 2, {13.82278, 0.616381}, {2.670092, 4.329908}},
    {26, 4, {171.599712, 12.848889, 2.420858, 0.44179}, {3.093478, 7.026754, 7.257696, 7.622072}},
    {54,
     5,
     {1031.841227, 70.039902, 9.196998, 1.186986, 0.148578},
     {2.723767, 10.330894, 17.563256, 17.53086, 4.851223}},
    {102,
     6,
     {7485.613397, 474.664774, 58.760145, 10.624698, 1.694687, 0.244046},
     {2.428261, 8.583221, 20.867215, 30.98166, 29.318648, 8.820995}},
};

consteval bool screening_rows_consistent() {
  for (const ScreeningRow& row : kScreening) {
    if (row.n != screening_count(row.z)) return false;
    double sum = 0;
    for (int k = 0; k < row.n; k++) {
      if (k > 0 && !(row.exponent[k] < row.exponent[k - 1])) return false;
      sum += row.population[k];
    }
    double miss = sum - (row.z - 1);
    if (miss > 1e-9 || miss < -1e-9) return false;
  }
  return true;
}
static_assert(screening_rows_consistent(), "screening rows: count, order of exponents or population sum");

const ScreeningRow* screening_row(int z) {
  for (const ScreeningRow& row : kScreening)
    if (row.z == z) return &row;
  return nullptr;
}

}  // namespace

const char* atsymb(int z) { return z >= 1 && z <= kMaxElement ? kSymbol[z] : kSymbol[0]; }

void atp10(int32_t* shells, int32_t* core, int32_t* electrons, int zmax) {
  if (zmax > kMaxElement) stopf(" atp10: shell tables end at Z = %d, asked for %d\n", kMaxElement, zmax);
  for (int z = 0; z <= zmax; z++) {
    for (int l = 0; l < 10; l++) {
      shells[10 * z + l] = l < 4 ? kShellTable[z][l] : 0;
      core[10 * z + l] = l < 4 ? kShellTable[z][4 + l] : 0;
      electrons[10 * z + l] = l < 4 ? kShellTable[z][8 + l] : 0;
    }
  }
}

void ncore(int32_t* row, int z, int type) {
  if (type > 5) return;
  int n = core_entries(z);
  if (type <= 0) {
    int zz = z < 0 ? 0 : z > kMaxElement ? kMaxElement : z;
    for (int l = 0; l < n; l++) row[l] = kShellTable[zz][4 + l];
    return;
  }
  constexpr int nr = sizeof kCoreTypes / sizeof kCoreTypes[0];
  const CoreTypeRange* r = &kCoreTypes[nr - 1];
  for (const CoreTypeRange& c : kCoreTypes) {
    if (z <= c.last) {
      r = &c;
      break;
    }
  }
  for (int l = 0; l < n; l++) row[l] = r->v[type - 1][l];
}

void anuc(double* exponent, double* coefficient, int z, int kind) {
  if (kind >= 0) {
    if (z < 0 || z > kMaxNucleus) stopf(" no nuclear mass number for atomic number %d\n", z);
    int a = kind == 0 ? kMassNumber[z] : kMassNumber2[z];
    double r = (8360.0 * std::cbrt(static_cast<double>(a)) + 5700.0) / 529177249.0;
    *exponent = 3.0 / (2.0 * r * r);
  }
  *coefficient = z * std::pow(*exponent / std::numbers::pi, 1.5);
}

int atcv(double* exponents, double* coefficients, int z, int removed) {
  z = z < 1 ? 1 : z > kScreeningLast ? kScreeningLast : z;
  int n = screening_count(z);
  if (n == 0) return 0;
  const ScreeningRow* row = screening_row(z);
  if (!row) not_available("the screening density of %s (Z = %d)", atsymb(z), z);
  double left = removed > 0 ? removed : 0;
  for (int k = 0; k < n; k++) {
    double p = row->population[k];
    if (left > 0) {
      if (p <= left) {
        left -= p;
        p = 0;
      } else {
        p -= left;
        left = 0;
      }
    }
    exponents[k] = row->exponent[k];
    coefficients[k] = p * std::pow(row->exponent[k] / std::numbers::pi, 1.5);
  }
  return n;
}

}  // namespace qv
