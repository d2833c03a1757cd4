// Gradients and Hessians of the two-electron energies against central
// differences of <R(X), P> with the stores rebuilt at displaced geometries
// (the products fixed), for the term-0 store with and without the hybrid
// blocks and the screened copy, the term-1 store at both levels, and the
// r^-6 matrix; the translation sum rule.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/energy_terms/two_electron_derivatives_1p.hpp"
#include "models/qm/fock/stream_blocks.hpp"

namespace qv::two_electron_derivatives_test {
namespace {

using test::kR4;
using test::kZ4;

using QmTwoElectronDerivatives = test::RandomSet;

// <R, P> over all index quadruples of every block of the stream.
double full(qmf::Stream s, const int32_t* off, int bits, const std::vector<double>& R, const std::vector<double>& P) {
  // Unpacking both stores to dense blocks makes a packed element count as often as it occurs among
  // the index quadruples, so no symmetry weights are needed here. R and P must share one layout,
  // because the same offset addresses both.
  double e = 0;
  qmf::walk(s, off, 4, bits, [&](const qmf::Block& k, int64_t at) {
    const int64_t dense = int64_t{k.x.n} * k.y.n * k.z.n * k.w.n;
    std::vector<double> a(dense), b(dense);
    // unpack takes a non-const pointer, hence the cast on stores that are held const here.
    qmf::unpack(k, const_cast<double*>(R.data() + at), a.data(), 1);
    qmf::unpack(k, const_cast<double*>(P.data() + at), b.data(), 1);
    for (int64_t q = 0; q < dense; ++q) e += a[q] * b[q];
  });
  return e;
}

void check(const std::function<double(const double*)>& E, const std::function<void(double*, const double*)>& G,
           const std::function<void(double*, const double*)>& H, const char* what) {
  // The Hessian is a packed triangle over 12 coordinates, 12 * 13 / 2 = 78 values. Gradient and
  // Hessian buffers start at zero before each callback.
  std::vector<double> g(12, 0.0), h(78, 0.0);
  G(g.data(), kR4);
  H(h.data(), kR4);
  double sum[3] = {0, 0, 0};
  for (int q = 0; q < 12; ++q) sum[q % 3] += g[q];
  // A common shift of all atoms changes no distance, so the gradient must sum to zero along each
  // axis.
  for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-10) << what;
  for (int p = 0; p < 12; ++p) {
    double xp[12], xm[12];
    for (int q = 0; q < 12; ++q) xp[q] = xm[q] = kR4[q];
    xp[p] += 1e-4;
    xm[p] -= 1e-4;
    const double d1 = (E(xp) - E(xm)) / 2e-4;
    EXPECT_NEAR(g[p], d1, 1e-7 * std::max(1.0, std::fabs(d1))) << what << " " << p;
    std::vector<double> gp(12, 0.0), gm(12, 0.0);
    G(gp.data(), xp);
    G(gm.data(), xm);
    for (int q = 0; q < 12; ++q) {
      // Differences of the gradient, not second differences of the energy, which would lose far
      // more digits to cancellation at this step. For p = 3, q = 1 the stored element is h[7].
      const double d2 = (gp[q] - gm[q]) / 2e-4, hv = h[p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p];
      EXPECT_NEAR(hv, d2, 1e-6 * std::max(1.0, std::fabs(d2))) << what << " " << p << "," << q;
    }
  }
}

TEST_F(QmTwoElectronDerivatives, AgainstDifferencesOfTheStores) {
  char* b = make("m 1 0 0 0", false);
  int32_t off[9];
  qm_num(off, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kZ4, b, 4);
  std::mt19937 g(12);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int bits : {0, 4}) {
    for (const double rx : {0.0, 1.7}) {
      // Both settings go into the block before the stores are sized and built, since the callbacks
      // pass the same b again at each displaced geometry.
      qmp::seti(b, qmp::kTwoCentre, bits);
      qmp::setd(b, qmp::kRx, rx);
      int32_t n0, n1;
      qm_numR(&n0, &n1, off, 4, bits, 4);
      // The spare element keeps the vectors non-empty even for a count of 0.
      std::vector<double> P(n0 + 1), P2(n0 + 1);
      for (auto& x : P) x = u(g);
      for (auto& x : P2) x = u(g);
      check(
          [&](const double* X) {
            std::vector<double> R(n0 + 1), R2(n0 + 1);
            qm_R0n_1p(R.data(), R2.data(), X, kZ4, b, 4, 0);
            // Each of the two stores is paired with its own random products, matching the P and P2
            // that the derivative routines take. R and R2 start at zero, so a store left unwritten
            // adds nothing.
            return full(qmf::Stream::kTerm0, off, bits, R, P) + full(qmf::Stream::kTerm0, off, bits, R2, P2);
          },
          [&](double* gr, const double* X) { qm_R0xPn_1p(gr, P.data(), P2.data(), X, kZ4, b, 4); },
          [&](double* hs, const double* X) { qm_R0xxPn_1p(hs, P.data(), P2.data(), X, kZ4, b, 4); }, "term 0");
    }
  }
  // The loop above ends with 4 in this field, while the sizes and walks below are taken with bits
  // 0; the block has to agree with them. kRx stays at 1.7.
  qmp::seti(b, qmp::kTwoCentre, 0);
  for (int level : {1, 4}) {
    int32_t n0, n1;
    qm_numR(&n0, &n1, off, 4, 0, level);
    std::vector<double> P1(n1 + 1);
    for (auto& x : P1) x = u(g);
    // The one-centre term-1 blocks do not move: zero products there keep the sums exact.
    const qmf::Stream st = level < 2 ? qmf::Stream::kCross : qmf::Stream::kTerm1;
    // This runs after P1 is filled and before check, so that the energy and both derivative
    // routines see the same products.
    qmf::walk(st, off, 4, 0, [&](const qmf::Block& k, int64_t at) {
      if (k.one_centre)
        for (int64_t q = 0; q < k.length; ++q) P1[at + q] = 0;
    });
    check(
        [&](const double* X) {
          std::vector<double> R1(n1 + 1);
          qm_R1n_1p(R1.data(), X, kZ4, b, 4, level, 0);
          return full(st, off, 0, R1, P1);
        },
        [&](double* gr, const double* X) { qm_R1xPn_1p(gr, P1.data(), X, kZ4, b, 4, level); },
        [&](double* hs, const double* X) { qm_R1xxPn_1p(hs, P1.data(), X, kZ4, b, 4, level); }, "term 1");
  }
  // off[4] is the end of set 0, the only set the r^-6 matrix covers.
  const int T0 = off[4];
  std::vector<double> P6(T0 * (T0 + 1) / 2);
  for (auto& x : P6) x = u(g);
  check(
      [&](const double* X) {
        std::vector<double> G6(P6.size());
        qm_R6n_1p(G6.data(), X, kZ4, b, 4);
        double e = 0;
        // A plain sum over the packed triangle: off-diagonal entries are not doubled, so P6 is a
        // weight per stored entry, and the derivative routines are held to that same convention.
        for (size_t q = 0; q < P6.size(); ++q) e += G6[q] * P6[q];
        return e;
      },
      [&](double* gr, const double* X) { qm_R6xPn_1p(gr, P6.data(), X, kZ4, b, 4); },
      [&](double* hs, const double* X) { qm_R6xxPn_1p(hs, P6.data(), X, kZ4, b, 4); }, "r^-6");
  // The callbacks above hold b by reference, so it is released after the last check.
  arena_free(b);
}

}  // namespace
}  // namespace qv::two_electron_derivatives_test
