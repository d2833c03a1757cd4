// Rotation-space kernels: the second-order density pair against the mixed
// central difference of the densities of orbitals C exp(s Kx + t Ky), the
// one-sided form averaging to the symmetric one, the sets equal to their
// single building blocks, the Fock-block modes, the response terms against
// the orbital-Hessian product, and the printed blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/qm/fock/qm_streams.hpp"
#include "models/qm/single_process/response_solver.hpp"
#include "models/qm/single_process/rotation_kernels.hpp"
#include "models/qm/single_process/rotation_space.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

// The static flag lets memm run once per process, however many tests call this. Each test that
// starts with arena() can therefore run alone or in any order.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{64} << 20, 0);
  made = true;
}

// Fills n columns with random numbers and orthonormalizes them by Gram-Schmidt; element i of
// orbital k is C[i + n * k]. Orthonormal columns matter because the rotations built on them are
// meant to lead from one orthonormal set to another.
Vec orbitals(std::mt19937& g, int n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec C(n * n);
  for (double& x : C) x = u(g);
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < k; ++j) {
      // The overlap is taken with column k as already reduced by the earlier j, not with the raw
      // column, which keeps rounding errors in the orthogonality small.
      double d = 0.0;
      for (int i = 0; i < n; ++i) d += C[i + n * k] * C[i + n * j];
      for (int i = 0; i < n; ++i) C[i + n * k] -= d * C[i + n * j];
    }
    double r = 0.0;
    for (int i = 0; i < n; ++i) r += C[i + n * k] * C[i + n * k];
    for (int i = 0; i < n; ++i) C[i + n * k] /= std::sqrt(r);
  }
  return C;
}

// Draws advance the shared generator, so adding or moving a call changes the data of everything
// drawn after it in the same test.
Vec random(std::mt19937& g, int64_t m) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec v(m);
  for (double& x : v) x = u(g);
  return v;
}

// Generators K(u, l) = p(l, u) = -K(l, u) of a rotation vector per set.
std::vector<Vec> generators(const Vec& p, const VoSpace& s) {
  const int n = s.n;
  std::vector<Vec> K(s.rhf ? 1 : 2, Vec(n * n, 0.0));
  // Adds one block of the vector to K, for nl lower orbitals from l0 and nu upper ones from u0.
  // The upper index runs fastest in b. Writing each number twice with opposite signs keeps K
  // antisymmetric, and only then is exp(K) orthogonal.
  auto put = [&](Vec& k, int l0, int nl, int u0, int nu, const double* b) {
    for (int i = 0; i < nl; ++i)
      for (int a = 0; a < nu; ++a) {
        k[(u0 + a) + n * (l0 + i)] += b[i * nu + a];
        k[(l0 + i) + n * (u0 + a)] -= b[i * nu + a];
      }
  };
  // Restricted blocks follow each other as closed-open, closed-virtual, open-virtual. With nc = ns
  // = nv = 2 they start at 0, 4 and 8 of a vector of 12.
  if (s.rhf) {
    put(K[0], 0, s.nc, s.nc, s.ns, p.data());
    put(K[0], 0, s.nc, s.nc + s.ns, s.nv, p.data() + s.nc * s.ns);
    put(K[0], s.nc, s.ns, s.nc + s.ns, s.nv, p.data() + s.nc * (s.ns + s.nv));
  } else {
    // The beta block starts right after the na * (n - na) alpha numbers: at 8 for n = 6 and na =
    // 4. With nb = 0 its loops do not run and K[1] stays zero.
    put(K[0], 0, s.na, s.na, n - s.na, p.data());
    put(K[1], 0, s.nb, s.nb, n - s.nb, p.data() + s.na * (n - s.na));
  }
  return K;
}

// Orbitals C exp(K) to fourth order, K = s Kx + t Ky per set.
Vec rotated(const Vec& C, const std::vector<Vec>& Kx, const std::vector<Vec>& Ky, int n, double s, double t) {
  Vec R = C;
  for (size_t set = 0; set < Kx.size(); ++set) {
    // E collects the series, P holds its latest term and T takes the next one, since P is still
    // being read while the product is formed.
    Vec K(n * n), E(n * n, 0.0), T(n * n);
    for (int i = 0; i < n * n; ++i) K[i] = s * Kx[set][i] + t * Ky[set][i];
    for (int i = 0; i < n; ++i) E[i + n * i] = 1.0;
    Vec P = E;  // K^k / k!
    // The terms left out start at fifth order in K. With steps of 1e-3 they remain far below the
    // 1e-5 tolerance, even after the division by 4e-6 in the difference formula.
    for (int k = 1; k <= 4; ++k) {
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          double x = 0.0;
          for (int u = 0; u < n; ++u) x += P[i + n * u] * K[u + n * j];
          // Dividing by k here turns K^(k-1)/(k-1)! times K into K^k/k!, so no factorial is
          // needed.
          T[i + n * j] = x / k;
        }
      P = T;
      for (int i = 0; i < n * n; ++i) E[i] += P[i];
    }
    // Multiplies from the right, so new orbital k mixes the old orbitals u of its own set. The sum
    // reads C and writes R, because an update in place would feed rotated columns into later ones.
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < n; ++i) {
        double x = 0.0;
        for (int u = 0; u < n; ++u) x += C[set * n * n + i + n * u] * E[u + n * k];
        R[set * n * n + i + n * k] = x;
      }
  }
  return R;
}

// Packed densities P, Ds of orbitals C (alpha excess in the restricted form).
void densities(const Vec& C, const VoSpace& s, Vec& P, Vec& Ds) {
  const int n = s.n;
  P.assign(n * (n + 1) / 2, 0.0), Ds.assign(P.size(), 0.0);
  // Adds count orbitals from first on, with weight wp in the total density and ws in the spin
  // density. Only j <= i is stored, element (2,1) at index 4, and off-diagonal elements are not
  // doubled.
  auto add = [&](const double* c, int first, int count, double wp, double ws) {
    for (int k = first; k < first + count; ++k)
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
          const double x = c[i + n * k] * c[j + n * k];
          P[i * (i + 1) / 2 + j] += wp * x, Ds[i * (i + 1) / 2 + j] += ws * x;
        }
  };
  // A closed orbital counts 2 in P and 0 in Ds, an open one 1 in both. In the unrestricted form
  // beta orbitals enter Ds with -1, which makes it alpha minus beta.
  if (s.rhf) {
    add(C.data(), 0, s.nc, 2.0, 0.0);
    add(C.data(), s.nc, s.ns, 1.0, 1.0);
  } else {
    add(C.data(), 0, s.na, 1.0, 1.0);
    add(C.data() + n * n, 0, s.nb, 1.0, -1.0);
  }
}

// Electron counts of one test case. A nonzero rhf means one orbital set shared by both spins, zero
// means separate alpha and beta sets; name labels failures through SCOPED_TRACE.
struct Case {
  const char* name;
  int na, nb, rhf;
};
constexpr int kN = 6;
// The cases include empty blocks on purpose: 3/3 has no open orbitals, 6/3 fills all six orbitals
// with alpha electrons, and 2/0 leaves the beta set without rotations.
const Case kCases[] = {
    {"restricted closed shell", 3, 3, 1},
    {"restricted open shell", 4, 2, 1},
    {"restricted open shell without virtuals", 6, 3, 1},
    {"unrestricted", 4, 2, 0},
    {"unrestricted without beta electrons", 2, 0, 0},
};

// The beta orbitals are drawn independently and appended at offset kN * kN, so a kernel that used
// the alpha set for both spins would not go unnoticed.
Vec orbital_sets(std::mt19937& g, const Case& c) {
  Vec C = orbitals(g, kN);
  if (!c.rhf) {
    const Vec Cb = orbitals(g, kN);
    C.insert(C.end(), Cb.begin(), Cb.end());
  }
  return C;
}

TEST(QmRotationKernels, SecondOrderDensityIsTheMixedDerivative) {
  arena();
  std::mt19937 g(21);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const VoSpace s = qm_vo_space(kN, c.na, c.nb, c.rhf);
    const Vec C = orbital_sets(g, c);
    const Vec X = random(g, s.nrot), Y = random(g, s.nrot);
    const int64_t m = kN * (kN + 1) / 2;
    Vec dP(m, 0.5), dDs(m, 0.5);  // the kernel adds
    qm_Dxx_1p(dP.data(), dDs.data(), X.data(), Y.data(), C.data(), c.na, c.nb, kN, 1, c.rhf, 0);
    const auto Kx = generators(X, s), Ky = generators(Y, s);
    const double e = 1e-3;
    Vec P[4], S[4];
    // The order of the sign pairs is tied to the formula below: the entries with equal signs, 0
    // and 3, enter with plus, and 1 and 2 with minus.
    const double st[4][2] = {{e, e}, {e, -e}, {-e, e}, {-e, -e}};
    for (int k = 0; k < 4; ++k) densities(rotated(C, Kx, Ky, kN, st[k][0], st[k][1]), s, P[k], S[k]);
    for (int64_t i = 0; i < m; ++i) {
      // In this combination the constant, the linear terms and the pure s and t squares cancel,
      // leaving 4 e^2 times the mixed derivative. The remaining error is of order e^2 = 1e-6,
      // hence the tolerance of 1e-5.
      const double wantP = (P[0][i] - P[1][i] - P[2][i] + P[3][i]) / (4 * e * e);
      const double wantS = (S[0][i] - S[1][i] - S[2][i] + S[3][i]) / (4 * e * e);
      EXPECT_NEAR(dP[i] - 0.5, wantP, 1e-5) << i;
      EXPECT_NEAR(dDs[i] - 0.5, wantS, 1e-5) << i;
    }
  }
}

TEST(QmRotationKernels, OneSidedFormAveragesToTheSymmetricOne) {
  arena();
  std::mt19937 g(22);
  const VoSpace s = qm_vo_space(kN, 4, 2, 1);
  const Vec C = orbitals(g, kN);
  const Vec X = random(g, s.nrot), Y = random(g, s.nrot);
  const int64_t m = kN * (kN + 1) / 2;
  Vec P0(m, 0.0), S0(m, 0.0), P1(m, 0.0), S1(m, 0.0);
  qm_Dxx_1p(P0.data(), S0.data(), X.data(), Y.data(), C.data(), 4, 2, kN, 1, 1, 0);
  qm_Dxx_1p(P1.data(), S1.data(), X.data(), Y.data(), C.data(), 4, 2, kN, 1, 1, 1);
  // Mode 2 goes with X and Y exchanged, and it adds onto the result of mode 1. P1 and S1 thus hold
  // a sum of two, which the factor 0.5 below turns into the average.
  qm_Dxx_1p(P1.data(), S1.data(), Y.data(), X.data(), C.data(), 4, 2, kN, 1, 1, 2);
  double differ = 0.0;
  for (int64_t i = 0; i < m; ++i) {
    EXPECT_NEAR(0.5 * P1[i], P0[i], 1e-13) << i;
    EXPECT_NEAR(0.5 * S1[i], S0[i], 1e-13) << i;
  }
  // The one-sided form alone is another matrix.
  Vec P2(m, 0.0), S2(m, 0.0);
  qm_Dxx_1p(P2.data(), S2.data(), X.data(), Y.data(), C.data(), 4, 2, kN, 1, 1, 1);
  for (int64_t i = 0; i < m; ++i) differ = std::max(differ, std::fabs(P2[i] - P0[i]) + std::fabs(S2[i] - S0[i]));
  // Without this bound the test would also pass if the last argument were ignored, since the
  // average of two equal symmetric forms is that form again.
  EXPECT_GT(differ, 1e-3);
}

TEST(QmRotationKernels, SetsAreTheirBuildingBlocksOneByOne) {
  arena();
  std::mt19937 g(23);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const VoSpace s = qm_vo_space(kN, c.na, c.nb, c.rhf);
    const Vec C = orbital_sets(g, c);
    const int64_t m = kN * (kN + 1) / 2;
    constexpr int K = 3;
    const Vec F = random(g, K * m), Fs = random(g, K * m), X = random(g, K * s.nrot);
    Vec q(K * s.nrot, 0.0), qn(K * s.nrot, 0.0), dP(K * m, 0.0), dD(K * m, 0.0), dPonly(K * m, 0.0);
    qm_Fx_1p(q.data(), F.data(), Fs.data(), C.data(), c.na, c.nb, kN, K, c.rhf);
    // The second call passes no spin Fock matrices and must match the single projection that also
    // gets a null pointer.
    qm_Fx_1p(qn.data(), F.data(), nullptr, C.data(), c.na, c.nb, kN, K, c.rhf);
    qm_Dx_1p(dP.data(), dD.data(), X.data(), C.data(), c.na, c.nb, kN, K, c.rhf);
    qm_Dx_1p(dPonly.data(), nullptr, X.data(), C.data(), c.na, c.nb, kN, K, c.rhf);
    for (int k = 0; k < K; ++k) {
      Vec q1(s.nrot, 0.0), q2(s.nrot, 0.0), p(m), ps(m);
      // Item k of a set lies at k * m in the packed matrices and at k * s.nrot in the rotation
      // vectors.
      qm_vo_project(q1.data(), F.data() + k * m, Fs.data() + k * m, C.data(), s);
      qm_vo_project(q2.data(), F.data() + k * m, nullptr, C.data(), s);
      qm_vo_density(p.data(), ps.data(), X.data() + k * s.nrot, C.data(), s);
      for (int64_t i = 0; i < s.nrot; ++i) {
        // Equality is exact here, so the set kernels must do the same arithmetic in the same order
        // as the single blocks; even a reordered sum could fail.
        EXPECT_EQ(q[k * s.nrot + i], q1[i]);
        EXPECT_EQ(qn[k * s.nrot + i], q2[i]);
      }
      for (int64_t i = 0; i < m; ++i) {
        EXPECT_EQ(dP[k * m + i], p[i]);
        EXPECT_EQ(dD[k * m + i], ps[i]);
        EXPECT_EQ(dPonly[k * m + i], p[i]);
      }
    }
    // K = 0 touches nothing.
    Vec z(s.nrot + 1, 7.0);
    // The value 7.0 exposes clearing as well as adding. One buffer can stand for both density
    // outputs because nothing may be written.
    qm_Fx_1p(z.data(), F.data(), Fs.data(), C.data(), c.na, c.nb, kN, 0, c.rhf);
    qm_Dxx_1p(z.data(), z.data(), X.data(), X.data(), C.data(), c.na, c.nb, kN, 0, c.rhf, 0);
    qm_Fxx_1p(z.data(), X.data(), F.data(), Fs.data(), C.data(), c.na, c.nb, kN, 0, 1, c.rhf, 0);
    for (double x : z) EXPECT_EQ(x, 7.0);
  }
}

TEST(QmRotationKernels, FockBlockModes) {
  arena();
  std::mt19937 g(24);
  const int64_t m = kN * (kN + 1) / 2;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const VoSpace s = qm_vo_space(kN, c.na, c.nb, c.rhf);
    const Vec C = orbital_sets(g, c);
    const Vec F = random(g, 2 * m), Fs = random(g, 2 * m), X = random(g, 3 * s.nrot);
    Vec out[3];
    for (int mode = -1; mode <= 1; ++mode) {
      // Modes -1, 0 and 1 go to out[0], out[1] and out[2]. Each holds 3 vectors times 2 Fock
      // pairs, 6 products of length nrot.
      out[mode + 1].assign(6 * s.nrot, 0.0);
      qm_Fxx_1p(out[mode + 1].data(), X.data(), F.data(), Fs.data(), C.data(), c.na, c.nb, kN, 3, 2, c.rhf, mode);
    }
    // Arrangement: out[k2 K1 + k1] is the single product of X_k1 and pair k2.
    Vec one(s.nrot, 0.0), Fmo(2 * kN * kN);
    // The offsets pick the last product: Fock pair k2 = 1 starts at m and vector k1 = 2 at 2 *
    // nrot, which gives position 1 * 3 + 2 = 5.
    qm_vo_fock_mo(Fmo.data(), F.data() + m, Fs.data() + m, C.data(), s);
    qm_vo_fock_terms(one.data(), X.data() + 2 * s.nrot, Fmo.data(), nullptr, s, 0);
    for (int64_t i = 0; i < s.nrot; ++i) EXPECT_EQ(out[1][5 * s.nrot + i], one[i]);
    for (int64_t i = 0; i < 6 * s.nrot; ++i) {
      // In the restricted form mode 0 has to be the mean of modes -1 and 1. In the unrestricted
      // form these two must agree to the last bit.
      if (c.rhf)
        EXPECT_NEAR(out[1][i], 0.5 * (out[0][i] + out[2][i]), 1e-13) << i;
      else
        EXPECT_EQ(out[0][i], out[2][i]);
    }
  }
}

TEST(QmRotationKernels, ResponseTermsAgainstTheOrbitalHessian) {
  arena();
  std::mt19937 g(25);
  test::Molecule3 mol{7};
  const Vec J = mol.stream(qmf::Stream::kTerm0, 0);
  const int n = mol.n;
  const Vec R6 = random(g, n * (n + 1) / 2);
  for (const Case& c : {Case{"restricted open shell", 4, 2, 1}, Case{"unrestricted", 4, 2, 0}}) {
    SCOPED_TRACE(c.name);
    const VoSpace s = qm_vo_space(n, c.na, c.nb, c.rhf);
    Vec C = orbitals(g, n);
    if (!c.rhf) {
      const Vec Cb = orbitals(g, n);
      C.insert(C.end(), Cb.begin(), Cb.end());
    }
    const Vec X = random(g, s.nrot), Y = random(g, s.nrot);
    // These settings have to match the arguments of the kernel calls below, such as 0.7 and
    // mol.off, or the two sides describe different responses. The pointers come from J and R6,
    // which are declared outside the loop and outlive t.
    VoStores t;
    t.jst = J.data(), t.kst = J.data(), t.r6st = R6.data(), t.off = mol.off, t.natm = mol.N, t.kmode = 1;
    t.kfac = 0.7;
    // A p = Fock-block terms (mode 0) + projected response Fock: Rxx is the
    // product without its Fock-block part.
    const int64_t m = int64_t{n} * (n + 1) / 2;
    // Random Fock matrices suffice, because the same Fmo enters the Hessian product and the
    // Fock-block terms and its share drops out of the comparison.
    const Vec F = random(g, m), Fs = random(g, m);
    Vec Fmo(2 * n * n), Ap(s.nrot, 0.0), fb(s.nrot, 0.0), r(s.nrot, 0.0);
    qm_vo_fock_mo(Fmo.data(), F.data(), Fs.data(), C.data(), s);
    qm_vo_hessian_product(Ap.data(), X.data(), C.data(), Fmo.data(), nullptr, t, s);
    qm_vo_fock_terms(fb.data(), X.data(), Fmo.data(), nullptr, s, 0);
    qm_Rxx_1p(r.data(), X.data(), C.data(), J.data(), R6.data(), nullptr, 0.7, mol.off, c.na, c.nb, n, mol.N, 1, 0,
              1, c.rhf);
    for (int64_t i = 0; i < s.nrot; ++i) EXPECT_NEAR(r[i] + fb[i], Ap[i], 1e-11) << i;
    // Rxxz: mode -1 is mode 0, mode 2 is mode 1; by bilinearity in (X, Y)
    // the response of 2Y gives twice the terms.
    Vec z[4];
    const int modes[4] = {-1, 0, 1, 2};
    for (int k = 0; k < 4; ++k) {
      z[k].assign(s.nrot, 0.0);
      qm_Rxxz_1p(z[k].data(), X.data(), Y.data(), C.data(), J.data(), nullptr, 0.7, R6.data(), nullptr, mol.off,
                 c.na, c.nb, n, mol.N, 1, 1, 0, 1, c.rhf, modes[k]);
    }
    // Only Y is scaled: a term without Y would keep its size and one quadratic in Y would grow
    // fourfold, so either would break the factor of two.
    Vec Y2 = Y;
    for (double& y : Y2) y *= 2.0;
    Vec z2(s.nrot, 0.0);
    qm_Rxxz_1p(z2.data(), X.data(), Y2.data(), C.data(), J.data(), nullptr, 0.7, R6.data(), nullptr, mol.off, c.na,
               c.nb, n, mol.N, 1, 1, 0, 1, c.rhf, 0);
    for (int64_t i = 0; i < s.nrot; ++i) {
      EXPECT_EQ(z[0][i], z[1][i]);
      EXPECT_EQ(z[2][i], z[3][i]);
      EXPECT_NEAR(z2[i], 2.0 * z[1][i], 1e-11);
    }
    // Rxzx: the projected response Fock of the second-order density.
    Vec d2(m, 0.0), d2s(m, 0.0), dF(m), dFs(m), want(s.nrot, 0.0), got(s.nrot, 0.0);
    // The reference is built step by step, from the second-order density to its Fock pair to the
    // projection on the rotations. Mode 0 here matches the final 0 of the qm_Rxzx_1p call.
    qm_Dxx_1p(d2.data(), d2s.data(), X.data(), Y.data(), C.data(), c.na, c.nb, n, 1, c.rhf, 0);
    qm_vo_fock_pair(dF.data(), dFs.data(), d2.data(), d2s.data(), t, s);
    qm_vo_project(want.data(), dF.data(), dFs.data(), C.data(), s);
    qm_Rxzx_1p(got.data(), X.data(), Y.data(), C.data(), J.data(), J.data(), 0.7, R6.data(), nullptr, mol.off, c.na,
               c.nb, n, mol.N, 1, 0, 1, c.rhf, 0);
    for (int64_t i = 0; i < s.nrot; ++i) EXPECT_NEAR(got[i], want[i], 1e-12);
  }
}

TEST(QmRotationKernels, PrintedBlocks) {
  // The expected titles follow from the occupations. For n = 4, na = 3, nb = 1 there are one
  // closed, two open and one virtual orbital, so all three restricted blocks appear.
  const struct {
    int n, na, nb, rhf;
    const char* titles;
  } cases[] = {
      {4, 2, 2, 1, "vo:"},           // closed shell: only closed to virtual
      {3, 3, 1, 1, "so:"},           // no virtuals: the closed to open block
      {4, 3, 1, 1, "so:vo:vs:"},
      {4, 2, 1, 0, "voa:vob:"},
      {3, 3, 3, 0, ""},              // nothing to rotate
  };
  for (const auto& c : cases) {
    const VoSpace s = qm_vo_space(c.n, c.na, c.nb, c.rhf);
    // The extra element keeps the vector non-empty when there is nothing to rotate.
    Vec X(s.nrot + 1, 0.125);
    testing::internal::CaptureStdout();
    qm_print_xvo_1p(X.data(), c.na, c.nb, c.n, c.rhf);
    // The leading newline lets a title on the very first line match the search below, which looks
    // for whole lines.
    const std::string out = "\n" + testing::internal::GetCapturedStdout();
    std::string titles;
    // Titles are gathered in the order of this list, not in the order printed, so the expected
    // strings must follow it. The test tells which blocks appear, not their sequence or number of
    // repeats.
    for (const char* t : {"so:", "vo:", "vs:", "voa:", "vob:"})
      if (out.find("\n" + std::string(t) + "\n") != std::string::npos) titles += t;
    EXPECT_EQ(titles, c.titles) << out;
  }
}

}  // namespace
}  // namespace qv
