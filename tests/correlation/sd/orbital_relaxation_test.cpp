// Orbital relaxation inside a process group (1, 2, 3 and 5 processes). Water
// cc-pVDZ, converged RHF orbitals, a Lagrangian and a starting density
// without structure. The calling order of the relaxed-density driver is run
// through and checked against dense sums over the four-index array: D and W
// against the closed forms they must leave, and X by the residual of the
// response equations (e_a - e_i) X_ai + [C^T G(D1(X)) C]_ai = -b_ai with b
// formed densely (G = 2 J - K). The solver's edges: a zero right-hand side
// gives X = 0 exactly without a step, a right-hand side that is not a number
// ends after one iteration with a notice, the limit prints one line, maxit 0
// leaves X zero and prints nothing. divoo2 against its degenerate and
// symmetric cases.
#include "correlation/sd/ao/orbital_relaxation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/hartree_fock/hf_fixture.hpp"
#include "scf/kernels/stored_fock.hpp"
#include "support/stop_expect.hpp"

namespace qv::orbital_relaxation_test {
namespace {

namespace r = sd_rec;

constexpr char kD[] = "relax.D";
constexpr char kW[] = "relax.W";

class Relaxation : public HfRecords {
 protected:
  void SetUp() override {
    HfRecords::SetUp();
    load(water("cc-pVDZ"));
    const double enn = prepare();
    scf(enn, 5, 5, 1, 64, 1e-10);
    n = n_;
    C.assign(n * n, 0.0);
    e.assign(n, 0.0);
    if (master) {
      disk_read(r::kCa, 0, C.data(), 8 * n * n);
      disk_read(r::kEa, 0, e.data(), 8 * n);
    }
    mpi_message(C.data(), n * n, kMsgDouble, 0, 'b');
    mpi_message(e.data(), n, kMsgDouble, 0, 'b');
    nv = n - no;
    nvo = nv * no;
    npk = n * (n + 1) / 2;
    if (master) {
      for (const char* x : {r::kWno}) disk_alloc(x, 8 * n * n);
      for (const char* x : {kD, kW, r::kF1nn, r::kD1nn}) disk_alloc(x, 8 * npk);
      for (const char* x : {r::kWvo, r::kXvo}) disk_alloc(x, 8 * nvo);
    }
  }
  // G(P) = 2 J(P) - K(P) of a full symmetric P.
  std::vector<double> G(const std::vector<double>& P) const {
    std::vector<double> out(n * n, 0.0);
    for (int64_t m = 0; m < n; ++m)
      for (int64_t u = 0; u < n; ++u) {
        double s = 0.0;
        for (int64_t l = 0; l < n; ++l)
          for (int64_t t = 0; t < n; ++t)
            s += (2.0 * integrals_[((m * n + u) * n + l) * n + t] - integrals_[((m * n + l) * n + u) * n + t]) *
                 P[l + n * t];
        out[m + n * u] = s;
      }
    return out;
  }
  // [C^T M C](p, q) of a full M.
  double mo(const std::vector<double>& M, int64_t p, int64_t q) const {
    double s = 0.0;
    for (int64_t m = 0; m < n; ++m)
      for (int64_t u = 0; u < n; ++u) s += C[m + n * p] * M[m + n * u] * C[u + n * q];
    return s;
  }
  // D1(Y), full.
  std::vector<double> d1(const std::vector<double>& Y) const {
    std::vector<double> P(n * n, 0.0);
    for (int64_t i = 0; i < no; ++i)
      for (int64_t a = 0; a < nv; ++a)
        for (int64_t m = 0; m < n; ++m)
          for (int64_t u = 0; u < n; ++u)
            P[m + n * u] += Y[a + nv * i] * (C[m + n * (no + a)] * C[u + n * i] + C[m + n * i] * C[u + n * (no + a)]);
    return P;
  }
  std::vector<double> unpack(const std::vector<double>& A) const {
    std::vector<double> F(n * n);
    for (int64_t p = 0; p < n; ++p)
      for (int64_t q = 0; q < n; ++q) F[p + n * q] = packed(A, static_cast<int>(p), static_cast<int>(q));
    return F;
  }
  std::string solve(int maxit, double thr) {
    if (master) testing::internal::CaptureStdout();
    rsd_Xvo_leq(r::kVNNNN, r::kF1nn, r::kD1nn, r::kCa, r::kEa, r::kXvo, thr, r::kWvo, r::kZvoTmp, n_, no, maxit);
    return master ? testing::internal::GetCapturedStdout() : std::string();
  }
  void put_rhs(double x) {
    if (!master) return;
    std::vector<double> b(nvo, x);
    disk_write(r::kWvo, 0, b.data(), 8 * nvo);
  }
  int64_t n = 0, nv = 0, nvo = 0, npk = 0;
  static constexpr int64_t no = 5;
  std::vector<double> C, e;
};

double filler(int tag, int64_t x) { return 0.2 * std::sin(0.61 * x + 0.37 * tag) + 0.01 * tag; }

int count(const std::string& s, const std::string& what) {
  int c = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++c;
  return c;
}

TEST_F(Relaxation, CallingOrderLeavesTheClosedForms) {
  std::vector<double> Wno(n * n), D0(npk);
  for (int64_t x = 0; x < n * n; ++x) Wno[x] = filler(1, x);
  for (int64_t x = 0; x < npk; ++x) D0[x] = filler(2, x);
  if (master) {
    disk_write(r::kWno, 0, Wno.data(), 8 * n * n);
    disk_write(kD, 0, D0.data(), 8 * npk);
  }
  const int N = n_, No = no;
  rsd_Yno(kD, kW, r::kWno, r::kCa, r::kWvo, r::kEa, N, No);
  FJKNrI(r::kF1nn, kD, r::kVNNNN, N, 1);
  rsd_F1nn(r::kF1nn, r::kCa, r::kWvo, N, No);
  const std::string out = solve(64, 1e-10);
  if (master) rsd_W1vo(kW, r::kXvo, r::kEa, N, No);
  rsd_D1vo(kD, r::kCa, r::kXvo, N, No, 0, 1);
  FJKNrI(r::kF1nn, kD, r::kVNNNN, N, 1);
  rsd_W1oo(r::kF1nn, r::kCa, kW, N, No);
  if (!master) return;
  EXPECT_EQ(count(out, "did not converge"), 0) << out;

  // L = C^T Wno and the rotations of the two diagonal blocks.
  std::vector<double> L(n * n, 0.0);
  for (int64_t p = 0; p < n; ++p)
    for (int64_t q = 0; q < n; ++q)
      for (int64_t m = 0; m < n; ++m) L[p + n * q] += C[m + n * p] * Wno[m + n * q];
  auto same_block = [&](int64_t p, int64_t q) { return (p < no) == (q < no); };
  std::vector<double> z(n * n, 0.0), w(n * n, 0.0);
  for (int64_t p = 0; p < n; ++p)
    for (int64_t q = 0; q < n; ++q) {
      if (!same_block(p, q)) continue;
      w[p + n * q] = -0.25 * (L[p + n * q] + L[q + n * p]);
      if (p != q) {
        z[p + n * q] = -0.5 * (L[p + n * q] - L[q + n * p]) / (e[p] - e[q]);
        w[p + n * q] -= 0.5 * (e[p] + e[q]) * z[p + n * q];
      }
    }
  std::vector<double> D1 = unpack(D0);  // D after rsd_Yno
  for (int64_t m = 0; m < n; ++m)
    for (int64_t u = 0; u < n; ++u)
      for (int64_t p = 0; p < n; ++p)
        for (int64_t q = 0; q < n; ++q) D1[m + n * u] += C[m + n * p] * z[p + n * q] * C[u + n * q];
  const std::vector<double> G1 = G(D1);
  std::vector<double> b(nvo);
  for (int64_t i = 0; i < no; ++i)
    for (int64_t a = 0; a < nv; ++a)
      b[a + nv * i] = 0.5 * (L[(no + a) + n * i] - L[i + n * (no + a)]) + mo(G1, no + a, i);
  std::vector<double> X(nvo);
  disk_read(r::kXvo, 0, X.data(), 8 * nvo);
  // The response equations hold.
  const std::vector<double> GX = G(d1(X));
  double res = 0.0, bmax = 0.0;
  for (int64_t i = 0; i < no; ++i)
    for (int64_t a = 0; a < nv; ++a) {
      const double r_ai = (e[no + a] - e[i]) * X[a + nv * i] + mo(GX, no + a, i) + b[a + nv * i];
      res = std::max(res, std::abs(r_ai));
      bmax = std::max(bmax, std::abs(b[a + nv * i]));
    }
  EXPECT_GT(bmax, 0.05);
  EXPECT_LT(res, 1e-9);
  // D and W as the calling order leaves them.
  std::vector<double> Dwant = D1;
  const std::vector<double> DX = d1(X);
  for (int64_t x = 0; x < n * n; ++x) Dwant[x] += DX[x];
  const std::vector<double> Gf = G(Dwant);
  std::vector<double> Dgot(npk), Wgot(npk);
  disk_read(kD, 0, Dgot.data(), 8 * npk);
  disk_read(kW, 0, Wgot.data(), 8 * npk);
  double dd = 0.0, dw = 0.0;
  for (int64_t p = 0; p < n; ++p)
    for (int64_t q = 0; q <= p; ++q) {
      dd = std::max(dd, std::abs(Dgot[p * (p + 1) / 2 + q] - Dwant[p + n * q]));
      double want;
      if (p < no)
        want = w[p + n * q] - mo(Gf, p, q);
      else if (q >= no)
        want = w[p + n * q];
      else
        want = -0.5 * L[q + n * p] - e[q] * X[(p - no) + nv * q];
      dw = std::max(dw, std::abs(Wgot[p * (p + 1) / 2 + q] - want));
    }
  EXPECT_LT(dd, 1e-11);
  EXPECT_LT(dw, 1e-10);
}

TEST_F(Relaxation, SolverAtItsLimitGivesNoResult) {
  // The stop ends the whole group: one process only.
  if (Nproc > 1) return;
  put_rhs(0.01);
  QV_EXPECT_STOP(rsd_Xvo_leq(r::kVNNNN, r::kF1nn, r::kD1nn, r::kCa, r::kEa, r::kXvo, 1e-30, r::kWvo, r::kZvoTmp, n_,
                             no, 2),
                 " it.  1: .* orbital response not converged in 2 iterations: no energy is given as a result");
}

TEST_F(Relaxation, SolverEdges) {
  struct Case {
    const char* what;
    double rhs;
    int maxit;
    double thr;
    int lines;           // iteration lines
    const char* notice;  // the one-line notice, or null
    bool zero;           // X stays exactly zero
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case c : {Case{"zero right-hand side", 0.0, 64, 1e-10, 1, nullptr, true},
                       Case{"not a number", nan, 64, 1e-10, 1, "not a number at it=0", false},
                       Case{"no iterations", 0.01, 0, 1e-10, 0, nullptr, true}}) {
    SCOPED_TRACE(c.what);
    put_rhs(c.rhs);
    if (master) {  // X starts nonzero: the solver must reset it
      std::vector<double> x(nvo, 1.0);
      disk_write(r::kXvo, 0, x.data(), 8 * nvo);
    }
    const std::string out = solve(c.maxit, c.thr);
    if (!master) continue;
    EXPECT_EQ(count(out, " it. "), c.lines) << out;
    if (c.notice != nullptr) {
      EXPECT_EQ(count(out, c.notice), 1) << out;
    } else {
      EXPECT_EQ(count(out, "rsd_Xvo_leq:"), 0) << out;
    }
    std::vector<double> X(nvo);
    disk_read(r::kXvo, 0, X.data(), 8 * nvo);
    if (c.zero) {
      EXPECT_TRUE(std::all_of(X.begin(), X.end(), [](double v) { return v == 0.0; }));
    } else if (c.rhs == c.rhs) {
      EXPECT_TRUE(std::any_of(X.begin(), X.end(), [](double v) { return v != 0.0; }));
    }
  }
}

TEST(Divoo2, DegenerateAndSymmetricBlocks) {
  const int n = 3;
  const double e[3] = {-1.0, -1.0 + 1e-13, 0.5};
  const double L[9] = {0.3, -0.2, 0.7, 0.4, 0.1, -0.5, 0.9, 0.6, -0.8};
  double z[9], w[9];
  divoo2(z, w, L, e, n, 1e-12);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) {
      SCOPED_TRACE(testing::Message() << p << ", " << q);
      EXPECT_EQ(z[p + n * q], z[q + n * p]);
      EXPECT_EQ(w[p + n * q], w[q + n * p]);
      const bool degenerate = p == q || (p < 2 && q < 2);
      const double zw = degenerate ? 0.0 : -0.5 * (L[p + n * q] - L[q + n * p]) / (e[p] - e[q]);
      EXPECT_DOUBLE_EQ(z[p + n * q], zw);
      EXPECT_DOUBLE_EQ(w[p + n * q], -0.25 * (L[p + n * q] + L[q + n * p]) - 0.5 * (e[p] + e[q]) * zw);
    }
  // A symmetric L: no rotation and w = -L / 2.
  const double S[9] = {0.3, -0.2, 0.7, -0.2, 0.1, -0.5, 0.7, -0.5, -0.8};
  divoo2(z, w, S, e, n, 1e-12);
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(z[x], 0.0);
    EXPECT_DOUBLE_EQ(w[x], -0.5 * S[x]);
  }
}

}  // namespace
}  // namespace qv::orbital_relaxation_test
