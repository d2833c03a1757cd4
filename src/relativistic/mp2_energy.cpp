// The Dirac-Coulomb MP2 energy (mp2_energy.hpp) over individual spinors:
//   E2 = 1/4 sum_ijab |<ij||ab>|^2 / (e_i + e_j - e_a - e_b),
// <ab||ij> = (ai|bj) - (aj|bi), i, j active occupied, a, b virtual. From the
// slice of spinor i, T_j(p, t) = (pj|ti), U = T_j conj(C_v) = (pj|bi) and
// W = C_v^H U = (aj|bi), so Delta(a, b) = W(b, a) - W(a, b) = <ab||ij>, the
// amplitude t = conj(Delta) / D; the populations and Y are the relaxed
// density's ingredients (po_i = -1/2 sum |t|^2, po_a = +1/2 sum |t|^2).
// Tests: tests/relativistic/spinor_transformation_test.cpp (the pair energy against
// the direct sum, the traces of Y and of the amplitude slice against it,
// populations summing to zero), tests/decks/scf/dirac_closed_form.py (He, the
// closed form of the model and the peer's MP2 in the limit) and the deck
// scf/dirac_water_mp2_limit (the peer's frozen-core MP2).
#include "relativistic/mp2_energy.hpp"

#include <cmath>
#include <complex>
#include <cstdio>
#include <algorithm>
#include <vector>

#include "relativistic/fock_build.hpp"
#include "relativistic/gradient_densities.hpp"
#include "relativistic/mp2_response.hpp"
#include "relativistic/records.hpp"
#include "relativistic/scf_kernels.hpp"
#include "relativistic/spinor_transformation.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using cplx = std::complex<double>;

constexpr double kSmallestDenominator = 1e-10;

// The conjugate-gradient solution of A x = b (x "Dvo", r "Zvo", p and p'
// "Xvo", q and q' "Yvo"); ends when |r| <= threshold, prints
// " response not converged" at the limit; a zero right-hand side (fewer
// than two active occupied spinors) leaves x = 0 without a division.
void rel4_response(const char* integrals, const char* C, const char* e, double threshold, int N, int O,
                   int iterations) {
  const int V = N - O;
  const double one = 1.0;
  cplx previous{};
  int done = 0;
  for (int it = 0; it < iterations && !done; ++it) {
    rel4_evo(rel4::kXvoMp2, rel4::kZvoMp2, e, rel4::kEv, O, V, 1.0, 0.0, -1);
    if (it > 0 && master) {
      cplx s;
      rel4_dot_vo(rel4::kXvoMp2, rel4::kYvo, &s, 0, 1, 1, O, V);
      const double kappa = std::real(-s / previous);
      const double c[2] = {1.0, kappa};
      rel4_add_vo(rel4::kXvoMp2, rel4::kXvoMp2, c, 0, 0, 2, 0.0, O, V);
    }
    rel4_CnvDvoCno(rel4::kXnn, C, rel4::kXvoMp2, N, O);
    rel4_VnnnnDnn(rel4::kYnn, rel4::kXnn, integrals);
    rel4_CnvFnnCno(rel4::kYvo, rel4::kYnn, C, N, O, 1.0, 0.0);
    rel4_evo(rel4::kYvo, rel4::kXvoMp2, e, rel4::kEv, O, V, 1.0, 1.0, 1);
    if (master) {
      cplx pq, pr, rr;
      rel4_dot_vo(rel4::kXvoMp2, rel4::kYvo, &pq, 0, 0, 1, O, V);
      rel4_dot_vo(rel4::kXvoMp2, rel4::kZvoMp2, &pr, 0, 0, 1, O, V);
      double g = 0.0;
      if (std::abs(pq) == 0.0) {
        done = 1;
      } else {
        previous = pq;
        const double lambda = std::real(pr / pq);
        const double minus = -lambda;
        // r = r - lambda q (q in "Yvo" slot 0); x = x + lambda p.
        rel4_add_vo(rel4::kZvoMp2, rel4::kYvo, &minus, 0, 0, 1, 1.0, O, V);
        rel4_add_vo(rel4::kDvo, rel4::kXvoMp2, &lambda, 0, 0, 1, 1.0, O, V);
        rel4_dot_vo(rel4::kZvoMp2, rel4::kZvoMp2, &rr, 0, 0, 1, O, V);
        g = std::sqrt(std::max(0.0, std::real(rr)));
        std::printf(" it=%2d: g=%12.10lf\n", it, g);
        std::fflush(stdout);
        done = g <= threshold;
        rel4_add_vo(rel4::kXvoMp2, rel4::kXvoMp2, &one, 1, 0, 1, 0.0, O, V);
        rel4_add_vo(rel4::kYvo, rel4::kYvo, &one, 1, 0, 1, 0.0, O, V);
      }
      if (!done && it + 1 == iterations) stop_at_limit("MP2 response", iterations, "iterations", "iterations", "scf");
    }
    mpi_message(&done, 1, kMsgInt32, 0, 'b');
  }
}

}  // namespace

void rel4_E2nnnj(double* slice, const double* Cd, const double* e, double* Yd, double* po, double* pair, int Ni,
                 int No, int V, int i) {
  const int64_t N = Ni, N2 = N * N;
  cplx* R = reinterpret_cast<cplx*>(slice);
  const cplx* C = reinterpret_cast<const cplx*>(Cd);
  cplx* Y = reinterpret_cast<cplx*>(Yd);
  auto Co = [&](int64_t p, int64_t j) { return C[p + N * j]; };
  auto Cv = [&](int64_t p, int64_t a) { return C[p + N * (No + a)]; };
  // T_j(p, t) = sum_q R(p, q, t) C(q, j), at (p + N t) + N^2 j.
  std::vector<cplx> T(N2 * No);
  for (int64_t j = 0; j < No; ++j)
    for (int64_t t = 0; t < N; ++t)
      for (int64_t q = 0; q < N; ++q) {
        const cplx c = Co(q, j);
        const cplx* r = R + N * q + N2 * t;
        cplx* out = T.data() + N * t + N2 * j;
        for (int64_t p = 0; p < N; ++p) out[p] += r[p] * c;
      }
  std::vector<cplx> U(N * V), W(int64_t{V} * V), M(int64_t{V} * V), X(N * V);
  double sum = 0.0;
  for (int64_t j = 0; j < No; ++j) {
    cplx* Tj = T.data() + N2 * j;
    std::fill(U.begin(), U.end(), cplx{});
    for (int64_t b = 0; b < V; ++b)
      for (int64_t t = 0; t < N; ++t) {
        const cplx c = std::conj(Cv(t, b));
        for (int64_t p = 0; p < N; ++p) U[p + N * b] += Tj[p + N * t] * c;
      }
    for (int64_t b = 0; b < V; ++b)
      for (int64_t a = 0; a < V; ++a) {
        cplx s{};
        for (int64_t p = 0; p < N; ++p) s += std::conj(Cv(p, a)) * U[p + N * b];
        W[a + V * b] = s;
      }
    for (int64_t a = 0; a < V; ++a) {
      M[a + V * a] = 0.0;
      for (int64_t b = 0; b < a; ++b) {
        const cplx delta = W[b + V * a] - W[a + V * b];
        const double D = e[i] + e[j] - e[No + a] - e[No + b];
        if (std::abs(D) < kSmallestDenominator)
          stopf("\n MP2 denominator %.3e: active occupied i=%d j=%d, virtual a=%d b=%d\n", D, i,
                static_cast<int>(j), static_cast<int>(a), static_cast<int>(b));
        const cplx t = std::conj(delta) / D;
        sum += 0.5 * std::norm(delta) / D;
        const double h = 0.5 * std::norm(t);
        po[i] -= h, po[j] -= h, po[No + a] += h, po[No + b] += h;
        M[b + V * a] = t;
        M[a + V * b] = -t;
      }
    }
    // Y(p, a) += 2 sum_b U(p, b) M(a, b).
    for (int64_t b = 0; b < V; ++b)
      for (int64_t a = 0; a < V; ++a) {
        const cplx m = 2.0 * M[a + V * b];
        cplx* y = Y + N * (No + a);
        for (int64_t p = 0; p < N; ++p) y[p] += U[p + N * b] * m;
      }
    // T_j = Z_j = conj(C_v) M C_v^H.
    std::fill(X.begin(), X.end(), cplx{});
    for (int64_t a = 0; a < V; ++a)
      for (int64_t b = 0; b < V; ++b) {
        const cplx m = M[b + V * a];
        for (int64_t p = 0; p < N; ++p) X[p + N * a] += std::conj(Cv(p, b)) * m;
      }
    std::fill(Tj, Tj + N2, cplx{});
    for (int64_t t = 0; t < N; ++t)
      for (int64_t a = 0; a < V; ++a) {
        const cplx c = std::conj(Cv(t, a));
        for (int64_t p = 0; p < N; ++p) Tj[p + N * t] += X[p + N * a] * c;
      }
  }
  // Per t: G_t(p, j) = Z_j(p, t); Y_o += 2 R(., ., t)^H conj(G_t); R(., ., t) = G_t C_o^T.
  std::vector<cplx> plane(N2);
  for (int64_t t = 0; t < N; ++t) {
    cplx* Rt = R + N2 * t;
    for (int64_t j = 0; j < No; ++j) {
      const cplx* g = T.data() + N * t + N2 * j;
      for (int64_t p = 0; p < N; ++p) {
        cplx s{};
        for (int64_t q = 0; q < N; ++q) s += std::conj(Rt[q + N * p]) * std::conj(g[q]);
        Y[p + N * j] += 2.0 * s;
      }
    }
    std::fill(plane.begin(), plane.end(), cplx{});
    for (int64_t j = 0; j < No; ++j) {
      const cplx* g = T.data() + N * t + N2 * j;
      for (int64_t q = 0; q < N; ++q) {
        const cplx c = Co(q, j);
        for (int64_t p = 0; p < N; ++p) plane[p + N * q] += g[p] * c;
      }
    }
    std::copy(plane.begin(), plane.end(), Rt);
  }
  *pair = sum;
}

void rel4_E2nnno(const char* slices, const char* Crec, const char* erec, const char* Yrec, const char* porec,
                 double* E2, int N, int Nc, int No) {
  const int64_t n = N, N2 = n * n, N3 = N2 * n, V = n - Nc - No;
  std::vector<cplx> slice(std::max<int64_t>(N3, 1)), C(std::max<int64_t>(N2, 1)), Y(std::max<int64_t>(N2, 1));
  std::vector<double> e(n + 1), po(n + 1, 0.0);
  if (master) {
    disk_read(Crec, 0, C.data(), 16 * N2);
    disk_read(erec, 0, e.data(), 8 * n);
  }
  mpi_message(C.data(), 2 * N2, kMsgDouble, 0, 'b');
  mpi_message(e.data(), n, kMsgDouble, 0, 'b');
  double sum = 0.0;
  for (int i = Iproc; i < No; i += Nproc) {
    const int64_t at = 16 * N3 * (i / Nproc);
    disk_read(slices, at, slice.data(), 16 * N3);
    double pair = 0.0;
    rel4_E2nnnj(reinterpret_cast<double*>(slice.data()), reinterpret_cast<const double*>(C.data() + n * Nc),
                e.data() + Nc, reinterpret_cast<double*>(Y.data() + n * Nc), po.data() + Nc, &pair, N, No,
                static_cast<int>(V), i);
    sum += pair;
    disk_write(slices, at, slice.data(), 16 * N3);
  }
  mpi_message(&sum, 1, kMsgDouble, 0, '+');
  mpi_message(Y.data(), 2 * N2, kMsgDouble, 0, '+');
  mpi_message(po.data(), n, kMsgDouble, 0, '+');
  if (master) {
    *E2 = sum;
    disk_write(Yrec, 0, Y.data(), 16 * N2);
    disk_write(porec, 0, po.data(), 8 * n);
  }
}

void rel4_EMP2(const char* integrals, const char* D, const char* W, const char* C, const char* e, double* energy,
               double threshold, int N, int Nc, int No, int iterations) {
  timer("MP2", '0');
  timer("MP2", '-');
  const int O = Nc + No, V = N - O;
  const int64_t P = 16 * (int64_t{N} * (N + 1) / 2), K = 16 * int64_t{O} * V;
  if (master) {
    std::printf("\n MP2: Nc=%d No=%d Nv=%d N=%d\n", Nc, No, V, N);
    std::fflush(stdout);
    disk_alloc(rel4::kYno, 16 * int64_t{N} * N);
    disk_alloc(rel4::kPo, 8 * int64_t{N});
    disk_alloc(rel4::kDoo, P);
    disk_alloc(rel4::kWoo, P);
    disk_alloc(rel4::kDvo, K);
    disk_alloc(rel4::kXvoMp2, 2 * K);
    disk_alloc(rel4::kYvo, 2 * K);
    disk_alloc(rel4::kZvoMp2, K);
    disk_alloc(rel4::kEv, 8 * int64_t{V});
    disk_alloc(rel4::kXnn, P);
    disk_alloc(rel4::kYnn, P);
    std::vector<double> ev(V + 1);
    if (V > 0) disk_read(e, 8 * int64_t{O}, ev.data(), 8 * int64_t{V});
    if (V > 0) disk_write(rel4::kEv, 0, ev.data(), 8 * int64_t{V});
  }
  timer("Rnnno", '0');
  timer("Rnnno", '-');
  rel4_Rnnno(rel4::kRnnno, integrals, C, Nc, No);
  timer("Rnnno", '+');
  timer("Rnnno", 'r');
  timer("E2", '0');
  timer("E2", '-');
  double E2 = 0.0;
  rel4_E2nnno(rel4::kRnnno, C, e, rel4::kYno, rel4::kPo, &E2, N, Nc, No);
  timer("E2", '+');
  timer("E2", 'r');
  if (master) {
    std::printf(" E0 = %15.8lf\n E2 = %15.8lf\n E  = %15.8lf\n", *energy, E2, *energy + E2);
    std::fflush(stdout);
    *energy += E2;
  }

  timer("HF response", '0');
  timer("HF response", '-');
  rel4_CnoYno(rel4::kDoo, rel4::kWoo, rel4::kZvoMp2, rel4::kYno, C, rel4::kPo, e, N, O);
  rel4_CnoDooCno(rel4::kXnn, C, rel4::kDoo, N);
  rel4_VnnnnDnn(rel4::kYnn, rel4::kXnn, integrals);
  rel4_CnvFnnCno(rel4::kZvoMp2, rel4::kYnn, C, N, O, -1.0, 1.0);
  const double zero = 0.0;
  rel4_add_vo(rel4::kDvo, rel4::kDvo, &zero, 0, 0, 1, 0.0, O, V);
  // Fewer than two active occupied spinors: no amplitudes, a right-hand side
  // of rounding noise only, so the unrelaxed density is taken as it is.
  rel4_response(integrals, C, e, threshold, N, O, No < 2 ? 0 : iterations);
  rel4_Dvo(rel4::kDoo, rel4::kDvo, N, O);
  rel4_CnoDooCno(D, C, rel4::kDoo, N);
  rel4_VnnnnDnn(rel4::kYnn, D, integrals);
  rel4_Woo(rel4::kWoo, rel4::kDoo, e, rel4::kYnn, C, N, O);
  rel4_CnoDooCno(W, C, rel4::kWoo, N);
  if (master) rel4_Dnn(rel4::kXnn, C, N, O);
  timer("HF response", '+');
  timer("HF response", 'r');

  timer("Pnnno", '0');
  timer("Pnnno", '-');
  const int64_t values = P / 16;
  if (master) cadd_Xn(D, D, rel4::kXnn, 0, 0, 0, values, 2.0, 1.0);
  rel4_DnnDnn(rel4::kXnn, D, integrals);
  if (master) cadd_Xn(D, D, rel4::kXnn, 0, 0, 0, values, 0.5, 0.5);
  rel4_Pnnno(rel4::kRnnno, integrals, C, Nc, No);
  timer("Pnnno", '+');
  timer("Pnnno", 'r');

  disk_free(rel4::kRnnno);
  if (master) {
    const char* mine[] = {rel4::kYno, rel4::kPo,  rel4::kDoo, rel4::kWoo, rel4::kDvo, rel4::kXvoMp2,
                          rel4::kYvo, rel4::kZvoMp2, rel4::kEv, rel4::kXnn, rel4::kYnn};
    for (int k = 10; k >= 0; --k) disk_free(mine[k]);
  }
  timer("MP2", '+');
  timer("MP2", 'r');
}

}  // namespace qv
