// CIS(DT): for each CIS root c1 with energy w, R2 and R3 the doubles and
// triples of H c1, T = R / (D + w) and E2 = <T|R> with each distinct
// excitation once (1/4, 1/36; unrestricted 1/4, 1/4, 1 and 1/36, 1/36,
// 1/4, 1/4; closed shell rci_S2 + rci_S3 over the singlet vector scaled by
// 1/sqrt(2)). A correction that is not finite (a vanishing D + w) stops.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (a brute-force sum
// over the determinants; the three spin forms agree),
// tests/decks/correlation/[rsu]_bench_water_cis2dt.in.
#include "correlation/in_core/cis2dt_drivers.hpp"

#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "correlation/in_core/unrestricted_blocks.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

void title() {
  std::printf("\n CIS(DT):\n");
  std::fflush(stdout);
}

// The CIS roots of every spin case: A (packed, n singles) diagonalised into
// the vectors C and energies w, the first `shown` of each printed.
void cis_roots(double* A, double* C, double* w, int64_t n, int shown) {
  diagm(A, C, w, static_cast<int>(n));
  std::printf(" E:\n");
  prmat(w, 1, shown, 0);
  std::printf(" C:\n");
  prmat(C, static_cast<int>(n), shown, 0);
  std::fflush(stdout);
}

}  // namespace

void s_ECIS2DT(const char* const in[9], int No, int Nv, int NE) {
  const int64_t o = No, v = Nv, Ns = o * v, Nd = Ns * Ns, Nt = Nd * Ns;
  title();
  // Foo, Fvo, Fvv, Rvooo, Rvvoo, Rvovo, Rvvvo; c1, T2, T3, R2, R3; A, C, w.
  const int used[7] = {0, 1, 2, 4, 5, 6, 7};
  const int64_t size[15] = {o * o, Ns, v * v, Ns * o * o, Nd, Nd, v * v * Ns, Ns, Nd, Nt, Nd, Nt,
                            packed_size(Ns), Ns * Ns, Ns};
  double* p[15];
  double* wb = arena_carve(p, 15, [&](int k) { return size[k]; });
  for (int k = 0; k < 7; ++k) disk_read(in[used[k]], 0, p[k], 8 * size[k]);
  const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Rvooo = p[3], *Rvvoo = p[4], *Rvovo = p[5], *Rvvvo = p[6];
  double *T2 = p[8], *T3 = p[9], *R2 = p[10], *R3 = p[11], *A = p[12], *C = p[13], *w = p[14];
  sci_H11(A, Foo, Fvv, Rvovo, No, Nv);
  cis_roots(A, C, w, Ns, NE - 1);
  for (int n = 1; n < NE; ++n) {
    const double* c1 = C + Ns * (n - 1);
    const double e1 = w[n - 1];
    clear(R2, Nd, 0.0);
    clear(R3, Nt, 0.0);
    sci_H2T1(R2, c1, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H3T1(R3, c1, Rvvoo, No, Nv);
    clear(T2, Nd, 0.0);
    clear(T3, Nt, 0.0);
    sci_T2(T2, R2, Foo, Fvv, e1, No, Nv);
    sci_T3(T3, R3, Foo, Fvv, e1, No, Nv);
    const double e2 = ic_finite("s_ECIS2DT", 0.25 * dot(T2, R2, Nd) + dot(T3, R3, Nt) / 36.0);
    std::printf(" E1=%12.8lf, E2=%12.8lf\n", e1, e2);
    std::fflush(stdout);
  }
  arena_free(wb);
}

void u_ECIS2DT(const char* const in[27], int Noa, int Nob, int Nva, int Nvb, int NE) {
  const int64_t oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  title();
  // The 21 inputs of the correction: Fooa ... Fvvb, Rvoooaa ... Rvoooba,
  // Rvvooaa ... Rvvooab, Rvovoaa ... Rvovoba, Rvvvoaa ... Rvvvoba (u_ECISD's 0-5, 9-23).
  int used[21];
  for (int k = 0; k < 6; ++k) used[k] = k;
  for (int k = 6; k < 21; ++k) used[k] = k + 3;
  int64_t all[27];
  uci_in_sizes(all, Noa, Nob, Nva, Nvb);
  const int64_t sa = va * oa, sb = vb * ob, K = sa + sb;
  const int64_t d[3] = {sa * sa, sb * sb, sa * sb};
  const int64_t t[4] = {sa * sa * sa, sb * sb * sb, sa * sa * sb, sa * sb * sb};
  const int64_t Nd = d[0] + d[1] + d[2], Nt = t[0] + t[1] + t[2] + t[3];
  int64_t size[21 + 8];
  for (int k = 0; k < 21; ++k) size[k] = all[used[k]];
  const int64_t rest[8] = {Nd, Nt, Nd, Nt, packed_size(K), K * K, K, 0};
  for (int k = 0; k < 8; ++k) size[21 + k] = rest[k];
  double* p[29];
  double* wb = arena_carve(p, 29, [&](int k) { return size[k]; });
  for (int k = 0; k < 21; ++k) disk_read(in[used[k]], 0, p[k], 8 * size[k]);
  double* const* b = p;  // b[0..5] Fock, b[6..9] Rvooo, b[10..12] Rvvoo, b[13..16] Rvovo, b[17..20] Rvvvo
  double *T2 = p[21], *T3 = p[22], *R2 = p[23], *R3 = p[24], *A = p[25], *C = p[26], *w = p[27];
  double *T2aa = T2, *T2bb = T2 + d[0], *T2ab = T2bb + d[1], *R2aa = R2, *R2bb = R2 + d[0], *R2ab = R2bb + d[1];
  double *T3aaa = T3, *T3bbb = T3 + t[0], *T3aab = T3bbb + t[1], *T3abb = T3aab + t[2];
  double *R3aaa = R3, *R3bbb = R3 + t[0], *R3aab = R3bbb + t[1], *R3abb = R3aab + t[2];
  uci_H11(A, b[0], b[1], b[4], b[5], b[13], b[14], b[12], Noa, Nob, Nva, Nvb);
  cis_roots(A, C, w, K, NE - 1);
  for (int n = 1; n < NE; ++n) {
    const double *c1a = C + K * (n - 1), *c1b = c1a + sa;
    const double e1 = w[n - 1];
    clear(R2, Nd, 0.0);
    clear(R3, Nt, 0.0);
    uci_H2T1(R2aa, R2bb, R2ab, c1a, c1b, b[2], b[3], b[6], b[7], b[8], b[9], b[17], b[18], b[19], b[20], Noa, Nob,
             Nva, Nvb);
    uci_H3T1(R3aaa, R3bbb, R3aab, R3abb, c1a, c1b, b[10], b[11], b[12], Noa, Nob, Nva, Nvb);
    clear(T2, Nd, 0.0);
    clear(T3, Nt, 0.0);
    uci_T2(T2aa, T2bb, T2ab, R2aa, R2bb, R2ab, b[0], b[1], b[4], b[5], e1, Noa, Nob, Nva, Nvb);
    uci_T3(T3aaa, T3bbb, T3aab, T3abb, R3aaa, R3bbb, R3aab, R3abb, b[0], b[1], b[4], b[5], e1, Noa, Nob, Nva, Nvb);
    double e2 = 0.25 * dot(T2aa, R2aa, d[0]);
    e2 += 0.25 * dot(T2bb, R2bb, d[1]);
    e2 += dot(T2ab, R2ab, d[2]);
    e2 += dot(T3aaa, R3aaa, t[0]) / 36.0;
    e2 += dot(T3bbb, R3bbb, t[1]) / 36.0;
    e2 += 0.25 * dot(T3aab, R3aab, t[2]);
    e2 += 0.25 * dot(T3abb, R3abb, t[3]);
    std::printf(" E1=%12.8lf, E2=%12.8lf\n", e1, ic_finite("u_ECIS2DT", e2));
    std::fflush(stdout);
  }
  arena_free(wb);
}

void r_ECIS2DT(const char* const in[9], double* E, int No, int Nv, int k) {
  const int64_t o = No, v = Nv, Ns = o * v, Nd = Ns * Ns, Nt = Nd * Ns;
  title();
  const int used[7] = {0, 1, 2, 4, 5, 6, 7};
  const int64_t size[15] = {o * o, Ns, v * v, Ns * o * o, Nd, Nd, v * v * Ns, Ns, Nd, Nt, Nd, Nt,
                            packed_size(Ns), Ns * Ns, Ns};
  double* p[15];
  double* wb = arena_carve(p, 15, [&](int j) { return size[j]; });
  for (int j = 0; j < 7; ++j) disk_read(in[used[j]], 0, p[j], 8 * size[j]);
  const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Rvooo = p[3], *Rvvoo = p[4], *Rvovo = p[5], *Rvvvo = p[6];
  double *c1 = p[7], *T2 = p[8], *T3 = p[9], *R2 = p[10], *R3 = p[11], *A = p[12], *C = p[13], *w = p[14];
  rci_H11(A, Foo, Fvv, Rvovo, Rvvoo, No, Nv, 0);
  // The closed shell corrects root k alone and shows the roots through it.
  cis_roots(A, C, w, Ns, k + 1);
  const double e1 = w[k];
  clear(c1, Ns, 0.0);
  add(c1, C + Ns * k, Ns, 0.7071067811865476);
  clear(R2, Nd, 0.0);
  clear(R3, Nt, 0.0);
  rci_H2T1(R2, c1, Fvo, Rvooo, Rvvvo, No, Nv);
  rci_H3T1(R3, c1, Rvvoo, No, Nv);
  clear(T2, Nd, 0.0);
  clear(T3, Nt, 0.0);
  rci_T2(T2, R2, Foo, Fvv, e1, No, Nv);
  rci_T3(T3, R3, Foo, Fvv, e1, No, Nv);
  double e2d = 0.0, e2t = 0.0;
  rci_S2(T2, R2, &e2d, No, Nv);
  rci_S3(T3, R3, &e2t, No, Nv);
  ic_finite("r_ECIS2DT", e2d + e2t);
  std::printf(" E1=%12.8lf, E2=%12.8lf+%12.8lf=%12.8lf\n", e1, e2d, e2t, e2d + e2t);
  std::fflush(stdout);
  *E = e1 + e2d + e2t;
  arena_free(wb);
}

}  // namespace qv
