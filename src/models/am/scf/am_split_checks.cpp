// Difference checks of the split orthogonalisation and the stand-alone step
// of its reverse derivative. The checks print their matrices and return the
// largest deviation, so that a test can hold it to a bound.
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/am/scf/am_split_orthogonalisation.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

// Both S + 1e-5 dS and S - 1e-5 dS go through the full transformation, so they too must stay clear
// of its linear-dependence stops.
double am_S12ov_test(const double* S, const double* dS, int no, int nv) {
  const int N = no + nv;
  const int64_t np = packed_size(N), nn = int64_t{N} * N;
  std::vector<double> X(nn), dX(nn), Xp(nn), Xm(nn), Sp(S, S + np), Sm(S, S + np);
  am_S12ovx(X.data(), dX.data(), S, dS, no, nv);
  for (int64_t i = 0; i < np; ++i) {
    Sp[i] += 1e-5 * dS[i];
    Sm[i] -= 1e-5 * dS[i];
  }
  am_S12ov(Xp.data(), Sp.data(), no, nv);
  am_S12ov(Xm.data(), Sm.data(), no, nv);
  double mx = 0.0;
  for (int64_t i = 0; i < nn; ++i) {
    // The factor is 1/(2 * 1e-5), about 50000. Xp then holds numerical minus analytic dX, which is
    // what gets printed last.
    Xp[i] = (Xp[i] - Xm[i]) * 49999.99999999999 - dX[i];
    mx = std::fmax(mx, std::fabs(Xp[i]));
  }
  std::printf("Cx:\n");
  prmat(dX.data(), N, N, 0);
  std::printf("max=%12.10lf:\n", mx);
  prmat(Xp.data(), N, N, 0);
  return mx;
}

// N = 3 gives 6 directions, each printing its own pair of matrices. An off-diagonal direction
// moves S_ij and S_ji together, since they share one packed element.
double am_S12ov_test1(const double* S, int no, int nv) {
  const int64_t np = packed_size(no + nv);
  std::vector<double> dS(np, 0.0);
  double mx = 0.0;
  for (int64_t i = 0; i < np; ++i) {
    dS[i] = 1.0;
    mx = std::fmax(mx, am_S12ov_test(S, dS.data(), no, nv));
    // Cleared again so that the next direction has a single nonzero element.
    dS[i] = 0.0;
  }
  return mx;
}

double am_test_W12_1p(const double* S, const double* G, int no, int nv) {
  const int N = no + nv;
  const int64_t np = packed_size(N), nn = int64_t{N} * N;
  std::vector<double> X(nn), Wn(np), W(np), Sh(S, S + np);
  am_S12_1p(X.data(), S, no, nv);
  std::printf("C:\n");
  prmat(X.data(), N, N, 0);
  // E = sum X_ij G_ij with G held fixed, so dE/dX is exactly G. Each call overwrites X.
  auto energy = [&] {
    am_S12_1p(X.data(), Sh.data(), no, nv);
    double e = 0.0;
    for (int64_t i = 0; i < nn; ++i) e += X[i] * G[i];
    return e;
  };
  for (int i = 0; i < N; ++i)
    for (int k = 0; k <= i; ++k) {
      const int64_t p = packed_index(i, k);
      Sh[p] = S[p] + 1e-4;
      const double ep = energy();
      Sh[p] = S[p] - 1e-4;
      const double em = energy();
      Sh[p] = S[p];
      // 1/(2 * 1e-4) = 5000 on the diagonal. An off-diagonal step changes S_ik and S_ki at once
      // and yields 2 W_ik, hence half: ep - em = 4e-4 gives 2.0 or 1.0.
      Wn[p] = (ep - em) * (i == k ? 5000.0 : 2500.0);
    }
  am_W12_1p(W.data(), S, G, no, nv);
  double mx = 0.0;
  for (int64_t i = 0; i < np; ++i) {
    W[i] = Wn[i] - W[i];
    mx = std::fmax(mx, std::fabs(W[i]));
  }
  std::printf("W(num):\n");
  prmat(Wn.data(), N, 0, 0);
  std::printf("W(diff): max=%8.1e\n", mx);
  prmat(W.data(), N, 0, 0);
  return mx;
}

// With B = diag(d) Q this gives x_k = sum_i A(k,i) Q(k,i), the sum am_W12_1p forms inline. Every
// d_k must be nonzero.
void y12m(double* A, const double* B, double* x, const double* d, int n) {
  for (int k = 0; k < n; ++k) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += A[k + int64_t{n} * i] * B[k + int64_t{n} * i];
    x[k] = s / d[k];
    // Scaled only after x_k is formed, which needs the old row.
    for (int i = 0; i < n; ++i) A[k + int64_t{n} * i] *= d[k];
  }
}

}  // namespace qv
