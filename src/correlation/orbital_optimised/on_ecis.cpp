// The open-shell singles matrix (on_ecis.hpp): Fa, Fb as in the open-shell
// Hartree-Fock with the core in both densities, the Fock blocks over the
// non-core classes, and each column the product of the open-shell Fock
// singles kernel with a unit vector. The matrix is symmetric (every coupling
// enters both blocks it joins with the same Fock element). Only the Fock
// operator enters: with canonical closed-shell orbitals it is diagonal and
// holds every orbital-energy difference twice.
// Tests: tests/decks/correlation/ao_bench_cis_water.
#include "correlation/orbital_optimised/on_ecis.hpp"

#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_access.hpp"

namespace qv {

void on_ECIS(const char* H, const char* V, const char* orbitals, int N, int Nc, int No, int Ns) {
  using I = int64_t;
  const I n = N, n2 = n * n, o = No, s = Ns, v = I{N} - Nc - No - Ns;
  const I m = o * s + 2 * o * v + s * v;
  const I blocks = 2 * o * o + o * s + 2 * s * s + s * v + 2 * v * v;
  double* h = arena_alloc<double>(6 * n2 + n2 * n2 + blocks + 2 * m * m + m * (m + 1) / 2 + 3 * m + 1);
  double* w = h + n2;
  double* C = w + n2 * n2;
  double* Da = C + n2;
  double* Db = Da + n2;
  double* Fa = Db + n2;
  double* Fb = Fa + n2;
  double* p = Fb + n2;
  auto take = [&p](I size) {
    double* q = p;
    p += size;
    return q;
  };
  double *Fa_oo = take(o * o), *Fb_oo = take(o * o), *Fa_os = take(o * s), *Fa_ss = take(s * s),
         *Fb_ss = take(s * s), *Fb_sv = take(s * v), *Fa_vv = take(v * v), *Fb_vv = take(v * v);
  double *M = take(m * m), *U = take(m * m), *packed = take(m * (m + 1) / 2), *x = take(m), *y = take(m),
         *e = take(m);
  read_doubles(H, 0, h, n2);
  read_doubles(V, 0, w, n2 * n2);
  read_doubles(orbitals, 0, C, n2);
  mulmm(C, C, Db, N, Nc + No, N, 1.0, 0.0, 1, -1, 1);
  for (I q = 0; q < n2; ++q) Da[q] = Db[q];
  if (Ns > 0) mulmm(C + I{Nc + No} * n, C + I{Nc + No} * n, Da, N, Ns, N, 1.0, 1.0, 1, -1, 1);
  for (I q = 0; q < n2; ++q) Fa[q] = h[q];
  rnci_FJ(Fa, Da, w, N, 1.0);
  rnci_FJ(Fa, Db, w, N, 1.0);
  for (I q = 0; q < n2; ++q) Fb[q] = Fa[q];
  rnci_FK(Fa, Da, w, N, 1.0);
  rnci_FK(Fb, Db, w, N, 1.0);
  const double* Co = C + I{Nc} * n;
  const double* Cs = Co + o * n;
  const double* Cv = Cs + s * n;
  const int No_ = int(o), Ns_ = int(s), Nv = int(v);
  rnci_Fij(Fa_oo, Fa, Co, Co, N, No_, No_, 0);
  rnci_Fij(Fb_oo, Fb, Co, Co, N, No_, No_, 0);
  rnci_Fij(Fa_os, Fa, Cs, Co, N, Ns_, No_, 0);
  rnci_Fij(Fa_ss, Fa, Cs, Cs, N, Ns_, Ns_, 0);
  rnci_Fij(Fb_ss, Fb, Cs, Cs, N, Ns_, Ns_, 0);
  rnci_Fij(Fb_sv, Fb, Cv, Cs, N, Nv, Ns_, 0);
  rnci_Fij(Fa_vv, Fa, Cv, Cv, N, Nv, Nv, 0);
  rnci_Fij(Fb_vv, Fb, Cv, Cv, N, Nv, Nv, 0);
  const I at_ov1 = o * s, at_ov2 = at_ov1 + o * v, at_sv = at_ov2 + o * v;
  for (I col = 0; col < m; ++col) {
    for (I q = 0; q < m; ++q) x[q] = y[q] = 0.0;
    x[col] = 1.0;
    oci_H1T1(y, y + at_ov1, y + at_ov2, y + at_sv, x, x + at_ov1, x + at_ov2, x + at_sv, Fa_oo, Fb_oo, Fa_os, Fa_ss,
             Fb_ss, Fb_sv, Fa_vv, Fb_vv, No_, Ns_, Nv);
    for (I q = 0; q < m; ++q) M[q + m * col] = y[q];
  }
  std::printf("H:\n");
  prmat(M, int(m), int(m), 8);
  submat(packed, M, int(m), int(m), 0, 0, 0, int(m), int(m), 0);
  jacdiag(packed, U, e, int(m), 0);
  std::printf("E:\n");
  for (I q = 0; q < m; ++q) std::printf(" %.8lf", e[q]);
  std::printf("\nC:\n");
  prmat(U, int(m), int(m), 8);
  std::fflush(stdout);
  arena_free(h);
}

}  // namespace qv
