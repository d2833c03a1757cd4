// CIDS: CID by Jacobi steps T += (Rvvoo + H22 T - E T) / D2 to |G| <= 1e-8
// (the shared doubles pass, doubles_pass.hpp);
// then over the CIS-space eigenvectors (c0, X) of order No Nv + 1 the
// functions c0 + X + c0 T + X^T (triples by sci_T12), their overlaps and
// H elements (weights 1, 1, 1/4, 1/36), and the roots of H c = E S c by
// canonical orthogonalisation, C = U U2.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (the
// generalised roots over (1 + T) |Phi_0> and a+_a a_i (1 + T) |Phi_0> built
// on the determinants), tests/decks/correlation/s_bench_*_cids.in.
#include "correlation/in_core/cids_drivers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/lane_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "correlation/in_core/canonical_eigen.hpp"
#include "correlation/in_core/doubles_pass.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int kPasses = 64;
constexpr double kConverged = 1e-8;

}  // namespace

void s_ECIDS(const char* const in[9], int No, int Nv, int NE) {
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, Ns = o * v, Nd = Ns * Ns, Nt = Nd * Ns, n1 = Ns + 1;
  if (Nt >= (int64_t{1} << 31))
    stop_together(" s_ECIDS: (No Nv)^3 = %lld triples elements for No=%d, Nv=%d, limit 2^31\n",
                  static_cast<long long>(Nt), No, Nv);
  std::printf("\n CIDS:\n");
  std::fflush(stdout);
  // The nine inputs; TD; the ket singles, doubles, triples; the bra ones.
  const int64_t size[16] = {oo, Ns, vv, oo * oo, Ns * oo, Nd, Nd, vv * Ns, vv * vv, Nd, Ns, Nd, Nt, Ns, Nd, Nt};
  double* p[16];
  double* wb = arena_carve(p, 16, [&](int k) { return size[k]; });
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Roooo = p[3], *Rvooo = p[4], *Rvvoo = p[5], *Rvovo = p[6],
               *Rvvvo = p[7], *Rvvvv = p[8];
  double *TD = p[9], *K1 = p[10], *K2 = p[11], *K3 = p[12], *B1 = p[13], *B2 = p[14], *B3 = p[15];

  // CID: the doubles T in K2, H on them in B2.
  double* T = K2;
  clear(T, Nd, 0.0);
  sci_T2(T, Rvvoo, Foo, Fvv, 0.0, No, Nv);
  std::printf(" E2=%12.8lf, T2=%12.8lf\n", ic_finite("s_ECIDS", 0.25 * dot(Rvvoo, T, Nd)),
              std::sqrt(0.25 * dot(T, T, Nd)));
  std::fflush(stdout);
  const char* line = " E =%12.8lf, T =%12.8lf, G =%12.8lf\n";
  const SpinCid blocks{Rvvoo, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv};
  const DoublesPass<double*> pass = spin_cid_pass("s_ECIDS", kPasses, kConverged, line, blocks);
  double tt = 0.0;
  doubles_pass(pass, p[5], T, B2, &tt);
  copy(TD, T, Nd);

  // The CIS space: row and column 0 the reference.
  const int n = static_cast<int>(n1);
  const int64_t sub[7] = {packed_size(n1), packed_size(n1), n1 * n1, n1 * n1, n1 * n1, n1, n1};
  double* q[7];
  double* ws = arena_carve(q, 7, [&](int k) { return sub[k]; });
  double *Hp = q[0], *Sp = q[1], *U = q[2], *U2 = q[3], *M = q[4], *e = q[5], *s = q[6];
  sci_H11(Sp, Foo, Fvv, Rvovo, No, Nv);
  clear(Hp, packed_size(n1), 0.0);
  submats(Hp, Sp, 1, n - 1, 0);
  jacdiag(Hp, U, e, n, 0);
  std::printf(" E:\n");
  prmat(e, 1, NE, 0);
  std::printf(" C:\n");
  prmat(U, n, NE, 0);
  std::fflush(stdout);

  const double w3 = 1.0 / 36.0;
  // Function q of the CIS space: (c0, X) from column q of U, its doubles
  // c0 TD and triples X^TD.
  auto function = [&](int64_t f, double* X1, double* X2, double* X3) {
    const double* u = U + n1 * f;
    copy(X1, u + 1, Ns);
    clear(X2, Nd, 0.0);
    add(X2, TD, Nd, u[0]);
    clear(X3, Nt, 0.0);
    sci_T12(X3, u + 1, TD, 1.0, No, Nv);
    return u[0];
  };
  for (int64_t f = 0; f < n1; ++f) {
    const double c0 = function(f, K1, K2, K3);
    double* srow = Sp + packed_size(f);
    for (int64_t g = 0; g <= f; ++g) {
      const double b0 = function(g, B1, B2, B3);
      srow[g] = c0 * b0 + dot(K1, B1, Ns) + 0.25 * dot(K2, B2, Nd) + w3 * dot(K3, B3, Nt);
    }
    std::printf("S:");
    prmat(srow, 1, static_cast<int>(f + 1), 0);
    // H on function f into the bra arrays.
    const double h0 = dot(Fvo, K1, Ns) + 0.25 * dot(Rvvoo, K2, Nd);
    copy(B1, Fvo, Ns);
    scale(B1, Ns, c0);
    sci_H1T1(B1, K1, Foo, Fvv, Rvovo, No, Nv);
    sci_H1T2(B1, K2, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H1T3(B1, K3, Rvvoo, No, Nv);
    copy(B2, Rvvoo, Nd);
    scale(B2, Nd, c0);
    sci_H2T1(B2, K1, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H2T2_lanes(B2, K2, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
    sci_H2T3(B2, K3, Fvo, Rvooo, Rvvvo, No, Nv);
    clear(B3, Nt, 0.0);
    sci_H3T1(B3, K1, Rvvoo, No, Nv);
    sci_H3T2(B3, K2, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H3T3(B3, K3, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
    double* hrow = Hp + packed_size(f);
    for (int64_t g = 0; g <= f; ++g) {
      const double b0 = function(g, K1, K2, K3);
      hrow[g] = b0 * h0 + dot(K1, B1, Ns) + 0.25 * dot(K2, B2, Nd) + w3 * dot(K3, B3, Nt);
    }
    std::printf("H:");
    prmat(hrow, 1, static_cast<int>(f + 1), 0);
    std::fflush(stdout);
  }
  std::printf("S:\n");
  prmat(Sp, n, 0, 0);
  std::printf("H:\n");
  prmat(Hp, n, 0, 0);
  ic_canonical_eigen("s_ECIDS", Sp, Hp, U2, e, s, M, n);
  mulmm(U, U2, M, n, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  copy(U, M, n1 * n1);
  for (int k = 0; k < NE; ++k) ic_finite("s_ECIDS", e[k]);
  std::printf(" E:\n");
  prmat(e, 1, NE, 0);
  std::printf(" C:\n");
  prmat(U, n, NE, 0);
  std::fflush(stdout);
  arena_free(ws);
  arena_free(wb);
}

}  // namespace qv
