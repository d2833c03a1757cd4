// The services of the localised and projected spaces inside a process group
// (1, 2, 3 and 5 processes). Water cc-pVDZ, converged RHF. References: the
// SCF dipole from the centroids of localised occupied orbitals (0.856352166
// along y, mu = sum_A Z_A R_A - 2 sum_i <i|r|i>); localC1no against its
// closed form evaluated densely (with the response weights of local3oo1,
// proven against differences in boys_response_test); projCno against Q^T S Q
// and Q^T F Q with Q C = 0; projCnv on a projection basis of the first f
// basis functions (and its variant through the AO projector): orthonormal
// orbitals, the Fock matrix canonical within
// each set, exactly f - nocc inner ones lying in the span of the f functions
// and the occupied orbitals, and with one function given twice the
// dependent direction dropped with its line; S_select's
// order; polCno's mean excitation energies inside the range they average;
// model_Eoo's distance cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "correlation/sd/local/local.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/hartree_fock/hf_fixture.hpp"

namespace qv::local_spaces_test {
namespace {

constexpr char kLoc[] = "loc.Cno";
constexpr char kGin[] = "loc.Gin";
constexpr char kGout[] = "loc.Gout";
constexpr char kWxyz[] = "loc.Wxyz";
constexpr char kOut[] = "loc.out";
constexpr char kSo[] = "loc.So";
constexpr char kFo[] = "loc.Fo";
constexpr char kQo[] = "loc.Qo";
constexpr char kSfp[] = "proj.Sfp";
constexpr char kSpp[] = "proj.Spp";

class LocalSpaces : public HfRecords {
 protected:
  void SetUp() override {
    HfRecords::SetUp();
    load(water("cc-pVDZ"));
    const double enn = prepare();
    scf(enn, 5, 5, 1, 64, 1e-10);
    n = n_;
    npk = n * (n + 1) / 2;
    C = all("Ca", n * n);
    e = all("ea", n);
    S = all("S", npk);
    F = all("Fa", npk);
    Sxyz = all("Sxyz", 3 * npk);
  }
  std::vector<double> all(const char* name, int64_t count) const {
    std::vector<double> v(count, 0.0);
    if (master) disk_read(name, 0, v.data(), 8 * count);
    mpi_message(v.data(), count, kMsgDouble, 0, 'b');
    return v;
  }
  double s(const std::vector<double>& M, int64_t p, int64_t q) const {
    return packed(M, static_cast<int>(p), static_cast<int>(q));
  }
  // a^T M b of a packed M.
  double sand(const std::vector<double>& M, const double* a, const double* b) const {
    return sandwich(M, a, b, static_cast<int>(n));
  }
  std::string quiet_out() { return master ? testing::internal::GetCapturedStdout() : std::string(); }
  void quiet() {
    if (master) testing::internal::CaptureStdout();
  }
  int64_t n = 0, npk = 0;
  std::vector<double> C, e, S, F, Sxyz;
};

TEST_F(LocalSpaces, CentroidsGiveTheDipoleAndLocalC1noItsClosedForm) {
  if (master) disk_write(kLoc, 0, C.data(), 8 * n * n);
  quiet();
  localCno(kLoc, nullptr, "Ca", "Sxyz", 0, 5, static_cast<int>(n));
  localXnn("Sxyz", kLoc, kOut, 0, 5, static_cast<int>(n), 3);
  quiet_out();
  const std::vector<double> x = all(kOut, 15);
  double sy = 0.0;
  for (int i = 0; i < 5; ++i) sy += x[1 + 3 * i];
  const double zy = 8 * -0.143225816552 + 2 * 1.136548822547;
  EXPECT_NEAR(std::abs(zy - 2 * sy), 0.856352166, 2e-8);
  double sx = 0.0, sz = 0.0;  // x = 0 is a mirror plane, z = 0 the molecular plane
  for (int i = 0; i < 5; ++i) {
    sx += x[3 * i];
    sz += x[2 + 3 * i];
  }
  EXPECT_NEAR(sx, 0.0, 1e-9);
  EXPECT_NEAR(sz, 0.0, 1e-9);
  // localC1no on the valence block (columns 1 .. 4), then the virtual one added.
  std::vector<double> Y(n * n);
  for (int64_t v = 0; v < n * n; ++v) Y[v] = 0.1 * std::sin(0.53 * v + 0.2);
  if (master) {
    disk_write(kGin, 0, Y.data(), 8 * n * n);
    disk_write(kGout, 0, Y.data(), 8 * n * n);
    disk_alloc(kWxyz, 8 * 3 * npk);
    std::vector<double> junk(3 * npk, 5.0);
    disk_write(kWxyz, 0, junk.data(), 8 * 3 * npk);
  }
  const int first = 1, m = 4;
  quiet();
  localCno(kLoc, nullptr, "Ca", "Sxyz", first, m, static_cast<int>(n));
  localC1no("Sxyz", "Ca", kLoc, "S", kGin, kGout, kWxyz, first, m, static_cast<int>(n), 0);
  quiet_out();
  const std::vector<double> Lb = all(kLoc, n * n), G = all(kGout, n * n), Wx = all(kWxyz, 3 * npk);
  if (!master) return;
  std::vector<double> U(m * m), P(3 * m * (m + 1) / 2), A(m * (m + 1) / 2), W(P.size());
  for (int p = 0; p < m; ++p)
    for (int l = 0; l < m; ++l) U[p + m * l] = sand(S, &C[n * (first + p)], &Lb[n * (first + l)]);
  for (int c = 0; c < 3; ++c) {
    const std::vector<double> D(Sxyz.begin() + c * npk, Sxyz.begin() + (c + 1) * npk);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j <= i; ++j)
        P[c * m * (m + 1) / 2 + i * (i + 1) / 2 + j] = sand(D, &Lb[n * (first + i)], &Lb[n * (first + j)]);
  }
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j) {
      double t = 0.0;
      for (int64_t mu = 0; mu < n; ++mu)
        t += Lb[mu + n * (first + j)] * Y[mu + n * (first + i)] - Lb[mu + n * (first + i)] * Y[mu + n * (first + j)];
      A[i * (i + 1) / 2 + j] = 0.5 * t;
    }
  testing::internal::CaptureStdout();
  local3oo1(P.data(), W.data(), A.data(), m, 1e-12);
  testing::internal::GetCapturedStdout();
  // B = C U, CW_c = B W_c B^T; G = Y U^T - 2 sum_c D_c B W_c U^T.
  std::vector<double> B(n * m, 0.0);
  for (int64_t mu = 0; mu < n; ++mu)
    for (int l = 0; l < m; ++l)
      for (int p = 0; p < m; ++p) B[mu + n * l] += C[mu + n * (first + p)] * U[p + m * l];
  double dg = 0.0, dw = 0.0, gmax = 0.0;
  for (int64_t mu = 0; mu < n; ++mu)
    for (int l = 0; l < m; ++l) {
      double want = 0.0;
      for (int k = 0; k < m; ++k) want += Y[mu + n * (first + k)] * U[l + m * k];
      for (int c = 0; c < 3; ++c) {
        const std::vector<double> D(Sxyz.begin() + c * npk, Sxyz.begin() + (c + 1) * npk);
        for (int64_t nu = 0; nu < n; ++nu)
          for (int a = 0; a < m; ++a)
            for (int b = 0; b < m; ++b)
              want -= 2.0 * s(D, mu, nu) * B[nu + n * a] *
                      W[c * m * (m + 1) / 2 + (a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a)] * U[l + m * b];
      }
      dg = std::max(dg, std::abs(G[mu + n * (first + l)] - want));
      gmax = std::max(gmax, std::abs(want));
    }
  for (int c = 0; c < 3; ++c)
    for (int64_t mu = 0; mu < n; ++mu)
      for (int64_t nu = 0; nu <= mu; ++nu) {
        double want = 0.0;
        for (int a = 0; a < m; ++a)
          for (int b = 0; b < m; ++b)
            want -= B[mu + n * a] * W[c * m * (m + 1) / 2 + (a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a)] *
                    B[nu + n * b];
        dw = std::max(dw, std::abs(Wx[c * npk + mu * (mu + 1) / 2 + nu] - want));
      }
  EXPECT_GT(gmax, 1e-3);
  EXPECT_LT(dg, 1e-11);
  EXPECT_LT(dw, 1e-11);
  // Columns outside the block untouched.
  for (int64_t mu = 0; mu < n; ++mu) {
    EXPECT_EQ(G[mu], Y[mu]);
    EXPECT_EQ(G[mu + n * 5], Y[mu + n * 5]);
  }
}

TEST_F(LocalSpaces, ProjectedAtomicOrbitals) {
  const int nocc = 5;
  quiet();
  projCno("S", "Fa", "Ca", kSo, kFo, kQo, static_cast<int>(n), nocc);
  quiet_out();
  const std::vector<double> Q = all(kQo, n * n), So = all(kSo, npk), Fo = all(kFo, npk);
  if (!master) return;
  double qc = 0.0, ds = 0.0, df = 0.0;
  for (int64_t mu = 0; mu < n; ++mu)
    for (int i = 0; i < nocc; ++i) {
      double t = 0.0;
      for (int64_t nu = 0; nu < n; ++nu) t += Q[mu + n * nu] * C[nu + n * i];
      qc = std::max(qc, std::abs(t));
    }
  for (int64_t p = 0; p < n; ++p)
    for (int64_t q = 0; q <= p; ++q) {
      ds = std::max(ds, std::abs(So[p * (p + 1) / 2 + q] - sand(S, &Q[n * p], &Q[n * q])));
      df = std::max(df, std::abs(Fo[p * (p + 1) / 2 + q] - sand(F, &Q[n * p], &Q[n * q])));
    }
  EXPECT_LT(qc, 1e-10);
  EXPECT_LT(ds, 1e-10);
  EXPECT_LT(df, 1e-9);
}

TEST_F(LocalSpaces, ProjectedVirtualSpaces) {
  const int nocc = 5;
  struct Case {
    int f;
    bool twice;  // the last projection function repeats the first
  };
  for (const bool unstable : {false, true})
    for (const Case c : {Case{10, false}, Case{11, true}}) {
      SCOPED_TRACE(testing::Message() << c.f << (unstable ? " projCnv_unstable" : " projCnv"));
      const int f = c.f, m = c.twice ? f - 1 - nocc : f - nocc;
      std::vector<double> Sfp(n * f), Spp(f * (f + 1) / 2);
      auto fn = [&](int k) { return c.twice && k == f - 1 ? 0 : k; };
      for (int k = 0; k < f; ++k)
        for (int64_t mu = 0; mu < n; ++mu) Sfp[mu + n * k] = s(S, mu, fn(k));
      for (int k = 0; k < f; ++k)
        for (int l = 0; l <= k; ++l) Spp[k * (k + 1) / 2 + l] = s(S, fn(k), fn(l));
      if (master) {
        disk_write(kSfp, 0, Sfp.data(), 8 * n * f);
        disk_write(kSpp, 0, Spp.data(), 8 * f * (f + 1) / 2);
        disk_alloc(kOut, 8 * n * n);
      }
      quiet();
      int kept = m;  // the unstable form gives no count
      if (unstable)
        projCnv_unstable(kOut, "Ca", "Fa", kSfp, kSpp, nocc, static_cast<int>(n), f);
      else
        kept = projCnv(kOut, "Ca", "Fa", kSfp, kSpp, nocc, static_cast<int>(n), f);
      const std::string out = quiet_out();
      const std::vector<double> X = all(kOut, n * n);
      if (master)
        for (const char* rec : {kOut, kSpp, kSfp}) disk_free(rec);
      if (!master) continue;
      EXPECT_EQ(out.find("dropped") != std::string::npos, c.twice) << out;
      EXPECT_EQ(kept, m);
      if (unstable) {
        EXPECT_NE(out.find("ev:\n"), std::string::npos);
        EXPECT_NE(out.find("Cnv:\n"), std::string::npos);
      }
      for (int64_t v = 0; v < n * nocc; ++v) ASSERT_EQ(X[v], C[v]);
      double orth = 0.0, canon = 0.0;
      for (int64_t p = 0; p < n; ++p)
        for (int64_t q = 0; q <= p; ++q) {
          orth = std::max(orth, std::abs(sand(S, &X[n * p], &X[n * q]) - (p == q ? 1.0 : 0.0)));
          if (p < nocc || q < nocc || p == q) continue;
          const double fpq = sand(F, &X[n * p], &X[n * q]);
          const bool p_in = p < nocc + m, q_in = q < nocc + m;
          if (p_in == q_in) canon = std::max(canon, std::abs(fpq));
        }
      EXPECT_LT(orth, 1e-10);
      EXPECT_LT(canon, 1e-10);
      // The inner orbitals lie in the span of the first f functions (with the
      // occupied space): the rest of them vanishes after projecting both out.
      double outside = 0.0;
      for (int64_t k = nocc; k < nocc + m; ++k) {
        // Least squares of X_k on the first f' functions and the occupied orbitals.
        const int nf = c.twice ? f - 1 : f, nb = nf + nocc;
        std::vector<double> Bm(nb * nb), rhs(nb);
        auto basis = [&](int u, int64_t mu) { return u < nf ? (mu == u ? 1.0 : 0.0) : C[mu + n * (u - nf)]; };
        std::vector<double> col(n);
        for (int u = 0; u < nb; ++u) {
          for (int64_t mu = 0; mu < n; ++mu) col[mu] = basis(u, mu);
          rhs[u] = sand(S, col.data(), &X[n * k]);
          for (int w = 0; w < nb; ++w) {
            std::vector<double> cw(n);
            for (int64_t mu = 0; mu < n; ++mu) cw[mu] = basis(w, mu);
            Bm[u + nb * w] = sand(S, col.data(), cw.data());
          }
        }
        // Norm of the projection: rhs^T B^-1 rhs by Cholesky-free elimination.
        std::vector<double> M = Bm, y = rhs;
        for (int p = 0; p < nb; ++p)
          for (int q = p + 1; q < nb; ++q) {
            const double t = M[q + nb * p] / M[p + nb * p];
            for (int w = p; w < nb; ++w) M[q + nb * w] -= t * M[p + nb * w];
            y[q] -= t * y[p];
          }
        for (int p = nb - 1; p >= 0; --p) {
          for (int w = p + 1; w < nb; ++w) y[p] -= M[p + nb * w] * y[w];
          y[p] /= M[p + nb * p];
        }
        double proj = 0.0;
        for (int u = 0; u < nb; ++u) proj += rhs[u] * y[u];
        outside = std::max(outside, std::abs(1.0 - proj));
      }
      EXPECT_LT(outside, 1e-9);
    }
}

TEST_F(LocalSpaces, SelectionOrderAndPolarisabilities) {
  const int N = static_cast<int>(n), M = 7, first = 5, K = 19;
  quiet();
  S_select("S", "Ca", N, M, first, K);
  const std::string out = quiet_out();
  const std::vector<double> X = all("Ca", n * n);
  if (master) {
    EXPECT_NE(out.find("N=24, M=7\npop:\n"), std::string::npos) << out;
    std::vector<double> pop(K);
    std::vector<bool> used(K, false);
    for (int k = 0; k < K; ++k) {
      for (int64_t mu = 0; mu < M; ++mu)
        for (int64_t nu = 0; nu < n; ++nu) pop[k] += X[mu + n * (first + k)] * s(S, mu, nu) * X[nu + n * (first + k)];
      if (k > 0) {
        EXPECT_GE(pop[k - 1], pop[k]);
      }
      int found = -1;
      for (int l = 0; l < K; ++l)
        if (!used[l] && std::equal(&X[n * (first + k)], &X[n * (first + k + 1)], &C[n * (first + l)])) found = l;
      ASSERT_GE(found, 0);
      used[found] = true;
    }
    for (int64_t v = 0; v < n * first; ++v) ASSERT_EQ(X[v], C[v]);
    disk_write("Ca", 0, C.data(), 8 * n * n);
  }
  // polCno over the canonical valence orbitals.
  if (master) {
    disk_alloc(kOut, 8 * 7 * 4);
    disk_alloc(kSo, 8 * 4);
    disk_write(kSo, 0, &e[1], 8 * 4);
  }
  quiet();
  polCno(kOut, kSo, "ea", "Sxyz", "Ca", "Ca", N, 1, 4);
  const std::string pout = quiet_out();
  const std::vector<double> A = all(kOut, 28);
  if (!master) return;
  EXPECT_NE(pout.find("b(0)="), std::string::npos);
  EXPECT_NE(pout.find("b(3)="), std::string::npos);
  for (int i = 0; i < 4; ++i) {
    const double lo = e[5] - e[1 + i], hi = e[n - 1] - e[1 + i];
    EXPECT_GE(A[24 + i], lo);
    EXPECT_LE(A[24 + i], hi);
    // alpha_xx by the sum it defines.
    double axx = 0.0;
    const std::vector<double> D(Sxyz.begin(), Sxyz.begin() + npk);
    for (int64_t a = 5; a < n; ++a) {
      const double mu = sand(D, &C[n * a], &C[n * (1 + i)]);
      axx += mu * mu / (e[a] - e[1 + i]);
    }
    EXPECT_NEAR(A[6 * i], axx, 1e-12 * std::max(1.0, axx));
  }
}

TEST(PairModel, DistanceCutAndHeader) {
  memm(nullptr, uint64_t{1} << 22, 0);
  char path[] = "";
  disk_open(path, -16);
  const int n = 3;
  // Centroids on the x axis at 0, 2 and 1.999: pairs (1,2) printed (r = 2),
  // (1,3) not (1.999), (2,3) not (0.001).
  std::vector<double> mom(27, 0.0), pol(21, 0.0), E(9, 0.0);
  mom[9 * 1 + 0] = 2.0;
  mom[9 * 2 + 0] = 1.999;
  for (int i = 0; i < n; ++i) {
    pol[6 * i + 0] = pol[6 * i + 2] = pol[6 * i + 5] = 1.0;
    pol[18 + i] = 0.5;
  }
  E[0 + 3 * 1] = -0.001;
  if (master) {
    disk_write(kSo, 0, E.data(), 8 * 9);
    disk_write(kFo, 0, mom.data(), 8 * 27);
    disk_write(kQo, 0, pol.data(), 8 * 21);
    testing::internal::CaptureStdout();
    model_Eoo(kSo, kFo, kQo, n);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    EXPECT_NE(out.find("  1  2 -0.00100000  -0.06400000  -0.02133333   2.000000   3.000000   0.500000"),
              std::string::npos)
        << out;
    testing::internal::CaptureStdout();
    model_Eoo(kSo, kFo, kQo, 0);
    const std::string none = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(none.begin(), none.end(), '\n'), 1) << none;
  }
  disk_close();
}

}  // namespace
}  // namespace qv::local_spaces_test
