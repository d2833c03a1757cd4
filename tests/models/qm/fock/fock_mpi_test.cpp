// The distributed terms inside a real process group (1, 2 and 3
// processes): every process takes its share of the atom pairs (the
// alternating division of the lower triangle, the domain schedule), the
// energies, potentials and gradients summed over the group equal the
// single-process zeroth-order energy and gradient and the all-pairs sums.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/blocks/zeroth_order_blocks.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/zeroth_order_1p.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/sparse/pattern_ownership.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv::fock_mpi_test {
namespace {

using test::kR4;
using test::kZ4;
using ivec = std::vector<int32_t>;
using dvec = std::vector<double>;

// Collects the sum on process 0 and then sends it back out, so every process can run the checks on
// the total. All processes have to call this at the same points and with equal counts.
void group_sum(double* x, int count) {
  mpi_message(x, count, kMsgDouble, 0, '+');
  mpi_message(x, count, kMsgDouble, 0, 'b');
}

using QmFockMpi = test::RandomSet;

TEST_F(QmFockMpi, ZerothOrderEnergyAndGradient) {
  char* b = make("m 1 K 0 fo 0", true);
  const int n = 4;
  ivec full_cols, full_rs{0}, near_cols, near_rs{0};
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < n; ++k) full_cols.push_back(k);
    full_rs.push_back(static_cast<int32_t>(full_cols.size()));
  }
  near_cols = full_cols;
  near_rs = full_rs;
  ivec owner(n), cols(full_cols.size()), rs(n + 1);
  // Atoms go to processes in contiguous runs: 0,0,1,1 for 2 processes and 0,0,1,2 for 3. mi_krrp
  // then puts the share of Iproc into cols and rs, while the near pattern stays full on every
  // process.
  for (int a = 0; a < n; ++a) owner[a] = a * Nproc / n;
  mi_krrp(cols.data(), rs.data(), full_cols.data(), full_rs.data(), owner.data(), n, Nproc, Iproc, 0);
  double e = 0;
  dvec g(3 * n, 0.0);
  qm_E0n(&e, kR4, kZ4, b, cols.data(), rs.data(), near_cols.data(), near_rs.data(), n);
  qm_E0xn(g.data(), kR4, kZ4, b, cols.data(), rs.data(), near_cols.data(), near_rs.data(), n);
  group_sum(&e, 1);
  group_sum(g.data(), 3 * n);
  double ref;
  qm_E0_1p(&ref, kR4, kZ4, b, n, 0);
  for (int a = 0; a < n; ++a) {  // the six-index one-centre term stays with the single-process energy
    const int t = qmp::type_of(b, kZ4[a]);
    double x;
    ref -= qm_v0iiiiii(&x, reinterpret_cast<const double*>(qmp::row(b, qmp::kind::ha, t)),
                       reinterpret_cast<const int32_t*>(b + qmp::kElectrons + 16 * t), qmp::lset(b, t, 0));
  }
  // The term subtracted above is formed from the data of the atom's type alone, not from
  // positions, so the gradient needs no such correction.
  dvec gref(3 * n, 0.0);
  qm_Ex0_1p(gref.data(), kR4, kZ4, b, n);
  EXPECT_NEAR(e, ref, 1e-12 * std::fabs(ref));
  for (int q = 0; q < 3 * n; ++q) EXPECT_NEAR(g[q], gref[q], 1e-12 * std::max(1.0, std::fabs(gref[q]))) << q;
  arena_free(b);
}

TEST(QmFockMpiLongRange, ScheduleOverTheGroup) {
  constexpr int n = 7;
  const double X[3 * n] = {0.0, 0.0, 0.0, 2.1, 0.3,  -0.4, -1.7, 2.2, 0.9, 0.5, -2.4,
                           1.3, 3.3, 2.8, 1.9, -2.6, -1.1, -2.0, 1.2, 1.0, 3.4};
  const ivec order = {3, 0, 5, 1, 6, 2, 4}, start = {0, 2, 3, 5, 7};
  ivec owner(4);
  // The owners are 0,1,0,1 for 2 processes and 0,2,1,0 for 3, so one process can hold domains that
  // aren't neighbours in the list.
  for (int d = 0; d < 4; ++d) owner[d] = (d * 5) % Nproc;
  dvec D6(n), V6(n, 0.0), g(3 * n, 0.0), gref(3 * n, 0.0);
  // Values differ from atom to atom (1.0, 1.1, 1.4, ...), so a contribution credited to the wrong
  // atom shows up.
  for (int a = 0; a < n; ++a) D6[a] = 1.0 + 0.1 * a * a;
  qm_U6J(V6.data(), D6.data(), X, order.data(), start.data(), owner.data(), 4);
  qm_U6xJ(g.data(), D6.data(), nullptr, X, order.data(), start.data(), owner.data(), 4);
  group_sum(V6.data(), n);
  group_sum(g.data(), 3 * n);
  ivec list(n);
  for (int a = 0; a < n; ++a) list[a] = a;
  // The reference passes the same full list for both groups of atoms and doesn't depend on the
  // domains or on Nproc.
  qm_u6xJ(gref.data(), D6.data(), nullptr, X, list.data(), list.data(), n, n, 0);
  for (int a = 0; a < n; ++a) {
    double want = 0;
    for (int c = 0; c < n; ++c) {
      if (c == a) continue;
      double r2 = 0;
      for (int k = 0; k < 3; ++k) r2 += (X[3 * a + k] - X[3 * c + k]) * (X[3 * a + k] - X[3 * c + k]);
      // r2 cubed is r^6, and the potential carries the minus sign itself.
      want -= D6[c] / (r2 * r2 * r2);
    }
    EXPECT_NEAR(V6[a], want, 1e-14 * std::fabs(want)) << a;
  }
  for (int q = 0; q < 3 * n; ++q) EXPECT_NEAR(g[q], gref[q], 1e-14 * std::max(1.0, std::fabs(gref[q]))) << q;
}

}  // namespace
}  // namespace qv::fock_mpi_test
