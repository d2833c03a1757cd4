// The relaxation density of the hybrid-orbital SCF over 1, 2 and 3
// processes on the fixture (a compact four-atom molecule): for random
// multipliers, the density pattern's blocks against central differences of
// the density Y D Y' as the transforms turn by the angles (Y R(t)) and the
// cluster orbitals by the rotations (U (I + X + X X / 2), re-orthonormal);
// dY and dD complete on every process. The one-electron gradient and
// dipole at a fixed effective density (twice the cluster density) and a
// fixed set-1 back-contribution: central differences (1e-4 bohr, 1e-4 au
// of field) of E0 + tr(Deff Heff) + 4 <Gc, H01>, the r^-6 reference
// potential left out (it belongs to the two-electron terms). The whole
// gradient at a fixed density P with a relaxation density Pr, the one- and
// two-electron parts together: central differences of the Lagrangian
// E(P) + dE/dP . Pr, the SCF energy at fixed P (E0 + 2 tr(Heff P) + EJ +
// EK of P - diag(Z0)/2) and its exact derivative along Pr (E is quadratic
// in P). The corrections' gradient by the SCF parameters along random
// multipliers: central differences of tr(Fg P) + E2 (the second-order
// correction of the cluster orbitals) as the transforms and the cluster
// orbitals turn, with and without E2. The two-electron response matrix of
// a density Q: tr(M(Q) X) against the mixed second difference of the SCF
// energy along Q and X, divided by 4 (exact, E being quadratic). The set-1
// coupling's Fock-like derivative: tr(Fg X) = 2 <Gd, V(X)> for its
// two-electron part V (term-1 Coulomb and exchange); the coordinate
// derivative of 4 <Gh, V(dP)> against central differences.
#include "models/qm/energy/n2b/n2b_gradient.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "models/qm/energy/n2b/n2b_cluster_second_order.hpp"
#include "models/qm/energy/n2b/n2b_vo_solver.hpp"
#include "models/qm/energy/n2b_test_setup.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/owned_one_centre.hpp"
#include "models/qm/fock/sparse_jk_n.hpp"
#include "models/qm/hybrid/distributed_group_terms.hpp"
#include "models/qm/hybrid/distributed_products.hpp"
#include "models/qm/hybrid/distributed_sums.hpp"
#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_snapshot.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using dvec = std::vector<double>;

class QmN2bGradientMpi : public test::RandomSet {};

qm_rec::QmControl relaxation_controls(double b0 = 0.5) { return test::n2b_controls(0x1p-20, b0, 16, 256, -1, 2); }

// The set-up, fixed terms and clusters of the molecule, quietly.
void prepare(QmN2bSetup& s, QmN2bFixed& f, QmN2bClusters& c, const std::vector<int32_t>& Z, const dvec& xyz,
             const char* qd, const qm_rec::QmControl& ctrl, const double* field) {
  const int n = static_cast<int>(Z.size());
  testing::internal::CaptureStdout();
  qm_n2b_setup(&s, "QM_N2B", xyz.data(), Z.data(), qd, ctrl, n, 0, 1);
  qm_n2b_fixed_terms(&f, s, field, xyz.data(), Z.data(), qd);
  qm_n2b_clusters(&c, s, &f, "QM_N2B");
  testing::internal::GetCapturedStdout();
}

// Entries drawn from u over the pattern, made symmetric, with diagonal
// added on the diagonal.
SparseBlockMatrix* random_symmetric(const SparseBlockMatrix* pattern, const int32_t* o, int n, std::mt19937& g,
                                    std::uniform_real_distribution<double>& u, double diagonal) {
  SparseBlockMatrix* A = sparse_from_snapshot(sparse_snapshot(pattern, n), o, o, n);
  for (int32_t k = 0; k < A->count; ++k) A->table[0][k] = u(g);
  mi_sym1(A->table, o, A->col_list, A->row_start, n);
  mi_addm1(A->table, o, A->col_list, A->row_start, n, diagonal);
  return A;
}

// Blocks over offsets: square or packed, with their pointer table.
struct Store {
  dvec data;
  std::vector<double*> p;
  Store(const std::vector<int32_t>& off, int n, bool packed) : p(n + 1) {
    int64_t len = 0;
    for (int i = 0; i < n; ++i) len += size(off, i, packed);
    data.assign(len + 1, 0.0);
    for (int64_t i = 0, at = 0; i < n; ++i) p[i] = data.data() + at, at += size(off, i, packed);
  }
  static int64_t size(const std::vector<int32_t>& off, int i, bool packed) {
    const int64_t m = off[i + 1] - off[i];
    return packed ? m * (m + 1) / 2 : m * m;
  }
};

// The density Y D Y' in c's density pattern (this process's blocks), with
// the transforms and cluster orbitals turned by t lambda.
dvec density(const QmN2bClusters& c, const QmN2bSetup& s, const dvec& lambda, double t) {
  const int n = s.n, Nc = c.Nc;
  Store Y(s.off0, n, false), U(c.coff, Nc, false), D(c.coff, Nc, true);
  dvec x(lambda.size());
  for (size_t k = 0; k < x.size(); ++k) x[k] = t * lambda[k];
  qm_Ctaa(Y.p.data(), nullptr, c.pY.data(), x.data(), nullptr, s.off0.data(), s.process.data(), n);
  hybrid::sum_square(Y.p.data(), s.off0.data(), n);
  std::copy(c.U.begin(), c.U.begin() + static_cast<int64_t>(U.data.size()) - 1, U.data.begin());
  qm_n1_Cxm(U.p.data(), x.data() + s.nt, c.coff.data(), c.nocc.data(), c.cproc.data(), Nc);
  hybrid::sum_square(U.p.data(), c.coff.data(), Nc);
  qm_n1_Dm(D.p.data(), U.p.data(), c.coff.data(), c.nocc.data(), c.cproc.data(), Nc);
  hybrid::sum_packed(D.p.data(), c.coff.data(), Nc);
  SparseBlockMatrix* P = c.P;
  std::memset(P->table[0], 0, sizeof(double) * static_cast<size_t>(P->count));
  qm_n1_DBm(P->table, D.p.data(), Y.p.data(), s.off0.data(), c.pairs.data(), P->col_list, P->row_start, n);
  return dvec(P->table[0], P->table[0] + P->count);
}

TEST_F(QmN2bGradientMpi, RelaxationDensityIsTheFirstOrderDensity) {
  char* qd = make("m 1 K 0 fo 0", true);
  const std::vector<int32_t> Z = {8, 1, 6, 1};
  const dvec xyz = {0.0, 0.0, 0.0, 0.0, 1.43, 1.1, 0.3, -2.1, 0.4, -1.2, -0.5, 2.6};
  const int n = static_cast<int>(Z.size());
  const qm_rec::QmControl ctrl = relaxation_controls();
  QmN2bSetup s;
  QmN2bFixed f;
  QmN2bClusters c;
  const double none[3] = {0.0, 0.0, 0.0};
  prepare(s, f, c, Z, xyz, qd, ctrl, none);
  ASSERT_GT(c.nvo, 0);
  ASSERT_GT(s.nt, 0);
  // The cluster densities of the SCF point.
  std::fill(c.D.begin(), c.D.end(), 0.0);
  qm_n1_Dm(c.pD.data(), c.pU.data(), c.coff.data(), c.nocc.data(), c.cproc.data(), c.Nc);
  hybrid::sum_packed(c.pD.data(), c.coff.data(), c.Nc);
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec lambda(static_cast<size_t>(s.nt) + c.nvo + 1, 0.0);
  for (double& x : lambda) x = u(g);
  mpi_message(lambda.data(), static_cast<int64_t>(lambda.size()), kMsgDouble, 0, 'b');

  Store dY(s.off0, n, false), dD(c.coff, c.Nc, true);
  SparseBlockMatrix* P = c.P;
  qm_n2b_relaxation(P, dY.p.data(), dD.p.data(), lambda.data(), c, s);
  const dvec Pr(P->table[0], P->table[0] + P->count);
  const double h = 1e-5;
  const dvec Pp = density(c, s, lambda, h), Pm = density(c, s, lambda, -h);
  double largest = 0.0;
  for (size_t k = 0; k < Pr.size(); ++k) {
    EXPECT_NEAR(Pr[k], (Pp[k] - Pm[k]) / (2 * h), 1e-8) << k;
    largest = std::max(largest, std::fabs(Pr[k]));
  }
  mpi_message(&largest, 1, kMsgDouble, 0, '>');
  if (master) {
    EXPECT_GT(largest, 1e-2);
  }
  // dY and dD alike on every process.
  for (dvec* v : {&dY.data, &dD.data}) {
    dvec w = *v;
    mpi_message(w.data(), static_cast<int64_t>(w.size()), kMsgDouble, 0, 'b');
    for (size_t k = 0; k < w.size(); ++k) EXPECT_EQ(w[k], (*v)[k]);
  }
  arena_free(f.H00);
  arena_free(qd);
}

// E0 + tr(D Heff) + 4 <Gc, H01> without the r^-6 reference, on every
// process, at the coordinates xyz and the field; D and Gc given by their
// blocks on this process (Gc over H01's pattern, which the coordinates
// keep).
double one_electron_energy(const dvec& xyz, const double* field, const std::vector<int32_t>& Z, const char* qd,
                           const qm_rec::QmControl& ctrl, SparseBlockMatrix* D, const dvec& gc) {
  const int n = static_cast<int>(Z.size());
  QmN2bSetup s;
  QmN2bFixed f;
  testing::internal::CaptureStdout();
  qm_n2b_setup(&s, "QM_N2B", xyz.data(), Z.data(), qd, ctrl, n, 0, 1);
  qm_n2b_fixed_terms(&f, s, field, xyz.data(), Z.data(), qd);
  testing::internal::GetCapturedStdout();
  mi_addmv(f.Heff->table, f.a6.data(), s.off0.data(), f.Heff->col_list, f.Heff->row_start, n, -1.0);
  double t = 0.0;
  mi_trmms(&t, f.Heff->table, D->table, s.off0.data(), f.Heff->col_list, D->col_list, f.Heff->row_start, D->row_start,
           n);
  double e = 0.0;
  EXPECT_EQ(static_cast<size_t>(f.H01->count), gc.size());
  for (int32_t k = 0; k < f.H01->count; ++k) e += 4.0 * gc[k] * f.H01->table[0][k];
  mpi_message(&e, 1, kMsgDouble, 0, '+');
  if (master) {
    e += t + f.E0;
    for (int p = 0; p < s.N; ++p) e += 0.5 * f.a6[p] * f.Z0[p];
  }
  mpi_message(&e, 1, kMsgDouble, 0, 'b');
  arena_free(f.H00);
  return e;
}

TEST_F(QmN2bGradientMpi, OneElectronGradientAndDipole) {
  char* qd = make("m 1 K 0 fo 0", true);
  const std::vector<int32_t> Z = {8, 1, 6, 1};
  const dvec xyz = {0.0, 0.0, 0.0, 0.0, 1.43, 1.1, 0.3, -2.1, 0.4, -1.2, -0.5, 2.6};
  const int n = static_cast<int>(Z.size());
  const qm_rec::QmControl ctrl = relaxation_controls();
  const double field[3] = {0.01, -0.02, 0.015};
  QmN2bSetup s;
  QmN2bFixed f;
  QmN2bClusters c;
  prepare(s, f, c, Z, xyz, qd, ctrl, field);
  // D = 2 Y D_c Y' in Heff's pattern; Gc random over H01's blocks.
  std::fill(c.D.begin(), c.D.end(), 0.0);
  qm_n1_Dm(c.pD.data(), c.pU.data(), c.coff.data(), c.nocc.data(), c.cproc.data(), c.Nc);
  hybrid::sum_packed(c.pD.data(), c.coff.data(), c.Nc);
  std::memset(c.P->table[0], 0, sizeof(double) * static_cast<size_t>(c.P->count));
  qm_n1_DBm(c.P->table, c.pD.data(), c.pY.data(), s.off0.data(), c.pairs.data(), c.P->col_list, c.P->row_start, n);
  SparseBlockMatrix* D = sparse_from_snapshot(sparse_snapshot(f.Heff, n), s.off0.data(), s.off0.data(), n);
  std::memset(D->table[0], 0, sizeof(double) * static_cast<size_t>(D->count));
  mi_addmms(D->table, c.P->table, s.off0.data(), D->col_list, c.P->col_list, D->row_start, 2.0, c.P->row_start, 0, n,
            0);
  SparseBlockMatrix* Gc = sparse_from_snapshot(sparse_snapshot(f.H01, n), s.off1.data(), s.off0.data(), n);
  std::mt19937 g(11 + Iproc);
  std::uniform_real_distribution<double> u(-0.2, 0.2);
  for (int32_t k = 0; k < Gc->count; ++k) Gc->table[0][k] = u(g);
  const dvec gcv(Gc->table[0], Gc->table[0] + Gc->count);

  // The references first: D is spent by the gradient.
  const double h = 1e-4;
  dvec want(3 * n), wantMu(3);
  for (int k = 0; k < 3 * n; ++k) {
    dvec xp = xyz, xm = xyz;
    xp[k] += h, xm[k] -= h;
    want[k] = (one_electron_energy(xp, field, Z, qd, ctrl, D, gcv) - one_electron_energy(xm, field, Z, qd, ctrl, D, gcv)) /
              (2 * h);
  }
  for (int k = 0; k < 3; ++k) {
    double fp[3] = {field[0], field[1], field[2]}, fm[3] = {field[0], field[1], field[2]};
    fp[k] += h, fm[k] -= h;
    wantMu[k] =
        (one_electron_energy(xyz, fp, Z, qd, ctrl, D, gcv) - one_electron_energy(xyz, fm, Z, qd, ctrl, D, gcv)) / (2 * h);
  }
  dvec grad(3 * n, 0.0), mu(3, 0.0);
  qm_n2b_one_electron_gradient(grad.data(), mu.data(), D, Gc, &f, s, xyz.data(), Z.data(), qd);
  mpi_message(grad.data(), 3 * n, kMsgDouble, 0, '+');
  mpi_message(mu.data(), 3, kMsgDouble, 0, '+');
  if (master) {
    double largest = 0.0;
    for (int k = 0; k < 3 * n; ++k) {
      EXPECT_NEAR(grad[k], want[k], 1e-7) << k;
      largest = std::max(largest, std::fabs(want[k]));
    }
    EXPECT_GT(largest, 1e-2);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(f.dipole[k] + mu[k], wantMu[k], 1e-7) << k;
  }
  arena_free(f.H00);
  arena_free(qd);
}

// tr(Fd P) + E2 at the transforms and cluster orbitals turned by t lambda:
// Fd dense over the set-0 functions, P over c's density pattern, E2 that
// of F (the final pattern) when with_e2.
double correction_functional(const QmN2bClusters& c, const QmN2bSetup& s, const dvec& lambda, double t,
                             const dvec& Fd, SparseBlockMatrix* F, bool with_e2) {
  const int n = s.n, N = s.N;
  const int32_t* o = s.off0.data();
  const dvec Pt = density(c, s, lambda, t);
  const SparseBlockMatrix* P = c.P;
  double e = 0.0;
  for (int i = 0; i < n; ++i)
    for (int en = P->row_start[i]; en < P->row_start[i + 1]; ++en) {
      const int k = P->col_list[en], nk = o[k + 1] - o[k];
      const double* b = Pt.data() + (P->table[en] - P->table[0]);
      for (int r = 0; r < o[i + 1] - o[i]; ++r)
        for (int q = 0; q < nk; ++q) e += (k == i ? 1.0 : 2.0) * b[r * nk + q] * Fd[(o[i] + r) * N + o[k] + q];
    }
  mpi_message(&e, 1, kMsgDouble, 0, '+');
  if (with_e2) {
    Store Y(s.off0, n, false), U(c.coff, c.Nc, false);
    dvec x(lambda.size());
    for (size_t k = 0; k < x.size(); ++k) x[k] = t * lambda[k];
    qm_Ctaa(Y.p.data(), nullptr, c.pY.data(), x.data(), nullptr, o, s.process.data(), n);
    hybrid::sum_square(Y.p.data(), o, n);
    std::copy(c.U.begin(), c.U.begin() + static_cast<int64_t>(U.data.size()) - 1, U.data.begin());
    qm_n1_Cxm(U.p.data(), x.data() + s.nt, c.coff.data(), c.nocc.data(), c.cproc.data(), c.Nc);
    hybrid::sum_square(U.p.data(), c.coff.data(), c.Nc);
    double e2 = 0.0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(qm_n1_E2nC(&e2, F, F, nullptr, nullptr, Y.p.data(), 0x1p-12, 1e-13, 0.0, 0.0, U.p.data(), o,
                         c.members.data(), c.coff.data(), c.atoms.data(), c.aoff.data(), c.cproc.data(),
                         s.process.data(), s.domain.data(), s.dproc.data(), c.flags.data(), s.Na, c.Nc, n, s.nd, 200,
                         0),
              kXvoConverged);
    testing::internal::GetCapturedStdout();
    e += e2;
  }
  mpi_message(&e, 1, kMsgDouble, 0, 'b');
  return e;
}

TEST_F(QmN2bGradientMpi, CorrectionGradientIsTheParameterDerivative) {
  char* qd = make("m 1 K 0 fo 0", true);
  const std::vector<int32_t> Z = {8, 1, 6, 1};
  const dvec xyz = {0.0, 0.0, 0.0, 0.0, 1.43, 1.1, 0.3, -2.1, 0.4, -1.2, -0.5, 2.6};
  const int n = static_cast<int>(Z.size());
  const qm_rec::QmControl ctrl = relaxation_controls();
  QmN2bSetup s;
  QmN2bFixed f;
  QmN2bClusters c;
  const double none[3] = {0.0, 0.0, 0.0};
  prepare(s, f, c, Z, xyz, qd, ctrl, none);
  ASSERT_GT(c.nvo, 0);
  const int32_t* o = s.off0.data();
  const int N = s.N;
  std::fill(c.D.begin(), c.D.end(), 0.0);
  qm_n1_Dm(c.pD.data(), c.pU.data(), c.coff.data(), c.nocc.data(), c.cproc.data(), c.Nc);
  hybrid::sum_packed(c.pD.data(), c.coff.data(), c.Nc);
  // Fg from a dense symmetric matrix on the Hamiltonian pattern; F = Heff.
  std::mt19937 g(3);
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  dvec Fd(static_cast<size_t>(N) * N);
  for (int r = 0; r < N; ++r)
    for (int q = 0; q <= r; ++q) Fd[r * N + q] = Fd[q * N + r] = u(g);
  SparseBlockMatrix* Fg = c.H;
  for (int i = 0; i < n; ++i)
    for (int en = Fg->row_start[i]; en < Fg->row_start[i + 1]; ++en) {
      const int k = Fg->col_list[en], nk = o[k + 1] - o[k];
      for (int r = 0; r < o[i + 1] - o[i]; ++r)
        for (int q = 0; q < nk; ++q) Fg->table[en][r * nk + q] = Fd[(o[i] + r) * N + o[k] + q];
    }
  SparseBlockMatrix* F = c.Fin;
  std::memset(F->table[0], 0, sizeof(double) * static_cast<size_t>(F->count));
  mi_addmms(F->table, f.Heff->table, o, F->col_list, f.Heff->col_list, F->row_start, 1.0, f.Heff->row_start, 0, n, 0);
  Store gY(s.off0, n, false), gC(c.coff, c.Nc, false);
  double E2 = 0.0;
  SparseBlockMatrix* W = sparse_from_snapshot(sparse_snapshot(F, n), o, o, n);
  testing::internal::CaptureStdout();
  qm_n1_E2nC(&E2, W, F, gY.p.data(), gC.p.data(), c.pY.data(), 0x1p-12, 1e-13, 0.0, 0.0, c.pU.data(), o,
             c.members.data(), c.coff.data(), c.atoms.data(), c.aoff.data(), c.cproc.data(), s.process.data(),
             s.domain.data(), s.dproc.data(), c.flags.data(), s.Na, c.Nc, n, s.nd, 200, 0);
  testing::internal::GetCapturedStdout();
  for (double& x : gY.data) x *= 2.0;
  for (double& x : gC.data) x *= 2.0;
  dvec lambda(static_cast<size_t>(s.nt) + c.nvo + 1, 0.0);
  for (double& x : lambda) x = u(g);
  const int len = s.nt + c.nvo;
  const double h = 1e-5;
  for (const bool with_e2 : {false, true}) {
    dvec gc(len + 1, 0.0);
    testing::internal::CaptureStdout();
    qm_n2b_correction_gradient(gc.data(), Fg, with_e2 ? gY.p.data() : nullptr, gC.p.data(), c, s, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    const double d = (correction_functional(c, s, lambda, h, Fd, F, with_e2) -
                      correction_functional(c, s, lambda, -h, Fd, F, with_e2)) /
                     (2 * h);
    if (master) {
      double a = 0.0;
      for (int k = 0; k < len; ++k) a += gc[k] * lambda[k];
      EXPECT_NEAR(a, d, 1e-7) << with_e2;
      EXPECT_GT(std::fabs(d), 1e-2);
      EXPECT_EQ(out.rfind(" g = ", 0), 0u) << out;
    }
  }
  arena_free(f.H00);
  arena_free(qd);
}

// Per-atom blocks with their pointer table, summed over the processes.
struct AtomBlocks {
  dvec data;
  std::vector<double*> p;
  AtomBlocks(const int32_t* co, const int32_t* ro, const int32_t* orders, int n) : p(n + 1, nullptr) {
    data.assign((orders ? mi_a0l(nullptr, orders, n) : mi_a0n(nullptr, co, ro, n)) + 1, 0.0);
    p[0] = data.data();
    orders ? mi_a0l(p.data(), orders, n) : mi_a0n(p.data(), co, ro, n);
  }
  void sum() {
    mpi_message(data.data(), static_cast<int64_t>(data.size()) - 1, kMsgDouble, 0, '+');
    mpi_message(data.data(), static_cast<int64_t>(data.size()) - 1, kMsgDouble, 0, 'b');
  }
};

// The SCF energy at the coordinates xyz for the fixed density P (its
// blocks on this process, in a pattern the coordinates keep), every process.
double scf_energy(const dvec& xyz, const std::vector<int32_t>& Z, const char* qd, const qm_rec::QmControl& ctrl,
                  SparseBlockMatrix* P) {
  const int n = static_cast<int>(Z.size());
  const double none[3] = {0.0, 0.0, 0.0};
  QmN2bSetup s;
  QmN2bFixed f;
  testing::internal::CaptureStdout();
  qm_n2b_setup(&s, "QM_N2B", xyz.data(), Z.data(), qd, ctrl, n, 0, 1);
  qm_n2b_fixed_terms(&f, s, none, xyz.data(), Z.data(), qd);
  testing::internal::GetCapturedStdout();
  const int32_t* o0 = s.off0.data();
  const int32_t *gc = s.G.cols.data(), *gr = s.G.rows.data();
  double EH = 0.0;
  mi_trmms(&EH, f.Heff->table, P->table, o0, f.Heff->col_list, P->col_list, f.Heff->row_start, P->row_start, n);
  SparseBlockMatrix* dP = sparse_from_snapshot(sparse_snapshot(P, n), o0, o0, n);
  mi_addmv(dP->table, f.Z0.data(), o0, dP->col_list, dP->row_start, n, -0.5);
  AtomBlocks S(o0, o0, nullptr, n), U(o0, o0, nullptr, n);
  mi_addm0m(dP->table, S.p.data(), o0, o0, dP->col_list, dP->row_start, 2.0, n, 1);
  S.sum();
  qm_FJ0a(U.p.data(), S.p.data(), f.pR0.data(), o0, s.process.data(), n);
  qm_FJ0s(U.p.data(), S.p.data(), xyz.data(), Z.data(), qd, gc, gr, n);
  std::vector<int32_t> L0(n + 1, 0);
  qm_Ldn(L0.data(), Z.data(), qd, 0, n);
  AtomBlocks V(nullptr, nullptr, L0.data(), n), W(nullptr, nullptr, L0.data(), n);
  qm_dLn(S.p.data(), V.p.data(), L0.data(), Z.data(), qd, 0, n);
  qm_UJ(W.p.data(), V.p.data(), xyz.data(), L0.data(), L0.data(), s.order.data(), s.dstart.data(), s.dproc.data(),
        s.nd);
  qm_vLn(U.p.data(), W.p.data(), L0.data(), Z.data(), qd, 0, n);
  U.sum();
  dvec sv(s.N + 1, 0.0), a(s.N + 1, 0.0), d6(n + 1, 0.0), v6(n + 1, 0.0);
  mi_addm0v(S.p.data(), sv.data(), o0, n, 1, 1.0);
  qm_F6Js(a.data(), sv.data(), xyz.data(), Z.data(), qd, o0, gc, gr, n);
  qm_d60n(d6.data(), sv.data(), Z.data(), qd, n);
  qm_U6J(v6.data(), d6.data(), xyz.data(), s.order.data(), s.dstart.data(), s.dproc.data(), s.nd);
  qm_v60n(a.data(), v6.data(), Z.data(), qd, n);
  mpi_message(a.data(), s.N, kMsgDouble, 0, '+');
  mpi_message(a.data(), s.N, kMsgDouble, 0, 'b');
  double EJ = 0.0;
  for (size_t k = 0; k + 1 < S.data.size(); ++k) EJ += 0.5 * U.data[k] * S.data[k];
  for (int p = 0; p < s.N; ++p) EJ += 0.5 * a[p] * sv[p];
  SparseBlockMatrix* K = sparse_from_snapshot(sparse_snapshot(P, n), o0, o0, n);
  std::memset(K->table[0], 0, sizeof(double) * static_cast<size_t>(K->count));
  qm_FK0a(K->table, dP->table, f.pR0.data(), o0, K->col_list, K->row_start, s.process.data(), n);
  qm_FK0(K->table, dP->table, xyz.data(), Z.data(), qd, K->col_list, K->row_start, n);
  qm_F6K(K->table, dP->table, xyz.data(), Z.data(), qd, K->col_list, K->row_start, n);
  double EK = 0.0;
  mi_trmm1(&EK, K->table, dP->table, o0, o0, K->col_list, K->row_start, n);
  double e = master ? f.E0 + 2.0 * EH + EJ - EK : 0.0;
  mpi_message(&e, 1, kMsgDouble, 0, 'b');
  arena_free(f.H00);
  return e;
}

TEST_F(QmN2bGradientMpi, WholeGradientAtAFixedDensity) {
  // The fixture set (its two-electron tensors hold at any distance) on
  // formaldehyde.
  char* qd = test::n2b_fixture();
  ASSERT_NE(qd, nullptr);
  const std::vector<int32_t> Z = {6, 8, 1, 1};
  const dvec xyz = {0.0, 0.0, 0.0, 0.0, 0.1, 2.28, 1.77, 0.0, -1.1, -1.77, 0.2, -1.05};
  const int n = static_cast<int>(Z.size());
  const qm_rec::QmControl ctrl = relaxation_controls();
  const double none[3] = {0.0, 0.0, 0.0};
  QmN2bSetup s;
  QmN2bFixed f;
  QmN2bClusters c;
  prepare(s, f, c, Z, xyz, qd, ctrl, none);
  const int32_t* o0 = s.off0.data();
  // P: the cluster density on the atoms, small couplings between them,
  // over Heff's pattern (every pair of G); Pr random, symmetric.
  std::fill(c.D.begin(), c.D.end(), 0.0);
  qm_n1_Dm(c.pD.data(), c.pU.data(), c.coff.data(), c.nocc.data(), c.cproc.data(), c.Nc);
  hybrid::sum_packed(c.pD.data(), c.coff.data(), c.Nc);
  std::memset(c.P->table[0], 0, sizeof(double) * static_cast<size_t>(c.P->count));
  qm_n1_DBm(c.P->table, c.pD.data(), c.pY.data(), o0, c.pairs.data(), c.P->col_list, c.P->row_start, n);
  SparseBlockMatrix* P = sparse_from_snapshot(sparse_snapshot(f.Heff, n), o0, o0, n);
  SparseBlockMatrix* Pr = sparse_from_snapshot(sparse_snapshot(f.Heff, n), o0, o0, n);
  std::mt19937 g(23 + Iproc);
  std::uniform_real_distribution<double> u(-0.05, 0.05);
  int pairs = 0;
  for (int i = 0; i < n; ++i)
    for (int e = P->row_start[i]; e < P->row_start[i + 1]; ++e) {
      const int64_t size = int64_t{o0[i + 1] - o0[i]} * (o0[P->col_list[e] + 1] - o0[P->col_list[e]]);
      for (int64_t k = 0; k < size; ++k) P->table[e][k] = P->col_list[e] == i ? 0.0 : 2.0 * u(g);
      pairs += P->col_list[e] != i;
    }
  mpi_message(&pairs, 1, kMsgInt32, 0, '+');
  if (master) {
    EXPECT_GT(pairs, 3);
  }
  mi_addmms(P->table, c.P->table, o0, P->col_list, c.P->col_list, P->row_start, 1.0, c.P->row_start, 0, n, 0);
  for (int32_t k = 0; k < Pr->count; ++k) Pr->table[0][k] = u(g);
  mi_sym1(Pr->table, o0, Pr->col_list, Pr->row_start, n);
  // P + e Pr and P - e Pr.
  const double eps = 1e-3;
  SparseBlockMatrix *Pp = sparse_from_snapshot(sparse_snapshot(P, n), o0, o0, n),
                    *Pm = sparse_from_snapshot(sparse_snapshot(P, n), o0, o0, n);
  for (int32_t k = 0; k < P->count; ++k)
    Pp->table[0][k] += eps * Pr->table[0][k], Pm->table[0][k] -= eps * Pr->table[0][k];
  auto lagrangian = [&](const dvec& x) {
    return scf_energy(x, Z, qd, ctrl, P) +
           (scf_energy(x, Z, qd, ctrl, Pp) - scf_energy(x, Z, qd, ctrl, Pm)) / (2 * eps);
  };
  const double h = 1e-4;
  dvec want(3 * n);
  for (int k = 0; k < 3 * n; ++k) {
    dvec xp = xyz, xm = xyz;
    xp[k] += h, xm[k] -= h;
    want[k] = (lagrangian(xp) - lagrangian(xm)) / (2 * h);
  }
  // Deff = 2 (P + Pr), their pattern Heff's.
  SparseBlockMatrix* D = sparse_from_snapshot(sparse_snapshot(P, n), o0, o0, n);
  for (int32_t k = 0; k < D->count; ++k) D->table[0][k] = 2.0 * (P->table[0][k] + Pr->table[0][k]);
  const dvec P0(P->table[0], P->table[0] + P->count), Pr0(Pr->table[0], Pr->table[0] + Pr->count);
  dvec grad(3 * n, 0.0), mu(3, 0.0);
  qm_n2b_one_electron_gradient(grad.data(), mu.data(), D, nullptr, &f, s, xyz.data(), Z.data(), qd);
  qm_n2b_two_electron_gradient(grad.data(), P, Pr, nullptr, &f, s, xyz.data(), Z.data(), qd);
  for (int32_t k = 0; k < P->count; ++k) {
    EXPECT_NEAR(P->table[0][k], P0[k], 1e-15);
    EXPECT_NEAR(Pr->table[0][k], Pr0[k], 1e-15);
  }
  mpi_message(grad.data(), 3 * n, kMsgDouble, 0, '+');
  if (master) {
    double sum[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < 3 * n; ++k) {
      EXPECT_NEAR(grad[k], want[k], 1e-7) << k;
      sum[k % 3] += grad[k];
    }
    for (double x : sum) EXPECT_NEAR(x, 0.0, 1e-10);  // no field: translation invariance
  }
  arena_free(f.H00);
  arena_free(qd);
}

TEST_F(QmN2bGradientMpi, ResponseFockOfADensity) {
  char* qd = test::n2b_fixture();
  ASSERT_NE(qd, nullptr);
  const std::vector<int32_t> Z = {6, 8, 1, 1};
  const dvec xyz = {0.0, 0.0, 0.0, 0.0, 0.1, 2.28, 1.77, 0.0, -1.1, -1.77, 0.2, -1.05};
  const int n = static_cast<int>(Z.size());
  const qm_rec::QmControl ctrl = relaxation_controls();
  const double none[3] = {0.0, 0.0, 0.0};
  QmN2bSetup s;
  QmN2bFixed f;
  QmN2bClusters c;
  prepare(s, f, c, Z, xyz, qd, ctrl, none);
  const int32_t* o = s.off0.data();
  // P, Q, X random and symmetric over Heff's pattern (every pair of G).
  std::mt19937 g(7 + Iproc);
  std::uniform_real_distribution<double> u(-0.2, 0.2);
  auto random_like = [&](double diagonal) { return random_symmetric(f.Heff, o, n, g, u, diagonal); };
  SparseBlockMatrix *P = random_like(0.5), *Q = random_like(0.0), *X = random_like(0.0);
  SparseBlockMatrix* Fg = random_like(0.0);
  std::memset(Fg->table[0], 0, sizeof(double) * static_cast<size_t>(Fg->count));
  auto shifted = [&](double q, double x) {
    SparseBlockMatrix* A = sparse_from_snapshot(sparse_snapshot(P, n), o, o, n);
    for (int32_t k = 0; k < A->count; ++k) A->table[0][k] += q * Q->table[0][k] + x * X->table[0][k];
    const double e = scf_energy(xyz, Z, qd, ctrl, A);
    arena_free(A);
    return e;
  };
  const double want = 0.25 * (shifted(1, 1) - shifted(1, -1) - shifted(0, 1) + shifted(0, -1));
  SparseBlockMatrix* density = c.P;
  c.P = Q;  // the pattern of the copy of Q
  qm_n2b_response_fock(Fg, Q, c, f, s, xyz.data(), Z.data(), qd);
  c.P = density;
  double t = 0.0;
  mi_trmms(&t, Fg->table, X->table, o, Fg->col_list, X->col_list, Fg->row_start, X->row_start, n);
  if (master) {
    EXPECT_NEAR(t, want, 1e-10);
    EXPECT_GT(std::fabs(want), 1e-3);
  }
  arena_free(f.H00);
  arena_free(qd);
}

// A cleared mixed matrix (set-0 rows, set-1 columns) in pair form over the
// pattern of A.
SparseBlockMatrix* pair_like(const SparseBlockMatrix* A, const QmN2bSetup& s) {
  const int n = s.n;
  SparseBlockMatrix* M = mi_ma0(n);
  std::copy(A->row_start, A->row_start + n + 1, M->row_start);
  M = mi_ma1(M, n);
  std::copy(A->col_list, A->col_list + A->row_start[n], M->col_list);
  M = mi_ma(M, s.off1.data(), s.off0.data(), n, 1);
  std::memset(M->table[0], 0, sizeof(double) * static_cast<size_t>(M->count));
  return M;
}

// <G, C1(D) - K1(D)>, every process: the term-1 Coulomb-like blocks of the
// atoms and the term-1 exchange of D (set 0, by half) against G (mixed,
// pair form over D's pattern).
double coupling_value(const QmN2bSetup& s, const QmN2bFixed& f, SparseBlockMatrix* D, SparseBlockMatrix* G,
                      const dvec& xyz, const std::vector<int32_t>& Z, const char* qd) {
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *own = s.process.data();
  const int32_t *gc = s.G.cols.data(), *gr = s.G.rows.data();
  AtomBlocks S(o0, o0, nullptr, n), C1(o1, o0, nullptr, n);
  mi_addm0m(D->table, S.p.data(), o0, o0, D->col_list, D->row_start, 2.0, n, 1);
  S.sum();
  qm_FJ1a(C1.p.data(), S.p.data(), f.pR1.data(), o0, o1, own, n, 1);
  qm_FJ1s(C1.p.data(), S.p.data(), xyz.data(), Z.data(), qd, gc, gr, n, 1);
  std::vector<int32_t> L0(n + 1, 0), L1(n + 1, 0);
  qm_Ldn(L0.data(), Z.data(), qd, 0, n);
  qm_Ldn(L1.data(), Z.data(), qd, 1, n);
  AtomBlocks V0(nullptr, nullptr, L0.data(), n), W1(nullptr, nullptr, L1.data(), n);
  qm_dLn(S.p.data(), V0.p.data(), L0.data(), Z.data(), qd, 0, n);
  qm_UJ(W1.p.data(), V0.p.data(), xyz.data(), L1.data(), L0.data(), s.order.data(), s.dstart.data(), s.dproc.data(),
        s.nd);
  qm_vLn(C1.p.data(), W1.p.data(), L1.data(), Z.data(), qd, 1, n);
  C1.sum();
  SparseBlockMatrix* K1 = pair_like(D, s);
  qm_FK1a(K1->table, D->table, f.pR1.data(), o0, o1, K1->col_list, K1->row_start, own, n, 1);
  qm_FK1(K1->table, D->table, xyz.data(), Z.data(), qd, K1->col_list, K1->row_start, n, 1);
  double e = 0.0;
  for (int32_t k = 0; k < G->count; ++k) e -= G->table[0][k] * K1->table[0][k];
  for (int i = 0; i < n; ++i)
    for (int en = G->row_start[i]; en < G->row_start[i + 1]; ++en)
      if (G->col_list[en] == i)
        for (int64_t k = 0, m = int64_t{o0[i + 1] - o0[i]} * (o1[i + 1] - o1[i]); k < m; ++k)
          e += G->table[en][k] * C1.p[i][k];
  arena_free(K1);
  mpi_message(&e, 1, kMsgDouble, 0, '+');
  mpi_message(&e, 1, kMsgDouble, 0, 'b');
  return e;
}

TEST_F(QmN2bGradientMpi, SetOneCouplingDerivatives) {
  char* qd = test::n2b_fixture();
  ASSERT_NE(qd, nullptr);
  qmp::seti(qd, qmp::kKOption2, 1);  // with the term-1 exchange
  const std::vector<int32_t> Z = {6, 8, 1, 1};
  const dvec xyz = {0.0, 0.0, 0.0, 0.0, 0.1, 2.28, 1.77, 0.0, -1.1, -1.77, 0.2, -1.05};
  const int n = static_cast<int>(Z.size());
  const qm_rec::QmControl ctrl = relaxation_controls();
  const double none[3] = {0.0, 0.0, 0.0};
  QmN2bSetup s;
  QmN2bFixed f;
  QmN2bClusters c;
  prepare(s, f, c, Z, xyz, qd, ctrl, none);
  const int32_t* o = s.off0.data();
  std::mt19937 g(13 + Iproc);
  std::uniform_real_distribution<double> u(-0.2, 0.2);
  auto random_like = [&](double diagonal) { return random_symmetric(f.Heff, o, n, g, u, diagonal); };
  SparseBlockMatrix *P = random_like(0.5), *X = random_like(0.0), *Fg = random_like(0.0);
  SparseBlockMatrix* Gd = pair_like(P, s);
  for (int32_t k = 0; k < Gd->count; ++k) Gd->table[0][k] = u(g);
  // The Fock-like derivative against the linear form.
  SparseBlockMatrix* density = c.P;
  c.P = P;  // the pattern of the matrices here
  qm_n2b_coupling_fock(Fg, Gd, nullptr, c, f, s, xyz.data(), Z.data(), qd);
  c.P = density;
  double t = 0.0;
  mi_trmms(&t, Fg->table, X->table, o, Fg->col_list, X->col_list, Fg->row_start, X->row_start, n);
  mpi_message(&t, 1, kMsgDouble, 0, 'b');
  const double want = 2.0 * coupling_value(s, f, X, Gd, xyz, Z, qd);
  EXPECT_NEAR(t, want, 1e-11);
  EXPECT_GT(std::fabs(want), 1e-3);
  // With the correction matrix Fc = X on top: tr(X X) more.
  c.P = P;
  qm_n2b_coupling_fock(Fg, Gd, X, c, f, s, xyz.data(), Z.data(), qd);
  c.P = density;
  double t2 = 0.0, xx = 0.0;
  mi_trmms(&t2, Fg->table, X->table, o, Fg->col_list, X->col_list, Fg->row_start, X->row_start, n);
  mi_trmms(&xx, X->table, X->table, o, X->col_list, X->col_list, X->row_start, X->row_start, n);
  if (master) {
    EXPECT_NEAR(t2 - t, xx, 1e-11);
  }
  // The coordinate derivative of 4 <Gh, V(dP)> at a fixed dP.
  SparseBlockMatrix* dP = sparse_from_snapshot(sparse_snapshot(P, n), o, o, n);
  mi_addmv(dP->table, f.Z0.data(), o, dP->col_list, dP->row_start, n, -0.5);
  const double h = 1e-4;
  dvec want_g(3 * n);
  for (int k = 0; k < 3 * n; ++k) {
    double e[2];
    for (int side = 0; side < 2; ++side) {
      dvec x = xyz;
      x[k] += side == 0 ? h : -h;
      QmN2bSetup sx;
      QmN2bFixed fx;
      testing::internal::CaptureStdout();
      qm_n2b_setup(&sx, "QM_N2B", x.data(), Z.data(), qd, ctrl, n, 0, 1);
      qm_n2b_fixed_terms(&fx, sx, none, x.data(), Z.data(), qd);
      testing::internal::GetCapturedStdout();
      e[side] = 4.0 * coupling_value(sx, fx, dP, Gd, x, Z, qd);
      arena_free(fx.H00);
    }
    want_g[k] = (e[0] - e[1]) / (2 * h);
  }
  SparseBlockMatrix* Pr = sparse_from_snapshot(sparse_snapshot(P, n), o, o, n);
  std::memset(Pr->table[0], 0, sizeof(double) * static_cast<size_t>(Pr->count));
  dvec with(3 * n, 0.0), without(3 * n, 0.0);
  qm_n2b_two_electron_gradient(with.data(), P, Pr, Gd, &f, s, xyz.data(), Z.data(), qd);
  qm_n2b_two_electron_gradient(without.data(), P, Pr, nullptr, &f, s, xyz.data(), Z.data(), qd);
  mpi_message(with.data(), 3 * n, kMsgDouble, 0, '+');
  mpi_message(without.data(), 3 * n, kMsgDouble, 0, '+');
  if (master) {
    for (int k = 0; k < 3 * n; ++k) EXPECT_NEAR(with[k] - without[k], want_g[k], 1e-7) << k;
  }
  arena_free(f.H00);
  arena_free(qd);
}

}  // namespace
}  // namespace qv
