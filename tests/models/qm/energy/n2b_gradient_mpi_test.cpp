// The relaxation density of the hybrid-orbital SCF over 1, 2 and 3
// processes on the fixture (a compact four-atom molecule): for random
// multipliers, the density pattern's blocks against central differences of
// the density Y D Y' as the transforms turn by the angles (Y R(t)) and the
// cluster orbitals by the rotations (U (I + X + X X / 2), re-orthonormal);
// dY and dD complete on every process. The one-electron gradient and
// dipole at a fixed effective density (twice the cluster density) and a
// fixed set-1 back-contribution: central differences (1e-4 bohr, 1e-4 au
// of field) of E0 + tr(Deff Heff) + 4 <Gc, H01>, the r^-6 reference
// potential left out (it belongs to the two-electron terms).
#include "models/qm/energy/n2b_gradient.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/hybrid/distributed_group_terms.hpp"
#include "models/qm/hybrid/distributed_products.hpp"
#include "models/qm/hybrid/distributed_sums.hpp"
#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_snapshot.hpp"

namespace qv {
namespace {

using dvec = std::vector<double>;

class QmN2bGradientMpi : public test::RandomSet {};

std::vector<char> relaxation_controls() {
  std::vector<char> ctrl(qmc::kBytes, 0);
  const double cut[2] = {0x1p-20, 0.0}, bond[2] = {0.5, 0.015625};
  const int32_t nb = 16, option = -1, nmax = 256, mc = 2;
  std::memcpy(ctrl.data() + qmc::kCut, cut, sizeof cut);
  std::memcpy(ctrl.data() + qmc::kBond, bond, sizeof bond);
  std::memcpy(ctrl.data() + qmc::kNb, &nb, sizeof nb);
  std::memcpy(ctrl.data() + qmc::kNmax, &nmax, sizeof nmax);
  std::memcpy(ctrl.data() + qmc::kOption, &option, sizeof option);
  std::memcpy(ctrl.data() + qmc::kMc, &mc, sizeof mc);
  return ctrl;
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
  const std::vector<char> ctrl = relaxation_controls();
  QmN2bSetup s;
  QmN2bFixed f;
  QmN2bClusters c;
  const double none[3] = {0.0, 0.0, 0.0};
  testing::internal::CaptureStdout();
  qm_n2b_setup(&s, "QM_N2B", xyz.data(), Z.data(), qd, ctrl.data(), n, 0, 1);
  qm_n2b_fixed_terms(&f, s, none, xyz.data(), Z.data(), qd);
  qm_n2b_clusters(&c, s, &f, "QM_N2B");
  testing::internal::GetCapturedStdout();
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
                           const std::vector<char>& ctrl, SparseBlockMatrix* D, const dvec& gc) {
  const int n = static_cast<int>(Z.size());
  QmN2bSetup s;
  QmN2bFixed f;
  testing::internal::CaptureStdout();
  qm_n2b_setup(&s, "QM_N2B", xyz.data(), Z.data(), qd, ctrl.data(), n, 0, 1);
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
  const std::vector<char> ctrl = relaxation_controls();
  const double field[3] = {0.01, -0.02, 0.015};
  QmN2bSetup s;
  QmN2bFixed f;
  QmN2bClusters c;
  testing::internal::CaptureStdout();
  qm_n2b_setup(&s, "QM_N2B", xyz.data(), Z.data(), qd, ctrl.data(), n, 0, 1);
  qm_n2b_fixed_terms(&f, s, field, xyz.data(), Z.data(), qd);
  qm_n2b_clusters(&c, s, &f, "QM_N2B");
  testing::internal::GetCapturedStdout();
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

}  // namespace
}  // namespace qv
