// CCD over spin orbitals and unrestricted spin blocks, in the eigenvalue
// form of CID: G = R + H T + Q(T, T; R), E = (<R|T> + <G|T>) / (1 + <T|T>),
// G - E T driven to zero by Jacobi steps (the unlinked E T inside Q is
// cancelled at convergence, where E = <R|T>); the left-hand amplitudes Z
// make <R|T> + <Z|G - E T> stationary, and the densities are its
// derivatives by the blocks. The unrestricted CCD of all pairs extrapolates
// its Jacobi steps by DIIS: on an open shell (OH) the plain steps contract
// by only 0.7 a pass and are still at G = 2e-7 after the 32 passes.
// Tests: tests/correlation/in_core/ground_state_drivers_test.cpp (the closed
// shell gives the restricted CCD energy in both spin cases; the explicit
// quadruples agree with the factorised product).
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/lane_products.hpp"
#include "correlation/amplitude_terms/quadruples_products.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "correlation/in_core/ccd_drivers.hpp"
#include "correlation/in_core/doubles_pass.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "correlation/in_core/step_diis.hpp"
#include "correlation/in_core/unrestricted_blocks.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

void title() {
  std::printf("\n CCD:\n");
  std::fflush(stdout);
}

// The spin-orbital blocks and vectors; densities next to their blocks.
struct SpinCcd {
  int No, Nv;
  int64_t oo, vv, L, size[16];
  double* p[16];  // Foo, Doo, Fvv, Dvv, Roooo, Poooo, Rvvoo, Pvvoo, Rvovo, Pvovo, Rvvvv, Pvvvv, T, Z, G, Q4
  double* w;
  SpinCcd(const char* const in[6], int no, int nv, bool quadruples) : No(no), Nv(nv) {
    oo = int64_t{No} * No;
    vv = int64_t{Nv} * Nv;
    L = oo * vv;
    const int64_t s[16] = {oo, oo, vv, vv, oo * oo, oo * oo, L, L, L, L, vv * vv, vv * vv, L, L, L,
                           quadruples ? L * L : 0};
    for (int k = 0; k < 16; ++k) size[k] = s[k];
    w = arena_carve(p, 16, [&](int k) { return size[k]; });
    for (int k = 0; k < 6; ++k) disk_read(in[k], 0, p[2 * k], 8 * size[2 * k]);
  }
  double d(const double* x, const double* y) const { return 0.25 * dot(x, y, L); }
  void H(double* g, const double* x) const { sci_H2T2_lanes(g, x, p[0], p[2], p[4], p[8], p[10], No, Nv); }
  void step(double* x, const double* g) const { sci_T2(x, g, p[0], p[2], 0.0, No, Nv); }
  // d and step as a spin case of DoublesPass.
  std::function<double(double*, double*)> product() const {
    return [this](double* x, double* y) { return d(x, y); };
  }
  std::function<void(double*, double*)> stepper() const {
    return [this](double* x, double* g) { step(x, g); };
  }
  // G = (1 - zt) R + H Z + the T-derivatives of <Z|Q(T, T; R)> - e Z.
  void left(double* G, const double* Z, const double* T, double zt, double e) const {
    const double* R = p[6];
    copy(G, R, L);
    scale(G, L, 1.0 - zt);
    H(G, Z);
    sci_H2T22_lanes(G, R, Z, T, 1.0, No, Nv);
    sci_H2T22_lanes(G, Z, R, T, 1.0, No, Nv);
    add(G, Z, L, -e);
  }
};

}  // namespace

void s_ECCD(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
            const char* Rvvvv, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo,
            const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv) {
  title();
  const char* in[6] = {Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv};
  const SpinCcd c(in, No, Nv, false);
  const int64_t L = c.L;
  double *R = c.p[6], *T = c.p[12], *Z = c.p[13], *G = c.p[14];
  clear(T, L, 0.0);
  c.step(T, R);
  std::printf(" E2=%12.8lf, T2=%12.8lf\n", c.d(R, T), std::sqrt(c.d(T, T)));
  std::fflush(stdout);
  auto residual = [&](double* g, double* t) {
    copy(g, R, L);
    c.H(g, t);
    sci_H2T22_lanes(g, t, t, R, 1.0, No, Nv);
  };
  // Converged to 1e-10 and printed to 12 decimals: the left-hand amplitudes
  // and the densities come from these.
  const char* line = " E =%16.12lf, T =%16.12lf, G =%16.12lf\n";
  const DoublesPass<double*> pass{"s_ECCD", 128, 1e-10, line, c.product(), residual, shift_of(L), c.stepper()};
  double N = 0.0;
  const double e = doubles_pass(pass, R, T, G, &N);
  *E = e;
  copy(Z, T, L);
  double zt = 0.0;
  // The left-hand pass has no quotient: its energy is the amplitudes' e.
  bool converged = false;
  for (int it = 0; it < 128 && !converged; ++it) {
    zt = c.d(Z, T);
    c.left(G, Z, T, zt, e);
    const double g = std::sqrt(c.d(G, G));
    std::printf(" Z =%16.12lf, ZT=%16.12lf, G =%16.12lf\n", std::sqrt(c.d(Z, Z)), zt, g);
    std::fflush(stdout);
    converged = g <= 1e-10;
    if (!converged) c.step(Z, G);
  }
  if (!converged) ic_not_converged("s_ECCD");
  for (int k = 0; k < 6; ++k) clear(c.p[2 * k + 1], c.size[2 * k + 1], 0.0);
  double* P = c.p[7];
  copy(P, T, L);
  scale(P, L, 1.0 - zt);
  add(P, Z, L, 1.0);
  sci_D2T2(Z, T, c.p[1], c.p[3], c.p[5], c.p[9], c.p[11], No, Nv);
  sci_H2T22_lanes(P, T, T, Z, 1.0, No, Nv);
  scale(P, L, 0.25);
  const char* out[6] = {Doo, Dvv, Poooo, Pvvoo, Pvovo, Pvvvv};
  for (int k = 0; k < 6; ++k) disk_write(out[k], 0, c.p[2 * k + 1], 8 * c.size[2 * k + 1]);
  arena_free(c.w);
}

void s_ECCD_n8(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
               const char* Rvvvv, double* E, int No, int Nv) {
  title();
  const char* in[6] = {Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv};
  const SpinCcd c(in, No, Nv, true);
  const int64_t L = c.L;
  double *R = c.p[6], *T = c.p[12], *Z = c.p[13], *G = c.p[14], *Q4 = c.p[15];
  clear(T, L, 0.0);
  c.step(T, R);
  std::printf(" E2=%12.8lf, T2=%12.8lf\n", c.d(R, T), std::sqrt(c.d(T, T)));
  std::fflush(stdout);
  auto residual = [&](double* g, double* t) {
    copy(g, R, L);
    c.H(g, t);
    clear(Q4, L * L, 0.0);
    sci_T22(Q4, t, t, 0.5, No, Nv);
    sci_H2T4(g, Q4, R, No, Nv);
  };
  const char* line = " E =%12.8lf, T =%12.8lf, G =%12.8lf\n";
  const DoublesPass<double*> pass{"s_ECCD_n8", 32, 1e-6, line, c.product(), residual, shift_of(L), c.stepper()};
  double N = 0.0;
  const double e = doubles_pass(pass, R, T, G, &N);
  *E = e;
  copy(Z, T, L);
  scale(Z, L, 1.0 / (1.0 + N));
  bool converged = false;
  for (int it = 0; it < 32 && !converged; ++it) {
    c.left(G, Z, T, c.d(Z, T), e);
    const double g = std::sqrt(c.d(G, G));
    std::printf(" G =%12.8lf\n", g);
    std::fflush(stdout);
    converged = g <= 1e-6;
    if (!converged) c.step(Z, G);
  }
  if (!converged) ic_not_converged("s_ECCD_n8");
  clear(c.p[1], c.oo, 0.0);
  clear(c.p[3], c.vv, 0.0);
  sci_D2T2(Z, T, c.p[1], c.p[3], nullptr, nullptr, nullptr, No, Nv);
  std::printf("Doo:\n");
  prmat(c.p[1], No, No, 0);
  std::printf("Dvv:\n");
  prmat(c.p[3], Nv, Nv, 0);
  arena_free(c.w);
}

namespace {

// The unrestricted blocks of UciWork with the left-hand amplitudes Z.
enum class Pairs { kAll, kOpposite, kSame };

struct UCcd {
  UciWork u;
  double* Zb;
  double* Z[3];
  int Noa, Nob, Nva, Nvb;
  UCcd(const UciBlocks& in, int oa, int ob, int va, int vb)
      : u(in, oa, ob, va, vb), Noa(oa), Nob(ob), Nva(va), Nvb(vb) {
    Zb = arena_alloc<double>(u.size[7] + u.size[8] + u.size[9] + 1);
    Z[0] = Zb;
    Z[1] = Z[0] + u.size[7];
    Z[2] = Z[1] + u.size[8];
  }
  double* const* p() const { return u.p; }
  void H(double* const* g, double* const* x) const {
    double* const* q = u.p;
    uci_H2T2(g[0], g[1], g[2], x[0], x[1], x[2], q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[10], q[11], q[12], q[13],
             q[9], q[14], q[15], q[16], Noa, Nob, Nva, Nvb);
  }
  void Q(double* const* r, double* const* x, double* const* y, double* const* w) const {
    uci_H2T22(r[0], r[1], r[2], x[0], x[1], x[2], 1.0, y[0], y[1], y[2], w[0], w[1], w[2], Noa, Nob, Nva, Nvb);
  }
  void step(double* const* x, double* const* g) const {
    double* const* q = u.p;
    uci_T2(x[0], x[1], x[2], g[0], g[1], g[2], q[0], q[1], q[2], q[3], 0.0, Noa, Nob, Nva, Nvb);
  }
  void zero(double* const* x, int s) const { clear(x[s], u.size[7 + s], 0.0); }
  // x += g / D, extrapolated over the earlier steps when d is open; the
  // three blocks of x are consecutive, dx holds their length.
  void step(double* const* x, double* const* g, StepDiis* d, double* dx) const {
    if (d == nullptr) return step(x, g);
    const int64_t L = u.size[7] + u.size[8] + u.size[9];
    clear(dx, L, 0.0);
    double* const s[3] = {dx, dx + u.size[7], dx + u.size[7] + u.size[8]};
    step(s, g);
    add(x[0], dx, L, 1.0);
    step_diis(*d, x[0], dx);
  }
};

void unrestricted_ccd(const UciBlocks& in, const UciBlocks& out, double* E, int Noa, int Nob, int Nva, int Nvb,
                      Pairs pairs, const char* driver) {
  title();
  UCcd c(in, Noa, Nob, Nva, Nvb);
  const UciWork& u = c.u;
  double* const* p = u.p;
  double* T[3] = {u.T(0), u.T(1), u.T(2)};
  double* G[3] = {u.G(0), u.G(1), u.G(2)};
  double* V[3] = {p[7], p[8], p[9]};
  for (int s = 0; s < 3; ++s) c.zero(T, s);
  c.step(T, V);
  const double e2[3] = {0.25 * dot(V[0], T[0], u.size[7]), 0.25 * dot(V[1], T[1], u.size[8]),
                        dot(V[2], T[2], u.size[9])};
  if (pairs == Pairs::kAll) {
    std::printf(" E2=%12.8lf, T2=%12.8lf\n", u.dot3(V, T), std::sqrt(u.dot3(T, T)));
  } else {
    const double t2[3] = {0.25 * dot(T[0], T[0], u.size[7]), 0.25 * dot(T[1], T[1], u.size[8]),
                          dot(T[2], T[2], u.size[9])};
    std::printf(" E2aa=%12.8lf, T2aa=%12.8lf\n", e2[0], std::sqrt(t2[0]));
    std::printf(" E2bb=%12.8lf, T2bb=%12.8lf\n", e2[1], std::sqrt(t2[1]));
    std::printf(" E2ab=%12.8lf, T2ab=%12.8lf\n", e2[2], std::sqrt(t2[2]));
  }
  std::fflush(stdout);
  const int64_t L = u.size[7] + u.size[8] + u.size[9];
  StepDiis diis;
  StepDiis* d = pairs == Pairs::kAll ? &diis : nullptr;
  double* dx = d != nullptr ? arena_alloc<double>(L) : nullptr;
  if (d != nullptr) step_diis_open(diis, L);
  // The pairs left out are held at zero in T and G.
  auto residual = [&](double* const* g, double* const* t) {
    if (pairs == Pairs::kOpposite) c.zero(t, 0), c.zero(t, 1);
    if (pairs == Pairs::kSame) c.zero(t, 2);
    for (int s = 0; s < 3; ++s) copy(g[s], V[s], u.size[7 + s]);
    c.H(g, t);
    c.Q(g, t, t, V);
    if (pairs == Pairs::kOpposite) c.zero(g, 0), c.zero(g, 1);
    if (pairs == Pairs::kSame) c.zero(g, 2);
  };
  auto step = [&](double* const* t, double* const* g) { c.step(t, g, d, dx); };
  const char* fmt = pairs == Pairs::kAll        ? " E =%12.8lf, T =%12.8lf, G =%12.8lf\n"
                    : pairs == Pairs::kOpposite ? " Eab =%12.8lf, T =%12.8lf, G =%12.8lf\n"
                                                : " Ess =%12.8lf, T =%12.8lf, G =%12.8lf\n";
  const DoublesPass<double* const*> pass{driver, 32, 1e-8, fmt, u.dot3s(), residual, u.shift3(), step};
  double N = 0.0;
  const double e = doubles_pass<double* const*>(pass, V, T, G, &N);
  *E = e;
  bool converged = false;
  if (pairs != Pairs::kAll) {
    *E = pairs == Pairs::kOpposite ? e + e2[0] + e2[1] : e + e2[2];
    std::printf(pairs == Pairs::kOpposite ? " Eab+E2aa+E2bb=%12.8lf\n" : " E2ab+Ess=%12.8lf\n", *E);
    std::fflush(stdout);
    for (int k = 0; k < 17; ++k) clear(p[k], u.size[k], 0.0);
    u.write_all(out);
    arena_free(u.w);
    return;
  }
  for (int s = 0; s < 3; ++s) {
    copy(c.Z[s], T[s], u.size[7 + s]);
    scale(c.Z[s], u.size[7 + s], 1.0 / (1.0 + N));
  }
  double y = 0.0;
  diis.n = diis.slot = 0;  // the same stacks for the left-hand amplitudes
  for (int it = 0; it < 32 && !converged; ++it) {
    y = u.dot3(c.Z, T);
    for (int s = 0; s < 3; ++s) {
      copy(G[s], V[s], u.size[7 + s]);
      scale(G[s], u.size[7 + s], 1.0 - y);
    }
    c.H(G, c.Z);
    c.Q(G, V, c.Z, T);
    c.Q(G, c.Z, V, T);
    for (int s = 0; s < 3; ++s) add(G[s], c.Z[s], u.size[7 + s], -e);
    const double g = std::sqrt(u.dot3(G, G));
    std::printf(" G =%12.8lf\n", g);
    std::fflush(stdout);
    converged = g <= 1e-8;
    if (!converged) c.step(c.Z, G, d, dx);
  }
  if (!converged) ic_not_converged(driver);
  for (int k = 0; k < 17; ++k) clear(p[k], u.size[k], 0.0);
  for (int s = 0; s < 3; ++s) {
    add(p[7 + s], c.Z[s], u.size[7 + s], 0.25);
    add(p[7 + s], T[s], u.size[7 + s], 0.25 * (1.0 - y));
  }
  uci_D22(c.Z[0], c.Z[1], c.Z[2], T[0], T[1], T[2], p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[10], p[11], p[12],
          p[13], p[9], p[14], p[15], p[16], Noa, Nob, Nva, Nvb);
  for (int s = 0; s < 3; ++s) c.zero(G, s);
  c.Q(G, T, T, c.Z);
  for (int s = 0; s < 3; ++s) add(p[7 + s], G[s], u.size[7 + s], 0.25);
  u.write_all(out);
  arena_free(u.w);
}

}  // namespace

void u_ECCD(const UciBlocks& in, const UciBlocks& out, double* E, int Noa, int Nob, int Nva, int Nvb) {
  unrestricted_ccd(in, out, E, Noa, Nob, Nva, Nvb, Pairs::kAll, "u_ECCD");
}
void u_ECCDab(const UciBlocks& in, const UciBlocks& out, double* E, int Noa, int Nob, int Nva, int Nvb) {
  unrestricted_ccd(in, out, E, Noa, Nob, Nva, Nvb, Pairs::kOpposite, "u_ECCDab");
}
void u_ECCDaa(const UciBlocks& in, const UciBlocks& out, double* E, int Noa, int Nob, int Nva, int Nvb) {
  unrestricted_ccd(in, out, E, Noa, Nob, Nva, Nvb, Pairs::kSame, "u_ECCDaa");
}

}  // namespace qv
