// CCD&MP2 and CCSD&MP2 on the spin-orbital AO-basis bench (sn_eccdmp2.hpp).
// The virtual orbitals are rotated so that the L = M - Nocc of them the
// second basis represents best come first (the eigenvectors of the projector
// Q = Snm Smm^-1 Snm^T between the virtuals); inner and outer sets are each
// made canonical. The doubles solve
//   <ij||ab> + P(ab) f t - P(ij) f t + [inner a, b] CC(T) = 0,
// MP2 over all virtuals with the coupled-cluster terms (ladders, rings, the
// quadratic doubles, for CCSD the singles and their products) confined to
// the inner ones, each with its disconnected E T part taken out.
// Every block holds antisymmetrised <pq||rs>, row-major in the order of its
// name; the kernels of amplitude_terms read the same arrays under the
// reversed names (ovov -> Rvovo).
// Tests: tests/decks/correlation/ao_bench_sn_ccdmp2_* (second basis equal
// to the first: the peer's CCD and CCSD; no inner virtual: MP2; a true
// split: the independent CCD&MP2 of the frozen-core deck ccdmp2_water).
#include "correlation/orbital_optimised/sn_eccdmp2.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_layouts.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/lane_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"

namespace qv {

namespace {

using I = int64_t;

constexpr int kIterations = 64;
constexpr double kThreshold = 1e-10;
constexpr double kThird = 0.3333333333333333;
// Smallest overlap eigenvalue of the second basis taken as independent.
constexpr double kSingular = 1e-10;

double sum_product(const double* a, const double* b, I n) {
  double s = 0.0;
  for (I x = 0; x < n; ++x) s += a[x] * b[x];
  return s;
}

void zero(double* a, I n) {
  for (I x = 0; x < n; ++x) a[x] = 0.0;
}

// The lower triangle of the full n x n matrix A, packed.
void pack(double* P, const double* A, int n) {
  for (I p = 0; p < n; ++p)
    for (I q = 0; q <= p; ++q) P[p * (p + 1) / 2 + q] = A[p * n + q];
}

// The n orbitals at C made the eigenvectors of C^T F C, eigenvalues into e.
void canonical(double* C, double* e, const double* F, double* work, int N, int n) {
  if (n <= 0) return;
  double* full = work + I{n} * (n + 1) / 2;
  rnci_Fij(full, F, C, C, N, n, n, 0);
  pack(work, full, n);
  jacdiag(work, C, e, n, N);
}

// What both methods share: the reference, the rotated virtuals, the blocks
// over all virtuals and over the inner ones, the doubles.
struct Space {
  int N, No, Nv, L;
  I ovvo, ovvo_in;
  double *h, *v, *C, *D, *F, *Cv, *e;
  double *Foo, *Fvv, *oovv, *T2, *R, *oooo, *vvvv_in, *ovov_in, *oovv_in, *T2_in, *R2_in;
  // CCSD&MP2
  double *Fvv_in, *Fov_in, *ooov_in, *ovvv_in, *T1, *R1, *tau;
};

// One arena block for everything; the singles-and-doubles arrays when
// singles is set. Reads the records, forms the reference and prints E0.
Space prepare(const char* H, const char* V, const char* orbitals, const char* Snm, const char* Smm, double enn, int N,
              int M, int Nc, int No, bool singles) {
  Space s{};
  const int Nocc = Nc + No;
  s.N = N;
  s.No = No;
  s.Nv = N - Nocc;
  s.L = M - Nocc;
  const I n = N, n2 = n * n, n4 = n2 * n2, m = M, no = No, nv = s.Nv, L = s.L;
  s.ovvo = no * no * nv * nv;
  s.ovvo_in = no * no * L * L;
  I total = 4 * n2 + n4 + n * nv + nv + n * m + m * m + no * no + nv * nv + 3 * s.ovvo + no * no * no * no +
            L * L * L * L + 4 * s.ovvo_in + 1;
  if (singles) total += L * L + 3 * no * L + no * no * no * L + no * L * L * L + s.ovvo_in;
  double* p = arena_alloc<double>(total);
  auto take = [&p](I count) {
    double* q = p;
    p += count;
    return q;
  };
  s.h = take(n2);
  s.v = take(n4);
  s.C = take(n2);
  s.D = take(n2);
  s.F = take(n2);
  s.Cv = take(n * nv);
  s.e = take(nv);
  double* snm = take(n * m);
  double* smm = take(m * m);
  s.Foo = take(no * no);
  s.Fvv = take(nv * nv);
  s.oovv = take(s.ovvo);
  s.T2 = take(s.ovvo);
  s.R = take(s.ovvo);
  s.oooo = take(no * no * no * no);
  s.vvvv_in = take(L * L * L * L);
  s.ovov_in = take(s.ovvo_in);
  s.oovv_in = take(s.ovvo_in);
  s.T2_in = take(s.ovvo_in);
  s.R2_in = take(s.ovvo_in);
  if (singles) {
    s.Fvv_in = take(L * L);
    s.Fov_in = take(no * L);
    s.ooov_in = take(no * no * no * L);
    s.ovvv_in = take(no * L * L * L);
    s.T1 = take(no * L);
    s.R1 = take(no * L);
    s.tau = take(s.ovvo_in);
  }
  read_doubles(H, 0, s.h, n2);
  read_doubles(V, 0, s.v, n4);
  read_doubles(orbitals, 0, s.C, n2);
  read_doubles(Snm, 0, snm, n * m);
  read_doubles(Smm, 0, smm, m * m);

  zero(s.D, n2);
  for (I k = 0; k < Nocc; ++k)
    for (I p1 = 0; p1 < n; ++p1)
      for (I q = 0; q < n; ++q) s.D[p1 * n + q] += s.C[k * n + p1] * s.C[k * n + q];
  for (I x = 0; x < n2; ++x) s.F[x] = s.h[x];
  rnci_FJ(s.F, s.D, s.v, N, 1.0);
  rnci_FK(s.F, s.D, s.v, N, 1.0);
  const double E0 = 0.5 * sum_product(s.h, s.D, n2) + 0.5 * sum_product(s.F, s.D, n2) + enn;
  std::printf(" E0=%12.8lf\n", E0);
  std::fflush(stdout);

  sn_Cnv(s.Cv, s.e, s.C, s.F, snm, smm, N, M, Nocc);
  const double* Co = s.C + I{Nc} * n;
  const double* Cv = s.Cv;
  rnci_Fij(s.Foo, s.F, Co, Co, N, No, No, 0);
  rnci_Fij(s.Fvv, s.F, Cv, Cv, N, s.Nv, s.Nv, 0);
  rnci_Rijkl(s.oovv, s.v, Cv, Cv, Co, Co, N, s.Nv, s.Nv, No, No, kAntisymmetrise, 0);
  rnci_Rijkl(s.oooo, s.v, Co, Co, Co, Co, N, No, No, No, No, kAntisymmetrise, 0);
  if (s.L > 0) {
    const int l = s.L;
    rnci_Rijkl(s.vvvv_in, s.v, Cv, Cv, Cv, Cv, N, l, l, l, l, kAntisymmetrise, 0);
    rnci_Rijkl(s.ovov_in, s.v, Cv, Co, Cv, Co, N, l, No, l, No, kAntisymmetrise, 0);
    rnci_Rijkl(s.oovv_in, s.v, Cv, Cv, Co, Co, N, l, l, No, No, kAntisymmetrise, 0);
    if (singles) {
      rnci_Fij(s.Fvv_in, s.F, Cv, Cv, N, l, l, 0);
      rnci_Fij(s.Fov_in, s.F, Cv, Co, N, l, No, 0);
      rnci_Rijkl(s.ooov_in, s.v, Cv, Co, Co, Co, N, l, No, No, No, kAntisymmetrise, 0);
      rnci_Rijkl(s.ovvv_in, s.v, Cv, Cv, Cv, Co, N, l, l, l, No, kAntisymmetrise, 0);
    }
  }
  return s;
}

void print_line(int it, double E, double g) {
  std::printf(" iter=%2d: E=%12.9lf, g=%10.8lf\n", it, E, g);
  std::fflush(stdout);
}

// The MP2 residual over all virtuals: R = <ij||ab> + Fock terms of T2.
void mp2_residual(const Space& s) {
  for (I x = 0; x < s.ovvo; ++x) s.R[x] = s.oovv[x];
  sci_F2T2(s.R, s.T2, s.Foo, s.Fvv, s.No, s.Nv);
}

// Loop 1: the first-order doubles, then the MP2 equations with the full
// virtual Fock block.
void mp2(const Space& s) {
  zero(s.T2, s.ovvo);
  sci_T2(s.T2, s.oovv, s.Foo, s.Fvv, 0.0, s.No, s.Nv);
  for (int it = 0; it < kIterations; ++it) {
    mp2_residual(s);
    const double E = 0.25 * sum_product(s.oovv, s.T2, s.ovvo);
    const double g = std::sqrt(0.25 * sum_product(s.R, s.R, s.ovvo));
    print_line(it, E, g);
    if (g <= kThreshold) return;
    sci_T2(s.T2, s.R, s.Foo, s.Fvv, 0.0, s.No, s.Nv);
  }
  stop_at_limit("MP2 amplitude equations", kIterations, "iterations", nullptr, nullptr);
}

// T2_in <- the inner part of T2.
void inner_doubles(const Space& s) {
  zero(s.T2_in, s.ovvo_in);
  if (s.L > 0) rci_move_uuoo(s.T2, s.T2_in, s.No, s.Nv, s.L, 1);
}

void release(const Space& s) { arena_free(s.h); }

}  // namespace

void sn_Cnv(double* Cv, double* e, const double* C, const double* F, const double* Snm, const double* Smm, int N,
            int M, int Nocc) {
  const I n = N, m = M, Nv = N - Nocc, L = M - Nocc;
  double* U = arena_alloc<double>(m * m + m * (m + 1) / 2 + m + n * m + n * n + 2 * n * n + Nv * (Nv + 1) / 2 + 1);
  double* packed = U + m * m;
  double* lambda = packed + m * (m + 1) / 2;
  double* P = lambda + m;
  double* Q = P + n * m;
  double* work = Q + n * n;
  double* A = work + 2 * n * n;
  // Orthonormal combinations x_k = u_k / sqrt(lambda_k) of the second basis.
  pack(packed, Smm, M);
  jacdiag(packed, U, lambda, M, 0);
  if (M > 0 && !(lambda[0] > kSingular))
    stopf(" SN_ bench: the second basis is linearly dependent (smallest overlap eigenvalue %.3e)\n", lambda[0]);
  normv(U, lambda, M, M, 1);
  for (I p = 0; p < n; ++p)
    for (I k = 0; k < m; ++k) {
      double x = 0.0;
      for (I q = 0; q < m; ++q) x += Snm[p + n * q] * U[k * m + q];
      P[p * m + k] = x;
    }
  for (I p = 0; p < n; ++p)
    for (I r = 0; r < n; ++r) Q[p * n + r] = sum_product(P + p * m, P + r * m, m);
  // The virtuals in decreasing weight in the second basis: eigenvectors of -Q.
  for (I x = 0; x < Nv * n; ++x) Cv[x] = C[I{Nocc} * n + x];
  if (Nv > 0) {
    rnci_Fij(work, Q, Cv, Cv, N, static_cast<int>(Nv), static_cast<int>(Nv), 0);
    for (I x = 0; x < Nv * Nv; ++x) work[x] = -work[x];
    pack(A, work, static_cast<int>(Nv));
    jacdiag(A, Cv, e, static_cast<int>(Nv), N);
  }
  canonical(Cv, e, F, work, N, static_cast<int>(L));
  canonical(Cv + L * n, e + L, F, work, N, static_cast<int>(Nv - L));
  arena_free(U);
}

void sn_ECCDMP2(const char*, const char* H, const char* V, const char* orbitals, const char* Snm, const char* Smm,
                double enn, double*, int N, int M, int Nc, int No) {
  const Space s = prepare(H, V, orbitals, Snm, Smm, enn, N, M, Nc, No, false);
  mp2(s);
  for (int it = 0; it < kIterations; ++it) {
    mp2_residual(s);
    if (s.L > 0) {
      inner_doubles(s);
      zero(s.R2_in, s.ovvo_in);
      sci_H2T2_lanes(s.R2_in, s.T2_in, nullptr, nullptr, s.oooo, s.ovov_in, s.vvvv_in, s.No, s.L);
      sci_H2T22_lanes(s.R2_in, s.T2_in, s.T2_in, s.oovv_in, 1.0, s.No, s.L);
      // sci_H2T22 holds the disconnected E T2 of the inner pair energy.
      const double Es = 0.25 * sum_product(s.oovv_in, s.T2_in, s.ovvo_in);
      for (I x = 0; x < s.ovvo_in; ++x) s.R2_in[x] -= Es * s.T2_in[x];
      rci_move_uuoo(s.R, s.R2_in, s.No, s.Nv, s.L, 0);
    }
    const double E = 0.25 * sum_product(s.oovv, s.T2, s.ovvo);
    const double g = std::sqrt(0.25 * sum_product(s.R, s.R, s.ovvo));
    print_line(it, E, g);
    if (g <= kThreshold) {
      release(s);
      return;
    }
    sci_T2(s.T2, s.R, s.Foo, s.Fvv, 0.0, s.No, s.Nv);
  }
  stop_at_limit("SN_CCD&MP2 amplitude equations", kIterations, "iterations", nullptr, nullptr);
}

void sn_ECCSDMP2(const char*, const char* H, const char* V, const char* orbitals, const char* Snm, const char* Smm,
                 double enn, double*, int N, int M, int Nc, int No) {
  const Space s = prepare(H, V, orbitals, Snm, Smm, enn, N, M, Nc, No, true);
  const int no = s.No, L = s.L;
  const I ov = I{no} * L;
  mp2(s);
  zero(s.T1, ov);
  for (int it = 0; it < kIterations; ++it) {
    mp2_residual(s);
    inner_doubles(s);
    zero(s.tau, s.ovvo_in);
    zero(s.R2_in, s.ovvo_in);
    double Es = 0.0, Etau = 0.0;
    if (L > 0) {
      sci_S2T11(s.tau, s.T1, s.T1, 0.5, no, L);
      for (I x = 0; x < ov; ++x) s.R1[x] = s.Fov_in[x];
      sci_H1T1(s.R1, s.T1, s.Foo, s.Fvv_in, s.ovov_in, no, L);
      sci_H1T2(s.R1, s.T2_in, s.Fov_in, s.ooov_in, s.ovvv_in, no, L);
      sci_H1T2(s.R1, s.tau, s.Fov_in, s.ooov_in, s.ovvv_in, no, L);
      sci_H1T12_lanes(s.R1, s.T1, s.T2_in, s.oovv_in, 1.0, no, L);
      sci_H1T12_lanes(s.R1, s.T1, s.tau, s.oovv_in, kThird, no, L);
      sci_H2T1(s.R2_in, s.T1, s.Fov_in, s.ooov_in, s.ovvv_in, no, L);
      sci_H2T2_lanes(s.R2_in, s.T2_in, nullptr, nullptr, s.oooo, s.ovov_in, s.vvvv_in, no, L);
      sci_H2T2_lanes(s.R2_in, s.tau, s.Foo, s.Fvv_in, s.oooo, s.ovov_in, s.vvvv_in, no, L);
      sci_H2T12_lanes(s.R2_in, s.T1, s.T2_in, s.Fov_in, s.ooov_in, s.ovvv_in, 1.0, no, L);
      sci_H2T12_lanes(s.R2_in, s.T1, s.tau, s.Fov_in, s.ooov_in, s.ovvv_in, kThird, no, L);
      sci_H2T22_lanes(s.R2_in, s.T2_in, s.T2_in, s.oovv_in, 1.0, no, L);
      sci_H2T22_lanes(s.R2_in, s.T2_in, s.tau, s.oovv_in, 1.0, no, L);
      sci_H2T22_lanes(s.R2_in, s.tau, s.T2_in, s.oovv_in, 1.0, no, L);
      sci_H2T22_lanes(s.R2_in, s.tau, s.tau, s.oovv_in, kThird, no, L);
      // The kernels hold the disconnected E T products; E the inner energy.
      Etau = 0.25 * sum_product(s.oovv_in, s.tau, s.ovvo_in);
      Es = sum_product(s.Fov_in, s.T1, ov) + 0.25 * sum_product(s.oovv_in, s.T2_in, s.ovvo_in) + Etau;
      for (I x = 0; x < ov; ++x) s.R1[x] -= Es * s.T1[x];
      for (I x = 0; x < s.ovvo_in; ++x) s.R2_in[x] -= Es * (s.T2_in[x] + s.tau[x]);
      rci_move_uuoo(s.R, s.R2_in, no, s.Nv, L, 0);
    }
    const double E = 0.25 * sum_product(s.oovv, s.T2, s.ovvo) + Etau;
    const double g1 = L > 0 ? sum_product(s.R1, s.R1, ov) : 0.0;
    const double g2 = 0.25 * sum_product(s.R, s.R, s.ovvo);
    std::printf(" iter=%2d: E=%12.9lf, g=%10.8lf,%10.8lf\n", it, E, std::sqrt(g1), std::sqrt(g2));
    std::fflush(stdout);
    if (std::sqrt(g1 + g2) <= kThreshold) {
      release(s);
      return;
    }
    sci_T2(s.T2, s.R, s.Foo, s.Fvv, 0.0, no, s.Nv);
    if (L > 0) sci_T1(s.T1, s.R1, s.Foo, s.Fvv_in, 0.0, no, L);
  }
  stop_at_limit("SN_CCSD&MP2 amplitude equations", kIterations, "iterations", nullptr, nullptr);
}

}  // namespace qv
