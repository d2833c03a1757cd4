// Spin-orbital CC2. With tau = P (T1 T1 antisymmetrised, the doubles of
// e^(T1)) the residual is composed from the product kernels:
//   G1 = <S|H e^T|0> - E T1 (E = <0|H e^T|0>): the linked singles equation;
//   G2 = <D|H e^(T1)|0> - T1 ^ <S|H e^(T1)|0> + (E1 + E_tau) tau + F T2:
// the doubles of e^(-T1) H e^(T1) and the Fock operator on T2. The residual
// is a polynomial of degree four in the amplitudes, so the five-point
// difference of sci_HX_CC2_n8 is its exact Jacobian product (up to
// rounding). The excitation energy iterates one state on the shared DIIS
// pass (state_diis.hpp).
// Tests: tests/correlation/in_core/ground_state_drivers_test.cpp (the closed
// shell gives the restricted CC2 energy), tests/decks/correlation/
// s_bench_*_cc2.in.
#include "correlation/in_core/spin_cc2.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/lane_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_products.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/in_core/amplitude_jacobi.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "correlation/in_core/state_diis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// The residual is the one routine that holds the CC2 equations, and both drivers come down to it.
// The ground-state driver calls it once per Jacobi evaluation until the amplitudes settle, then
// stores them. The excitation driver reads such amplitudes back, takes a CIS eigenvector as its
// start and applies the Jacobian by differencing four residuals, so a change to the residual
// carries over to the excitation energies by itself. Each routine works in one arena block that it
// frees at its end, and doubles are measured throughout by a quarter of their full dot product.
double s2(const double* x, const double* y, int64_t L) { return 0.25 * dot(x, y, L); }

}  // namespace

// G1 and G2 must not overlap T1 and T2: both are overwritten while the amplitudes are still being
// read. At zero amplitudes they reduce to Fvo and Rvvoo.
void sci_HT_CC2(double* E, double* G1, double* G2, const double* T1, const double* T2, const double* Foo,
                const double* Fvo, const double* Fvv, const double* Roooo, const double* Rvooo, const double* Rvvoo,
                const double* Rvovo, const double* Rvvvo, const double* Rvvvv, int No, int Nv) {
  const int64_t n1 = int64_t{No} * Nv, L = n1 * n1;
  // One block serves both rooms: tau takes the first L elements and S the n1 behind them, so
  // freeing tau frees S too.
  double* tau = arena_alloc<double>(L + n1 + 1);
  double* S = tau + L;
  clear(tau, L, 0.0);
  sci_S2T11(tau, T1, T1, 0.5, No, Nv);
  // A pair a < b, i < j fills four signed elements, hence the quarter in s2: an element of 0.2
  // contributes 0.25 * 4 * 0.04 = 0.04. The three parts stay separate because the doubles equation
  // needs the energy without e2.
  const double e1 = dot(Fvo, T1, n1), e2 = s2(Rvvoo, T2, L), et = s2(Rvvoo, tau, L);
  const double e = (e1 + e2) + et;
  *E = e;
  copy(G1, Fvo, n1);
  sci_H1T1(G1, T1, Foo, Fvv, Rvovo, No, Nv);
  sci_H1T2(G1, tau, Fvo, Rvooo, Rvvvo, No, Nv);
  // The factor makes the cubic term of e^(T1): tau already carries T1 T1 / 2, and a third of T1
  // tau is T1^3 / 6.
  sci_H1T12_lanes(G1, T1, tau, Rvvoo, 1.0 / 3.0, No, Nv);
  // S must be taken here, before T2 enters G1 and before the energy term is subtracted: the
  // doubles equation needs the singles projection of H e^(T1) alone.
  copy(S, G1, n1);
  sci_H1T2(G1, T2, Fvo, Rvooo, Rvvvo, No, Nv);
  sci_H1T12_lanes(G1, T1, T2, Rvvoo, 1.0, No, Nv);
  add(G1, T1, n1, -e);
  copy(G2, Rvvoo, L);
  sci_H2T1(G2, T1, Fvo, Rvooo, Rvvvo, No, Nv);
  sci_H2T2_lanes(G2, tau, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
  sci_H2T12_lanes(G2, T1, tau, Fvo, Rvooo, Rvvvo, 1.0 / 3.0, No, Nv);
  // The quartic term of e^(T1), 1/4! = 1/24, built from T1 directly rather than from tau.
  sci_H2T1111_lanes(G2, T1, T1, Rvvoo, 1.0 / 24.0, No, Nv);
  sci_S2T11(G2, T1, S, -1.0, No, Nv);
  // The energy here is that of e^(T1) alone, e1 + et. Using e would bring in T2, which enters the
  // doubles equation only through the Fock operator below.
  add(G2, tau, L, e1 + et);
  sci_F2T2(G2, T2, Foo, Fvv, No, Nv);
  arena_free(tau);
}

// Costs four residual evaluations a call. G is cleared before X is read, so the two must not share
// storage.
void sci_HX_CC2_n8(double* G1, double* G2, const double* T1, const double* T2, const double* X1, const double* X2,
                   const double* Foo, const double* Fvo, const double* Fvv, const double* Roooo, const double* Rvooo,
                   const double* Rvvoo, const double* Rvovo, const double* Rvvvo, const double* Rvvvv, int No,
                   int Nv) {
  const int64_t n1 = int64_t{No} * Nv, L = n1 * n1;
  double* w = arena_alloc<double>(2 * (n1 + L));
  double* U1 = w;
  double* U2 = U1 + n1;
  double* R1 = U2 + L;
  double* R2 = R1 + n1;
  // f'(0) = [8 (f(h) - f(-h)) - (f(2h) - f(-2h))] / (12 h), exact for degree four.
  const double h = 1.0 / 16.0, weight[4] = {8.0, -8.0, -1.0, 1.0}, step[4] = {h, -h, 2 * h, -2 * h};
  clear(G1, n1, 0.0);
  clear(G2, L, 0.0);
  // Along X the residual is a quartic in the step. Even powers cancel between h and -h; the linear
  // term gives 16h - 4h = 12h, divided out by 12h, and the cubic one 16h^3 - 16h^3 = 0.
  for (int k = 0; k < 4; ++k) {
    // The displaced point is rebuilt from T each time, so no rounding carries over from one step
    // to the next.
    copy(U1, T1, n1);
    copy(U2, T2, L);
    add(U1, X1, n1, step[k]);
    add(U2, X2, L, step[k]);
    double e = 0.0;
    sci_HT_CC2(&e, R1, R2, U1, U2, Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv, No, Nv);
    add(G1, R1, n1, weight[k] / (12.0 * h));
    add(G2, R2, L, weight[k] / (12.0 * h));
  }
  arena_free(w);
}

void s_ECC2(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
            const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* T1out,
            const char* T2out, double* E, int No, int Nv) {
  std::printf("\n CC2:\n");
  std::fflush(stdout);
  const int64_t o = No, v = Nv, n1 = o * v, L = n1 * n1;
  // The first nine sizes follow the order of `in` below, which the reading loop relies on; then
  // come T1, T2, G1 and G2. With No = 2 and Nv = 4, n1 = 8, L = 64 and Rvvvv takes 256 doubles.
  const int64_t sizes[13] = {o * o, v * o, v * v, o * o * o * o, v * o * o * o, L, L, v * v * v * o, v * v * v * v,
                             n1,    L,     n1,    L};
  double* p[13];
  double* w = arena_carve(p, 13, [&](int k) { return sizes[k]; });
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * sizes[k]);
  double *T1 = p[9], *T2 = p[10], *G1 = p[11], *G2 = p[12];
  clear(T1, n1, 0.0);
  clear(T2, L, 0.0);
  // The first amplitudes are one update from zero, with Fvo and Rvvoo as the residual, which is
  // what sci_HT_CC2 gives at zero amplitudes.
  sci_T1(T1, p[1], p[0], p[2], 0.0, No, Nv);
  sci_T2(T2, p[5], p[0], p[2], 0.0, No, Nv);
  {
    const double e1 = dot(p[1], T1, n1), e2 = s2(p[5], T2, L), t1 = dot(T1, T1, n1), t2 = s2(T2, T2, L);
    std::printf(" E1=%14.10lf, T1=%12.8lf\n", e1, std::sqrt(t1));
    std::printf(" E2=%14.10lf, T2=%12.8lf\n", e2, std::sqrt(t2));
    std::printf(" E =%14.10lf, T =%12.8lf\n", e1 + e2, std::sqrt(t1 + t2));
    std::fflush(stdout);
  }
  double e = 0.0;
  const SpinJacobi c{G1, G2, p[0], p[2], n1, L, No, Nv};
  const JacobiRun run{"s_ECC2", 128, 1e-8, " E=%14.10lf T=%10.8lf,%10.8lf G=%10.8lf,%10.8lf\n", PassLine::parts};
  // The callback refreshes G1 and G2 from the current T1 and T2 and leaves the energy in e, so e
  // ends as that of the last evaluation. A non-finite energy ends the run before any amplitudes
  // are written.
  amplitude_jacobi(c, run, T1, T2, nullptr, [&] {
    sci_HT_CC2(&e, G1, G2, T1, T2, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], No, Nv);
    return ic_finite("s_ECC2", e);
  });
  disk_write(T1out, 0, T1, 8 * n1);
  disk_write(T2out, 0, T2, 8 * L);
  *E = e;
  arena_free(w);
}

// `root` counts from 0 and must lie below n1 = No Nv, since it indexes the CIS eigenvalues and
// eigenvectors directly.
void s_EXCC2(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
             const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* T1,
             const char* T2, const char* /*Xvo*/, const char* /*Xvvoo*/, double* /*E*/, int root, int No, int Nv) {
  std::printf("\n CC2:\n");
  std::fflush(stdout);
  const int64_t o = No, v = Nv, n1 = o * v, L2 = n1 * n1, L = n1 + L2;
  constexpr int kHistory = 8;
  // State vectors hold n1 singles followed by L2 doubles. The last block holds B in its first 64
  // elements and c in the 8 behind; 64 is kHistory squared, so the literals here and at c must
  // change along with kHistory.
  const int64_t sizes[19] = {o * o,      v * o, v * v,           o * o * o * o, v * o * o * o, L2, L2,
                             v * v * v * o, v * v * v * v, n1, L2, L,  L,  packed_size(n1),
                             n1 * n1,    n1,    kHistory * L,    kHistory * L,  64 + kHistory};
  double* p[19];
  double* w = arena_carve(p, 19, [&](int k) { return sizes[k]; });
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * sizes[k]);
  double *t1 = p[9], *t2 = p[10], *X = p[11], *G = p[12], *H = p[13], *V = p[14], *e = p[15], *Xh = p[16],
         *Gh = p[17], *B = p[18], *c = p[18] + 64;
  disk_read(T1, 0, t1, 8 * n1);
  disk_read(T2, 0, t2, 8 * L2);
  sci_H11(H, p[0], p[2], p[6], No, Nv);
  jacdiag(H, V, e, static_cast<int>(n1), 0);
  std::printf(" E1=%13.10lf\n", e[root]);
  std::printf(" T1:\n");
  prmat(V + n1 * root, Nv, No, 0);
  std::fflush(stdout);
  // The singles count in full and the doubles by a quarter, so each distinct double weighs the
  // same as a single.
  auto inner = [&](const double* a, const double* b) { return dot(a, b, n1) + s2(a + n1, b + n1, L2); };
  // The start is the CIS eigenvector with no doubles; these come in through the corrections.
  copy(X, V + n1 * root, n1);
  clear(X + n1, L2, 0.0);
  auto sigma = [&](const double* x, double* g) {
    sci_HX_CC2_n8(g, g + n1, t1, t2, x, x + n1, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], No, Nv);
    return x;
  };
  // Singles and doubles are updated from their own parts of the residual, then the whole vector is
  // scaled back to norm 1 under `inner`.
  auto correct = [&](double* x, const double* r) {
    sci_T1(x, r, p[0], p[2], 0.0, No, Nv);
    sci_T2(x + n1, r + n1, p[0], p[2], 0.0, No, Nv);
    scale(x, L, 1.0 / std::sqrt(inner(x, x)));
  };
  DiisRing ring{Xh, Gh, B, c, L, kHistory};
  const StateDiis s{"s_EXCC2", L, 128, 1e-8, nullptr, false, inner, sigma, correct, " E=%14.10lf g=%10.8lf\n"};
  const double Ek = state_diis(s, ring, X, G);
  // The state of CIS root k need not be the k-th CC2 state: the k-th lowest
  // of the states the next CIS roots lead to is the state if it is another.
  StateDiis check = s;
  check.quiet = true;
  // Each followed root starts a new ring over the same storage, and X and G are reused as well, so
  // the earlier history is not kept.
  const auto follow = [&](int j) {
    return state_from(check, DiisRing{Xh, Gh, B, c, L, kHistory}, X, G, V + n1 * j, n1, nullptr);
  };
  // kth_state is given a position counted from 1, hence root + 1, while kth.root is compared with
  // the root counted from 0.
  const KthState kth = kth_state(e, n1, root + 1, Ek, X, L, 1e-8, inner, follow);
  if (kth.root != root) {
    // Its one pass from the converged vector prints its line last.
    std::printf(" CIS roots 1 to %d: the CC2 state %d in energy order is another\n", kth.wide, root + 1);
    DiisRing again{Xh, Gh, B, c, L, kHistory};
    // Runs with s rather than the quiet copy, since this pass is there for its printed line.
    state_diis(s, again, X, G);
  }
  arena_free(w);
}

}  // namespace qv
