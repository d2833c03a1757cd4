// Kinetic moment kernels of the four-component forms: Taarij's T and
// K_c = 1/2 <grad a, (r - A)_c grad b> against products of one-dimensional
// integrals done by Simpson's rule (Cartesian p and d primitives, then the
// harmonic transform), and Taaxrij's derivative blocks against differences
// of Taarij in the first centre.
#include "integrals/shell_pairs/overlap_kinetic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/overlap_tables.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

constexpr int kLa = 1, kLb = 2;
constexpr double kAOverlapKinetic = 1.1, kBOverlapKinetic = 0.7;

// Tables of the pair as the four-component callers build them, then the kernel.
std::vector<double> taar(const double* RA, const double* RB, bool derivative) {
  std::vector<double> S(3 * 3 * kPairBlock), T(3 * 3 * kPairBlock), M(3 * 3 * kPairBlock);
  const int nd = derivative ? 1 : 0;
  const double p = kAOverlapKinetic + kBOverlapKinetic;
  double R2 = 0.0;
  for (int d = 0; d < 3; ++d) R2 += (RA[d] - RB[d]) * (RA[d] - RB[d]);
  for (int d = 0; d < 3; ++d) {
    double* s = &S[d * 3 * kPairBlock];
    s[0] = d == 2 ? std::pow(M_PI / p, 1.5) * std::exp(-kAOverlapKinetic * kBOverlapKinetic * R2 / p) : 1.0;
    sxint(s, kLa + 2, kLb + 1, nd, kAOverlapKinetic, kBOverlapKinetic, RA[d] - RB[d]);
    txint(&T[d * 3 * kPairBlock], s, 0, kLa, kLb, nd, kAOverlapKinetic, kBOverlapKinetic);
    txint(&M[d * 3 * kPairBlock], s, 1, kLa, kLb, nd, kAOverlapKinetic, kBOverlapKinetic);
  }
  const int n = (2 * kLa + 1) * (2 * kLb + 1) * (derivative ? 16 : 4);
  std::vector<double> out(n);
  const double* s = S.data();
  const double* t = T.data();
  const double* m = M.data();
  const int st = 3 * kPairBlock;
  if (derivative)
    Taaxrij(out.data(), s, s + st, s + 2 * st, t, t + st, t + 2 * st, m, m + st, m + 2 * st, nullptr, kLa, kLb);
  else
    Taarij(out.data(), s, s + st, s + 2 * st, t, t + st, t + 2 * st, m, m + st, m + 2 * st, nullptr, kLa, kLb);
  return out;
}

// One-dimensional integral of f over a wide interval, Simpson's rule.
template <class F>
double simpson(F f, double c) {
  const int n = 6000;
  const double lo = c - 9.0, h = 18.0 / n;
  double s = 0.0;
  for (int i = 0; i <= n; ++i) s += (i == 0 || i == n ? 1 : i % 2 ? 4 : 2) * f(lo + i * h);
  return s * h / 3.0;
}

TEST(KineticMoments, AgainstQuadratureAndDifferences) {
  memm(nullptr, uint64_t{1} << 24, 0);
  const double RA[3] = {0.2, -0.1, 0.3}, RB[3] = {-0.3, 0.4, 0.1};
  const std::vector<double> got = taar(RA, RB, false);
  // Cartesian blocks of T and K_c from one-dimensional integrals.
  const int nAc = ncart(kLa), nBc = ncart(kLb);
  std::vector<double> cart(4 * nAc * nBc), sph(4 * 15);
  const int8_t* ca = cartlist(kLa);
  const int8_t* cb = cartlist(kLb);
  for (int jb = 0; jb < nBc; ++jb)
    for (int ia = 0; ia < nAc; ++ia) {
      double ov[3], ki[3], mo[3], km[3];  // <a b>, 1/2 <a' b'>, <(x-A) a b>, 1/2 <a' (x-A) b'>
      for (int d = 0; d < 3; ++d) {
        const int i = ca[3 * ia + d], j = cb[3 * jb + d];
        auto fa = [&](double x) { return std::pow(x - RA[d], i) * std::exp(-kAOverlapKinetic * (x - RA[d]) * (x - RA[d])); };
        auto fb = [&](double x) { return std::pow(x - RB[d], j) * std::exp(-kBOverlapKinetic * (x - RB[d]) * (x - RB[d])); };
        auto da = [&](double x) {
          const double u = x - RA[d];
          return ((i > 0 ? i * std::pow(u, i - 1) : 0.0) - 2 * kAOverlapKinetic * std::pow(u, i + 1)) * std::exp(-kAOverlapKinetic * u * u);
        };
        auto db = [&](double x) {
          const double u = x - RB[d];
          return ((j > 0 ? j * std::pow(u, j - 1) : 0.0) - 2 * kBOverlapKinetic * std::pow(u, j + 1)) * std::exp(-kBOverlapKinetic * u * u);
        };
        ov[d] = simpson([&](double x) { return fa(x) * fb(x); }, RA[d]);
        ki[d] = 0.5 * simpson([&](double x) { return da(x) * db(x); }, RA[d]);
        mo[d] = simpson([&](double x) { return (x - RA[d]) * fa(x) * fb(x); }, RA[d]);
        km[d] = 0.5 * simpson([&](double x) { return da(x) * (x - RA[d]) * db(x); }, RA[d]);
      }
      const int at = ia + nAc * jb;
      cart[at] = ki[0] * ov[1] * ov[2] + ov[0] * ki[1] * ov[2] + ov[0] * ov[1] * ki[2];
      for (int c = 0; c < 3; ++c) {
        double k = 0.0;
        for (int d = 0; d < 3; ++d) {
          double f = 1.0;
          for (int e = 0; e < 3; ++e) f *= e == d ? (e == c ? km[e] : ki[e]) : (e == c ? mo[e] : ov[e]);
          k += f;
        }
        cart[(1 + c) * nAc * nBc + at] = k;
      }
    }
  for (int c = 0; c < 4; ++c) spharm2(cart.data() + c * nAc * nBc, sph.data() + c * 15, kLa, kLb, 0);
  for (int k = 0; k < 60; ++k) EXPECT_NEAR(got[k], sph[k], 1e-10) << k;
  // Derivative blocks 4 + 4d + m against differences in A.
  const std::vector<double> dx = taar(RA, RB, true);
  for (int k = 0; k < 60; ++k) EXPECT_NEAR(dx[k], got[k], 1e-13);
  const double h = 1e-5;
  for (int d = 0; d < 3; ++d) {
    double Ap[3] = {RA[0], RA[1], RA[2]}, Am[3] = {RA[0], RA[1], RA[2]};
    Ap[d] += h;
    Am[d] -= h;
    const std::vector<double> vp = taar(Ap, RB, false), vm = taar(Am, RB, false);
    for (int k = 0; k < 60; ++k) EXPECT_NEAR(dx[60 + 60 * d + k], (vp[k] - vm[k]) / (2 * h), 1e-8) << d << " " << k;
  }
}

}  // namespace
}  // namespace qv
