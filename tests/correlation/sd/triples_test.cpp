// The closed-shell perturbative triples against the spin-orbital form of
// dense arrays (Crawford and Schaefer, Rev. Comput. Chem. 14, 33 (2000)):
//   D t(c)_ijk^abc = P(i/jk) P(a/bc) [sum_e t_jk^ae <ei||bc> - sum_m t_im^bc <ma||jk>]
//   D t(d)_ijk^abc = P(i/jk) P(a/bc) t_i^a <jk||bc>
//   E32 = 1/36 sum t(c) D t(c),   E31 = 1/36 sum t(c) D t(d),
// over spin orbitals built from random closed-shell integrals (eightfold
// symmetric) and amplitudes (T_abij = T_baji); ctest runs 1, 2 and 3
// processes. Also: the orbital-energy derivatives against central
// differences of that energy, one occupied orbital, the kernels' own
// difference check, and the derivatives with respect to the slices and the
// records against central differences of the energy (each element enters
// the energy at most quadratically, so the differences are exact up to
// rounding).
#include "correlation/sd/triples/triples.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "kernel_reference.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::triples_test {
namespace {

namespace r = sd_rec;

// Both index conventions meet here: eo, ev, T and t count virtuals from 0, while g counts them
// after the occupieds, so callers of G pass No + a for virtual a. The first index runs fastest in
// g: with No = 3 and Nv = 4, n is 7 and (12|00) sits at 1 + 7 * 2 = 15.
struct Case {
  int No, Nv;
  std::vector<double> g;  // (pq|rs) over n = No + Nv orbitals, occupied first
  test::Dense T;          // T_abij
  std::vector<double> t;  // t_ai at a + Nv i
  std::vector<double> eo, ev;
  double G(int p, int q, int rr, int s) const {
    const int n = No + Nv;
    return g[p + n * (q + n * (rr + n * s))];
  }
};

// Everything comes from fixed formulas, so each process builds the same case without any message
// passing, and a failure can be repeated.
Case make_case(int No, int Nv) {
  Case c{No, Nv, {}, {}, {}, {}, {}};
  const int n = No + Nv;
  c.g.assign(static_cast<size_t>(n) * n * n * n, 0.0);
  auto raw = [](int p, int q, int rr, int s) {
    return 0.3 * std::sin(1.3 * p + 0.7 * q * q + 2.1 * rr + 0.37 * s * p + 0.5 * s);
  };
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q)
      for (int rr = 0; rr < n; ++rr)
        for (int s = 0; s < n; ++s) {
          // The sum covers the eight index orders that leave a real two-electron integral
          // unchanged: p with q, r with s, and the two pairs with each other. Dropping one of them
          // would break a symmetry that the closed-shell formulas rely on, and the spin-orbital
          // reference would then no longer describe the same energy.
          const double x = raw(p, q, rr, s) + raw(q, p, rr, s) + raw(p, q, s, rr) + raw(q, p, s, rr) +
                           raw(rr, s, p, q) + raw(s, rr, p, q) + raw(rr, s, q, p) + raw(s, rr, q, p);
          c.g[p + n * (q + n * (rr + n * s))] = x / 8.0;
        }
  c.T = test::pair_symmetric(test::dense(3, Nv, Nv, No, No));
  c.t.resize(static_cast<size_t>(No) * Nv);
  for (int x = 0; x < No * Nv; ++x) c.t[x] = 0.2 * std::cos(0.9 * x + 0.4);
  // Occupied energies start at -1.1 and virtual ones at 0.4. With the at most four occupieds used
  // here the highest occupied is -0.41, so every denominator e_i + e_j + e_k - e_a - e_b - e_c is
  // negative and none comes near zero.
  for (int i = 0; i < No; ++i) c.eo.push_back(-1.1 + 0.23 * i);
  for (int a = 0; a < Nv; ++a) c.ev.push_back(0.4 + 0.31 * a);
  return c;
}

// The spin-orbital reference: {E32, E31}.
std::pair<double, double> reference(const Case& c) {
  // Spatial orbital p becomes the spin orbitals 2p and 2p + 1. The virtuals follow the 2 No
  // occupied ones, and because that offset is even, a virtual keeps its spin in both numberings.
  // With No = 3, virtual a = 5 is spin orbital 11: spatial orbital 5 = No + 2, spin 1.
  const int o = 2 * c.No, v = 2 * c.Nv, No = c.No;
  auto sp = [](int P) { return P % 2; };
  auto orb = [](int P) { return P / 2; };
  // <pq|rs> over spin orbitals; p, q, r, s numbered occupied first.
  auto phys = [&](int P, int Q, int R, int S) {
    // Electron one carries P and R, electron two Q and S, and the integral vanishes unless each
    // keeps its spin. The stored integrals pair the functions of one electron, so <PQ|RS> is read
    // as (PR|QS).
    if (sp(P) != sp(R) || sp(Q) != sp(S)) return 0.0;
    return c.G(orb(P), orb(R), orb(Q), orb(S));
  };
  auto anti = [&](int P, int Q, int R, int S) { return phys(P, Q, R, S) - phys(P, Q, S, R); };
  auto occ = [](int i) { return i; };
  auto vir = [&](int a) { return 2 * No + a; };
  // A direct and an exchange term built from the spatial amplitudes. For opposite spins at most
  // one of them survives; for four equal spins both do, and for i = j they cancel through T_abij =
  // T_baji, as the exclusion principle demands.
  auto t2 = [&](int i, int j, int a, int b) {  // t_ij^ab
    double x = 0.0;
    if (sp(a) == sp(i) && sp(b) == sp(j)) x += c.T.at(orb(a), orb(b), orb(i), orb(j));
    if (sp(b) == sp(i) && sp(a) == sp(j)) x -= c.T.at(orb(b), orb(a), orb(i), orb(j));
    return x;
  };
  auto t1 = [&](int i, int a) { return sp(i) == sp(a) ? c.t[orb(a) + c.Nv * orb(i)] : 0.0; };
  // The last index is called cc because c is the case. Here e and m run over spin orbitals, so the
  // sums over spin are complete and no closed-shell factors of two appear by hand.
  auto conn = [&](int i, int j, int k, int a, int b, int cc) {
    double x = 0.0;
    for (int e = 0; e < v; ++e) x += t2(j, k, a, e) * anti(vir(e), occ(i), vir(b), vir(cc));
    for (int m = 0; m < o; ++m) x -= t2(i, m, b, cc) * anti(occ(m), vir(a), occ(j), occ(k));
    return x;
  };
  auto disc = [&](int i, int j, int k, int a, int b, int cc) {
    return t1(i, a) * anti(occ(j), occ(k), vir(b), vir(cc));
  };
  // P(i/jk) P(a/bc) of f.
  auto perm = [](auto f, int i, int j, int k, int a, int b, int cc) {
    // The inner step antisymmetrises a against b and c, the outer one i against j and k, which
    // makes nine signed terms. This gives a fully antisymmetric result only because conn and disc
    // are already antisymmetric in their last two occupied and last two virtual indices.
    auto pa = [&](int x, int y, int z) { return f(x, y, z, a, b, cc) - f(x, y, z, b, a, cc) - f(x, y, z, cc, b, a); };
    return pa(i, j, k) - pa(j, i, k) - pa(k, j, i);
  };
  double e32 = 0.0, e31 = 0.0;
  for (int i = 0; i < o; ++i)
    for (int j = 0; j < o; ++j)
      for (int k = 0; k < o; ++k)
        for (int a = 0; a < v; ++a)
          for (int b = 0; b < v; ++b)
            for (int cc = 0; cc < v; ++cc) {
              // wc and wd are amplitudes already multiplied by D, so the product t D t becomes wc
              // * wc / D, with a single division.
              const double D = c.eo[orb(i)] + c.eo[orb(j)] + c.eo[orb(k)] - c.ev[orb(a)] - c.ev[orb(b)] - c.ev[orb(cc)];
              const double wc = perm(conn, i, j, k, a, b, cc), wd = perm(disc, i, j, k, a, b, cc);
              // The loops visit every ordering of three occupied and three virtual spin orbitals,
              // 3! * 3! = 36 times each distinct term, hence the division. Terms with a repeated
              // index need no exclusion, since antisymmetry makes them zero.
              e32 += wc * wc / D / 36.0;
              e31 += wc * wd / D / 36.0;
            }
  return {e32, e31};
}

// Each test gets a record store of its own, so records put by one test cannot be read by the next.
class Triples : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }

  // Writes the records of a case.
  static void put_case(const Case& c) {
    const int No = c.No, Nv = c.Nv;
    // In the notation where the two functions of one electron stand together, the records hold
    // R(a,b,c,i) = (ac|bi), S(a,i,j,k) = (aj|ik) and B(a,b,i,j) = (ai|bj). The middle indices are
    // swapped against G, so mixing up two of them here yields a different but equally plausible
    // energy.
    test::Dense R{{Nv, Nv, Nv, No}, std::vector<double>(static_cast<size_t>(Nv) * Nv * Nv * No)};
    test::Dense S{{Nv, No, No, No}, std::vector<double>(static_cast<size_t>(Nv) * No * No * No)};
    test::Dense B{{Nv, Nv, No, No}, std::vector<double>(static_cast<size_t>(Nv) * Nv * No * No)};
    for (int a = 0; a < Nv; ++a)
      for (int i = 0; i < No; ++i) {
        for (int b = 0; b < Nv; ++b) {
          for (int cc = 0; cc < Nv; ++cc) R.at(a, b, cc, i) = c.G(No + a, No + cc, No + b, i);
          for (int j = 0; j < No; ++j) B.at(a, b, i, j) = c.G(No + a, i, No + b, j);
        }
        for (int j = 0; j < No; ++j)
          for (int k = 0; k < No; ++k) S.at(a, i, j, k) = c.G(No + a, j, i, k);
      }
    test::put(r::kRvvvo, R);
    test::put(r::kRvooo, S);
    test::put(r::kRvvoo, B);
    test::put(r::kTvvoo, c.T);
    for (const char* x : {r::kTvo, r::kEo, r::kEv, r::kDo, r::kDv}) {
      // The names are compared as pointers, which works because the list holds the very constants
      // it is compared with. A copy of a name would fall through to the length Nv.
      const int n = x == r::kTvo ? No * Nv : (x == r::kEo || x == r::kDo) ? No : Nv;
      rsd_alloc(x, 1, n, 0, 0, 1);
    }
    // Allocation runs on every process, but only the master writes these vectors.
    if (master) {
      disk_write(r::kTvo, 0, c.t.data(), 8 * No * Nv);
      disk_write(r::kEo, 0, c.eo.data(), 8 * No);
      disk_write(r::kEv, 0, c.ev.data(), 8 * Nv);
      // A driver that added to these records instead of setting them would be off by 7 in every
      // derivative. The length No + Nv is enough for both writes.
      const std::vector<double> junk(No + Nv, 7.0);  // overwritten by the drivers
      disk_write(r::kDo, 0, junk.data(), 8 * No);
      disk_write(r::kDv, 0, junk.data(), 8 * Nv);
    }
  }
  // Processes other than the master get n zeros back, so the result may only be compared on the
  // master.
  static std::vector<double> whole(const char* name, int n) {
    std::vector<double> x(n);
    if (master) disk_read(name, 0, x.data(), 8 * n);
    return x;
  }
};

TEST_F(Triples, EnergiesMatchTheSpinOrbitalForm) {
  const Case c = make_case(3, 4);
  put_case(c);
  const auto ref = reference(c);
  // Three different starting values show on the other processes whether a driver touched its
  // energy outputs: the exact comparisons below expect the starting values still in place there.
  double e32 = 123.0, e31 = 456.0, e3 = 789.0;
  // The null names stand for the derivative records that are not wanted; the orbital-energy
  // derivatives are still written to kDo and kDv.
  rsd_E321(r::kRvvoo, r::kRvvvo, r::kRvooo, r::kTvo, r::kTvvoo, r::kEo, r::kEv, nullptr, nullptr, nullptr, nullptr,
           nullptr, r::kDo, r::kDv, &e32, &e31, c.No, c.Nv);
  // The driver for doubles alone must reproduce the E32 part of the combined driver, so both are
  // held against the same reference value.
  rsd_E32(r::kRvvvo, r::kRvooo, r::kTvvoo, r::kEo, r::kEv, nullptr, nullptr, nullptr, r::kDo, r::kDv, &e3, c.No, c.Nv);
  if (master) {
    EXPECT_NEAR(e32, ref.first, 1e-12 * std::fabs(ref.first) + 1e-14);
    EXPECT_NEAR(e31, ref.second, 1e-12 * std::fabs(ref.second) + 1e-14);
    EXPECT_NEAR(e3, ref.first, 1e-12 * std::fabs(ref.first) + 1e-14);
    // Lower bounds on the reference itself: without them the comparisons would also pass if a
    // change to the case made both energies vanish.
    EXPECT_GT(std::fabs(ref.first), 1e-3);
    EXPECT_GT(std::fabs(ref.second), 1e-4);
  } else {
    EXPECT_EQ(e32, 123.0);
    EXPECT_EQ(e3, 789.0);
  }
}

// The orbital energies enter only through the denominators, so the differences are taken of the
// spin-orbital reference and check the driver independently of its own energy.
TEST_F(Triples, OrbitalEnergyDerivativesMatchDifferences) {
  Case c = make_case(3, 3);
  put_case(c);
  double e32 = 0.0, e31 = 0.0;
  rsd_E321(r::kRvvoo, r::kRvvvo, r::kRvooo, r::kTvo, r::kTvvoo, r::kEo, r::kEv, nullptr, nullptr, nullptr, nullptr,
           nullptr, r::kDo, r::kDv, &e32, &e31, c.No, c.Nv);
  const auto d_o = whole(r::kDo, c.No), d_v = whole(r::kDv, c.Nv);
  // The energy goes as 1/D in an orbital energy, so this difference is not exact. Its error is h^2
  // / 6 times the third derivative, about 1.7e-9 times that, which fits the tolerance of 1e-8; a
  // step ten times larger would bring a hundred times the error.
  constexpr double h = 1e-4;
  auto energy = [&](std::vector<double>& e, int x, double s) {
    const double keep = e[x];
    e[x] = keep + s;
    const auto p = reference(c);
    // Restoring the saved value rather than subtracting s leaves no rounding residue in the case
    // for the next difference.
    e[x] = keep;
    return p.first + p.second;
  };
  // What follows is local arithmetic on the master. The driver call above had to run on all
  // processes.
  if (!master) return;
  for (int i = 0; i < c.No; ++i)
    EXPECT_NEAR(d_o[i], (energy(c.eo, i, h) - energy(c.eo, i, -h)) / (2 * h), 1e-8) << "occupied " << i;
  for (int a = 0; a < c.Nv; ++a)
    EXPECT_NEAR(d_v[a], (energy(c.ev, a, h) - energy(c.ev, a, -h)) / (2 * h), 1e-8) << "virtual " << a;
}

// One spatial orbital offers only two spin orbitals, so three electrons cannot be excited from it
// and each triple vanishes. The exact comparisons ask for true zeros written over the starting
// values 1.0 and the 7.0 in the records, not for something merely small.
TEST_F(Triples, OneOccupiedOrbitalGivesZeroes) {
  const Case c = make_case(1, 3);
  put_case(c);
  double e32 = 1.0, e31 = 1.0;
  rsd_E321(r::kRvvoo, r::kRvvvo, r::kRvooo, r::kTvo, r::kTvvoo, r::kEo, r::kEv, nullptr, nullptr, nullptr, nullptr,
           nullptr, r::kDo, r::kDv, &e32, &e31, c.No, c.Nv);
  if (!master) return;
  EXPECT_EQ(e32, 0.0);
  EXPECT_EQ(e31, 0.0);
  for (double x : whole(r::kDo, 1)) EXPECT_EQ(x, 0.0);
  for (double x : whole(r::kDv, 3)) EXPECT_EQ(x, 0.0);
}

TEST(TriplesKernels, DifferenceCheckReportsSmallDeviations) {
  memm(nullptr, uint64_t{1} << 22, 0);
  constexpr int Nv = 3;
  std::vector<double> W(Nv * Nv * Nv), V(W.size()), eo{-1.0, -0.8, -0.5}, ev{0.3, 0.6, 0.9}, d_o(3, 0.0), d_v(Nv, 0.0);
  for (size_t x = 0; x < W.size(); ++x) W[x] = std::sin(0.7 * x + 0.2);
  double e1 = 0.0, e2 = 0.0;
  // The check reports through standard output, so its text is captured and parsed. The capture
  // begins and ends on every process, although only the master looks at the text.
  testing::internal::CaptureStdout();
  test_rE32vvv(W.data(), V.data(), eo.data(), ev.data(), d_o.data(), d_v.data(), &e1, &e2, 0, 2, 1, 3, Nv);
  const std::string out = testing::internal::GetCapturedStdout();
  double a = 1.0, b = 1.0;
  if (master) {
    // The result is 2 only if both labels match and both numbers are read; the newline in the
    // format accepts any run of white space. ASSERT stops here on a mismatch, so the limits below
    // are not applied to the initial values of a and b.
    ASSERT_EQ(std::sscanf(out.c_str(), "dv: diff=%le\nP(diff): max=%le", &a, &b), 2) << out;
    EXPECT_LT(a, 1e-7);
    EXPECT_LT(b, 1e-7);
    // With zero energies the check would compare nothing with nothing and report small deviations
    // regardless.
    EXPECT_NE(e1 + e2, 0.0);
  }
}

// The slices of one triple as independent arrays (the driver hands equal
// data in separate buffers when k equals i or j).
struct Slices {
  int No, Nv, j, i, k;
  std::vector<double> S[3], R[3], T[3], B[3], t, eo, ev;  // [0] j, [1] i, [2] k
};

// Each slice is the part of a record with one occupied index fixed, stored flat: T and B hold Nv *
// Nv * No elements, S holds Nv * No * No and R holds Nv^3. The three slices of a kind are filled
// separately even when k equals i or j, so a derivative can be checked for each buffer on its own.
Slices make_slices(int No, int Nv, int j, int i, int k) {
  Slices x{No, Nv, j, i, k, {}, {}, {}, {}, {}, {}, {}};
  const int64_t nT = int64_t{No} * Nv * Nv, nS = int64_t{Nv} * No * No, nR = int64_t{Nv} * Nv * Nv;
  for (int s = 0; s < 3; ++s) {
    x.S[s] = test::dense(11 + s, nS, 1, 1, 1).v;
    x.R[s] = test::dense(21 + s, nR, 1, 1, 1).v;
    x.T[s] = test::dense(31 + s, nT, 1, 1, 1).v;
    x.B[s] = test::dense(41 + s, nT, 1, 1, 1).v;
  }
  x.t = test::dense(51, int64_t{No} * Nv, 1, 1, 1).v;
  for (int l = 0; l < No; ++l) x.eo.push_back(-1.3 + 0.2 * l);
  for (int a = 0; a < Nv; ++a) x.ev.push_back(0.5 + 0.27 * a);
  return x;
}

// E32 (+ E31 with singles) of one triple.
double triple_energy(const Slices& x, bool singles) {
  const int64_t n3 = int64_t{x.Nv} * x.Nv * x.Nv;
  // All work arrays and accumulators are new on each call, so the result depends on x alone. The
  // orbital-energy derivatives are required by the kernels but thrown away here.
  std::vector<double> W(n3), W1(n3), V(n3), V1(n3), d_o(x.No), d_v(x.Nv);
  double e[4] = {0.0, 0.0, 0.0, 0.0};
  rG32vvv(W.data(), x.S[0].data(), x.S[1].data(), x.S[2].data(), x.R[0].data(), x.R[1].data(), x.R[2].data(),
          x.T[0].data(), x.T[1].data(), x.T[2].data(), x.j, x.i, x.k, x.No, x.Nv);
  // The parts e[0] and e[1] make up the doubles energy; e[2] and e[3] come only from the combined
  // kernel, which also needs the disconnected array W1.
  if (!singles) {
    rE32vvv(W.data(), V.data(), x.eo.data(), x.ev.data(), d_o.data(), d_v.data(), &e[0], &e[1], x.j, x.i, x.k, x.Nv);
    return e[0] + e[1];
  }
  rG31vvv(W1.data(), x.B[0].data(), x.B[1].data(), x.B[2].data(), x.t.data(), x.j, x.i, x.k, x.Nv);
  rE321vvv(W.data(), W1.data(), V.data(), V1.data(), x.eo.data(), x.ev.data(), d_o.data(), d_v.data(), &e[0], &e[1],
           &e[2], &e[3], x.j, x.i, x.k, x.Nv);
  return e[0] + e[1] + e[2] + e[3];
}

// Central difference of the triple's energy with respect to every element.
std::vector<double> differences(Slices& x, std::vector<double>& y, bool singles) {
  // y must be one of the arrays inside x, otherwise the energy would not react to the step. For a
  // quadratic term q y^2 the formula gives q ((y + h)^2 - (y - h)^2) / (2 h) = 2 q y for any h, so
  // the step can be large, which keeps rounding small after the division.
  constexpr double h = 1e-3;
  std::vector<double> g(y.size());
  for (size_t n = 0; n < y.size(); ++n) {
    const double keep = y[n];
    y[n] = keep + h;
    const double ep = triple_energy(x, singles);
    y[n] = keep - h;
    const double em = triple_energy(x, singles);
    y[n] = keep;
    g[n] = (ep - em) / (2 * h);
  }
  return g;
}

// 2 G - G~ (the virtual pair exchanged): the plain derivative the
// contravariant G stands for.
std::vector<double> covariant(const std::vector<double>& G, int Nv) {
  std::vector<double> g(G.size());
  // Only the first two indices are exchanged; everything behind them counts as one running index
  // l. The same code therefore serves a slice (a,b,l) and a whole record (a,b,i,j). Example: G_ab
  // = 3 and G_ba = 1 become 2 * 3 - 1 = 5 and 2 * 1 - 3 = -1.
  const size_t v = Nv, vv = v * v;
  for (size_t l = 0; l < G.size() / vv; ++l)
    for (size_t b = 0; b < v; ++b)
      for (size_t a = 0; a < v; ++a) g[a + v * b + vv * l] = 2 * G[a + v * b + vv * l] - G[b + v * a + vv * l];
  return g;
}

// The largest deviation is divided by the largest element of b, not element by element, so tiny
// elements are measured on the scale of the whole array. The reference therefore belongs in b. If
// b is entirely zero, the absolute deviation is returned.
double worst_error(const std::vector<double>& a, const std::vector<double>& b) {
  double w = 0.0, s = 0.0;
  for (size_t n = 0; n < a.size(); ++n) {
    w = std::fmax(w, std::fabs(a[n] - b[n]));
    s = std::fmax(s, std::fabs(b[n]));
  }
  return s > 0.0 ? w / s : w;
}

// The members follow the argument order j, i, k of the ordered kernels, not alphabetical order.
struct KernelCase {
  int j, i, k;
  bool singles;
};

class TriplesDerivativeKernels : public testing::TestWithParam<KernelCase> {};

TEST_P(TriplesDerivativeKernels, MatchDifferencesOfTheTripleEnergy) {
  memm(nullptr, uint64_t{1} << 22, 0);
  const KernelCase kc = GetParam();
  constexpr int No = 3, Nv = 4;
  Slices x = make_slices(No, Nv, kc.j, kc.i, kc.k);
  const int64_t n3 = int64_t{Nv} * Nv * Nv;
  std::vector<double> W(n3), W1(n3), V(n3), V1(n3), d_o(No), d_v(Nv);
  double e[4] = {0.0, 0.0, 0.0, 0.0};
  // The kernels form a chain: rG32vvv builds W from the slices, the energy kernel turns W into V,
  // and the derivative kernels contract V with the slices again. With singles, W1 and V1 run
  // alongside. Each stage needs the finished output of the one before it.
  rG32vvv(W.data(), x.S[0].data(), x.S[1].data(), x.S[2].data(), x.R[0].data(), x.R[1].data(), x.R[2].data(),
          x.T[0].data(), x.T[1].data(), x.T[2].data(), x.j, x.i, x.k, No, Nv);
  if (kc.singles) {
    rG31vvv(W1.data(), x.B[0].data(), x.B[1].data(), x.B[2].data(), x.t.data(), x.j, x.i, x.k, Nv);
    rE321vvv(W.data(), W1.data(), V.data(), V1.data(), x.eo.data(), x.ev.data(), d_o.data(), d_v.data(), &e[0],
             &e[1], &e[2], &e[3], x.j, x.i, x.k, Nv);
  } else {
    rE32vvv(W.data(), V.data(), x.eo.data(), x.ev.data(), d_o.data(), d_v.data(), &e[0], &e[1], x.j, x.i, x.k, Nv);
  }
  // Outputs start from a constant to show that the kernels only add.
  constexpr double base = 0.25;
  std::vector<double> Q[3], P[3], G[3], PB[3], Y(x.t.size(), base);
  for (int s = 0; s < 3; ++s) {
    Q[s].assign(x.S[s].size(), base);
    P[s].assign(x.R[s].size(), base);
    G[s].assign(x.T[s].size(), base);
    PB[s].assign(x.B[s].size(), base);
  }
  // V from the combined kernel must already contain the singles' share, because E31 couples W with
  // W1 and so also changes with S, R and T. The differences below include that share, hence its
  // absence would show.
  rP32vvv(V.data(), x.S[0].data(), x.S[1].data(), x.S[2].data(), x.R[0].data(), x.R[1].data(), x.R[2].data(),
          x.T[0].data(), x.T[1].data(), x.T[2].data(), Q[0].data(), Q[1].data(), Q[2].data(), P[0].data(),
          P[1].data(), P[2].data(), G[0].data(), G[1].data(), G[2].data(), x.j, x.i, x.k, No, Nv);
  if (kc.singles)
    rP31vvv(V1.data(), x.B[0].data(), x.B[1].data(), x.B[2].data(), x.t.data(), PB[0].data(), PB[1].data(),
            PB[2].data(), Y.data(), x.j, x.i, x.k, Nv);
  // The array is taken by value, so the outputs keep their offset. The factor scales the
  // remainder, which the singles need because Y is half the derivative.
  auto less_base = [&](std::vector<double> a, double f) {
    for (double& y : a) y = f * (y - base);
    return a;
  };
  const char* slice[3] = {"j", "i", "k"};
  for (int s = 0; s < 3; ++s) {
    EXPECT_LT(worst_error(less_base(Q[s], 1.0), differences(x, x.S[s], kc.singles)), 1e-9) << "dE/dS_" << slice[s];
    EXPECT_LT(worst_error(less_base(P[s], 1.0), differences(x, x.R[s], kc.singles)), 1e-9) << "dE/dR_" << slice[s];
    // G is stored in the contravariant form, so it goes through covariant before it can meet a
    // plain derivative. The offset has to be removed first.
    EXPECT_LT(worst_error(covariant(less_base(G[s], 1.0), Nv), differences(x, x.T[s], kc.singles)), 1e-9)
        << "dE/dT_" << slice[s];
    if (kc.singles) {
      EXPECT_LT(worst_error(less_base(PB[s], 1.0), differences(x, x.B[s], kc.singles)), 1e-9) << "dE/dB_" << slice[s];
    }
  }
  if (kc.singles) {
    EXPECT_LT(worst_error(less_base(Y, 2.0), differences(x, x.t, true)), 1e-9) << "dE/dt (Y is half of it)";
    // Ensures that the singles part of the energy is large enough for its derivatives to mean
    // something.
    EXPECT_GT(std::fabs(e[2] + e[3]), 1e-3);
  }
}

// Distinct occupieds, and k equal to i or to j.
INSTANTIATE_TEST_SUITE_P(Triples, TriplesDerivativeKernels,
                         testing::Values(KernelCase{0, 2, 1, false}, KernelCase{1, 2, 2, false},
                                         KernelCase{0, 1, 0, false}, KernelCase{0, 2, 1, true},
                                         KernelCase{1, 2, 1, true}, KernelCase{0, 2, 2, true}));

// The unique-triple kernels against the ordered-triple kernels above, summed
// over the ordered triples (p > q, r) a unique triple i >= k >= j stands
// for, on random slices per orbital: energies, orbital-energy derivatives
// and every derivative output. Nv = 11 takes the tiles of the energy pass
// across a partial edge.
struct UniqueCase {
  // The order is i >= k >= j here, unlike KernelCase, and the values are passed on to the unique
  // kernels as ijk = {i, k, j}.
  int i, k, j;
  bool singles;
};

class UniqueTripleKernels : public testing::TestWithParam<UniqueCase> {};

TEST_P(UniqueTripleKernels, MatchTheOrderedTripleKernels) {
  memm(nullptr, uint64_t{1} << 24, 0);
  const UniqueCase uc = GetParam();
  constexpr int No = 4, Nv = 11;
  const int64_t o = No, v = Nv, v3 = v * v * v, nT = o * v * v, nS = v * o * o;
  // Per orbital x: S_x, R_x, T_x, B_x of random closed-shell integrals and
  // amplitudes (both routes read the closed-shell symmetries); the outputs
  // of both routes.
  const Case cs = make_case(No, Nv);
  std::vector<double> S[No], R[No], T[No], B[No];
  // A trailing 0 marks results of the ordered route, which serve as the reference, and a trailing
  // 1 those of the unique route.
  std::vector<double> Q0[No], P0[No], G0[No], PB0[No], Q1[No], P1[No], G1[No], PB1[No];
  for (int x = 0; x < No; ++x) {
    S[x].resize(nS);
    R[x].resize(v3);
    T[x].resize(nT);
    B[x].resize(nT);
    for (int a = 0; a < Nv; ++a)
      for (int l = 0; l < No; ++l) {
        // Slice x fixes the last occupied index of each record, with the same index order as in
        // put_case: S_x(a,l,m) = (am|lx), T_x(a,b,l) = T_ablx, B_x(a,b,l) = (al|bx) and R_x(a,b,c)
        // = (ac|bx).
        for (int m = 0; m < No; ++m) S[x][a + v * l + v * o * m] = cs.G(No + a, m, l, x);
        for (int b = 0; b < Nv; ++b) {
          T[x][a + v * b + v * v * l] = cs.T.at(a, b, l, x);
          B[x][a + v * b + v * v * l] = cs.G(No + a, l, No + b, x);
        }
      }
    for (int a = 0; a < Nv; ++a)
      for (int b = 0; b < Nv; ++b)
        for (int c = 0; c < Nv; ++c) R[x][a + v * b + v * v * c] = cs.G(No + a, No + c, No + b, x);
    for (auto* y : {&Q0[x], &Q1[x]}) y->assign(nS, 0.0);
    for (auto* y : {&P0[x], &P1[x]}) y->assign(v3, 0.0);
    for (auto* y : {&G0[x], &G1[x], &PB0[x], &PB1[x]}) y->assign(nT, 0.0);
  }
  const std::vector<double>&t = cs.t, &eo = cs.eo, &ev = cs.ev;
  std::vector<double> do0(No, 0.0), dv0(Nv, 0.0), do1(No, 0.0), dv1(Nv, 0.0), Y0(o * v, 0.0), Y1(o * v, 0.0);
  double e0[4] = {0.0, 0.0, 0.0, 0.0}, e1[4] = {0.0, 0.0, 0.0, 0.0};
  // The ordered route: (q, p, r) in the kernels' (j, i, k) order.
  std::vector<std::array<int, 3>> ordered;
  // For i, k, j = 3, 2, 0 the ordered triples in (j, i, k) order are (2,3,0), (0,3,2) and (0,2,3).
  // With two equal orbitals only one remains, since p > q rules out the pair made of the same
  // orbital twice: 2, 2, 1 leaves just (1,2,2).
  if (uc.k == uc.i)
    ordered = {{uc.j, uc.i, uc.i}};
  else if (uc.k == uc.j)
    ordered = {{uc.j, uc.i, uc.j}};
  else
    ordered = {{uc.k, uc.i, uc.j}, {uc.j, uc.i, uc.k}, {uc.j, uc.k, uc.i}};
  std::vector<double> W(v3), W1(v3), V(v3), V1(v3);
  for (const auto& q : ordered) {
    const int j = q[0], i = q[1], k = q[2];
    rG32vvv(W.data(), S[j].data(), S[i].data(), S[k].data(), R[j].data(), R[i].data(), R[k].data(), T[j].data(),
            T[i].data(), T[k].data(), j, i, k, No, Nv);
    rG31vvv(W1.data(), B[j].data(), B[i].data(), B[k].data(), t.data(), j, i, k, Nv);
    // Zeroing the disconnected array removes the singles from the combined kernel, so the same
    // call also delivers the doubles-only reference and leaves the third and fourth energy parts
    // at zero.
    if (!uc.singles) std::fill(W1.begin(), W1.end(), 0.0);
    rE321vvv(W.data(), W1.data(), V.data(), V1.data(), eo.data(), ev.data(), do0.data(), dv0.data(), &e0[0], &e0[1],
             &e0[2], &e0[3], j, i, k, Nv);
    // When two of the indices coincide, two of the output pointers name the same buffer and both
    // contributions add up in it. The sums over the ordered triples also build up in these arrays,
    // so they are not cleared inside the loop.
    rP32vvv(V.data(), S[j].data(), S[i].data(), S[k].data(), R[j].data(), R[i].data(), R[k].data(), T[j].data(),
            T[i].data(), T[k].data(), Q0[j].data(), Q0[i].data(), Q0[k].data(), P0[j].data(), P0[i].data(),
            P0[k].data(), G0[j].data(), G0[i].data(), G0[k].data(), j, i, k, No, Nv);
    if (uc.singles)
      rP31vvv(V1.data(), B[j].data(), B[i].data(), B[k].data(), t.data(), PB0[j].data(), PB0[i].data(), PB0[k].data(),
              Y0.data(), j, i, k, Nv);
  }
  // The unique route, the slices in separate buffers as the driver has them.
  const int ijk[3] = {uc.i, uc.k, uc.j};
  std::vector<double> rt[3], pg[3], qs[3], pbs[3];
  for (int s = 0; s < 3; ++s) {
    const int x = ijk[s];
    // The unique kernels take R and T of an orbital as one run, with T starting at offset v3 =
    // 1331. The output pg has the same layout: the derivative of R first, that of T from v3 on.
    rt[s] = R[x];
    rt[s].insert(rt[s].end(), T[x].begin(), T[x].end());
    pg[s].assign(v3 + nT, 0.0);
    qs[s].assign(nS, 0.0);
    pbs[s].assign(nT, 0.0);
  }
  const TripleSlices Ss{{S[ijk[0]].data(), S[ijk[1]].data(), S[ijk[2]].data()}},
      RT{{rt[0].data(), rt[1].data(), rt[2].data()}}, Bs{{B[ijk[0]].data(), B[ijk[1]].data(), B[ijk[2]].data()}};
  // The number of blocks of v3 elements in Z depends on the triple, so it is asked for instead of
  // being fixed.
  std::vector<double> Z(rX32vvv_terms(ijk) * v3), VY(v3);
  rX32vvv(Z.data(), Ss, RT, ijk, No, Nv);
  // A null slice pointer selects the doubles alone. rPX32vvv receives no orbital energies, so the
  // denominators reach it only through Z as this pass leaves it; the three calls on Z must keep
  // their order.
  rEX321vvv(Z.data(), uc.singles ? &Bs : nullptr, t.data(), VY.data(), eo.data(), ev.data(), do1.data(), dv1.data(), e1,
            ijk, Nv);
  rPX32vvv(Z.data(), Ss, RT, TripleOutputs{{qs[0].data(), qs[1].data(), qs[2].data()}},
           TripleOutputs{{pg[0].data(), pg[1].data(), pg[2].data()}}, ijk, No, Nv);
  if (uc.singles)
    rPX31vvv(VY.data(), Bs, t.data(), TripleOutputs{{pbs[0].data(), pbs[1].data(), pbs[2].data()}}, Y1.data(), ijk,
             Nv);
  // Slots are folded back onto orbitals. With k equal to i or j, two slots add to the same
  // orbital, which matches the shared buffers of the ordered route.
  for (int s = 0; s < 3; ++s) {
    const int x = ijk[s];
    for (int64_t n = 0; n < v3; ++n) P1[x][n] += pg[s][n];
    for (int64_t n = 0; n < nT; ++n) G1[x][n] += pg[s][v3 + n];
    for (int64_t n = 0; n < nS; ++n) Q1[x][n] += qs[s][n];
    for (int64_t n = 0; n < nT; ++n) PB1[x][n] += pbs[s][n];
  }
  // Both routes evaluate the same expressions without numerical differences, so they should agree
  // to rounding and the limit can be far tighter than in the difference tests.
  constexpr double tol = 1e-12;
  for (int x = 0; x < 4; ++x) EXPECT_NEAR(e1[x], e0[x], tol * std::fabs(e0[x]) + 1e-15) << "energy part " << x;
  EXPECT_GT(std::fabs(e0[0] + e0[1]), 1e-3);
  EXPECT_LT(worst_error(do1, do0), tol) << "dE/d(eo)";
  EXPECT_LT(worst_error(dv1, dv0), tol) << "dE/d(ev)";
  // An amplitude (and a vvoo integral) sits at (a, b, l) of slice x and at
  // (b, a, x) of slice l: the routes may share its derivative out between
  // the two places differently, so the sums are compared.
  auto paired = [&](const std::vector<double>* y, int x) {
    std::vector<double> r(nT);
    for (int64_t l = 0; l < o; ++l)
      for (int64_t b = 0; b < v; ++b)
        for (int64_t a = 0; a < v; ++a)
          r[a + v * b + v * v * l] = y[x][a + v * b + v * v * l] + y[l][b + v * a + v * v * x];
    return r;
  };
  // The ordered route stores its amplitude derivative in contravariant form, while that of the
  // unique route is compared as it stands. The conversion is therefore applied to G0 only, before
  // the two places are summed.
  std::vector<double> g0[No];
  for (int x = 0; x < No; ++x) g0[x] = covariant(G0[x], Nv);
  for (int x = 0; x < No; ++x) {
    EXPECT_LT(worst_error(Q1[x], Q0[x]), tol) << "dE/dS_" << x;
    EXPECT_LT(worst_error(P1[x], P0[x]), tol) << "dE/dR_" << x;
    EXPECT_LT(worst_error(paired(G1, x), paired(g0, x)), tol) << "dE/dT_" << x;
    EXPECT_LT(worst_error(paired(PB1, x), paired(PB0, x)), tol) << "dE/dB_" << x;
  }
  // No factor of two appears, because both routes leave the singles derivative in the same
  // convention.
  EXPECT_LT(worst_error(Y1, Y0), tol) << "dE/dt";
}

// Three different orbitals, k equal to i, k equal to j; doubles alone and
// with singles.
INSTANTIATE_TEST_SUITE_P(Triples, UniqueTripleKernels,
                         testing::Values(UniqueCase{3, 2, 0, false}, UniqueCase{3, 1, 0, true},
                                         UniqueCase{2, 2, 1, false}, UniqueCase{3, 3, 1, true},
                                         UniqueCase{2, 0, 0, false}, UniqueCase{3, 1, 1, true}));

// The record derivatives of the drivers against central differences of
// their own energy, each record element moved in turn.
class TriplesRecordDerivatives : public Triples, public testing::WithParamInterface<bool> {};

TEST_P(TriplesRecordDerivatives, MatchDifferencesOfTheDriverEnergy) {
  const bool singles = GetParam();
  const Case c = make_case(3, 3);
  put_case(c);
  const int No = c.No, Nv = c.Nv;
  // Inputs that do not pair-symmetrise: a fault that leans on the symmetry
  // of a closed-shell record would show.
  test::Dense T = test::dense(7, Nv, Nv, No, No), R = test::dense(8, Nv, Nv, Nv, No), S = test::dense(9, Nv, No, No, No),
              B = test::dense(10, Nv, Nv, No, No);
  std::vector<double> t = c.t;
  for (auto* y : {&T, &R, &S, &B}) {
    for (double& z : y->v) z *= 0.5;
  }
  // put_case has already created these records with symmetric data, so only their contents are
  // replaced here. The copies in T, R, S and B must stay equal to the records, as the differences
  // below start from them.
  test::overwrite(r::kTvvoo, T);
  test::overwrite(r::kRvvvo, R);
  test::overwrite(r::kRvooo, S);
  test::overwrite(r::kRvvoo, B);
  // The output records start at 9 so that a driver which adds to old contents instead of setting
  // them fails the comparison.
  test::put(r::kGvvoo, test::Dense{{Nv, Nv, No, No}, std::vector<double>(T.v.size(), 9.0)});
  test::put(r::kPvvoo, test::Dense{{Nv, Nv, No, No}, std::vector<double>(B.v.size(), 9.0)});
  test::put(r::kPvvvo, test::Dense{{Nv, Nv, Nv, No}, std::vector<double>(R.v.size(), 9.0)});
  test::put(r::kPvooo, test::Dense{{Nv, No, No, No}, std::vector<double>(S.v.size(), 9.0)});
  rsd_alloc(r::kGvo, 1, No * Nv, 0, 0, 1);
  // The driver leaves the energy outputs alone on processes other than the master, so the returned
  // value means something only there. It must nevertheless be called on all of them.
  auto energy = [&](bool derivs) {
    double e32 = 0.0, e31 = 0.0;
    if (singles)
      rsd_E321(r::kRvvoo, r::kRvvvo, r::kRvooo, r::kTvo, r::kTvvoo, r::kEo, r::kEv, derivs ? r::kPvvoo : nullptr,
               derivs ? r::kPvvvo : nullptr, derivs ? r::kPvooo : nullptr, derivs ? r::kGvo : nullptr,
               derivs ? r::kGvvoo : nullptr, r::kDo, r::kDv, &e32, &e31, No, Nv);
    else
      rsd_E32(r::kRvvvo, r::kRvooo, r::kTvvoo, r::kEo, r::kEv, derivs ? r::kPvvvo : nullptr,
              derivs ? r::kPvooo : nullptr, derivs ? r::kGvvoo : nullptr, r::kDo, r::kDv, &e32, No, Nv);
    return e32 + e31;
  };
  // The derivatives have to be gathered from this call, before any input record is moved.
  const double e0 = energy(true);
  const test::Dense G = test::gather(r::kGvvoo, Nv, Nv, No, No), P = test::gather(r::kPvvvo, Nv, Nv, Nv, No),
                    Q = test::gather(r::kPvooo, Nv, No, No, No), PB = test::gather(r::kPvvoo, Nv, Nv, No, No);
  const std::vector<double> Y = singles ? whole(r::kGvo, No * Nv) : std::vector<double>{};
  EXPECT_NEAR(energy(false), e0, 1e-14) << "the energy does not depend on the derivative outputs";
  constexpr double h = 1e-3;
  // Moves each element of a record held in y (written by put) in turn.
  auto fd = [&](test::Dense& y, const char* name) {
    // With No = Nv = 3 a record has 81 elements, so one pass costs 162 driver calls.
    std::vector<double> g(y.v.size());
    for (size_t n = 0; n < y.v.size(); ++n) {
      const double keep = y.v[n];
      y.v[n] = keep + h;
      test::overwrite(name, y);
      const double ep = energy(false);
      y.v[n] = keep - h;
      test::overwrite(name, y);
      const double em = energy(false);
      y.v[n] = keep;
      g[n] = (ep - em) / (2 * h);
    }
    // The last write inside the loop still holds the final element moved by -h. Without this one,
    // the differences for the next record would be taken around a shifted point.
    test::overwrite(name, y);
    return g;
  };
  // Both branches have to call fd for the same records in the same order, because each call
  // contains collective steps. A check added to one branch needs its counterpart in the other.
  if (!master) {
    // The other processes take part in every collective call.
    fd(T, r::kTvvoo), fd(R, r::kRvvvo), fd(S, r::kRvooo);
    if (singles) fd(B, r::kRvvoo);
  } else {
    EXPECT_LT(worst_error(covariant(G.v, Nv), fd(T, r::kTvvoo)), 1e-9) << "amplitudes";
    EXPECT_LT(worst_error(P.v, fd(R, r::kRvvvo)), 1e-9) << "vvvo";
    EXPECT_LT(worst_error(Q.v, fd(S, r::kRvooo)), 1e-9) << "vooo";
    if (singles) {
      EXPECT_LT(worst_error(PB.v, fd(B, r::kRvvoo)), 1e-9) << "vvoo";
    }
  }
  if (!singles) return;
  std::vector<double> gt(t.size());
  // This loop runs on every process because energy is collective, although only the master writes
  // the record and uses the result.
  for (size_t n = 0; n < t.size(); ++n) {
    const double keep = t[n];
    double e[2];
    for (int s = 0; s < 2; ++s) {
      t[n] = keep + (s == 0 ? h : -h);
      if (master) disk_write(r::kTvo, 0, t.data(), 8 * t.size());
      e[s] = energy(false);
    }
    // Each write stores the whole of t, so the restored value reaches the record together with the
    // next moved element. After the last element the record stays shifted, and nothing in this
    // test reads it again.
    t[n] = keep;
    gt[n] = (e[0] - e[1]) / (2 * h);
  }
  if (master) {
    std::vector<double> y2 = Y;
    for (double& z : y2) z *= 2.0;
    EXPECT_LT(worst_error(y2, gt), 1e-9) << "singles (the output is half of dE/dt)";
  }
}

INSTANTIATE_TEST_SUITE_P(Triples, TriplesRecordDerivatives, testing::Values(false, true));

}  // namespace
}  // namespace qv::triples_test
