// The magnetic bench's kernels and complex Hartree-Fock: the placement of
// the field-derivative arrays against their closed form and the symmetries
// of the integrals; H2 in the minimal basis against the symmetry-fixed
// closed form (integrals of Szabo and Ostlund, table 3.5 at R = 1.4 bohr);
// on a model system the energy is unchanged by a phase gauge of the basis
// and by complex conjugation of every array, and the solution is a
// stationary minimum under complex orbital rotations (finite differences of
// the energy functional evaluated here); the bench's mixed difference of a
// field-times-moment term against its first-order value 2 tr(Q D).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "correlation/orbital_optimised/magnetic_bench.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/packed_four_index.hpp"

namespace qv {
namespace {

using I = int64_t;
using Z = std::complex<double>;
using Vec = std::vector<double>;

class MagneticBench : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    memm(&free_at_start, 0, 'm');
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start) << "arena blocks left behind";
    disk_close();
  }
  uint64_t free_at_start = 0;
};

Z z(const Vec& v, I i) { return {v[2 * i], v[2 * i + 1]}; }
void set(Vec& v, I i, Z x) {
  v[2 * i] = x.real();
  v[2 * i + 1] = x.imag();
}

TEST_F(MagneticBench, FieldDerivativePlacementIsTheClosedFormAndHermitian) {
  constexpr int N = 4;
  constexpr I M = N * (N + 1) / 2;
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec T(M * M);
  for (double& t : T) t = u(rng);
  Vec V(2 * N * N * N * N, 0.0);
  const double x = 0.7;
  rmci_bnnnn(V.data(), T.data(), N, x);
  auto sg = [](I a, I b) { return a > b ? 1.0 : a < b ? -1.0 : 0.0; };
  auto at = [](I p, I q, I r, I s) { return ((p * N + q) * N + r) * N + s; };
  for (I a = 0; a < N; ++a)
    for (I b = 0; b < N; ++b)
      for (I c = 0; c < N; ++c)
        for (I d = 0; d < N; ++d) {
          const I ab = packed_index(a, b), cd = packed_index(c, d);
          const Z want(0.0, x * (sg(c, d) * T[ab * M + cd] + sg(a, b) * T[cd * M + ab]));
          const Z got = z(V, at(a, b, c, d));
          ASSERT_NEAR(std::abs(got - want), 0.0, 1e-15) << a << b << c << d;
          // (ab|cd) = (cd|ab) = conj((ba|dc)).
          ASSERT_EQ(got, z(V, at(c, d, a, b)));
          ASSERT_NEAR(std::abs(got - std::conj(z(V, at(b, a, d, c)))), 0.0, 1e-15);
        }
  // The one-electron kernels: Hermitian, real part symmetric.
  Vec P(M), X(2 * N * N, 0.0);
  for (double& p : P) p = u(rng);
  rmci_ann(X.data(), P.data(), N, 2.0);
  rmci_bnn(X.data(), P.data(), N, 0.5);
  for (I a = 0; a < N; ++a)
    for (I b = 0; b < N; ++b) {
      const Z want(2.0 * P[packed_index(a, b)], 0.5 * sg(a, b) * P[packed_index(a, b)]);
      ASSERT_NEAR(std::abs(z(X, a * N + b) - want), 0.0, 1e-15);
    }
}

// Real model arrays: S near the unit matrix, H symmetric, V a positive sum
// of products of symmetric pair functions; the unique list too.
struct Model {
  int N;
  Vec S, H, V, unique, Sp, Hp;  // complex full arrays; packed real triangles
};
Model model(int N, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const I M = packed_size(N);
  Model m{N, Vec(2 * N * N, 0.0), Vec(2 * N * N, 0.0), Vec(2 * I{N} * N * N * N, 0.0),
          Vec(packed_four_index_size(N)), Vec(M), Vec(M)};
  for (I a = 0; a < N; ++a)
    for (I b = 0; b <= a; ++b) {
      m.Sp[packed_index(a, b)] = a == b ? 1.0 : 0.15 * u(rng);
      m.Hp[packed_index(a, b)] = a == b ? -3.0 + 1.0 * static_cast<double>(a) : 0.3 * u(rng);
    }
  Vec L(3 * M);
  for (double& l : L) l = 0.25 * u(rng);
  for (I P = 0; P < M; ++P)
    for (I Q = 0; Q <= P; ++Q) {
      double s = P == Q ? 0.2 : 0.0;
      for (int k = 0; k < 3; ++k) s += L[k * M + P] * L[k * M + Q];
      m.unique[packed_index(P, Q)] = s;
    }
  rmci_ann(m.S.data(), m.Sp.data(), N, 1.0);
  rmci_ann(m.H.data(), m.Hp.data(), N, 1.0);
  rmci_annnn(m.V.data(), m.unique.data(), N);
  return m;
}

// The closed-shell energy of the orbital rows C (Nocc occupied, assumed
// orthonormal), over molecular integrals formed here.
double energy(const Model& m, const Vec& C, int Nocc, double Enuc) {
  const I N = m.N;
  auto orb = [&](I k, I u) { return z(C, k * N + u); };
  // Coefficients of the orbital functions: conj(c_k).
  auto h = [&](I k, I l) {
    Z s = 0.0;
    for (I a = 0; a < N; ++a)
      for (I b = 0; b < N; ++b) s += orb(k, a) * z(m.H, a * N + b) * std::conj(orb(l, b));
    return s;
  };
  auto v = [&](I p, I q, I r, I s) {
    Z t = 0.0;
    for (I a = 0; a < N; ++a)
      for (I b = 0; b < N; ++b)
        for (I c = 0; c < N; ++c)
          for (I d = 0; d < N; ++d)
            t += orb(p, a) * std::conj(orb(q, b)) * orb(r, c) * std::conj(orb(s, d)) *
                 z(m.V, ((a * N + b) * N + c) * N + d);
    return t;
  };
  Z E = Enuc;
  for (I k = 0; k < Nocc; ++k) {
    E += 2.0 * h(k, k);
    for (I l = 0; l < Nocc; ++l) E += 2.0 * v(k, k, l, l) - v(k, l, l, k);
  }
  EXPECT_NEAR(E.imag(), 0.0, 1e-12);
  return E.real();
}

TEST_F(MagneticBench, HydrogenMoleculeMinimalBasisIsTheClosedForm) {
  // Szabo and Ostlund, STO-3G H2 at 1.4 bohr.
  const double S12 = 0.6593, H11 = -1.1204, H12 = -0.9584;
  const double v1111 = 0.7746, v1122 = 0.5697, v2111 = 0.4441, v2121 = 0.2970;
  Model m{2, Vec(8, 0.0), Vec(8, 0.0), Vec(32, 0.0), Vec(packed_four_index_size(2)), {1.0, S12, 1.0}, {H11, H12, H11}};
  // Pairs (0,0) = 0, (1,0) = 1, (1,1) = 2.
  m.unique[packed_index(0, 0)] = v1111;
  m.unique[packed_index(1, 0)] = v2111;
  m.unique[packed_index(1, 1)] = v2121;
  m.unique[packed_index(2, 0)] = v1122;
  m.unique[packed_index(2, 1)] = v2111;
  m.unique[packed_index(2, 2)] = v1111;
  rmci_ann(m.S.data(), m.Sp.data(), 2, 1.0);
  rmci_ann(m.H.data(), m.Hp.data(), 2, 1.0);
  rmci_annnn(m.V.data(), m.unique.data(), 2);
  Vec C = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0};  // the two atomic functions
  double E = 0.0;
  testing::internal::CaptureStdout();
  // The bench's threshold and limit; the start breaks the symmetry.
  const bool ok = rmCIEnergy(m.S.data(), m.H.data(), m.V.data(), C.data(), "HF", &E, 1.0 / 1.4, 2, 0, 1);
  const std::string lines = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ok) << lines;
  const double p = 1.0 + S12;
  const double hgg = (H11 + H12) / p;
  const double Jgg = (2 * v1111 + 2 * v1122 + 4 * v2121 + 8 * v2111) / (4 * p * p);
  EXPECT_NEAR(E, 2 * hgg + Jgg + 1.0 / 1.4, 1e-11);
  EXPECT_NEAR(E, -1.1167, 1e-4);  // the published total energy
}

// Solves the model from the unit rows; returns the energy and the orbitals.
double solve(const Model& m, Vec& C, int Nocc) {
  C.assign(2 * m.N * m.N, 0.0);
  for (int k = 0; k < m.N; ++k) C[2 * (k * m.N + k)] = 1.0;
  double E = 0.0;
  testing::internal::CaptureStdout();
  const bool ok = rm_EHF(m.S.data(), m.H.data(), m.V.data(), C.data(), &E, m.N, 0.5, 1e-10, Nocc, 64);
  const std::string lines = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok) << lines;
  return E;
}

// A solution cut off by its limit says so (the bench then stops with one
// line): two iterations from the unit rows, each printed.
TEST_F(MagneticBench, ReachingTheLimitIsNotConvergence) {
  const Model m = model(5, 11);
  Vec C(2 * 25, 0.0);
  for (int k = 0; k < 5; ++k) C[2 * (k * 5 + k)] = 1.0;
  double E = 0.0;
  testing::internal::CaptureStdout();
  const bool ok = rm_EHF(m.S.data(), m.H.data(), m.V.data(), C.data(), &E, 5, 0.5, 1e-10, 2, 2);
  const std::string lines = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ok) << lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
}

TEST_F(MagneticBench, GaugeAndConjugationLeaveTheEnergy) {
  constexpr int N = 5, Nocc = 2;
  const Model m = model(N, 11);
  Vec C;
  const double E0 = solve(m, C, Nocc);
  EXPECT_NEAR(energy(m, C, Nocc, 0.5), E0, 1e-11);
  const double theta[N] = {0.0, 0.7, -1.3, 2.1, 0.4};
  for (const double s : {1.0, -1.0}) {
    Model g = m;
    auto ph = [&](I a) { return std::polar(1.0, s * theta[a]); };
    for (I a = 0; a < N; ++a)
      for (I b = 0; b < N; ++b) {
        const Z f = std::conj(ph(a)) * ph(b);
        set(g.S, a * N + b, z(m.S, a * N + b) * f);
        set(g.H, a * N + b, z(m.H, a * N + b) * f);
        for (I c = 0; c < N; ++c)
          for (I d = 0; d < N; ++d) {
            const I o = ((a * N + b) * N + c) * N + d;
            set(g.V, o, z(m.V, o) * f * std::conj(ph(c)) * ph(d));
          }
      }
    Vec Cg;
    EXPECT_NEAR(solve(g, Cg, Nocc), E0, 1e-10) << s;
  }
  // A field-like perturbation, imaginary and odd, then its conjugate.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const I M = packed_size(N);
  Vec A(M), T(M * M);
  for (double& a : A) a = u(rng);
  for (double& t : T) t = 0.2 * u(rng);
  double Eb[2];
  for (int k = 0; k < 2; ++k) {
    Model f = m;
    const double b = k == 0 ? 0.1 : -0.1;
    rmci_bnn(f.H.data(), A.data(), N, b);
    rmci_bnn(f.S.data(), A.data(), N, 0.1 * b);
    rmci_bnnnn(f.V.data(), T.data(), N, b);
    Vec Cf;
    Eb[k] = solve(f, Cf, Nocc);
    EXPECT_NEAR(energy(f, Cf, Nocc, 0.5), Eb[k], 1e-11);
    // Stationary and a minimum under rotations of an occupied and a virtual
    // orbital by a real and by an imaginary angle.
    for (const Z dir : {Z(1.0, 0.0), Z(0.0, 1.0)}) {
      double Ed[2];
      for (int sgn = 0; sgn < 2; ++sgn) {
        const Z t = (sgn == 0 ? 1e-4 : -1e-4) * dir;
        Vec R = Cf;
        for (I w = 0; w < N; ++w) {
          const Z o = z(Cf, 1 * N + w), v = z(Cf, 3 * N + w);
          set(R, 1 * N + w, std::cos(std::abs(t)) * o + (std::abs(t) > 0 ? t / std::abs(t) : 1.0) * std::sin(std::abs(t)) * v);
          set(R, 3 * N + w, std::cos(std::abs(t)) * v - std::conj(t / std::abs(t)) * std::sin(std::abs(t)) * o);
        }
        Ed[sgn] = energy(f, R, Nocc, 0.5);
      }
      EXPECT_NEAR((Ed[0] - Ed[1]) / 2e-4, 0.0, 1e-5);
      EXPECT_GT(Ed[0] + Ed[1] - 2 * Eb[k], 0.0);
    }
  }
  EXPECT_NEAR(Eb[0], Eb[1], 1e-10);
  EXPECT_LT(std::abs(Eb[0] - E0), 1.0);
  EXPECT_GT(std::abs(Eb[0] - E0), 1e-5);  // the perturbation acts
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A block record with one function per shell: every unique quartet of the
// model (bra pair >= ket pair) times the writer's coincidence factor.
void write_block_record(const char* name, int N, const std::vector<double>& unique, bool any) {
  std::vector<double> stream;
  int64_t blocks = 0;
  for (int i = 0; i < N && any; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= (k == i ? j : k); ++l) {
          const uint32_t code[2] = {static_cast<uint32_t>(l) | (static_cast<uint32_t>(k) << 16),
                                    static_cast<uint32_t>(j) | (static_cast<uint32_t>(i) << 16)};
          double word;
          std::memcpy(&word, code, 8);
          stream.push_back(word);
          ++blocks;
          const double f = (i == j ? 0.5 : 1.0) * (k == l ? 0.5 : 1.0) * ((i == k && j == l) ? 0.5 : 1.0);
          stream.push_back(f * unique[packed_four_index(i, j, k, l)]);
        }
  std::vector<int32_t> first(N + 1);
  for (int s = 0; s <= N; ++s) first[s] = s;
  std::vector<unsigned char> bytes(24 + 4 * (N + 1) + 8 * stream.size());
  const int64_t values = blocks;
  const int32_t largest = any ? 1 : 6;
  std::memcpy(bytes.data(), &blocks, 8);
  std::memcpy(bytes.data() + 8, &values, 8);
  std::memcpy(bytes.data() + 16, &largest, 4);
  std::memcpy(bytes.data() + 20, &N, 4);
  std::memcpy(bytes.data() + 24, first.data(), 4 * (N + 1));
  if (!stream.empty()) std::memcpy(bytes.data() + 24 + 4 * (N + 1), stream.data(), 8 * stream.size());
  disk_write(name, 0, bytes.data(), static_cast<int64_t>(bytes.size()));
}

TEST_F(MagneticBench, MixedDifferenceOfAFieldTimesMomentTerm) {
  constexpr int N = 5, Nocc = 2;
  const Model m = model(N, 11);
  const I M = packed_size(N);
  Vec C;
  solve(m, C, Nocc);
  // Q couples the field's y and the moment's z of the one nucleus: E is a
  // function of m_z B_y alone, and d2E/dB_y dm_z = 2 sum Q D.
  Vec Q(M);
  for (I u = 0; u < N; ++u)
    for (I w = 0; w <= u; ++w) Q[packed_index(u, w)] = 0.1 * std::cos(1.0 + static_cast<double>(3 * u + w));
  double want = 0.0;
  for (I u = 0; u < N; ++u)
    for (I w = 0; w < N; ++w) {
      Z d = 0.0;
      for (I k = 0; k < Nocc; ++k) d += std::conj(z(C, k * N + u)) * z(C, k * N + w);
      want += 2.0 * Q[packed_index(u, w)] * d.real();
    }
  disk_write("S", 0, m.Sp.data(), 8 * M);
  disk_write("H", 0, m.Hp.data(), 8 * M);
  const Vec zero(9 * M, 0.0);
  disk_write("Sh", 0, zero.data(), 8 * 3 * M);
  disk_write("Hh", 0, zero.data(), 8 * 3 * M);
  disk_write("Vqm", 0, zero.data(), 8 * 3 * M);
  Vec qmh = zero;
  std::copy(Q.begin(), Q.end(), qmh.begin() + (3 * 1 + 2) * M);
  disk_write("Vqmh", 0, qmh.data(), 8 * 9 * M);
  write_block_record("VNNNN", N, m.unique, true);
  write_block_record("VhNNNN", N, m.unique, false);
  Vec Ca(N * N, 0.0);
  for (int k = 0; k < N; ++k) Ca[k * N + k] = 1.0;
  disk_write("Ca", 0, Ca.data(), 8 * N * N);
  testing::internal::CaptureStdout();
  rmCItest("S", "H", "Sh", "Hh", "Vqm", "Vqmh", 0.5, "VNNNN", "VhNNNN", "Ca", "HF", 1, N, 0, Nocc);
  const std::string out = testing::internal::GetCapturedStdout();
  // 43 solutions, each printing at least one line, then the 3 x 3 matrix.
  size_t lines = 0;
  for (char ch : out) lines += ch == '\n';
  EXPECT_GE(lines, 43u + 3u);
  std::istringstream last(out.substr(out.rfind("it=")));
  std::string skip;
  std::getline(last, skip);
  double R[3][3];
  for (auto& row : R)
    for (double& x : row) last >> x;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(R[j][i], j == 2 && i == 1 ? want : 0.0, 2e-8) << j << " " << i;
  EXPECT_GT(std::abs(want), 0.05);
  EXPECT_FALSE(disk_inquire("tmp_V"));
  EXPECT_FALSE(disk_inquire("tmp_Vh"));
}

}  // namespace
}  // namespace qv
