// The group "grid": radial shells per element, accuracies and cut-offs of
// the molecular integration grid and its table of Lebedev levels; the grid
// header is handed to wrgrid, which writes the record "Grid". Master only.
//
// | key      | type, count | default    | meaning                                           |
// |----------|-------------|------------|---------------------------------------------------|
// | nradial  | int 105     | -1: table  | radial shells of element Z, nradial(Z), Z 1..105  |
// | nadd     | int 1       | 0          | added to every default from the table             |
// | type     | text 15     | "" (NEW)   | OLD, NEW or B4                                    |
// | accuracy | double 2    | 1e-8, -1   | fine and coarse accuracy                          |
// | cutoff   | double 2    | -1, -1     | fine and coarse basis-value cut-off               |
// | use43    | int 1       | 1          | stored in the grid header                         |
// A count of -1 given asks for the table too; other counts below 1 or above
// 10000, an nadd that leaves an atom without shells or makes a count too
// large, an accuracy or cut-off outside (0, 1) (the defaults -1 apart) are
// refused.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/arena.hpp"
#include "control/drivers.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/lebedev.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/strings.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/hartree_fock/method_rows.hpp"

namespace qv {

namespace {

constexpr int kElements = 106;  // radial counts for atomic numbers 0 .. 105
// Radial shells of one element: the tables give at most 224, and every
// shell's points must still fit the 32-bit point totals of the header.
constexpr int kMaxShells = 10000;

// Default radial shells: pairs (first atomic number, shells), ended by -1.
constexpr int32_t kShellsOld[] = {0, 0, 1, 30, 3, 40, 11, 60, 19, 80, 37, 110, 55, 150, 87, 200, -1};
constexpr int32_t kShellsNew[] = {0, 0, 1, 56, 3, 64, 11, 72, 19, 112, 37, 144, 55, 192, 87, 224, -1};

constexpr int kTypeOld = 0;
constexpr int kTypeNew = -1;
constexpr int kTypeB4 = 4;

// Lebedev levels: orders and their point counts.
constexpr int32_t kOrders[kGridLevels] = {7,  11, 17, 23, 29, 35,  41,  47,  53,  59,  65,
                                          71, 77, 83, 89, 95, 101, 107, 113, 119, 125, 131};
constexpr int32_t kPoints[kGridLevels] = {26,   50,   110,  194,  302,  434,  590,  770,  974,  1202, 1454,
                                          1730, 2030, 2354, 2702, 3074, 3470, 3890, 4334, 4802, 5294, 5810};
constexpr int32_t kLargestSphere = 5810;
// Every shell starts on the fine sphere of order 59 and the coarse of order 29.
constexpr int32_t kFineSphere = 1202;
constexpr int32_t kCoarseSphere = 302;

constexpr double kScale = 5.0;     // radial scale, bohr
constexpr double kScaleOld = 7.0;  // alkali and alkaline-earth atoms with type OLD
constexpr int kWideAtoms[] = {3, 4, 11, 12, 19, 20, 37, 38, 55, 56, 87, 88};

// Fills the unset (negative) counts of atomic numbers 0 .. n-1 with nadd plus
// the count of the last pair whose first atomic number does not exceed k; a
// sum beyond 32 bits is refused (a negative one, when an atom takes it).
void n0grid(int32_t* counts, const int32_t* pairs, int nadd, int n) {
  int p = -1;
  for (int k = 0; k < n; ++k) {
    if (pairs[2 * (p + 1)] == k) ++p;
    if (counts[k] >= 0) continue;
    const int64_t count = int64_t{nadd} + (p >= 0 ? pairs[2 * p + 1] : 0);
    if (count > INT32_MAX)
      stopf("*** error in '$grid' : nadd = %d gives %lld radial shells for atomic number %d\n", nadd,
            static_cast<long long>(count), k);
    counts[k] = static_cast<int32_t>(count);
  }
}

// The shells of every element present, in increasing atomic number, and of
// the molecule.
void print_nrgrid(const int32_t* counts, const int32_t* z, int natom, int n) {
  std::printf(" atom    nr\n");
  for (int k = 0; k < n; ++k) {
    bool present = false;
    for (int i = 0; i < natom && !present; ++i) present = std::abs(z[i]) == k;
    if (present) std::printf("  %3d %5d\n", k, counts[k]);
  }
  int64_t total = 0;
  for (int i = 0; i < natom; ++i) total += counts[std::abs(z[i])];
  std::printf("  mol %5lld\n", static_cast<long long>(total));
}

// Accuracies a and cut-offs c of the fine and the coarse grid.
void settle_thresholds(double a[2], double c[2], bool n4) {
  a[0] = std::max(a[0], 1e-12);
  if (n4) {
    if (a[1] < 0.0) a[1] = std::min(256.0 * a[0], 0.0001);
    c[0] = c[0] < 0.0 ? 0.01 * a[0] : std::max(c[0], 1e-15);
    c[1] = c[1] < 0.0 ? c[0] : std::max(c[1], 1e-15);
  } else {
    if (a[1] < 0.0) a[1] = std::min(std::max(100.0 * a[0], 0.00001), 0.001);
    c[0] = c[0] < 0.0 ? 0.01 * a[0] : std::max(c[0], 1e-15);
    c[1] = c[1] < 0.0 ? 0.01 * a[1] : std::max(c[1], 1e-07);
  }
}

}  // namespace

void inpgrid(const char* theory) {
  if (!master) return;
  MoleculeBlock* m = rdmol(0, rec::kMolecule);
  const int natom = m->natom;

  int32_t nr[kElements];
  for (int32_t& k : nr) k = -1;
  int32_t nadd = 0;
  char type[15] = {};
  double accuracy[2] = {1e-08, -1.0};
  double cutoff[2] = {-1.0, -1.0};
  int32_t use43 = 1;
  // nradial(Z) starts at Z = 1, so an index past 105 is refused by the reader.
  // An element's shells are 1 to kMaxShells, or -1 for the table's count;
  // accuracies and cut-offs are fractions, the coarse ones -1 by default.
  constexpr Allowed kShells = or_value(from_to(1, kMaxShells), -1, "the table");
  constexpr Allowed kAccuracy = or_value(above_below(0.0, 1.0), -1.0, "the coarse from the fine");
  constexpr Allowed kCutoff = or_value(Allowed{0.0, 1.0, false, true, nullptr, 0.0}, -1.0, "from the accuracy");
  if (namelist(stdin, "grid",
               {{"nradial", kGroupInt, kElements - 1, nr + 1, kShells},
                {"nadd", kGroupInt, 1, &nadd},
                {"type", kGroupText, sizeof type, type},
                {"accuracy", kGroupReal, 2, accuracy, kAccuracy},
                {"cutoff", kGroupReal, 2, cutoff, kCutoff},
                {"use43", kGroupInt, 1, &use43}}) != 0)
    stop();
  if (accuracy[0] < 0.0)
    refuse_in("grid", "accuracy(1) = %g; allowed 0 < accuracy(1) < 1 (the fine accuracy has no default)", accuracy[0]);

  ucase(type);
  int code = kTypeNew;
  const int32_t* table = kShellsNew;
  if (std::strcmp(type, "OLD") == 0) {
    code = kTypeOld;
    table = kShellsOld;
  } else if (std::strcmp(type, "B4") == 0) {
    code = kTypeB4;
    table = kShellsOld;
  } else if (type[0] != '\0' && std::strcmp(type, "NEW") != 0) {
    stopf("typ=%s\n", type);
  }
  n0grid(nr, table, nadd, kElements);
  double scale[kElements];
  for (double& s : scale) s = kScale;
  if (code == kTypeOld)
    for (int z : kWideAtoms) scale[z] = kScaleOld;

  const TheoryWord* word = theory_word(theory);
  settle_thresholds(accuracy, cutoff, word != nullptr && word->four_index_grid);

  GridBlock g{};
  g.accuracy[0] = accuracy[0];
  g.accuracy[1] = accuracy[1];
  g.cutoff[0] = cutoff[0];
  g.cutoff[1] = cutoff[1];
  g.type = code;
  g.natom = natom;
  for (int l = 0; l < kGridLevels; ++l) {
    g.degree[l] = kOrders[l];
    g.npoint[l] = kPoints[l];
    if (nsphere(kOrders[l]) != kPoints[l])
      stopf("\n grid: the sphere of order %d has %d points, not %d\n", kOrders[l], nsphere(kOrders[l]), kPoints[l]);
  }
  g.nlevel = kGridLevels;
  g.use43 = use43;

  const int64_t na = std::max(natom, 1);
  g.nr = arena_alloc<int32_t>(na);
  g.axes = arena_alloc<double>(9 * na);
  g.rscale = arena_alloc<double>(na);
  g.natpt = arena_alloc<int32_t>(2 * na);
  g.shell = arena_alloc<int32_t*>(na);
  clear(g.axes, 9 * static_cast<int64_t>(natom), 0.0);
  int64_t shells = 0;
  for (int i = 0; i < natom; ++i) {
    const int z = std::abs(m->z[i]);
    if (z >= kElements) stopf("\n grid: no radial shells for atomic number %d\n", m->z[i]);
    // An atom of a nucleus takes one shell at least; atomic number 0 none.
    if (nr[z] < (z > 0 ? 1 : 0))
      stopf("*** error in '$grid' : nadd = %d leaves %d radial shells for atomic number %d\n", nadd, nr[z], z);
    g.nr[i] = nr[z];
    g.rscale[i] = scale[z];
    shells += nr[z];
  }
  // The point totals are 32-bit in the header and its records.
  const int64_t points = kLargestSphere * shells;
  if (points > INT32_MAX) stopf("\n grid: %lld points are too many\n", static_cast<long long>(points));
  g.nshell = static_cast<int32_t>(shells);
  g.ngrid[0] = g.ngrid[1] = static_cast<int32_t>(points);
  int32_t* pairs = arena_alloc<int32_t>(std::max<int64_t>(2 * shells, 1));
  int64_t first = 0;
  for (int i = 0; i < natom; ++i) {
    g.natpt[2 * i] = g.natpt[2 * i + 1] = kLargestSphere * g.nr[i];
    g.shell[i] = pairs + 2 * first;
    first += g.nr[i];
  }
  for (int64_t k = 0; k < shells; ++k) {
    pairs[2 * k] = kFineSphere;
    pairs[2 * k + 1] = kCoarseSphere;
  }

  std::printf("\n grid: accuracy=%7.1e,%7.1e, cut=%7.1e,%7.1e, t=%d\n", accuracy[0], accuracy[1], cutoff[0], cutoff[1],
              code);
  print_nrgrid(nr, m->z, natom, kElements);
  std::fflush(stdout);

  disk_write(rec::kNgrid, 0, g.ngrid, sizeof g.ngrid);
  const int32_t fine = 1;
  disk_write(rec::kGridFine, 0, &fine, sizeof fine);
  wrgrid(rec::kGridRecord, &g);
  disk_alloc(rec::kGridW, 8 * static_cast<int64_t>(g.ngrid[0]));
  disk_alloc(rec::kGridW1, 8 * static_cast<int64_t>(g.ngrid[1]));

  // The arena gives back the molecule with everything taken after it.
  arena_free(m);
}

}  // namespace qv
