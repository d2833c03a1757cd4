// CID: with G = <D|H - E0|Phi0 + T2> the doubles residual and
// N = <T|T>, the energy of a pass is E = (<R|T> + <G|T>) / (1 + N), the
// Rayleigh quotient of Phi0 + T2; G - E T is the residual of the doubles
// projection of the eigenvalue equation, and T += (G - E T) / D its Jacobi
// step. Scalar products: spin orbitals 1/4 sum X Y; restricted
// sum (2X - X~) Y; unrestricted 1/4 aa + 1/4 bb + ab.
// Tests: tests/correlation/in_core/ground_state_drivers_test.cpp (two electrons:
// CID is the exact lowest eigenvalue; the spin cases agree on a closed
// shell; densities against finite differences of E).
#include "correlation/in_core/cid_drivers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/in_core/doubles_pass.hpp"
#include "correlation/in_core/unrestricted_blocks.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Callers give n in doubles and the record store takes bytes, hence the factor 8: 64 amplitudes
// are read as 512 bytes from offset 0.
void read(const char* name, double* x, int64_t n) { disk_read(name, 0, x, 8 * n); }
void write(const char* name, const double* x, int64_t n) { disk_write(name, 0, x, 8 * n); }

constexpr const char* kLine = " E =%12.8lf, T =%12.8lf, G =%12.8lf\n";

void title() {
  std::printf("\n CID:\n");
  std::fflush(stdout);
}


}  // namespace

// Reads the integrals, starts T from one Jacobi step on R, lets doubles_pass iterate T in place,
// then turns the final T into one- and two-particle densities and writes those. Inputs sit in the
// even slots 0 to 10 and the density of the same shape in the next odd slot, so the integrals stay
// intact throughout.
void s_ECID(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
            const char* Rvvvv, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo,
            const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv) {
  title();
  // The casts widen before multiplying, and the later products inherit 64 bits: with Nv = 300, vv
  // * vv is 8.1e9, past the range of int.
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv, L = oo * vv;
  // Each input next to its density partner, then T and G.
  const int64_t sizes[] = {oo, oo, vv, vv, oo * oo, oo * oo, L, L, L, L, vv * vv, vv * vv, L, L};
  double* p[14];
  double* w = arena_carve(p, 14, [&](int k) { return sizes[k]; });
  double *fo = p[0], *fv = p[2], *Ro = p[4], *R = p[6], *Rr = p[8], *Rv = p[10], *T = p[12], *G = p[13];
  read(Foo, fo, oo);
  read(Fvv, fv, vv);
  read(Roooo, Ro, oo * oo);
  read(Rvvoo, R, L);
  read(Rvovo, Rr, L);
  read(Rvvvv, Rv, vv * vv);
  // The step adds R / D to whatever T holds, so T has to be zero for the start to be exactly R /
  // D.
  clear(T, L, 0.0);
  sci_T2(T, R, fo, fv, 0.0, No, Nv);
  // The 1/4 undoes repeated counting: an antisymmetric T holds each distinct double four times,
  // under the swaps of its two virtuals and of its two occupieds.
  std::printf(" E2=%12.8lf, T2=%12.8lf\n", 0.25 * dot(R, T, L), std::sqrt(0.25 * dot(T, T, L)));
  std::fflush(stdout);
  const DoublesPass<double*> pass = spin_cid_pass("s_ECID", 128, 1e-8, kLine, {R, fo, fv, Ro, Rr, Rv, No, Nv});
  double N = 0.0;
  *E = doubles_pass(pass, R, T, G, &N);
  // The squared norm of Phi0 + T is 1 + N, so c0 normalises it and is also the weight of Phi0: N =
  // 0.25 gives c0 = 0.894.
  const double c0 = 1.0 / std::sqrt(1.0 + N);
  scale(T, L, c0);
  for (int k : {1, 3, 5, 7, 9, 11}) clear(p[k], sizes[k], 0.0);
  // T already carries one c0, so this block, linear in the amplitudes, gets c0 * c0 / 2 times the
  // converged T; with N = 1 that is a quarter of it.
  add(p[7], T, L, 0.5 * c0);
  // T enters as both factors, which supplies c0 squared to the quadratic terms without a further
  // scale.
  sci_D2T2(T, T, p[1], p[3], p[5], p[9], p[11], No, Nv);
  const char* out[] = {Doo, Dvv, Poooo, Pvvoo, Pvovo, Pvvvv};
  const int at[] = {1, 3, 5, 7, 9, 11};
  // Names and slots are paired by position alone, so out and at must be reordered together.
  for (int k = 0; k < 6; ++k) write(out[k], p[at[k]], sizes[at[k]]);
  arena_free(w);
}

// The closed-shell counterpart of s_ECID, with its own slot layout: densities are in 2, 3 and 8 to
// 11, not in the odd slots. A nonzero mm selects the other doubles kernel, called with the same
// arguments.
void r_ECID(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
            const char* Rvvvv, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo,
            const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv, int mm) {
  title();
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv, L = oo * vv;
  const int64_t sizes[] = {oo, vv, oo, vv, oo * oo, L, L, vv * vv, oo * oo, L, L, vv * vv, L, L, L};
  double* p[15];
  double* w = arena_carve(p, 15, [&](int k) { return sizes[k]; });
  double *fo = p[0], *fv = p[1], *Ro = p[4], *R = p[5], *Rr = p[6], *Rv = p[7], *T = p[12], *G = p[13],
         *C = p[14];
  read(Foo, fo, oo);
  read(Fvv, fv, vv);
  read(Roooo, Ro, oo * oo);
  read(Rvvoo, R, L);
  read(Rvovo, Rr, L);
  read(Rvvvv, Rv, vv * vv);
  auto s2 = [&](const double* x, const double* y) {
    double s = 0.0;
    rci_S2(x, y, &s, No, Nv);
    return s;
  };
  clear(T, L, 0.0);
  rci_T2(T, R, fo, fv, 0.0, No, Nv);
  std::printf(" E2=%12.8lf, T2=%12.8lf\n", s2(R, T), std::sqrt(s2(T, T)));
  std::fflush(stdout);
  // g starts as R, the coupling to Phi0, and the kernel adds the terms linear in t. R is passed
  // again as an integral block, so it must not be changed during the iteration.
  auto residual = [&](double* g, double* t) {
    copy(g, R, L);
    if (mm != 0)
      rci_H2T2_mm(g, t, fo, fv, Ro, Rr, R, Rv, No, Nv);
    else
      rci_H2T2(g, t, fo, fv, Ro, Rr, R, Rv, No, Nv);
  };
  auto step = [&](double* t, double* g) { rci_T2(t, g, fo, fv, 0.0, No, Nv); };
  const DoublesPass<double*> pass{"r_ECID", 128, 1e-8, kLine, s2, residual, shift_of(L), step};
  double N = 0.0;
  *E = doubles_pass(pass, R, T, G, &N);
  // The whole normalisation goes into C and T stays unscaled: a product of C and T then carries 1
  // / (1 + N), the same as c0 on both factors. For N = 0.25, C is 0.8 T.
  copy(C, T, L);
  scale(C, L, 1.0 / (1.0 + N));
  for (int k : {2, 3, 8, 9, 10, 11}) clear(p[k], sizes[k], 0.0);
  rci_D20(C, p[9], 2.0, No, Nv);
  // Pvovo (slot 10) comes before Pvvoo (slot 9) here, the reverse of the file order. Both have L
  // elements, so a swap would not show up as a size error.
  rci_D22(C, T, p[2], p[3], p[8], p[10], p[9], p[11], No, Nv);
  const char* out[] = {Doo, Dvv, Poooo, Pvvoo, Pvovo, Pvvvv};
  const int at[] = {2, 3, 8, 9, 10, 11};
  for (int k = 0; k < 6; ++k) write(out[k], p[at[k]], sizes[at[k]]);
  arena_free(w);
}


// Works on three doubles blocks, aa, bb and ab, at slots 7, 8 and 9 of the 17 held by UciWork.
// Unlike the other two spin cases, the densities are built in the slots of the integrals.
void u_ECID(const UciBlocks& in, const UciBlocks& out, double* E, int Noa, int Nob, int Nva, int Nvb) {
  title();
  UciWork u(in, Noa, Nob, Nva, Nvb);
  double* const* p = u.p;
  double* T[3] = {u.T(0), u.T(1), u.T(2)};
  double* G[3] = {u.G(0), u.G(1), u.G(2)};
  double* R[3] = {p[7], p[8], p[9]};
  for (int s = 0; s < 3; ++s) clear(T[s], u.size[7 + s], 0.0);
  uci_T2(T[0], T[1], T[2], R[0], R[1], R[2], p[0], p[1], p[2], p[3], 0.0, Noa, Nob, Nva, Nvb);
  std::printf(" E2=%12.8lf, T2=%12.8lf\n", u.dot3(R, T), std::sqrt(u.dot3(T, T)));
  std::fflush(stdout);
  auto residual = [&](double* const* g, double* const* t) {
    for (int s = 0; s < 3; ++s) copy(g[s], R[s], u.size[7 + s]);
    // p[9] has two roles: it is the source term copied into g[2] above and an integral block
    // coupling the amplitudes here.
    uci_H2T2(g[0], g[1], g[2], t[0], t[1], t[2], p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[10], p[11], p[12], p[13],
             p[9], p[14], p[15], p[16], Noa, Nob, Nva, Nvb);
  };
  auto step = [&](double* const* t, double* const* g) {
    uci_T2(t[0], t[1], t[2], g[0], g[1], g[2], p[0], p[1], p[2], p[3], 0.0, Noa, Nob, Nva, Nvb);
  };
  // The unrestricted pass limit and threshold are their own (32, 1e-6): they set the lines it prints.
  const DoublesPass<double* const*> pass{"u_ECID", 32, 1e-6, kLine, u.dot3s(), residual, u.shift3(), step};
  double N = 0.0;
  *E = doubles_pass<double* const*>(pass, R, T, G, &N);
  const double c0 = 1.0 / std::sqrt(1.0 + N);
  // This destroys the integrals, R included, since R points at slots 7 to 9. It must follow the
  // last pass and precede the additions below.
  for (int k = 0; k < 17; ++k) clear(p[k], u.size[k], 0.0);
  for (int s = 0; s < 3; ++s) {
    scale(T[s], u.size[7 + s], c0);
    add(p[7 + s], T[s], u.size[7 + s], 0.5 * c0);
  }
  uci_D22(T[0], T[1], T[2], T[0], T[1], T[2], p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[10], p[11], p[12], p[13],
          p[9], p[14], p[15], p[16], Noa, Nob, Nva, Nvb);
  u.write_all(out);
  arena_free(u.w);
}

// Iterates the alpha-beta doubles alone; the aa and bb blocks contribute fixed second-order
// energies, added once the pass is done.
void u_ECIDab(const UciBlocks& in, const UciBlocks& out, double* E, int Noa, int Nob, int Nva, int Nvb) {
  title();
  UciWork u(in, Noa, Nob, Nva, Nvb);
  double* const* p = u.p;
  double* T[3] = {u.T(0), u.T(1), u.T(2)};
  double* G[3] = {u.G(0), u.G(1), u.G(2)};
  double* R[3] = {p[7], p[8], p[9]};
  const int64_t Lab = u.size[9];
  for (int s = 0; s < 3; ++s) clear(T[s], u.size[7 + s], 0.0);
  uci_T2(T[0], T[1], T[2], R[0], R[1], R[2], p[0], p[1], p[2], p[3], 0.0, Noa, Nob, Nva, Nvb);
  const double e2aa = 0.25 * dot(R[0], T[0], u.size[7]), e2bb = 0.25 * dot(R[1], T[1], u.size[8]);
  std::printf(" E2aa=%12.8lf, T2aa=%12.8lf\n", e2aa, std::sqrt(0.25 * dot(T[0], T[0], u.size[7])));
  std::printf(" E2bb=%12.8lf, T2bb=%12.8lf\n", e2bb, std::sqrt(0.25 * dot(T[1], T[1], u.size[8])));
  std::printf(" E2ab=%12.8lf, T2ab=%12.8lf\n", dot(R[2], T[2], Lab), std::sqrt(dot(T[2], T[2], Lab)));
  std::fflush(stdout);
  // The same-spin amplitudes stay at second order: their steps are zero.
  clear(G[0], u.size[7], 0.0);
  clear(G[1], u.size[8], 0.0);
  // The pass over the alpha-beta block; the step is that of all three.
  auto residual = [&](double* g, double* t) {
    copy(g, R[2], Lab);
    // Only t enters, so the same-spin amplitudes have no effect on the alpha-beta residual or its
    // energy.
    uci_H2T2ab(g, t, p[0], p[1], p[2], p[3], p[6], p[10], p[11], p[12], p[13], p[16], Noa, Nob, Nva, Nvb);
  };
  auto step = [&](double* t, double* g) {
    // The kernel updates three blocks at once; G[0] and G[1] must stay zero, or T[0] and T[1]
    // would drift at every step.
    uci_T2(T[0], T[1], t, G[0], G[1], g, p[0], p[1], p[2], p[3], 0.0, Noa, Nob, Nva, Nvb);
  };
  // No factor 1/4 here: an alpha and a beta index cannot be exchanged within the block, so each
  // double is stored once.
  auto product = [&](double* x, double* y) { return dot(x, y, Lab); };
  const char* line = " Eab =%12.8lf, Tab =%12.8lf, Gab =%12.8lf\n";
  const DoublesPass<double*> pass{"u_ECIDab", 32, 1e-6, line, product, residual, shift_of(Lab), step};
  double N = 0.0;
  const double eab = doubles_pass(pass, R[2], T[2], G[2], &N);
  *E = eab + e2aa + e2bb;
  std::printf(" Eab+E2aa+E2bb=%12.8lf\n", *E);
  std::fflush(stdout);
  for (int k = 0; k < 17; ++k) clear(p[k], u.size[k], 0.0);
  u.write_all(out);
  arena_free(u.w);
}

}  // namespace qv
