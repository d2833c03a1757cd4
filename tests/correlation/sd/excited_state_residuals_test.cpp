// The closed-shell CCSD Jacobian products of the excited state inside a
// process group (ctest runs 1, 2 and 3 processes), on integrals with the
// eight-fold symmetry and no other structure and a non-zero occupied-virtual
// Fock block, at the CCSD amplitudes (converged with the program's CCSD
// residual, which residuals_test checks against a spin-orbital reference)
// and off them:
// - the right product equals the directional derivative dR.U of the CCSD
//   residual R(T) = r(T) - Ec(T) T the iterations drive to zero, plus Ec U
//   (so its eigenvalues are correlation plus excitation energies): dr.U less
//   (dEc.U) T, r(T) by the five-point rule, exact for a residual of fourth
//   degree in T;
// - the left product is its transpose in the pairing <X|Y> = 2 X1.Y1 +
//   X2.(2Y2 - Y2~);
// - it is the CCSD multiplier residual, whose -<Z|T> dEc is the transpose of
//   the right product's -(dEc.U) T, with nothing handed in.
// The random directions have a non-zero dEc.U, as the vectors of a state of
// the ground state's symmetry have (for other symmetries it vanishes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/residuals/residuals.hpp"
#include "kernel_reference.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

namespace r = sd_rec;
using test::Dense;

constexpr int No = 2, Nv = 3, n1 = Nv * No, n2 = Nv * Nv * No * No;

double eri(int p, int q, int r, int s) {
  auto pair = [](int x, int y) { return x >= y ? x * (x + 1) / 2 + y : y * (y + 1) / 2 + x; };
  int a = pair(p, q), b = pair(r, s);
  if (a < b) std::swap(a, b);
  const int key = a * (a + 1) / 2 + b;
  return 0.06 * std::sin(1.3 * key + 0.7) + (a == b ? 0.05 : 0.0);
}
double eo(int i) { return -1.2 - 0.4 * i; }
double ev(int a) { return 0.5 + 0.5 * a; }
double fvo(int a, int i) { return 0.03 * std::cos(1.1 * a + 1.9 * i + 0.2); }

Dense block(int d0, int d1, int d2, int d3, double (*f)(int, int, int, int)) {
  Dense x{{d0, d1, d2, d3}, std::vector<double>(int64_t{d0} * d1 * d2 * d3)};
  for (int p = 0; p < d0; ++p)
    for (int q = 0; q < d1; ++q)
      for (int s = 0; s < d2; ++s)
        for (int u = 0; u < d3; ++u) x.at(p, q, s, u) = f(p, q, s, u);
  return x;
}

// A singles-doubles vector held whole on every process.
struct Vec {
  std::vector<double> s;
  Dense d;
};

void put_vo(const char* name, const std::vector<double>& v) {
  if (master) disk_write(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
}
std::vector<double> get_vo(const char* name) {
  std::vector<double> v(n1, 0.0);
  if (master) disk_read(name, 0, v.data(), 8 * n1);
  mpi_message(v.data(), n1, kMsgDouble, 0, 'b');
  return v;
}

// <X|Y> = 2 X1.Y1 + X2.(2Y2 - Y2~).
double pairing(const Vec& x, const Vec& y) {
  double p = 0.0;
  for (int k = 0; k < n1; ++k) p += 2.0 * x.s[k] * y.s[k];
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b < Nv; ++b)
      for (int i = 0; i < No; ++i)
        for (int j = 0; j < No; ++j) p += x.d.at(a, b, i, j) * (2.0 * y.d.at(a, b, i, j) - y.d.at(b, a, i, j));
  return p;
}
// Ec(T) = 2 <T1|F> + <T2|K>.
double energy(const Vec& t) {
  Vec f{std::vector<double>(n1), block(Nv, Nv, No, No, [](int a, int b, int i, int j) { return eri(No + a, i, No + b, j); })};
  for (int i = 0; i < No; ++i)
    for (int a = 0; a < Nv; ++a) f.s[a + Nv * i] = fvo(a, i);
  return pairing(t, f);
}
Vec axpy(double c, const Vec& x, const Vec& y) {
  Vec z = y;
  for (int k = 0; k < n1; ++k) z.s[k] += c * x.s[k];
  for (int k = 0; k < n2; ++k) z.d.v[k] += c * x.d.v[k];
  return z;
}
Vec trial(int tag, double scale) {
  Dense d = test::pair_symmetric(test::dense(tag, Nv, Nv, No, No));
  for (double& x : d.v) x *= scale;
  std::vector<double> s(n1);
  for (int k = 0; k < n1; ++k) s[k] = scale * std::sin(0.9 * k + tag);
  return {s, d};
}
double worst(const Vec& x, const Vec& y) {
  double w = 0.0, m = 0.0;
  for (int k = 0; k < n1; ++k) w = std::max(w, std::abs(x.s[k] - y.s[k])), m = std::max(m, std::abs(y.s[k]));
  for (int k = 0; k < n2; ++k) w = std::max(w, std::abs(x.d.v[k] - y.d.v[k])), m = std::max(m, std::abs(y.d.v[k]));
  return w / m;
}

double largest(const Vec& x) {
  double m = 0.0;
  for (double v : x.s) m = std::max(m, std::abs(v));
  for (double v : x.d.v) m = std::max(m, std::abs(v));
  return m;
}

class ExcitedStateResiduals : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
    std::vector<double> o(No), v(Nv), f(n1);
    for (int i = 0; i < No; ++i) o[i] = eo(i);
    for (int a = 0; a < Nv; ++a) v[a] = ev(a);
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a) f[a + Nv * i] = fvo(a, i);
    rsd_alloc(r::kEo, 1, No, 0, 0, 1);
    rsd_alloc(r::kEv, 1, Nv, 0, 0, 1);
    rsd_alloc(r::kFvo, Nv, No, 0, 0, 1);
    put_vo(r::kEo, o);
    put_vo(r::kEv, v);
    put_vo(r::kFvo, f);
    test::put(r::kRoooo, block(No, No, No, No, [](int i, int j, int k, int l) { return eri(i, k, j, l); }));
    test::put(r::kRvooo, block(Nv, No, No, No, [](int a, int i, int j, int k) { return eri(No + a, j, i, k); }));
    test::put(r::kRvvoo, block(Nv, Nv, No, No, [](int a, int b, int i, int j) { return eri(No + a, i, No + b, j); }));
    test::put(r::kRvovo, block(Nv, Nv, No, No, [](int a, int b, int i, int j) { return eri(No + a, No + b, i, j); }));
    test::put(r::kRvvvo,
              block(Nv, Nv, Nv, No, [](int a, int b, int c, int i) { return eri(No + a, No + c, No + b, i); }));
    test::put(r::kRvvvv,
              block(Nv, Nv, Nv, Nv, [](int a, int b, int c, int d) { return eri(No + a, No + c, No + b, No + d); }));
    for (const char* x : {r::kTvvoo, r::kUvvoo, r::kVvvoo, r::kGvvoo, r::kAvvoo, r::kQvvoo, r::kBvvoo})
      rsd_alloc(x, Nv, Nv, No, No, 1);
    rsd_alloc(r::kQoooo, No, No, No, No, 1);
    rsd_alloc(r::kQvooo, Nv, No, No, No, 1);
    for (const char* x : {r::kTvo, r::kUvo, r::kVvo, r::kGvo, r::kQvo}) rsd_alloc(x, Nv, No, 0, 0, 1);
    rsd_alloc(r::kQoo, No, No, 0, 0, 1);
    rsd_alloc(r::kQvv, Nv, Nv, 0, 0, 1);
  }
  void TearDown() override { disk_close(); }

  static void store(const char* s, const char* d, const Vec& x) {
    put_vo(s, x.s);
    test::overwrite(d, x.d);
  }
  static Vec result() { return {get_vo(r::kGvo), test::gather(r::kGvvoo, Nv, Nv, No, No)}; }
  // r(T), the CCSD residual without its energy term.
  static Vec ccsd(const Vec& t) {
    store(r::kTvo, r::kTvvoo, t);
    r_HT_CCSD(r::kEo, r::kEv, r::kFvo, r::kRoooo, r::kRvooo, r::kRvvoo, r::kRvovo, r::kRvvvo, r::kRvvvv, r::kTvo,
              r::kTvvoo, r::kGvo, r::kGvvoo, r::kQoo, r::kQvv, r::kQvo, r::kQoooo, r::kQvooo, r::kQvvoo,
              r::kAvvoo, No, Nv);
    return result();
  }
  // The CCSD amplitudes: T <- T - (r(T) - Ec(T) T) / D.
  static Vec solve() {
    Vec t{std::vector<double>(n1, 0.0), Dense{{Nv, Nv, No, No}, std::vector<double>(n2, 0.0)}};
    for (int it = 0; it < 300; ++it) {
      const Vec g = axpy(-energy(t), t, ccsd(t));
      double big = 0.0;
      for (int i = 0; i < No; ++i)
        for (int a = 0; a < Nv; ++a) {
          const double d = ev(a) - eo(i);
          t.s[a + Nv * i] -= g.s[a + Nv * i] / d;
          big = std::max(big, std::abs(g.s[a + Nv * i]));
          for (int j = 0; j < No; ++j)
            for (int b = 0; b < Nv; ++b) {
              t.d.at(a, b, i, j) -= g.d.at(a, b, i, j) / (d + ev(b) - eo(j));
              big = std::max(big, std::abs(g.d.at(a, b, i, j)));
            }
        }
      if (big < 1e-14) break;
    }
    return t;
  }
  // The product at T (stored) on x: right (G = J x) or left (G = x J).
  static Vec product(const Vec& t, const Vec& x, bool right) {
    store(r::kTvo, r::kTvvoo, t);
    store(r::kUvo, r::kUvvoo, x);
    auto f = right ? r_HT_CCSDSD : r_TH_CCSDSD;
    f(r::kEo, r::kEv, r::kFvo, r::kRoooo, r::kRvooo, r::kRvvoo, r::kRvovo, r::kRvvvo, r::kRvvvv, r::kTvo,
      r::kTvvoo, r::kUvo, r::kUvvoo, r::kGvo, r::kGvvoo, r::kQoo, r::kQvv, r::kQvo, r::kQoooo, r::kQvooo,
      r::kQvvoo, r::kAvvoo, No, Nv);
    return result();
  }
  // dr(T).U by the five-point rule, less (dEc.U) T (Ec is linear in T).
  static Vec jacobian_reference(const Vec& t, const Vec& u) {
    const double h = 0.05;
    const Vec p1 = ccsd(axpy(h, u, t)), m1 = ccsd(axpy(-h, u, t));
    const Vec p2 = ccsd(axpy(2 * h, u, t)), m2 = ccsd(axpy(-2 * h, u, t));
    Vec d = axpy(-1.0, m1, p1);
    d = axpy(-1.0 / 8.0, axpy(-1.0, m2, p2), d);
    for (double& x : d.s) x *= 8.0 / (12.0 * h);
    for (double& x : d.d.v) x *= 8.0 / (12.0 * h);
    return axpy(-energy(u), t, d);
  }
};

TEST_F(ExcitedStateResiduals, RightProductIsTheCcsdJacobian) {
  const Vec solution = solve();
  ASSERT_GT(std::abs(solution.s[1]), 1e-4);  // the singles matter
  ASSERT_LT(largest(axpy(-energy(solution), solution, ccsd(solution))), 1e-13);
  // At the amplitudes and off them, on two vectors.
  for (const Vec& t : {solution, axpy(1.0, trial(7, 0.05), solution)})
    for (int tag : {2, 5}) {
      const Vec u = trial(tag, 1.0);
      EXPECT_LT(worst(product(t, u, true), jacobian_reference(t, u)), 1e-12) << tag;
    }
}

TEST_F(ExcitedStateResiduals, LeftProductIsTheTransposedJacobian) {
  const Vec solution = solve();
  for (const Vec& t : {solution, axpy(1.0, trial(7, 0.05), solution)}) {
    const Vec z = trial(3, 1.0), u = trial(4, 1.0);
    const double zju = pairing(z, product(t, u, true)), zu = pairing(product(t, z, false), u);
    EXPECT_LT(std::abs(zju - zu), 1e-12 * std::abs(zju)) << zju << " " << zu;
  }
}

TEST_F(ExcitedStateResiduals, LeftProductIsTheMultiplierResidualWithNothingHandedIn) {
  const Vec t = axpy(1.0, trial(7, 0.05), solve());
  const Vec z = trial(9, 0.3);
  const Vec left = product(t, z, false);
  const Vec zero{std::vector<double>(n1, 0.0), Dense{{Nv, Nv, No, No}, std::vector<double>(n2, 0.0)}};
  store(r::kTvo, r::kTvvoo, t);
  store(r::kVvo, r::kVvvoo, z);
  store(r::kGvo, r::kGvvoo, zero);
  r_TH_CCSD(r::kEo, r::kEv, r::kFvo, r::kRoooo, r::kRvooo, r::kRvvoo, r::kRvovo, r::kRvvvo, r::kRvvvv, r::kTvo,
            r::kTvvoo, r::kVvo, r::kVvvoo, r::kGvo, r::kGvvoo, r::kQoo, r::kQvv, r::kQvo, r::kQoooo, r::kQvooo,
            r::kQvvoo, r::kAvvoo, r::kBvvoo, No, Nv);
  EXPECT_LT(worst(left, result()), 1e-12);
}

// The multiplier residual with its intermediates of K and T2 formed once, as
// the multiplier solve keeps them over its iterations: the plain route's bits
// for two multiplier vectors in turn (the second after the first's scratch).
TEST_F(ExcitedStateResiduals, MultiplierResidualWithFixedIntermediatesIsThePlainOne) {
  const Vec t = axpy(1.0, trial(7, 0.05), solve());
  const Vec zero{std::vector<double>(n1, 0.0), Dense{{Nv, Nv, No, No}, std::vector<double>(n2, 0.0)}};
  store(r::kTvo, r::kTvvoo, t);
  const CcsdLeftFixed fixed{r::kKT1vvoo, r::kKT2vvoo, r::kKToooo, r::kKToo, r::kKTvv, r::kKTvooo, r::kKT1vo, r::kKT2vo};
  rsd_alloc(fixed.P1, Nv, Nv, No, No, 1);
  rsd_alloc(fixed.P2, Nv, Nv, No, No, 1);
  rsd_alloc(fixed.P4, No, No, No, No, 1);
  rsd_alloc(fixed.Po, No, No, 0, 0, 1);
  rsd_alloc(fixed.Pv, Nv, Nv, 0, 0, 1);
  rsd_alloc(fixed.P3, Nv, No, No, No, 1);
  rsd_alloc(fixed.Pvo1, Nv, No, 0, 0, 1);
  rsd_alloc(fixed.Pvo2, Nv, No, 0, 0, 1);
  r_TH_CCSD_fixed(r::kRvvoo, r::kRvovo, r::kRvooo, r::kRvvvo, r::kTvo, r::kTvvoo, r::kAvvoo, fixed, No, Nv);
  for (int tag : {9, 11}) {
    store(r::kVvo, r::kVvvoo, trial(tag, 0.3));
    Vec got[2];
    for (int k = 0; k < 2; ++k) {
      store(r::kGvo, r::kGvvoo, zero);
      r_TH_CCSD(r::kEo, r::kEv, r::kFvo, r::kRoooo, r::kRvooo, r::kRvvoo, r::kRvovo, r::kRvvvo, r::kRvvvv, r::kTvo,
                r::kTvvoo, r::kVvo, r::kVvvoo, r::kGvo, r::kGvvoo, r::kQoo, r::kQvv, r::kQvo, r::kQoooo, r::kQvooo,
                r::kQvvoo, r::kAvvoo, r::kBvvoo, No, Nv, k == 0 ? nullptr : &fixed);
      got[k] = result();
    }
    EXPECT_GT(largest(got[0]), 0.01) << tag;
    EXPECT_EQ(got[0].s, got[1].s) << tag;
    EXPECT_EQ(got[0].d.v, got[1].d.v) << tag;
  }
  for (const char* x : {fixed.Pvo2, fixed.Pvo1, fixed.P3, fixed.Pv, fixed.Po, fixed.P4, fixed.P2, fixed.P1})
    disk_free(x);
}

TEST_F(ExcitedStateResiduals, BothAreLinearAndReduceToCisdWithoutAmplitudes) {
  const Vec zero{std::vector<double>(n1, 0.0), Dense{{Nv, Nv, No, No}, std::vector<double>(n2, 0.0)}};
  const Vec u = trial(6, 1.0);
  store(r::kTvo, r::kTvvoo, u);
  r_HT_CISD(r::kEo, r::kEv, r::kFvo, r::kRoooo, r::kRvooo, r::kRvvoo, 0.0, r::kRvovo, r::kRvvvo, r::kRvvvv, r::kTvo,
            r::kTvvoo, r::kGvo, r::kGvvoo, No, Nv);
  const Vec cisd = result();
  EXPECT_LT(worst(product(zero, u, true), cisd), 1e-14);
  // The CISD operator is symmetric in the pairing, so its left product is itself.
  EXPECT_LT(worst(product(zero, u, false), cisd), 1e-14);
  const Vec t = solve(), x = product(t, u, true);
  Vec y = product(t, axpy(2.0, u, u), true);
  for (double& v : y.s) v /= 3.0;
  for (double& v : y.d.v) v /= 3.0;
  EXPECT_LT(worst(y, x), 1e-14);
}

}  // namespace
}  // namespace qv
