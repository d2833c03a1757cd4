// The orbital steps of the MCSCF driver (mcscf_steps.hpp). All matrices are
// small (N x N at most): the master forms them alone from its records.
#include "correlation/mcscf/mcscf_steps.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// The occupation-weighted differences of the preconditioner are raised to
// this one by one: a shift of the whole block, as for the plain differences,
// would lift every one of them by the (vanishing) ones of the nearly doubly
// occupied orbitals.
constexpr double kOccupiedFloor = 0.05;

using Vec = std::vector<double>;

Vec read(const char* name, int64_t offset, int64_t count) {
  Vec x(std::max<int64_t>(count, 1));
  if (count > 0) disk_read(name, 8 * offset, x.data(), 8 * count);
  return x;
}

void write(const char* name, int64_t offset, const Vec& x, int64_t count) {
  if (count > 0) disk_write(name, 8 * offset, x.data(), 8 * count);
}

// C (n x m) = alpha op(A) op(B) + beta C; empty products leave C scaled.
void mm(const double* A, const double* B, double* C, int n, int k, int m, double alpha, double beta, int ca, int cb,
        int cc) {
  if (n <= 0 || m <= 0) return;
  if (k <= 0) {
    const int64_t size = cc == kStorePacked ? packed_size(m) : int64_t{n} * m;
    for (int64_t e = 0; e < size; ++e) C[e] = beta == 0.0 ? 0.0 : beta * C[e];
    return;
  }
  mulmm(A, B, C, n, k, m, alpha, beta, ca, cb, cc);
}

// X^T F X (packed) of the m columns X, F packed N x N.
Vec sandwich(const Vec& F, const double* X, int N, int m) {
  Vec FX(std::max<int64_t>(int64_t{N} * m, 1)), S(std::max<int64_t>(packed_size(m), 1));
  mm(F.data(), X, FX.data(), N, N, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  mm(X, FX.data(), S.data(), m, N, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  return S;
}

// Columns X (N x m) turned to the eigenvectors of X^T F X (ascending); the eigenvalues into w.
void canonical(const Vec& F, double* X, double* w, int N, int m) {
  if (m <= 0) return;
  Vec S = sandwich(F, X, N, m), V(int64_t{m} * m), Y(int64_t{N} * m);
  diagm(S.data(), V.data(), w, m);
  mm(X, V.data(), Y.data(), N, m, m, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  std::copy(Y.begin(), Y.end(), X);
}

}  // namespace

void mcGnoI(const char* Gno, const char* Fc, const char* Fo, const char* C, const char* gamma, int N, int Nc, int No) {
  if (!master) return;
  const int64_t n = N, P = packed_size(n);
  Vec Ca = read(C, n * Nc, n * No), fc = read(Fc, 0, P), F = read(Fo, 0, P), g = read(gamma, 0, packed_size(No));
  Vec Ga = read(Gno, n * Nc, n * No), FC(std::max<int64_t>(n * No, 1));
  for (int64_t e = 0; e < P; ++e) F[e] += fc[e];
  write(Fo, 0, F, P);
  mm(fc.data(), Ca.data(), FC.data(), N, N, No, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  mm(FC.data(), g.data(), Ga.data(), N, No, No, 0.5, 1.0, kStoreFull, kStorePacked, kStoreFull);
  write(Gno, n * Nc, Ga, n * No);
}

void mcGvoI(const char* G, const char* Z, const char* Zd, const char* Gno, const char* F, const char* C, const char* e,
            double* g, int N, int Nc, int No, int na, int nb, int first, const double* occupations) {
  const int Nv = N - Nc - No;
  const int64_t n = N, I = packed_size(No), L = int64_t{Nc} * No + I + int64_t{Nc} * Nv + int64_t{No} * Nv;
  double gmax = 0.0;
  if (master) {
    Vec Cn = read(C, 0, n * n), f = read(F, 0, packed_size(n)), Ga = read(Gno, n * Nc, n * No);
    Vec eps = read(e, 0, n);
    double* Cc = Cn.data();
    double* Cact = Cc + n * Nc;
    double* Cv = Cact + n * No;
    if (first != 0) {
      canonical(f, Cc, eps.data(), N, Nc);
      for (int t = 0; t < No; ++t) {
        double s = 0.0;
        for (int64_t mu = 0; mu < n; ++mu) s += Cact[mu + n * t] * Ga[mu + n * t];
        eps[Nc + t] = s;
      }
      canonical(f, Cv, eps.data() + Nc + No, N, Nv);
      write(C, 0, Cn, n * n);
      write(e, 0, eps, n);
    }
    Vec FCc(std::max<int64_t>(n * Nc, 1)), X(std::max<int64_t>(L, 1), 0.0);
    mm(f.data(), Cc, FCc.data(), N, N, Nc, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    double* xca = X.data();
    double* xaa = xca + int64_t{Nc} * No;
    double* xcv = xaa + I;
    double* xav = xcv + int64_t{Nc} * Nv;
    mm(Cact, FCc.data(), xca, No, N, Nc, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    mm(Ga.data(), Cc, xca, No, N, Nc, -1.0, 1.0, kStoreTransposed, kStoreFull, kStoreFull);
    Vec M(std::max<int64_t>(int64_t{No} * No, 1));
    mm(Cact, Ga.data(), M.data(), No, N, No, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    auto group = [&](int t) { return t < nb ? 0 : t < na ? 1 : 2; };
    for (int t = 0; t < No; ++t)
      for (int u = 0; u <= t; ++u)
        xaa[packed_size(t) + u] = group(t) == group(u) ? 0.0 : M[t + int64_t{No} * u] - M[u + int64_t{No} * t];
    mm(Cv, FCc.data(), xcv, Nv, N, Nc, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    mm(Cv, Ga.data(), xav, Nv, N, No, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    write(Gno, 0, FCc, n * Nc);
    write(G, 0, X, L);
    for (int64_t k = 0; k < L; ++k) gmax = std::max(gmax, std::abs(X[k]));
    if (first != 0) {
      // 1 / (d + s) per block, s lifting the smallest difference of the block to 1/8.
      Vec A(std::max<int64_t>(L, 1)), Ad(std::max<int64_t>(L, 1));
      int64_t at = 0;
      // With floor > 0 each difference is raised to the floor alone instead.
      // Ad keeps the plain differences of the block (plain, as A has them
      // where no occupations are given).
      auto block = [&](int rows, int cols, auto diff, auto plain, bool triangle, double floor = 0.0) {
        const int64_t start = at;
        double m = 1e300, md = 1e300;
        for (int q = 0; q < cols; ++q)
          for (int p = 0; p < (triangle ? q + 1 : rows); ++p) {
            A[at] = diff(p, q);
            Ad[at] = plain(p, q);
            m = std::min(m, A[at]);
            md = std::min(md, Ad[at]);
            ++at;
          }
        const double s = m > 0.125 ? 0.0 : 0.125 - m, sd = md > 0.125 ? 0.0 : 0.125 - md;
        for (int64_t k = start; k < at; ++k) {
          A[k] = 1.0 / (floor > 0.0 ? std::max(A[k], floor) : A[k] + s);
          Ad[k] = 1.0 / (Ad[k] + sd);
        }
      };
      const double* ec = eps.data();
      const double* ea = ec + Nc;
      const double* ev = ea + No;
      // The active energies C_t^T G_t carry half the occupation n_t, which
      // the plain differences leave out of the curvature: with occupations,
      // (1 - n_t/2)(f_t - e_i) into an active orbital, f_t = C_t^T F C_t, and
      // (n_t/2) e_a - C_t^T G_t out of it. One excited state's active
      // orbitals lie far from 2 and 0 (HOF 6-31G, CAS(4,4), state 1: 251
      // iterations with the plain differences, 122 with these); a ground
      // state's near 2 (AlF cc-pVDZ, CAS(6,6), 1.98 and 1.93: 330 and 100).
      const double* o = occupations;
      const auto ca = [&](int t, int i) { return ea[t] - ec[i]; };
      const auto av = [&](int a, int t) { return ev[a] - ea[t]; };
      if (o == nullptr) {
        block(No, Nc, ca, ca, false);
      } else {
        Vec ft(std::max(No, 1));
        for (int t = 0; t < No; ++t) ft[t] = sandwich(f, Cact + n * t, N, 1)[0];
        const auto weighted = [&](int t, int i) { return (1.0 - 0.5 * o[t]) * (ft[t] - ec[i]); };
        block(No, Nc, weighted, ca, false, kOccupiedFloor);
      }
      // The active pairs run t >= u with t slow: (t, u) at t(t+1)/2 + u.
      const auto aa = [&](int u, int t) { return ea[t] - ea[u]; };
      const auto cv = [&](int a, int i) { return ev[a] - ec[i]; };
      block(No, No, aa, aa, true);
      block(Nv, Nc, cv, cv, false);
      const auto weighted = [&](int a, int t) { return 0.5 * o[t] * ev[a] - ea[t]; };
      if (o == nullptr)
        block(Nv, No, av, av, false);
      else
        block(Nv, No, weighted, av, false, kOccupiedFloor);
      write(Z, 0, A, L);
      if (Zd != nullptr) write(Zd, 0, Ad, L);
    }
  }
  mpi_message(&gmax, 1, kMsgDouble, 0, 'b');
  *g = gmax;
}

void mcCno(const char* C, const char* gamma, int N, int Nc, int No, int na, int nb, int K, bool print) {
  if (!master) return;
  const int64_t n = N;
  Vec Ca = read(C, n * Nc, n * No), gam = read(gamma, 0, packed_size(No)), occ(std::max(No, 1));
  const bool groups = K < std::min(nb, No - nb) + std::min(na, No - na);
  const int bounds[4] = {0, groups ? nb : No, groups ? na : No, No};
  for (int k = 0; k < 3; ++k) {
    const int g0 = bounds[k], m = bounds[k + 1] - g0;
    if (m <= 0) continue;
    Vec B(packed_size(m)), V(int64_t{m} * m), Y(n * m);
    for (int t = 0; t < m; ++t)
      for (int u = 0; u <= t; ++u) B[packed_size(t) + u] = -gam[packed_index(g0 + t, g0 + u)];
    diagm(B.data(), V.data(), occ.data() + g0, m);
    mm(Ca.data() + n * g0, V.data(), Y.data(), N, m, m, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    std::copy(Y.begin(), Y.end(), Ca.begin() + n * g0);
  }
  for (int t = 0; t < No; ++t) occ[t] = -occ[t];
  if (print) {
    std::printf(" o:\n");
    prmat(occ.data(), No, 1, 8);
  }
  write(C, n * Nc, Ca, n * No);
}

void mcWnn(const char* Do, const char* Da, const char* Db, const char* D, const char* W, const char* gamma_a,
           const char* gamma_b, const char* gamma, const char* Gno, const char* C, int N, int Nc, int No) {
  if (!master) return;
  const int64_t n = N, P = packed_size(n), I = packed_size(No);
  const int no = Nc + No;
  Vec Co = read(C, 0, n * no), Go = read(Gno, 0, n * no);
  const double* Cc = Co.data();
  const double* Cact = Cc + n * Nc;
  Vec core(P), CG(std::max<int64_t>(n * No, 1));
  mm(Cc, Cc, core.data(), N, Nc, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  // Dx = c C_c C_c^T + C_a gamma_x C_a^T.
  auto density = [&](const char* gam, double c) {
    Vec g = read(gam, 0, I), out(P);
    for (int64_t e = 0; e < P; ++e) out[e] = c * core[e];
    mm(Cact, g.data(), CG.data(), N, No, No, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
    mm(CG.data(), Cact, out.data(), N, No, N, 1.0, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
    return out;
  };
  Vec total = density(gamma, 2.0);
  write(D, 0, total, P);
  for (double& x : total) x *= 0.5;
  write(Do, 0, total, P);
  write(Da, 0, density(gamma_a, 1.0), P);
  write(Db, 0, density(gamma_b, 1.0), P);
  Vec M(std::max<int64_t>(packed_size(no), 1)), CM(std::max<int64_t>(n * no, 1)), w(P);
  mm(Co.data(), Go.data(), M.data(), no, N, no, -1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  mm(Co.data(), M.data(), CM.data(), N, no, no, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
  mm(CM.data(), Co.data(), w.data(), N, no, N, 2.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  write(W, 0, w, P);
}

}  // namespace qv
