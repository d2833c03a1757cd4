// First-order terms of CASSCF under an orbital rotation C1 = C kappa: every
// quantity of the CI step differentiated along C + e C1 at fixed CI
// densities (checked by central differences of the CI step's own routines
// in the tests). (m x|n y) with two active indices comes from the
// exchange-type record: Kt^{ab}[m, n] = (m b|n a) for a >= b.
#include "correlation/casscf/response_terms.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "correlation/casscf/ci_step.hpp"
#include "correlation/casscf/record_access.hpp"
#include "correlation/casscf/string_response.hpp"
#include "correlation/fci/explicit_ci.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

using casscf::read_doubles;
using casscf::write_doubles;

namespace {


// (packed symmetric N x N) times column x.
double row_dot(const std::vector<double>& A, int64_t m, const double* x, int N) {
  double s = 0;
  // One element of the product, row m. The pair comes with m on either side of n, so packed_index
  // has to order it, as one triangle alone is stored.
  for (int n = 0; n < N; ++n) s += A[packed_index(m, n)] * x[n];
  return s;
}

}  // namespace

// Differentiates C_occ C_occ^T by the product rule, c c1^T + c1 c^T, which is symmetric, so the
// lower triangle is enough. The inactive part fills the first M elements of D1nn and the active
// part, weighted with D0, the next M. With nc = 0 the first half is zero. The master does the work
// and writes the record; the other processes return at once, as in the mc routines below.
void mcD1nn(const char* D1nn, const char* C, const char* C1, const char* D0, int N, int nc, int no) {
  if (!master) return;
  const int64_t M = packed_size(N);
  const std::vector<double> c = read_doubles(C, 0, int64_t{N} * N), c1 = read_doubles(C1, 0, int64_t{N} * N), d = read_doubles(D0, 0, packed_size(no));
  std::vector<double> out(2 * M, 0.0);
  for (int m = 0; m < N; ++m)
    for (int n = 0; n <= m; ++n) {
      double a = 0, b = 0;
      for (int i = 0; i < nc; ++i)
        a += c[int64_t{i} * N + m] * c1[int64_t{i} * N + n] + c1[int64_t{i} * N + m] * c[int64_t{i} * N + n];
      for (int t = 0; t < no; ++t)
        for (int u = 0; u < no; ++u) {
          const double x = d[packed_index(t, u)];
          b += x * (c[int64_t{nc + t} * N + m] * c1[int64_t{nc + u} * N + n] +
                    c1[int64_t{nc + t} * N + m] * c[int64_t{nc + u} * N + n]);
        }
      out[packed_size(m) + n] = a;
      // Both halves are on the scale of one per doubly occupied orbital: an active orbital with d
      // = 2 gets 0.5 * 2 = 1, the weight an inactive one has in a.
      out[M + packed_size(m) + n] = 0.5 * b;
    }
  write_doubles(D1nn, 0, out);
}

void mcH1oo(const char* H1, const char* FI, const char* F1, const char* C, const char* C1, int N, int nc, int no) {
  if (!master) return;
  const int64_t M = packed_size(N);
  const std::vector<double> fi = read_doubles(FI, 0, M), f1a = read_doubles(F1, 0, M);
  const std::vector<double> ca = read_doubles(C, int64_t{N} * nc, int64_t{N} * no), c1 = read_doubles(C1, int64_t{N} * nc, int64_t{N} * no);
  std::vector<double> out(packed_size(no));
  for (int t = 0; t < no; ++t)
    for (int u = 0; u <= t; ++u) {
      double s = 0;
      for (int m = 0; m < N; ++m) {
        s += ca[int64_t{t} * N + m] * row_dot(fi, m, c1.data() + int64_t{u} * N, N);
        s += c1[int64_t{t} * N + m] * row_dot(fi, m, ca.data() + int64_t{u} * N, N);
        s += ca[int64_t{t} * N + m] * row_dot(f1a, m, ca.data() + int64_t{u} * N, N);
      }
      out[packed_size(t) + u] = s;
    }
  write_doubles(H1, 0, out);
}

// Change of (mv|tu) with the AO index m held fixed: v, t and u are replaced by their first-order
// orbitals in turn. Kt is held whole in memory (Y N N doubles, 11.5 MB for N = 200, no = 8), while
// Jt is read one pair at a time.
void mcR1nooo(const char* R1, const char* Jt, const char* Kt, const char* C1, int N, int nc, int no) {
  if (!master) return;
  const int64_t M = packed_size(N), NN = int64_t{N} * N, Y = packed_size(no);
  const std::vector<double> c1 = read_doubles(C1, int64_t{N} * nc, int64_t{N} * no), K = read_doubles(Kt, 0, Y * NN);
  // (m x|n y), x and y active.
  auto X = [&](int m, int x, int n, int y) {
    // Swapping the electrons, (m x|n y) = (n y|m x), lets one stored block serve both orders. x =
    // 0, y = 1 and x = 1, y = 0 both read block 1, the second with m and n exchanged.
    return y >= x ? K[(packed_size(y) + x) * NN + int64_t{n} * N + m] : K[(packed_size(x) + y) * NN + int64_t{m} * N + n];
  };
  std::vector<double> r(int64_t{N} * no);
  for (int t = 0; t < no; ++t)
    for (int u = 0; u <= t; ++u) {
      const int64_t tu = packed_size(t) + u;
      const std::vector<double> J = read_doubles(Jt, tu * M, M);
      for (int v = 0; v < no; ++v)
        for (int m = 0; m < N; ++m) {
          // (m v1|tu) from the Coulomb-type record; the loop below adds (mv|t1 u) and (mv|t u1),
          // where the turned orbital sits in the other electron's pair and needs X.
          double s = row_dot(J, m, c1.data() + int64_t{v} * N, N);
          for (int l = 0; l < N; ++l)
            s += X(m, v, l, u) * c1[int64_t{t} * N + l] + X(m, v, l, t) * c1[int64_t{u} * N + l];
          r[int64_t{v} * N + m] = s;
        }
      write_doubles(R1, tu * N * no, r);
    }
}

// Turns each of the four indices of (tu|vw) once. It takes the unchanged R, not the R1 of
// mcR1nooo, because the remaining AO index is the one contracted with C1.
void mcR1oooo(const char* R1oooo, const char* R, const char* C1, int N, int nc, int no) {
  if (!master) return;
  const int64_t Y = packed_size(no);
  const std::vector<double> c1 = read_doubles(C1, int64_t{N} * nc, int64_t{N} * no), r = read_doubles(R, 0, Y * N * no);
  // M_ab[v, w] = (ab|v1 w) + (ab|v w1) = sum_m C1_mv R_ab[m, w] + C1_mw R_ab[m, v].
  auto Mab = [&](int64_t ab, int v, int w) {
    double s = 0;
    const double* R_ab = r.data() + ab * N * no;
    for (int m = 0; m < N; ++m)
      s += c1[int64_t{v} * N + m] * R_ab[int64_t{w} * N + m] + c1[int64_t{w} * N + m] * R_ab[int64_t{v} * N + m];
    return s;
  };
  std::vector<double> out(packed_size(Y));
  for (int t = 0; t < no; ++t)
    for (int u = 0; u <= t; ++u)
      for (int v = 0; v < no; ++v)
        for (int w = 0; w <= v; ++w) {
          const int64_t tu = packed_size(t) + u, vw = packed_size(v) + w;
          // Pairs are packed again as tu >= vw. For no = 2 the pairs 00, 10, 11 are 0, 1, 2, and
          // (11|10) goes to element 3 + 1 = 4 of 6.
          if (vw > tu) continue;
          // The first term turns v and w, the second t and u through (tu|vw) = (vw|tu); for tu =
          // vw the two are equal and both are needed.
          out[packed_size(tu) + vw] = Mab(tu, v, w) + Mab(vw, t, u);
        }
  write_doubles(R1oooo, 0, out);
}

// One-electron and Fock part of the change of G, orbital after orbital: the inactive columns
// first, then the active ones. It writes G1 from its start, so it must precede the mcGnooo calls
// that bring in the two-electron active terms.
void mcG1no(const char* G1, const char* FI, const char* F0, const char* F1, const char* Fnn1, const char* C,
            const char* C1, const char* D0, const char* D1, int N, int nc, int no, int same_state) {
  if (!master) return;
  const int64_t M = packed_size(N);
  const std::vector<double> fi = read_doubles(FI, 0, M), f0 = read_doubles(F0, 0, M), f1 = read_doubles(F1, 0, 2 * M), fn = read_doubles(Fnn1, 0, M);
  const std::vector<double> c = read_doubles(C, 0, int64_t{N} * (nc + no)), c1 = read_doubles(C1, 0, int64_t{N} * (nc + no));
  const std::vector<double> d0 = read_doubles(D0, 0, packed_size(no)), d1 = read_doubles(D1, 0, packed_size(no));
  std::vector<double> S(M), f1a(f1.begin(), f1.begin() + M);
  // With same_state set, S is the whole change of F0: the turned active orbitals (second half of
  // F1), the CI-response density (Fnn1) and the turned inactive orbitals (first half of F1).
  for (int64_t k = 0; k < M; ++k) S[k] = f1[M + k] + fn[k] + (same_state ? f1a[k] : 0.0);
  std::vector<double> g(int64_t{N} * (nc + no), 0.0);
  for (int i = 0; i < nc; ++i)
    for (int m = 0; m < N; ++m)
      g[int64_t{i} * N + m] = row_dot(f0, m, c1.data() + int64_t{i} * N, N) + row_dot(S, m, c.data() + int64_t{i} * N, N);
  // A = F^I C1_A + F1a C_A, B = F^I C_A.
  std::vector<double> A(int64_t{N} * no), B(int64_t{N} * no);
  for (int u = 0; u < no; ++u)
    for (int m = 0; m < N; ++m) {
      A[int64_t{u} * N + m] = row_dot(fi, m, c1.data() + int64_t{nc + u} * N, N) +
                              row_dot(same_state ? f1a : fn, m, c.data() + int64_t{nc + u} * N, N);
      B[int64_t{u} * N + m] = row_dot(fi, m, c.data() + int64_t{nc + u} * N, N);
    }
  for (int t = 0; t < no; ++t)
    for (int m = 0; m < N; ++m) {
      double s = 0;
      for (int u = 0; u < no; ++u)
        s += A[int64_t{u} * N + m] * d0[packed_index(u, t)] + B[int64_t{u} * N + m] * d1[packed_index(u, t)];
      // The 0.5 puts the active columns on the scale of the inactive ones: an orbital with density
      // 2 enters with weight 1.
      g[int64_t{nc + t} * N + m] = 0.5 * s;
    }
  write_doubles(G1, 0, g);
}

// Hessian-type product: from the orbital change C1 to the change G1 of G, with the CI response
// included when it is computed. Each step reads records the earlier ones wrote, so the order
// matters. Every process has to enter, as the Fock build and the CI routines are called outside
// the master test.
void YCASSCF(const char* V, const char* C, const char* C1, const char* G1, const char* H1, const char* R1oooo,
             const char* Hoo, const char* Roooo, const char* D0, const char* P0, const char* D1, const char* P1, const char* FI, const char* F0,
             const char* F1, const char* Fnn1, const char* D1nn, const char* Jt, const char* Kt, const char* R,
             const char* R1, const char* TCI, const char* ECI, const double* weights, int N, int nc, int no, int na,
             int nb, int K, int m, int sA, int sB, int restricted, int explicit_ci, int respond) {
  mcD1nn(D1nn, C, C1, D0, N, nc, no);
  timer("Integral Transformation", '-');
  // The 2 stands for the two halves of D1nn. mcH1oo reads the first resulting matrix only, mcG1no
  // both.
  FJKNrI(F1, D1nn, V, N, 2);
  timer("Integral Transformation", '+');
  mcH1oo(H1, FI, F1, C, C1, N, nc, no);
  mcR1nooo(R1, Jt, Kt, C1, N, nc, no);
  mcR1oooo(R1oooo, R, C1, N, nc, no);
  timer("Configuration Interaction", '-');
  // The CI relaxes where its matrix is explicit, and on the string CI where asked.
  if (explicit_ci) {
    // An explicit CI takes this branch whatever respond says; K limits it only when restricted is
    // set.
    E1FCINN(H1, R1oooo, Hoo, Roooo, TCI, ECI, D1, P1, weights, na, nb, no, restricted ? K : -1, m, sA, sB);
  } else if (respond) {
    string_ci_response(H1, R1oooo, Hoo, Roooo, TCI, ECI, D1, P1, weights, na, nb, no, K, m);
  } else if (master) {
    const int64_t Y = packed_size(no);
    // Without a CI response D1 and P1 still have to be written, since the steps below read them
    // and would otherwise pick up the densities of an earlier call. For no = 4 that is 10 and 55
    // zeros.
    write_doubles(D1, 0, std::vector<double>(Y, 0.0));
    write_doubles(P1, 0, std::vector<double>(packed_size(Y), 0.0));
  }
  timer("Configuration Interaction", '+');
  // Needs the D1 just made, and has to come before mcG1no, which reads Fnn1.
  mcFnnoo(Fnn1, Jt, Kt, D1, N, no);
  mcG1no(G1, FI, F0, F1, Fnn1, C, C1, D0, D1, N, nc, no, sA == sB);
  // Product rule for the two-electron term: changed integrals with the averaged density here,
  // unchanged integrals with the CI-response density in the next call.
  mcGnooo(G1, R1, P0, N, nc, no);
  mcGnooo(G1, R, P1, N, nc, no);
}

}  // namespace qv
