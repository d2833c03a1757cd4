// The ground-to-singles coupling (rn_e01cis.hpp). Between the determinant
// and a singlet CIS state with coefficients X (norm 1/sqrt(2) per spin
// block) the Hamiltonian element is 2 sum X_ia F_ia: it vanishes for
// Hartree-Fock orbitals (Brillouin) and measures how far other orbitals are
// from them. Its densities treat the CIS vector as fixed.
// Tests: tests/decks/correlation/ao_bench_01cis_* (zero on the SCF orbitals;
// the densities reproduce the coupling away from them).
#include "correlation/orbital_optimised/rn_e01cis.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_access.hpp"

namespace qv {

void rn_E01CIS(const char* S, const char* H, const char* V, const char* orbitals, const char* W, const char* D,
               const char* P, const char* vectors, double* E, int N, int Nc, int No) {
  using I = int64_t;
  const I n = N, n2 = n * n, o = No, v = I{N} - Nc - No, m = o * v;
  const int Nv = int(v);
  double* s = arena_alloc<double>(13 * n2 + n2 * n2 + n + o * o + v * v + o * v + 3 * m * m + m * (m + 1) / 2 + m + 1);
  double* h = s + n2;
  double* w = h + n2;
  double* C = w + n2 * n2;
  double* C1 = C + n2;
  double* U = C1 + n2;
  double* X = U + n2;
  double* D0 = X + n2;
  double* F = D0 + n2;
  double* Dm = F + n2;
  double* A = Dm + n2;
  double* Wm = A + n2;
  double* packed = Wm + n2;  // 2 N^2
  double* lambda = packed + 2 * n2;
  double* Foo = lambda + n;
  double* Fvv = Foo + o * o;
  double* Fov = Fvv + v * v;
  double* ovov = Fov + o * v;
  double* oovv = ovov + m * m;
  double* Hcis = oovv + m * m;
  double* vec = Hcis + m * (m + 1) / 2;
  double* e = vec + m * m;
  (void)e;
  read_doubles(S, 0, s, n2);
  read_doubles(H, 0, h, n2);
  read_doubles(V, 0, w, n2 * n2);
  read_doubles(orbitals, 0, C, n2);
  // C (C^T S C)^(-1/2).
  rnci_Fij(X, s, C, C, N, N, N, 0);
  submat(packed, X, N, N, 0, 0, 0, N, N, 0);
  jacdiag(packed, U, lambda, N, 0);
  normv(U, lambda, N, N, 2);
  for (I p = 0; p < n; ++p)
    for (I q = 0; q < n; ++q) {
      double t = 0.0;
      for (I k = 0; k < n; ++k) t += U[p + n * k] * U[q + n * k];
      X[p * n + q] = t;
    }
  for (I j = 0; j < n; ++j)
    for (I mu = 0; mu < n; ++mu) {
      double t = 0.0;
      for (I i = 0; i < n; ++i) t += C[mu + n * i] * X[i * n + j];
      C1[mu + n * j] = t;
    }
  const double* Co = C1 + I{Nc} * n;
  const double* Cv = Co + o * n;
  mulmm(C1, C1, D0, N, Nc + No, N, 1.0, 0.0, 1, -1, 1);
  for (I q = 0; q < n2; ++q) F[q] = h[q];
  rnci_FJ(F, D0, w, N, 2.0);
  rnci_FK(F, D0, w, N, 1.0);
  rnci_Fij(Foo, F, Co, Co, N, No, No, 0);
  rnci_Fij(Fvv, F, Cv, Cv, N, Nv, Nv, 0);
  rnci_Fij(Fov, F, Cv, Co, N, Nv, No, 0);
  rnci_Rijkl(ovov, w, Cv, Co, Cv, Co, N, Nv, No, Nv, No, 0, 0);
  rnci_Rijkl(oovv, w, Cv, Cv, Co, Co, N, Nv, Nv, No, No, 0, 0);
  double E01 = 0.0;
  if (m > 0) {
    rci_H11(Hcis, Foo, Fvv, ovov, oovv, No, Nv, 0);
    jacdiag(Hcis, vec, e, int(m), 0);
    for (I q = 0; q < m * m; ++q) vec[q] *= 0.7071067811865476;
    write_doubles(vectors, 0, vec, m * m);
    rci_S1(vec, Fov, &E01, No, Nv);
  }
  *E = E01;
  std::printf(" E01 = %15.12lf\n", E01);
  std::fflush(stdout);
  if (D != nullptr) {
    double* Y = Hcis;  // the matrix is no longer needed
    for (I q = 0; q < m; ++q) Y[q] = 2.0 * vec[q];
    for (I q = 0; q < n2; ++q) A[q] = Dm[q] = 0.0;
    rnci_Yij(Y, F, Cv, Co, A + (I{Nc} + No) * n, A + I{Nc} * n, N, Nv, No);
    rnci_Dij(Y, Dm, Cv, Co, N, Nv, No);
    write_doubles(D, 0, Dm, n2);
    double* F1 = F;  // F is no longer needed
    for (I q = 0; q < n2; ++q) F1[q] = 0.0;
    rnci_FJ(F1, Dm, w, N, 2.0);
    rnci_FK(F1, Dm, w, N, 1.0);
    for (I k = 0; k < Nc + No; ++k)
      for (I mu = 0; mu < n; ++mu) {
        double t = 0.0;
        for (I x = 0; x < n; ++x) t += F1[mu * n + x] * C1[k * n + x];
        A[k * n + mu] += 2.0 * t;
      }
    // W = -1/2 C Wmo C^T, Wmo[p][q] = (C_p . A_q + A_p . C_q) / 2.
    for (I p = 0; p < n; ++p)
      for (I q = 0; q < n; ++q) {
        double t = 0.0;
        for (I x = 0; x < n; ++x) t += C1[p * n + x] * A[q * n + x] + A[p * n + x] * C1[q * n + x];
        X[p * n + q] = 0.5 * t;
      }
    for (I q = 0; q < n2; ++q) Wm[q] = 0.0;
    rnci_Dij(X, Wm, C1, C1, N, N, N);
    for (I q = 0; q < n2; ++q) Wm[q] *= -0.5;
    write_doubles(W, 0, Wm, n2);
    for (I q = 0; q < n2 * n2; ++q) w[q] = 0.0;
    rnci_DJ(Dm, D0, w, N, 2.0);
    rnci_DK(Dm, D0, w, N, 1.0);
    write_doubles(P, 0, w, n2 * n2);
  }
  arena_free(s);
}

}  // namespace qv
