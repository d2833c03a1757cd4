// The closed-shell Kohn-Sham SCF with fractional occupations: one set of
// spatial orbitals, occupations o_i in [0, 1] per spin (fixed from the input,
// or smeared about the Fermi level of (Na + Nb - fraction)/2 electrons), the
// density D = sum o_i c_i c_i^T, the Coulomb term of the fitted density 2D
// and the exchange-correlation term of the fitted density on the grid. The
// fixed point Fock in -> Fock out is accelerated by DIIS on the change, every
// Fock matrix expressed in the orthonormal start orbitals C0, so that each
// diagonalisation is an ordinary symmetric eigenproblem.
// E = 2 tr(D H0) + Enn + EJ + a_x tr(D FK) + Ex + Ec, FK = -K the exchange
// of the fitted three-index integrals over the occupied orbitals scaled by
// sqrt(o_i), a_x the exact-exchange fraction of the functional.
// ttype -4 is one pass over the atom-blocked molecular basis functions with
// the occupations as given: the orbital energies are the diagonal of the
// Fock matrix in them, and no diagonalisation follows.
// A run that ends without meeting the threshold says so (" no convergence!").
// Tests: tests/decks/dft/fractional_*.in (a closed shell with a gap gives the
// integer-occupation energy of the aufbau SCF; with exact exchange that of
// theory RIDFT).
#include "dft/ks_occupation/fractional_occupation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "dft/grids/records.hpp"
#include "dft/ks_scf/records.hpp"
#include "dft/ks_occupation/mbf_block.hpp"
#include "dft/ks_occupation/records.hpp"
#include "molbf/atom_blocked_sets.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/projections.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/ri/fit_metric.hpp"
#include "scf/ri/fit_vector_steps.hpp"
#include "scf/ri/fitted_energy.hpp"
#include "scf/ri/fitted_exchange.hpp"
#include "scf/ri/fitted_grid_terms.hpp"
#include "scf/ri/records.hpp"

namespace qv {

namespace {

constexpr const char* kTimer = "SCF";
constexpr int kSubspace = 5;  // DIIS history
constexpr int kAtomBlocked = -4;  // ttype of the single pass over atom-blocked functions

// Occupations and the number of occupied orbitals (the position of the last
// positive one); broadcast.
int scfoen(double* o, const double* e, int n, int ttype, double electrons, double temperature) {
  int32_t no = 0;
  if (master) {
    if (ttype < 0) {
      for (int i = 0; i < n; ++i)
        if (o[i] > 0.0) no = i + 1;
    } else {
      no = frocc(o, e, n, ttype, temperature, electrons);
    }
  }
  mpi_message(&no, 1, kMsgInt32, 0, 'b');
  return no;
}

// Master: the first no orbitals scaled by sqrt(|o_i|), for the exchange.
void scfCnno(const char* scaled, const char* orbitals, const double* o, int n, int no) {
  if (!master) return;
  std::vector<double> C(int64_t{n} * no);
  disk_read(orbitals, 0, C.data(), 8 * int64_t{n} * no);
  for (int i = 0; i < no; ++i) scale(C.data() + int64_t{i} * n, n, std::sqrt(std::fabs(o[i])));
  disk_write(scaled, 0, C.data(), 8 * int64_t{n} * no);
}

// The fractionally occupied orbitals up to no, from the first below 1.
void print_oen(const double* o, const double* e, int no) {
  int first = 0;
  while (first < no && o[first] >= 1.0) ++first;
  for (int i = first; i < no; ++i) std::printf(" i=%3d e=%11.8lf o=%10.8lf\n", i + 1, e[i], o[i]);
}

// C = C0 U, e the eigenvalues of the packed F in the basis C0.
void diagCno(const char* orbitals, const char* reference, const double* F, const char* energies, int n) {
  const int64_t nn = int64_t{n} * n;
  std::vector<double> A(packed_size(n)), U(nn), w(n), C0(nn), C(nn, 0.0);
  if (master) copy(A.data(), F, packed_size(n));
  diagonalize(A.data(), U.data(), w.data(), n);
  if (!master) return;
  disk_read(reference, 0, C0.data(), 8 * nn);
  for (int s = 0; s < n; ++s)
    for (int i = 0; i < n; ++i) add(C.data() + int64_t{s} * n, C0.data() + int64_t{i} * n, n, U[int64_t{s} * n + i]);
  disk_write(orbitals, 0, C.data(), 8 * nn);
  disk_write(energies, 0, w.data(), 8 * int64_t{n});
}

}  // namespace

double EfoDF(const char* ecp, const rec::ScfSettings& scf, const FunctionalDescriptor& functional, double* energy,
             int* occupied, int* counts, int iterations, int grid_adapt, const double* field) {
  timer(kTimer, '0');
  timer(kTimer, '-');
  const double temperature = scf.temperature;
  const double fraction = scf.fraction;
  const double convergence = scf.convergence[0];
  const double cut = scf.cutoffs[0];
  const double vcut = scf.fit_cutoffs[0];
  const int na = scf.na, nb = scf.nb;
  const int n = scf.nbf, m = scf.nfit;
  const int ttype = scf.ttype, invert = scf.invert;
  const int64_t q = packed_size(n), nn = int64_t{n} * n, mp = packed_size(m);
  const double electrons = 0.5 * (na + nb - fraction);
  const bool grid_term = functional.dft_frac != 0.0;
  const double ax = functional.hf_frac;

  if (master) {
    // The input reserves the fit vectors; the records of this call follow.
    auto reserve = [](const char* name, int64_t bytes) {
      if (disk_inquire(name) == 0) disk_alloc(name, bytes);
    };
    reserve(fit::kMetric, 8 * mp);
    for (const char* r : {ks::kFitDa, ks::kFitDb, ks::kFitFa, ks::kFitFb, kso::kFitD}) reserve(r, 8 * int64_t{m});
  }
  double enn = 0.0, nuclear[hf::kDipoleValues] = {};
  intSTV(cut, rec::kMolecule, ecp, ks::kBasis, hf::kS, kso::kH0, hf::kT, hf::kSxyz, nullptr, nullptr, nullptr,
         nullptr, &enn, field, nuclear, 0);
  riVmm(fit::kMetric, nullptr, nullptr, rec::kMolecule, ks::kFitBasis, fit::kInverseSlot, 0.0, 0);
  riVinv(fit::kMetric, fit::kMetric, fit::kInverseSlot, m, invert, vcut, false, MetricForm::factor);
  if (ax != 0.0)
    riintV(rec::kMolecule, ks::kBasis, ks::kFitBasis, hf::kEstimates, fit::kAtomProcesses, fit::kAtomPairProcesses,
           cut, vcut, fit::kFitShells, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
  counts[0] = counts[1] = counts[2] = 0;
  if (ttype == kAtomBlocked)
    mbf_atomic(hf::kCa, hf::kS, hf::kSxyz, rec::kMolecule, ks::kBasis, &counts[0], &counts[1], &counts[2]);
  else
    orthCnn(hf::kS, hf::kCa, n);

  std::vector<double> occ(n, 0.0), e(n, 0.0), F(q, 0.0), G(q, 0.0), Fk(q), B(packed_size(kSubspace), 0.0);
  if (master) {
    disk_read(kso::kOa, 0, occ.data(), 8 * int64_t{n});
    disk_read(hf::kEa, 0, e.data(), 8 * int64_t{n});
  }
  int dim = 0, last = -1, no = 0;
  int32_t done = 0;
  bool own_fk = false, own_co = false;  // the exchange records allocated here (and freed)
  double E = 0.0, g = 0.0;
  for (int k = 0; k < iterations; ++k) {
    no = scfoen(occ.data(), e.data(), n, ttype, electrons, temperature);
    if (master) disk_write(kso::kOa, 0, occ.data(), 8 * int64_t{n});
    scfDnno(hf::kDa, hf::kCa, kso::kOa, n, no);
    double e1 = 0.0, ej = 0.0, ee[3] = {0.0, 0.0, 0.0};
    tracDnn(hf::kDa, kso::kH0, &e1, 0, 1, n);
    riVmnnDnn_d(kso::kFitD, hf::kDa, rec::kMolecule, ks::kBasis, ks::kFitBasis, 1, cut, 0);
    if (master) ri_dJ(fit::kMetric, ks::kFitDa, ks::kFitDb, kso::kFitD, &ej, m, 1);
    if (grid_term) {
      riVm_df(rec::kMolecule, ks::kFitBasis, rec::kGridRecord, rec::kGridW, ks::kFitDa, ks::kFitDb, ks::kFitFa,
              ks::kFitFb, ks::kAtomicD, functional, ee, 1, k == 0 && grid_adapt != 0 ? 1 : 0, k == 0 ? 1 : 0);
      if (master) ri_vJ(fit::kMetric, ks::kFitFa, ks::kFitFb, kso::kFitD, nullptr, m, 1);
    } else if (master) {
      disk_copy(ks::kFitFa, kso::kFitD, 0, 0, 8 * int64_t{m});
    }
    riVmnnDm_d(hf::kFa, ks::kFitFa, rec::kMolecule, ks::kBasis, ks::kFitBasis, 1, cut, 0);
    double ek = 0.0;
    if (ax != 0.0) {
      // The exchange records follow the first cycle's grid records; the
      // half transform, whose size follows no, is made and freed each cycle.
      if (master && k == 0) {
        own_fk = disk_inquire(hf::kFKa) == 0;
        if (own_fk) disk_alloc(hf::kFKa, 8 * q);
        disk_alloc(kso::kScfCo, 8 * nn);
        own_co = true;
      }
      scfCnno(kso::kScfCo, hf::kCa, occ.data(), n, no);
      riVmnnCno_d(kso::kScfVmno, kso::kScfCo, rec::kMolecule, ks::kBasis, ks::kFitBasis, fit::kAtomProcesses, cut,
                  fit::kAtomPairProcesses, 0, no, 1, 0);
      riFKnn_mon(hf::kFKa, kso::kScfVmno, fit::kMetric, no, 0);
      disk_free(kso::kScfVmno);
      tracDnn(hf::kDa, hf::kFKa, &ek, 0, 1, n);
    }
    if (master) {
      E = 2.0 * e1 + enn + ej + ax * ek + ee[0] + ee[1];
      energy[0] = E;
      disk_read(hf::kFa, 0, F.data(), 8 * q);
      disk_read(kso::kH0, 0, Fk.data(), 8 * q);
      add(F.data(), Fk.data(), q, 1.0);
      if (ax != 0.0) {
        disk_read(hf::kFKa, 0, Fk.data(), 8 * q);
        add(F.data(), Fk.data(), q, ax);
      }
      disk_write(hf::kFa, 0, F.data(), 8 * q);
    }
    // The records of the iterations follow every record the first cycle
    // wrote (the store frees only its last); C0 is the orthonormal start.
    if (master && k == 0) {
      disk_alloc(kso::kC0, 8 * nn);
      disk_copy(kso::kC0, hf::kCa, 0, 0, 8 * nn);
      disk_alloc(kso::kScfF, 8 * q);
      disk_alloc(kso::kScfG, 8 * q);
      disk_alloc(kso::kScfFI, 8 * kSubspace * q);
      disk_alloc(kso::kScfGI, 8 * kSubspace * q);
    }
    scfFoo(kso::kScfF, nullptr, hf::kFa, kso::kC0, n, n);
    if (master) {
      disk_read(kso::kScfF, 0, F.data(), 8 * q);
      if (ttype == kAtomBlocked) {
        for (int i = 0; i < n; ++i) e[i] = F[packed_size(i) + i];
        disk_write(hf::kEa, 0, e.data(), 8 * int64_t{n});
      }
      g = 0.0;
      if (k > 0) {
        disk_read(kso::kScfG, 0, G.data(), 8 * q);
        add(G.data(), F.data(), q, 1.0);
        for (int64_t p = 0; p < q; ++p) g = std::max(g, std::fabs(G[p]));
        done = g <= convergence ? 1 : 0;
        dim = std::min(dim + 1, kSubspace);
        const int slot = last + 1 < dim ? last + 1 : 0;
        last = slot;
        disk_write(kso::kScfFI, 8 * slot * q, F.data(), 8 * q);
        disk_write(kso::kScfGI, 8 * slot * q, G.data(), 8 * q);
        std::vector<double> R(q);
        for (int j = 0; j < dim; ++j) {
          disk_read(kso::kScfGI, 8 * j * q, R.data(), 8 * q);
          B[packed_index(slot, j)] = dot(G.data(), R.data(), q);
        }
        std::vector<double> c(dim), Bk(packed_size(dim));
        for (int i = 0; i < dim; ++i)
          for (int j = 0; j <= i; ++j) Bk[packed_size(i) + j] = B[packed_index(i, j)];
        diiseq(Bk.data(), c.data(), dim);
        clear(F.data(), q, 0.0);
        for (int j = 0; j < dim; ++j) {
          disk_read(kso::kScfFI, 8 * j * q, R.data(), 8 * q);
          add(F.data(), R.data(), q, c[j]);
        }
      }
      std::printf(" It=%2d%c E=%16.10lf g=%10.8lf no=%d\n", k, done != 0 ? '*' : ':', E, g, no);
      std::fflush(stdout);
    }
    mpi_message(&done, 1, kMsgInt32, 0, 'b');
    if (done != 0 || ttype == kAtomBlocked) break;
    diagCno(hf::kCa, kso::kC0, F.data(), hf::kEa, n);
    if (master) {
      disk_read(hf::kEa, 0, e.data(), 8 * int64_t{n});
      scale(F.data(), q, -1.0);
      disk_write(kso::kScfG, 0, F.data(), 8 * q);
    }
  }
  if (master) {
    const bool missed = iterations > 0 && done == 0 && ttype != kAtomBlocked;
    if (missed) std::printf(" no convergence!\n");
    // The dispatcher passes no energy of an unconverged SCF on as a result.
    if (disk_inquire(hf::kScfConverged) != 0) disk_write_int32(hf::kScfConverged, missed ? 0 : 1);
    std::printf(" t=%10.8lf,%d q=%11.8lf\n", temperature, ttype, fraction);
    print_oen(occ.data(), e.data(), no);
    std::fflush(stdout);
    // The moment of the density of the last energy ("Da" per spin), so that
    // the report shows this SCF's dipole.
    std::vector<double> Da(q), Sxyz(3 * q);
    disk_read(hf::kDa, 0, Da.data(), 8 * q);
    disk_read(hf::kSxyz, 0, Sxyz.data(), 8 * 3 * q);
    double dipole[3];
    for (int c = 0; c < 3; ++c)
      dipole[c] = nuclear[c] - 2.0 * trace(Da.data(), Sxyz.data() + c * q, n, kStorePacked, kStorePacked);
    disk_write(rec::kDipole, 0, dipole, sizeof dipole);
    for (const char* r : {kso::kScfGI, kso::kScfFI, kso::kScfG, kso::kScfF, kso::kC0}) disk_free(r);
    if (own_co) disk_free(kso::kScfCo);
    if (own_fk) disk_free(hf::kFKa);
  }
  *occupied = no;
  timer(kTimer, '+');
  return timer(kTimer, 'r');
}

void FractionalOccupation(const rec::ScfSettings& scf, const FunctionalDescriptor& functional, const double* field,
                          int hamiltonian, int level, int grid_adapt) {
  const int ttype = scf.ttype, iterations = scf.iterations[0];
  // Refusals before any work, one line each.
  if (level > 0) stop_together(" $scf ttype=%d: the fractional-occupation SCF has no gradient\n", ttype);
  if (hamiltonian != 0) not_available("the fractional-occupation SCF with \"four\"=%d", hamiltonian);
  if (scf.restricted == 0 || scf.na != scf.nb)
    stop_together(" $scf ttype=%d: the fractional-occupation SCF is one of closed shells (restrict=1, Na = Nb)\n",
                  ttype);
  if (iterations < 1)
    stop_together(" $scf ttype=%d: \"$scf iterations\"=%d, at least 1 is needed\n", ttype, iterations);
  if (scf.nfit <= 0)
    stop_together(" $scf ttype=%d needs a fit basis: name one in $molecule as \"set = orbital&fit\"\n", ttype);
  double energy[7] = {0, 0, 0, 0, 0, 0, 0};
  int outputs[4] = {0, 0, 0, 0};  // occupied count, then the atom-blocked counts
  const char* ecp = scf.necp != 0 ? ks::kEcp : nullptr;
  EfoDF(ecp, scf, functional, energy, &outputs[0], &outputs[1], iterations, grid_adapt, field);
  if (master) {
    disk_write(ks::kESCF, 0, energy, 8);
    disk_write(rec::kEnergy, 0, energy, 8);
    const int32_t no = outputs[0];
    disk_write(kso::kNo, 0, &no, sizeof no);
  }
  // Levels -8 and -9 run the two-body valence model of the DFT driver next.
  if (level < 0 && level != -8 && level != -9) mbf_block(scf, functional, hamiltonian, level, outputs);
}

}  // namespace qv
