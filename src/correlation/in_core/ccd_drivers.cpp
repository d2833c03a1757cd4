// Closed-shell CCD: the residual R = V + H T + K(T, T; V) - <V|T> T (K the
// quadratic doubles term, the unlinked E T cancelled) is driven to zero by
// Jacobi steps with DIIS; the left-hand amplitudes Z make the functional
//   L(T, Z) = <V|T> + <Z|V + H T + K(T, T; V) - <V|T> T>
// stationary in T, and the densities are its derivatives by the blocks:
//   Pvvoo = D20(Z) + (1 - <Z|T>) D20(T) + D22 parts + D20(K(T, T; Z)).
// r_ESCCD iterates the symmetric functional with Z = T.
// Tests: tests/correlation/in_core/ccd_drivers_test.cpp (CCD is CID for two
// electrons; densities against finite differences of the energy),
// tests/decks/correlation/r_bench_water_ccd.in (peer energy).
#include "correlation/in_core/ccd_drivers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_layouts.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_solvers.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/in_core/doubles_diis.hpp"
#include "correlation/in_core/doubles_pass.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Working set of the closed-shell drivers here: the dimensions, six input blocks, six density
// blocks and the vectors T, R and Z, all carved from one arena block. There is no destructor, so a
// driver frees block itself, and a copy of the struct would share the same storage.
struct Ccd {
  int No, Nv;
  bool mm;
  int64_t oo, vv, L;
  double *Foo, *Fvv, *Doo, *Dvv, *Roooo, *V, *Rvovo, *Rvvvv, *Poooo, *Pvvoo, *Pvovo, *Pvvvv, *T, *R, *Z;
  double* block;

  Ccd(const char* const in[6], int no, int nv, bool m) : No(no), Nv(nv), mm(m) {
    // The products are formed in 64 bits: with Nv = 300, vv is 90000 and Rvvvv has 8.1e9 elements,
    // beyond a 32-bit int.
    oo = int64_t{No} * No;
    vv = int64_t{Nv} * Nv;
    L = oo * vv;
    // The order of sizes fixes what p[k] means below, and to[] and n[] have to agree with it. For
    // No = 5 and Nv = 8, oo = 25, vv = 64 and L = 1600.
    const int64_t sizes[15] = {oo, vv, oo, vv, oo * oo, L, L, vv * vv, oo * oo, L, L, vv * vv, L, L, L};
    double* p[15];
    block = arena_carve(p, 15, [&](int k) { return sizes[k]; });
    Foo = p[0], Fvv = p[1], Doo = p[2], Dvv = p[3], Roooo = p[4], V = p[5], Rvovo = p[6], Rvvvv = p[7];
    Poooo = p[8], Pvvoo = p[9], Pvovo = p[10], Pvvvv = p[11], T = p[12], R = p[13], Z = p[14];
    double* to[6] = {Foo, Fvv, Roooo, V, Rvovo, Rvvvv};
    const int64_t n[6] = {oo, vv, oo * oo, L, L, vv * vv};
    for (int k = 0; k < 6; ++k) disk_read(in[k], 0, to[k], 8 * n[k]);
  }
  double s2(const double* x, const double* y) const {
    double s = 0.0;
    rci_S2(x, y, &s, No, Nv);
    return s;
  }
  void H(double* target, const double* x) const {
    if (mm)
      rci_H2T2_mm(target, x, Foo, Fvv, Roooo, Rvovo, V, Rvvvv, No, Nv);
    else
      rci_H2T2(target, x, Foo, Fvv, Roooo, Rvovo, V, Rvvvv, No, Nv);
  }
  // Adds K(x, y; w) to target, with w in the place of the integrals. The amplitude residual passes
  // w = V; the left-hand equations and the densities exchange V, Z and T among the places to get
  // derivatives of the same term.
  void Q(double* target, const double* x, const double* y, const double* w) const {
    if (mm)
      rci_H2T22_mm(target, x, y, w, 1.0, No, Nv);
    else
      rci_H2T22(target, x, y, w, 1.0, No, Nv);
  }
  void start() {
    std::printf("\n CCD:\n");
    std::fflush(stdout);
    // rci_T2 adds its quotient to T, so T has to be zero first; the result is the first-order
    // vector from which r_ECCD and r_ESCCD iterate.
    clear(T, L, 0.0);
    rci_T2(T, V, Foo, Fvv, 0.0, No, Nv);
    std::printf(" E2=%16.12lf, T2=%16.12lf\n", s2(V, T), std::sqrt(s2(T, T)));
    std::fflush(stdout);
  }
  // The densities of the functional with left-hand amplitudes Z and overlap zt = <Z|T>.
  void densities(double zt) {
    for (double* d : {Doo, Dvv}) clear(d, d == Doo ? oo : vv, 0.0);
    clear(Poooo, oo * oo, 0.0);
    clear(Pvvoo, L, 0.0);
    clear(Pvovo, L, 0.0);
    clear(Pvvvv, vv * vv, 0.0);
    // The weights follow from the part of L that is linear in V: <V|T> + <Z|V> - <V|T> <Z|T> has
    // the derivative Z + (1 - zt) T. With zt = 0.05 the amplitudes enter at 0.95.
    rci_D20(Z, Pvvoo, 1.0, No, Nv);
    rci_D20(T, Pvvoo, 1.0 - zt, No, Nv);
    rci_D22(Z, T, Doo, Dvv, Poooo, Pvovo, Pvvoo, Pvvvv, No, Nv);
    // R serves as scratch for K(T, T; Z), so the residual is gone once the densities are formed.
    clear(R, L, 0.0);
    Q(R, T, T, Z);
    rci_D20(R, Pvvoo, 1.0, No, Nv);
  }
  void write(const char* const out[7]) const {
    const double* from[7] = {T, Doo, Dvv, Poooo, Pvvoo, Pvovo, Pvvvv};
    const int64_t n[7] = {L, oo, vv, oo * oo, L, L, vv * vv};
    for (int k = 0; k < 7; ++k) disk_write(out[k], 0, from[k], 8 * n[k]);
  }
};

void line(const char* fmt, double a, double b, double c) {
  std::printf(fmt, a, b, c);
  std::fflush(stdout);
}

}  // namespace

// Two loops share one set of arrays. The first drives T to a zero residual and fixes e; the second
// holds T and e and solves the equations linear in Z. The densities then need T, Z and the zt of
// the last pass together.
void r_ECCD(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
            const char* Rvvvv, const char* Tvvoo, const char* Doo, const char* Dvv, const char* Poooo,
            const char* Pvvoo, const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv, int mm) {
  const char* in[6] = {Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv};
  Ccd c(in, No, Nv, mm != 0);
  c.start();
  DoublesDiis diis;
  double* stacks = doubles_diis_open(diis, No, Nv);
  double e = 0.0;
  bool converged = false;
  for (int it = 0; it < 48 && !converged; ++it) {
    copy(c.R, c.V, c.L);
    c.H(c.R, c.T);
    c.Q(c.R, c.T, c.T, c.V);
    rci_sym2(c.R, No, Nv);
    e = ic_finite("r_ECCD", c.s2(c.V, c.T));
    // The unlinked part is e T with the energy of this same T, which is why e is evaluated earlier
    // in the pass and not carried over from the previous one.
    add(c.R, c.T, c.L, -e);
    const double g = std::sqrt(c.s2(c.R, c.R));
    line(" E =%16.12lf, T =%16.12lf, G =%16.12lf\n", e, std::sqrt(c.s2(c.T, c.T)), g);
    converged = g <= 1e-10;
    // Leaving before the extrapolation and the step keeps T the vector whose energy and residual
    // norm were just printed.
    if (converged) break;
    doubles_diis_step(diis, c.T, c.R);
    rci_T2(c.T, c.R, c.Foo, c.Fvv, 0.0, No, Nv);
    rci_sym2(c.T, No, Nv);
  }
  if (!converged) ic_not_converged("r_ECCD");
  *E = e;
  disk_write(Tvvoo, 0, c.T, 8 * c.L);
  // Left-hand amplitudes, on the same DIIS stacks.
  copy(c.Z, c.T, c.L);
  double zt = 0.0;
  converged = false;
  for (int it = 0; it < 48 && !converged; ++it) {
    zt = c.s2(c.Z, c.T);
    copy(c.R, c.V, c.L);
    // V enters the left-hand equations as (1 - zt) V, so zt has to be renewed from the present Z
    // in each pass.
    scale(c.R, c.L, 1.0 - zt);
    c.H(c.R, c.Z);
    // K(T, T; V) is quadratic in T, so its derivative against Z has two terms, with V and Z
    // exchanged between the first two places.
    c.Q(c.R, c.V, c.Z, c.T);
    c.Q(c.R, c.Z, c.V, c.T);
    rci_sym2(c.R, No, Nv);
    add(c.R, c.Z, c.L, -e);
    const double g = std::sqrt(c.s2(c.R, c.R));
    line(" Z =%16.12lf, ZT=%16.12lf, G =%16.12lf\n", std::sqrt(c.s2(c.Z, c.Z)), zt, g);
    converged = g <= 1e-10;
    if (converged) break;
    doubles_diis_step(diis, c.Z, c.R);
    rci_T2(c.Z, c.R, c.Foo, c.Fvv, 0.0, No, Nv);
    rci_sym2(c.Z, No, Nv);
  }
  if (!converged) ic_not_converged("r_ECCD");
  c.densities(zt);
  const char* out[7] = {Tvvoo, Doo, Dvv, Poooo, Pvvoo, Pvovo, Pvvvv};
  c.write(out);
  arena_free(stacks);
  arena_free(c.block);
}

void r_ESCCD(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
             const char* Rvvvv, const char* Tvvoo, const char* Doo, const char* Dvv, const char* Poooo,
             const char* Pvvoo, const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv) {
  const char* in[6] = {Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv};
  Ccd c(in, No, Nv, false);
  c.start();
  DoublesDiis diis;
  double* stacks = doubles_diis_open(diis, No, Nv);
  double e = 0.0, N = 0.0;
  bool converged = false;
  for (int it = 0; it < 48 && !converged; ++it) {
    // The pass builds the amplitude residual first, reads the functional from it, and then adds
    // the left-hand residual at Z = T onto the same R.
    const double e0 = c.s2(c.V, c.T);
    copy(c.R, c.V, c.L);
    c.H(c.R, c.T);
    c.Q(c.R, c.T, c.T, c.V);
    add(c.R, c.T, c.L, -e0);
    // This has to precede the left-hand terms: R is still V + H T + K(T, T; V) - e0 T here, and
    // the functional is e0 + <R|T>.
    e = ic_finite("r_ESCCD", e0 + c.s2(c.R, c.T));
    N = c.s2(c.T, c.T);
    add(c.R, c.V, c.L, 1.0 - N);
    c.H(c.R, c.T);
    c.Q(c.R, c.V, c.T, c.T);
    c.Q(c.R, c.T, c.V, c.T);
    add(c.R, c.T, c.L, -e0);
    rci_sym2(c.R, No, Nv);
    // The sum holds H T twice; halving leaves one, so the same orbital-energy step fits as in
    // r_ECCD. With N = 0.1 the weight of V becomes (1 + 0.9) / 2 = 0.95.
    scale(c.R, c.L, 0.5);
    const double g = std::sqrt(c.s2(c.R, c.R));
    line(" E =%16.12lf, T =%16.12lf, G =%16.12lf\n", e, std::sqrt(N), g);
    converged = g <= 1e-10;
    if (converged) break;
    doubles_diis_step(diis, c.T, c.R);
    rci_T2(c.T, c.R, c.Foo, c.Fvv, 0.0, No, Nv);
    rci_sym2(c.T, No, Nv);
  }
  if (!converged) ic_not_converged("r_ESCCD");
  *E = e;
  // With Z = T the overlap <Z|T> is N, which still belongs to T because the loop ends before a
  // step.
  copy(c.Z, c.T, c.L);
  c.densities(N);
  const char* out[7] = {Tvvoo, Doo, Dvv, Poooo, Pvvoo, Pvovo, Pvvvv};
  c.write(out);
  arena_free(stacks);
  arena_free(c.block);
}

void r_ECCD1(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
             const char* Rvvvv, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo,
             const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv, int mm) {
  std::printf("\n CCD1:\n");
  std::fflush(stdout);
  const char* in[6] = {Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv};
  Ccd c(in, No, Nv, mm != 0);
  clear(c.T, c.L, 0.0);
  rci_T2(c.T, c.V, c.Foo, c.Fvv, 0.0, No, Nv);
  std::printf(" E2=%12.8lf, T2=%12.8lf\n", c.s2(c.V, c.T), std::sqrt(c.s2(c.T, c.T)));
  std::fflush(stdout);
  // Not doubles_pass: the linear equations have no quotient and no -E T.
  double e = 0.0;
  bool converged = false;
  for (int it = 0; it < 128 && !converged; ++it) {
    copy(c.R, c.V, c.L);
    c.H(c.R, c.T);
    // R is V + H T, so the sum is 2 <V|T> + <T|H T>, with derivative 2 R: near R = 0 an error in T
    // reaches e only at second order.
    e = ic_finite("r_ECCD1", c.s2(c.V, c.T) + c.s2(c.R, c.T));
    const double g = std::sqrt(c.s2(c.R, c.R));
    line(" E =%12.8lf, T =%12.8lf, G =%12.8lf\n", e, std::sqrt(c.s2(c.T, c.T)), g);
    converged = g <= 1e-10;
    if (!converged) rci_T2(c.T, c.R, c.Foo, c.Fvv, 0.0, No, Nv);
  }
  if (!converged) ic_not_converged("r_ECCD1");
  *E = e;
  clear(c.Doo, c.oo, 0.0);
  clear(c.Dvv, c.vv, 0.0);
  clear(c.Poooo, c.oo * c.oo, 0.0);
  clear(c.Pvvoo, c.L, 0.0);
  clear(c.Pvovo, c.L, 0.0);
  clear(c.Pvvvv, c.vv * c.vv, 0.0);
  // The weight 2 belongs to the 2 <V|T> of the functional, and rci_D22 with T on both sides to its
  // <T|H T>.
  rci_D20(c.T, c.Pvvoo, 2.0, No, Nv);
  rci_D22(c.T, c.T, c.Doo, c.Dvv, c.Poooo, c.Pvovo, c.Pvvoo, c.Pvvvv, No, Nv);
  // Entry 0 is where the amplitudes stand in Ccd::write; it is null and the loop starts at 1, as
  // no T record is written.
  const char* out[7] = {nullptr, Doo, Dvv, Poooo, Pvvoo, Pvovo, Pvvvv};
  const double* from[7] = {nullptr, c.Doo, c.Dvv, c.Poooo, c.Pvvoo, c.Pvovo, c.Pvvvv};
  const int64_t n[7] = {0, c.oo, c.vv, c.oo * c.oo, c.L, c.L, c.vv * c.vv};
  for (int k = 1; k < 7; ++k) disk_write(out[k], 0, from[k], 8 * n[k]);
  arena_free(c.block);
}

void r_ECCD4S(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
              const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Doo,
              const char* Dvo, const char* Dvv, const char* Poooo, const char* Pvooo, const char* Pvvoo,
              const char* Pvovo, const char* Pvvvo, const char* Pvvvv, double* E, int No, int Nv) {
  std::printf("\n CCD:\n");
  std::fflush(stdout);
  const char* in[6] = {Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv};
  Ccd c(in, No, Nv, false);
  // The singles' blocks, their densities, X, T1 and R1.
  const int64_t n1 = int64_t{No} * Nv, o3v = c.oo * n1, v3o = c.vv * n1;
  // The sum follows the pointers below: F and Dvo_ (2 n1), Rvo3 and Pvo3 (2 o3v), Rv3o and Pv3o (2
  // v3o), X (L), then T1 and R1 (2 n1).
  double* w = arena_alloc<double>(2 * n1 + 2 * o3v + 2 * v3o + c.L + 2 * n1);
  double *F = w, *Dvo_ = F + n1, *Rvo3 = Dvo_ + n1, *Pvo3 = Rvo3 + o3v, *Rv3o = Pvo3 + o3v, *Pv3o = Rv3o + v3o,
         *X = Pv3o + v3o, *T1 = X + c.L, *R1 = T1 + n1;
  disk_read(Fvo, 0, F, 8 * n1);
  disk_read(Rvooo, 0, Rvo3, 8 * o3v);
  disk_read(Rvvvo, 0, Rv3o, 8 * v3o);
  clear(c.T, c.L, 0.0);
  rci_T2(c.T, c.V, c.Foo, c.Fvv, 0.0, No, Nv);
  std::printf(" E2=%12.8lf, T2=%12.8lf\n", c.s2(c.V, c.T), std::sqrt(c.s2(c.T, c.T)));
  std::fflush(stdout);
  // The quotient of the eigenvalue form, as the spin-orbital CCD takes it.
  auto product = [&](const double* x, const double* y) { return c.s2(x, y); };
  auto residual = [&](double* g, double* t) {
    copy(g, c.V, c.L);
    c.H(g, t);
    c.Q(g, t, t, c.V);
  };
  auto step = [&](double* t, double* g) { rci_T2(t, g, c.Foo, c.Fvv, 0.0, No, Nv); };
  const char* fmt = " E =%12.8lf, T =%12.8lf, G =%12.8lf\n";
  const DoublesPass<double*> pass{"r_ECCD4S", 128, 1e-7, fmt, product, residual, shift_of(c.L), step};
  double N = 0.0;
  const double e = doubles_pass(pass, c.V, c.T, c.R, &N);
  // The singles the doubles induce, at fourth order.
  clear(R1, n1, 0.0);
  // The singles respond to the converged doubles without acting back on them, so R1 and T1 are
  // formed once, after the doubles' loop.
  rci_H1T2(R1, c.T, F, Rvo3, Rv3o, No, Nv);
  clear(T1, n1, 0.0);
  rci_T1it(T1, R1, c.Foo, c.Fvv, No, Nv);
  double e1 = 0.0;
  rci_S1(R1, T1, &e1, No, Nv);
  *E = e + e1;
  std::printf(" E1=%12.8lf\n", e1);
  std::printf(" E =%12.8lf\n", *E);
  std::fflush(stdout);
  copy(X, c.V, c.L);
  // e1 = <R1|T1> is quadratic in R1, and R1 is linear in T, so the derivative by T is twice the
  // H2T1 term. X is thus V plus two equal additions.
  for (int twice = 0; twice < 2; ++twice) rci_H2T1(X, T1, F, Rvo3, Rv3o, No, Nv);
  copy(c.Z, c.T, c.L);
  // Only the starting vector is scaled: N = 0.25 gives Z = 0.8 T, and the loop below then settles
  // its size.
  scale(c.Z, c.L, 1.0 / (1.0 + N));
  double p = 0.0;
  // The left-hand pass has no quotient: its energy is the amplitudes' e.
  bool converged = false;
  for (int it = 0; it < 128 && !converged; ++it) {
    p = c.s2(c.Z, c.T);
    copy(c.R, X, c.L);
    // X already holds V once, so this leaves (1 - p) V and the singles' source unchanged.
    add(c.R, c.V, c.L, -p);
    c.H(c.R, c.Z);
    c.Q(c.R, c.V, c.Z, c.T);
    c.Q(c.R, c.Z, c.V, c.T);
    add(c.R, c.Z, c.L, -e);
    const double g = std::sqrt(c.s2(c.R, c.R));
    std::printf("                , G =%12.8lf\n", g);
    std::fflush(stdout);
    converged = g <= 1e-7;
    if (!converged) rci_T2(c.Z, c.R, c.Foo, c.Fvv, 0.0, No, Nv);
  }
  if (!converged) ic_not_converged("r_ECCD4S");
  clear(c.Doo, c.oo, 0.0);
  clear(c.Dvv, c.vv, 0.0);
  clear(Dvo_, n1, 0.0);
  clear(c.Poooo, c.oo * c.oo, 0.0);
  clear(Pvo3, o3v, 0.0);
  clear(c.Pvvoo, c.L, 0.0);
  clear(c.Pvovo, c.L, 0.0);
  clear(Pv3o, v3o, 0.0);
  clear(c.Pvvvv, c.vv * c.vv, 0.0);
  rci_D20(c.Z, c.Pvvoo, 1.0, No, Nv);
  rci_D20(c.T, c.Pvvoo, 1.0 - p, No, Nv);
  rci_D22(c.Z, c.T, c.Doo, c.Dvv, c.Poooo, c.Pvovo, c.Pvvoo, c.Pvvvv, No, Nv);
  // The singles' equations take only Foo and Fvv between singles, so just Doo and Dvv receive a
  // part and the last two blocks are null.
  rci_D11(T1, T1, c.Doo, c.Dvv, nullptr, nullptr, No, Nv);
  clear(c.R, c.L, 0.0);
  c.Q(c.R, c.T, c.T, c.Z);
  rci_D20(c.R, c.Pvvoo, 1.0, No, Nv);
  // The singles couple through Fvo too: Dvo takes that part.
  for (int twice = 0; twice < 2; ++twice) rci_D12(T1, c.T, Dvo_, Pvo3, Pv3o, No, Nv);
  const char* out[9] = {Doo, Dvo, Dvv, Poooo, Pvooo, Pvvoo, Pvovo, Pvvvo, Pvvvv};
  const double* from[9] = {c.Doo, Dvo_, c.Dvv, c.Poooo, Pvo3, c.Pvvoo, c.Pvovo, Pv3o, c.Pvvvv};
  const int64_t n[9] = {c.oo, n1, c.vv, c.oo * c.oo, o3v, c.L, c.L, v3o, c.vv * c.vv};
  for (int k = 0; k < 9; ++k) disk_write(out[k], 0, from[k], 8 * n[k]);
  arena_free(c.block);
}

}  // namespace qv
