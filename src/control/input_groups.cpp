// Three small readers of the theory input, each on the master only: the
// active space of the multiconfiguration methods ("mcscf"), the iteration
// settings of the correlated methods ("ci") and the electrostatic-potential
// map ("espmap").
//
// Group "mcscf":
// | key         | type, count | default                   | record         |
// |-------------|-------------|---------------------------|----------------|
// | core        | int 1       | first value of "Ncore"    | "MCSCF.Nc"     |
// | occupied    | int 1       | -1: Na - Nb + 1           | active alpha   |
// | virtual     | int 1       | -1: 1                     | active virtual |
// | excitation  | int 1       | -1: the full level        | "MCSCF.NCI"    |
// | program     | int 1       | 0 (1: level not the full) | "MCSCF.prog"   |
// | convergence | double 2    | 1e-6, 1e-6                | "MCSCF.conv"   |
// | iterations  | int 1       | 32                        | "MCSCF.Niter"  |
// | diagonalize | int 1       | 1                         | "MCSCF.diag"   |
// program and diagonalize are switches (0 or 1); both thresholds are above 0.
//
// Group "ci":
// | key        | type, count | default                        | record     |
// |------------|-------------|--------------------------------|------------|
// | ndiis      | int 2       | 5, 8                           | "ci_ndiis" |
// | iterations | int 1       | first iteration limit of SCF   | "ci_Niter" |
// | v4         | int 1       | 0                              | "ci_v4"    |
// | ecut       | double 1    | 1e-8                           | "ci_ecut"  |
// iterations given on the in-memory path (fixed limits) is refused.
//
// Group "espmap":
// | key | type, count | default   | record               |
// |-----|-------------|-----------|----------------------|
// | d   | double 2    | 1e-4, 0   | "esp_d"              |
// | n   | int 1       | 0         | "esp_n" holds -n     |
// n is 0 or a Lebedev sphere size (6, 14, 26, ..., 5810).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "control/records.hpp"
#include "runtime/arena.hpp"
#include "control/drivers.hpp"
#include "control/theory_words.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "correlation/casscf/records.hpp"
#include "runtime/records.hpp"
#include "dft/grids/lebedev.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/hf_energy/records.hpp"

namespace qv {

namespace {

int32_t first_of(const char* record) {
  int32_t v[2] = {0, 0};
  disk_read(record, 0, v, sizeof v);
  return v[0];
}

void read_group(const char* group, std::initializer_list<GroupEntry> entries) {
  if (namelist(stdin, group, entries) != 0) stop();
}

}  // namespace

void inpmcscf() {
  if (!master) return;
  const int32_t na = first_of(hf::kNa);
  const int32_t nb = first_of(hf::kNb);
  int32_t nc = first_of(hf::kNcore);
  int32_t occupied = -1;
  int32_t virt = -1;
  int32_t level = -1;
  int32_t program = 0;
  double convergence[2] = {0.000001, 0.000001};
  int32_t iterations = 32;
  int32_t diagonalize = 1;
  read_group("mcscf", {{"core", kGroupInt, 1, &nc},
                       {"occupied", kGroupInt, 1, &occupied},
                       {"virtual", kGroupInt, 1, &virt},
                       {"excitation", kGroupInt, 1, &level},
                       {"program", kGroupInt, 1, &program, kOffOn},
                       {"convergence", kGroupReal, 2, convergence, above(0.0)},
                       {"iterations", kGroupInt, 1, &iterations},
                       {"diagonalize", kGroupInt, 1, &diagonalize, kOffOn}});

  // Each value against what it counts, before the space is built.
  const int32_t nbasis = disk_read_int32(basis_rec::kNbasis);
  if (nc < 0 || nc > nb) stopf(" $mcscf core=%d: the core takes 0 to %d orbitals\n", nc, nb);
  if (occupied < -1 || occupied > na - nc)
    stopf(" $mcscf occupied=%d: the active occupied orbitals number 0 to %d (-1: the default)\n", occupied, na - nc);

  // Active alpha orbitals hold at least the unpaired electrons; by default
  // one doubly occupied orbital more.
  const int32_t a = std::max(na - nb, occupied == -1 ? na - nb + 1 : occupied);
  const int32_t v = virt == -1 ? 1 : virt;
  if (v < 0 || na + v > nbasis)
    stopf(" $mcscf virtual=%d: %d occupied orbitals leave 0 to %d virtual ones in %d functions (-1: one)\n", v, na,
          nbasis - na, nbasis);
  const int32_t no = a + v;
  const int32_t b = nb - (na - a);  // active beta electrons
  const int32_t nd = na - a - nc;   // doubly occupied inactive orbitals
  // Full excitation level: every beta electron and every alpha hole.
  const int32_t full = std::min(b, no - b) + std::min(v, a);
  if (nd < 0) stopf(" $mcscf core=%d: with %d active occupied orbitals the core takes 0 to %d\n", nc, a, na - a);
  if (level < -1 || level > full)
    stopf(" $mcscf excitation=%d: the level lies in 0 to %d (-1: the full level)\n", level, full);
  if (level == -1)
    level = full;
  else if (level != full)
    program = 1;

  std::printf("\n MCSCF parameters:\n Nc = %2d, Nd = %3d, Na = %2d, Nb = %2d, No = %2d\n excitation level = %2d\n", nc,
              nd, a, b, no, level);
  if (nc < 0 || nd < 0 || v < 0 || b < 0 || b > no)
    stopf("\n MCSCF: %d core and %d active orbitals do not hold %d alpha and %d beta electrons\n", nc, no, na, nb);

  disk_write_int32(rec::mc::kMcscfNc, nc);
  disk_write_int32(rec::mc::kMcscfNd, nd);
  disk_write_int32(rec::mc::kMcscfNa, a);
  disk_write_int32(rec::mc::kMcscfNb, b);
  disk_write_int32(rec::mc::kMcscfNo, no);
  disk_write_int32(rec::mc::kMcscfNCI, level);
  disk_write_int32(rec::mc::kMcscfProg, program);
  disk_write(hf::kMcscfConv, 0, convergence, sizeof convergence);
  disk_write_int32(rec::mc::kMcscfNiter, iterations);
  disk_write_int32(rec::mc::kMcscfDiag, diagonalize);
  disk_write_int32(hf::kRestrict, 1);
}

void inpci() {
  if (!master) return;
  int32_t ndiis[2] = {hf::kCiNdiisDefault[0], hf::kCiNdiisDefault[1]};
  constexpr int32_t kNotGiven = INT32_MIN;
  int32_t iterations = kNotGiven;
  int32_t v4 = 0;
  double ecut = hf::kCiEcutDefault;
  read_group("ci", {{"ndiis", kGroupInt, 2, ndiis},
                    {"iterations", kGroupInt, 1, &iterations},
                    {"v4", kGroupInt, 1, &v4},
                    {"ecut", kGroupReal, 1, &ecut}});
  // The in-memory path's solvers have fixed limits: a limit given for them
  // would change nothing. Not given, the limit is the SCF's.
  if (iterations != kNotGiven) {
    char theory[rec::kWordBytes] = {};
    disk_read(rec::kTheory, 0, theory, sizeof theory);
    theory[sizeof theory - 1] = '\0';
    if (theory_runs_in_memory(theory, disk_read_int32(rec::kDirect), disk_read_int32(rec::kFour)))
      refuse_in("ci", "iterations = %d: the in-memory path (\"$integral direct=-2047\") has fixed limits (256"
                " iterations of CISD, 64 of CISDT and of CID and CCD, 64 per level of CI(K), 32 of UCI(K)); leave"
                " iterations out", iterations);
  } else {
    rec::read_scf_setting(offsetof(rec::ScfSettings, iterations), &iterations, sizeof iterations);
  }
  disk_write(hf::kCiNdiis, 0, ndiis, sizeof ndiis);
  disk_write_int32(hf::kCiNiter, iterations);
  disk_write_int32(hf::kCiV4, v4);
  disk_write(hf::kCiEcut, 0, &ecut, sizeof ecut);
}

void inpesp() {
  if (!master) return;
  double d[2] = {0.0001, 0.0};
  int32_t n = 0;
  read_group("espmap", {{"d", kGroupReal, 2, d}, {"n", kGroupInt, 1, &n}});
  if (n < 0) stopf("\n espmap: n = %d points?\n", n);
  // The surface takes one point per direction of a Lebedev sphere.
  if (n > 0 && lsphere(n) < 0) {
    int below = 0, above = 0;
    for (int degree = 3; degree <= kLebedevMaxDegree; degree += 2) {
      const int size = msphere(degree);
      if (size > 0 && size < n) below = size;
      if (size > n && above == 0) above = size;
    }
    if (below == 0) stopf("\n espmap: n = %d is not a Lebedev sphere size; the smallest is %d\n", n, above);
    if (above == 0) stopf("\n espmap: n = %d is not a Lebedev sphere size; the largest is %d\n", n, below);
    stopf("\n espmap: n = %d is not a Lebedev sphere size; the nearest are %d and %d\n", n, below, above);
  }
  disk_write(hf::kEspD, 0, d, sizeof d);
  disk_write_int32(hf::kEspN, -n);
  const int64_t points = n;
  disk_alloc(hf::kEspRwg, 8 * 7 * points);
  disk_alloc(hf::kEspV, 8 * 4 * points);
  // The charges start at zero.
  double* q = arena_alloc<double>(std::max<int64_t>(points, 1));
  clear(q, points, 0.0);
  disk_write(hf::kEspQ, 0, q, 8 * points);
  arena_free(q);
}

}  // namespace qv
