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

#include "control/runtime/arena.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_layouts.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/in_core/doubles_diis.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

struct Ccd {
  int No, Nv;
  bool mm;
  int64_t oo, vv, L;
  double *Foo, *Fvv, *Doo, *Dvv, *Roooo, *V, *Rvovo, *Rvvvv, *Poooo, *Pvvoo, *Pvovo, *Pvvvv, *T, *R, *Z;
  double* block;

  Ccd(const char* const in[6], int no, int nv, bool m) : No(no), Nv(nv), mm(m) {
    oo = int64_t{No} * No;
    vv = int64_t{Nv} * Nv;
    L = oo * vv;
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
  void Q(double* target, const double* x, const double* y, const double* w) const {
    if (mm)
      rci_H2T22_mm(target, x, y, w, 1.0, No, Nv);
    else
      rci_H2T22(target, x, y, w, 1.0, No, Nv);
  }
  void start() {
    std::printf("\n CCD:\n");
    std::fflush(stdout);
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
    rci_D20(Z, Pvvoo, 1.0, No, Nv);
    rci_D20(T, Pvvoo, 1.0 - zt, No, Nv);
    rci_D22(Z, T, Doo, Dvv, Poooo, Pvovo, Pvvoo, Pvvvv, No, Nv);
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
    add(c.R, c.T, c.L, -e);
    const double g = std::sqrt(c.s2(c.R, c.R));
    line(" E =%16.12lf, T =%16.12lf, G =%16.12lf\n", e, std::sqrt(c.s2(c.T, c.T)), g);
    converged = g <= 1e-10;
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
    scale(c.R, c.L, 1.0 - zt);
    c.H(c.R, c.Z);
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
    const double e0 = c.s2(c.V, c.T);
    copy(c.R, c.V, c.L);
    c.H(c.R, c.T);
    c.Q(c.R, c.T, c.T, c.V);
    add(c.R, c.T, c.L, -e0);
    e = ic_finite("r_ESCCD", e0 + c.s2(c.R, c.T));
    N = c.s2(c.T, c.T);
    add(c.R, c.V, c.L, 1.0 - N);
    c.H(c.R, c.T);
    c.Q(c.R, c.V, c.T, c.T);
    c.Q(c.R, c.T, c.V, c.T);
    add(c.R, c.T, c.L, -e0);
    rci_sym2(c.R, No, Nv);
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
  copy(c.Z, c.T, c.L);
  c.densities(N);
  const char* out[7] = {Tvvoo, Doo, Dvv, Poooo, Pvvoo, Pvovo, Pvvvv};
  c.write(out);
  arena_free(stacks);
  arena_free(c.block);
}

}  // namespace qv
