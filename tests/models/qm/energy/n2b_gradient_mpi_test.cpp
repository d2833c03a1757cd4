// The relaxation density of the hybrid-orbital SCF over 1, 2 and 3
// processes on the fixture (a compact four-atom molecule): for random
// multipliers, the density pattern's blocks against central differences of
// the density Y D Y' as the transforms turn by the angles (Y R(t)) and the
// cluster orbitals by the rotations (U (I + X + X X / 2), re-orthonormal);
// dY and dD complete on every process.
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
#include "models/qm/sparse/sparse_layout.hpp"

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

}  // namespace
}  // namespace qv
