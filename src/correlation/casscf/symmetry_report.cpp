// Whether the CASSCF orbitals broke the symmetry of the structure, and the line that says so.
//
// At a structure of higher symmetry than its state (an average of states whose energy has a cusp
// there) the orbitals fall into one of two or more mirror solutions, each with the same energy and
// with gradients the symmetry maps onto one another: the driver then starts once more so that every
// process count takes the same one, and the user should know that the result is one of them.
// Atoms that an operation of the point group maps onto one another hold equal Mulliken populations
// in a symmetric density, so unequal populations prove the symmetry broken (equal ones do not
// prove it kept: a mirror through every atom is not seen). The group is found as the molecule
// input finds it, on a copy of the structure. Where no atoms are equivalent (BeO, a state that
// leaves the axis) the charge's dipole and second moments about the centre tell instead: each
// operation of the group maps them onto themselves in a symmetric density, so their part that
// the group average removes is what the density breaks (a linear group is closed as its order-2
// subgroup, so xx = yy of the axial one is asked besides). That test only reports: the second
// start follows the populations as before.
// Tests: tests/decks/correlation/cas_symmetric_average.py, cas_beo_axis_sto3g.
#include "correlation/casscf/symmetry_report.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/orientation.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "molecule/molecule_basis/symmetry_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/points.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

constexpr double kPopulationGap = 1e-5;     // electrons
constexpr double kDefaultTolerance = 1e-3;  // bohr, where the input gave none
// au; symmetric states of the CASSCF and MCSCF decks keep to 3e-6 (loose
// MCSCF convergence) or much better, the BeO (2,2) singlet leaves by 0.5.
constexpr double kMomentGap = 1e-3;

// The charge's dipole m1 and second moments m2 (3 x 3 by rows) about c: the
// nuclei less the electrons of D (packed), from the moment matrices "Sxyz".
void charge_moments(const MoleculeBlock* mol, const double* s, const double* d, int N, const double* c, double* m1,
                    double* m2) {
  const int64_t M = packed_size(N);
  std::vector<double> x(9 * M);
  disk_read(hf::kSxyz, 0, x.data(), 8 * 9 * M);
  double e[10];  // x, y, z, xx, yy, zz, xy, xz, yz about the origin, then the electron count
  for (int k = 0; k < 9; ++k) e[k] = trace(d, x.data() + k * M, N, kStorePacked, kStorePacked);
  e[9] = trace(d, s, N, kStorePacked, kStorePacked);
  const int ab[3][3] = {{3, 6, 7}, {6, 4, 8}, {7, 8, 5}};
  for (int a = 0; a < 3; ++a) {
    m1[a] = -(e[a] - c[a] * e[9]);
    for (int b = 0; b < 3; ++b) m2[3 * a + b] = -(e[ab[a][b]] - c[a] * e[b] - c[b] * e[a] + c[a] * c[b] * e[9]);
  }
  for (int A = 0; A < mol->natom; ++A) {
    const double* r = mol->xyz + 3 * A;
    for (int a = 0; a < 3; ++a) {
      m1[a] += mol->charge[A] * (r[a] - c[a]);
      for (int b = 0; b < 3; ++b) m2[3 * a + b] += mol->charge[A] * (r[a] - c[a]) * (r[b] - c[b]);
    }
  }
}

// The lengths of the parts of the dipole and of the second moments (turned
// into the group's frame R, rows) that the average over its operations
// removes: the average commutes with the group, so the lengths do not depend
// on which of the mirror solutions the density is.
void broken_moments(const double* m1, const double* m2, const double* R, const int32_t* group, double* gap1,
                    double* gap2) {
  double u[3] = {}, v[9] = {};
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < 3; ++i) u[a] += R[3 * a + i] * m1[i];
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v[3 * a + b] += R[3 * a + i] * m2[3 * i + j] * R[3 * b + j];
  const bool linear = group[1] < 0;
  std::vector<double> ops(9 * (kSymMaxOps + 1));
  double gens[27];
  int32_t nfix = 0, nonpolar = 0;
  const int ngens = symmg(gens, &nfix, &nonpolar, group[0], linear ? 2 : group[1], group[2]);
  const int nops = ngens < 0 ? -1 : symmm(ops.data(), gens, ngens);
  *gap1 = *gap2 = 0.0;
  if (nops < 1) return;
  double us[3] = {}, vs[9] = {};
  for (int g = 0; g < nops; ++g) {
    const double* O = ops.data() + 9 * g;
    for (int a = 0; a < 3; ++a)
      for (int i = 0; i < 3; ++i) us[a] += O[3 * i + a] * u[i] / nops;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) vs[3 * a + b] += O[3 * i + a] * v[3 * i + j] * O[3 * j + b] / nops;
  }
  if (linear) vs[0] = vs[4] = 0.5 * (vs[0] + vs[4]);
  for (int a = 0; a < 3; ++a) *gap1 += (u[a] - us[a]) * (u[a] - us[a]);
  for (int k = 0; k < 9; ++k) *gap2 += (v[k] - vs[k]) * (v[k] - vs[k]);
  *gap1 = std::sqrt(*gap1);
  *gap2 = std::sqrt(*gap2);
}

// The master's part of cas_broken_symmetry and state_broken_symmetry: the
// populations, and with moments the charge's moments where those agree.
bool broken_on_master(const char* word, const char* S, const char* D, int N, bool print, bool moments) {
  MoleculeBlock* mol = rdmol(0, rec::kMolecule);
  BasisBlock* b = rdbas(0, basis_rec::kBasis, mol);
  const int natom = mol->natom;
  const int64_t M = packed_size(N);
  std::vector<double> s(M), d(M), q(natom, 0.0), xyz(mol->xyz, mol->xyz + 3 * int64_t{natom});
  disk_read(S, 0, s.data(), 8 * M);
  disk_read(D, 0, d.data(), 8 * M);
  // q_A = sum over mu of A of (D S)_mu,mu.
  for (int A = 0; A < natom; ++A)
    for (int mu = b->fatom[A]; mu < b->fatom[A + 1]; ++mu)
      for (int nu = 0; nu < N; ++nu) q[A] += d[packed_index(mu, nu)] * s[packed_index(mu, nu)];
  MoleculeBlock copy = *mol;  // mol_symm writes its orientation
  std::vector<int32_t> orbit(natom, -1);
  int32_t group[3] = {0, 0, 0}, order = 0;
  char symbol[8] = {};
  double moved = 0.0, c[3] = {};
  r3cent(c, xyz.data(), natom);  // mol_symm's centre
  for (int A = 0; A < natom; ++A)
    for (int a = 0; a < 3; ++a) xyz[3 * A + a] = mol->xyz[3 * A + a];
  const double tol = mol->symtol > 0.0 ? mol->symtol : kDefaultTolerance;
  bool broken = false;
  const bool found =
      natom > 1 && mol_symm(&copy, &moved, orbit.data(), group, &order, symbol, tol, mol->z, xyz.data(), natom) > 0;
  if (found)
    for (int A = 0; A < natom && !broken; ++A)
      for (int B = A + 1; B < natom && !broken; ++B)
        if (orbit[A] == orbit[B] && std::fabs(q[A] - q[B]) > kPopulationGap) {
          broken = true;
          if (print) {
            std::printf(" %s: the orbitals break the symmetry of the structure (%s): atoms %d and %d, equivalent"
                        " in it, hold %.6f and %.6f electrons\n",
                        word, symbol, A + 1, B + 1, q[A], q[B]);
            std::fflush(stdout);
          }
        }
  if (found && moments && !broken && order > 1 && disk_inquire(hf::kSxyz) != 0) {
    double m1[3], m2[9], gap1 = 0.0, gap2 = 0.0;
    charge_moments(mol, s.data(), d.data(), N, c, m1, m2);
    broken_moments(m1, m2, copy.orient, group, &gap1, &gap2);
    broken = gap1 > kMomentGap || gap2 > kMomentGap;
    if (broken && print) {
      std::printf(" %s: the density breaks the symmetry of the structure (%s): its dipole and second moments"
                  " lie %.6f and %.6f au from their symmetric parts\n",
                  word, symbol, gap1, gap2);
      std::fflush(stdout);
    }
  }
  arena_free(b);
  arena_free(mol);
  return broken;
}

}  // namespace

bool cas_broken_symmetry(const char* S, const char* D, int N, bool print) {
  int32_t broken = 0;
  if (master) broken = broken_on_master("CASSCF", S, D, N, print, false) ? 1 : 0;
  mpi_message(&broken, 1, kMsgInt32, 0, 'b');
  return broken != 0;
}

bool state_broken_symmetry(const char* word, const char* S, const char* D, int N) {
  int32_t broken = 0;
  if (master) broken = broken_on_master(word, S, D, N, true, true) ? 1 : 0;
  mpi_message(&broken, 1, kMsgInt32, 0, 'b');
  return broken != 0;
}

}  // namespace qv
