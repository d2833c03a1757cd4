// Restricted CC02 and CC0D terms over the AO arrays (rn_cc02_terms.hpp). Every call
// builds its Fock matrix and MO blocks afresh from H, V and the orbitals:
// F = H + 2 J(D0) - K(D0) with D0 the one-spin density of the core and
// occupied orbitals, physicists' blocks <ij|ka> [i][j][k][a], <ij|ab>
// [i][j][a][b], <ia|bd> [i][a][b][d], which are the first-index-fastest
// Rvooo, Rvvoo, Rvvvo of the restricted amplitude kernels, so those kernels
// take them as they stand; CC0D adds <ij|kl> [i][j][k][l], <ia|jb>
// [i][a][j][b] and <ab|de> [a][b][d][e] (Roooo, Rvovo, Rvvvv). The step's first-order orbital change is
//   dC_c = sum_i x_co[c][i] C_i + sum_a x_cv[c][a] C_a,
//   dC_i = -sum_c x_co[c][i] C_c + sum_a x_ov[i][a] C_a,
//   dC_a = -sum_c x_cv[c][a] C_c - sum_i x_ov[i][a] C_i,
// and the change of each block is the sum of the blocks with one orbital
// factor replaced by its change. Scratch: one arena block per call.
// Tests: tests/correlation/orbital_optimised/rn_cc02_terms_test.cpp (the
// Jacobian against central differences of rn_G_CC02 over rotated orbitals,
// the reference energy and residual at T2 = 0).
#include "correlation/orbital_optimised/rn_cc02_terms.hpp"

#include <cstdint>

#include "runtime/arena.hpp"
#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv {

namespace {

using I = int64_t;

// The classes of the orbitals and the sizes of the blocks.
struct Classes {
  // The counts are 64-bit so that block sizes are formed without 32-bit overflow: o = 50 and v =
  // 400 already give o * v * v * v = 3.2e9. The virtual count is what remains of N after the core
  // and the occupied orbitals.
  I n, c, o, v;
  Classes(int N, int Nc, int No) : n(N), c(Nc), o(No), v(I{N} - Nc - No) {}
  I nocc() const { return c + o; }
  I oooV() const { return o * o * o * v; }
  I oovv() const { return o * o * v * v; }
  I ovvv() const { return o * v * v * v; }
};

// The orbital class blocks of one coefficient array.
struct Blocks {
  // The array is orbital-major, N coefficients per orbital, ordered core, occupied, virtual. With
  // N = 10, two core and three occupied orbitals, c, o and v start at elements 0, 20 and 50. The
  // pointers borrow the caller's array, which must outlive them.
  const double *c, *o, *v;
  Blocks(const double* C, const Classes& k) : c(C), o(C + k.c * k.n), v(C + k.nocc() * k.n) {}
};

// F = H + 2 J(D) - K(D), D = sum over the first nocc orbitals of C_k C_k^T.
void fock(const double* H, const double* V, const double* C, double* D, double* F, const Classes& k) {
  const int N = static_cast<int>(k.n);
  // D is an output too: the energy sum and the density routines read it after the call, so the
  // caller supplies n * n doubles for each of D and F.
  mulmm(C, C, D, N, static_cast<int>(k.nocc()), N, 1.0, 0.0, 1, -1, 1);
  // The Coulomb and exchange calls below add to F, so it has to be filled with H before them.
  for (I x = 0; x < k.n * k.n; ++x) F[x] = H[x];
  rnci_FJ(F, D, V, N, 2.0);
  rnci_FK(F, D, V, N, 1.0);
}

// One four-index block <C4 C3|C2 C1>, and with changes dC its first-order change.
void block(double* out, const double* V, const double* C1, const double* C2, const double* C3, const double* C4,
           I N, I Nl, I Nk, I Nj, I Ni) {
  // C1 supplies the fastest output index and C4 the slowest, and the sizes follow in the same
  // order, C1 first. The two closing zeros ask for the physicists' layout and for overwriting out.
  rnci_Rijkl(out, V, C1, C2, C3, C4, int(N), int(Nl), int(Nk), int(Nj), int(Ni), 0, 0);
}
void block_change(double* out, const double* V, const double* C1, const double* C2, const double* C3,
                  const double* C4, const double* d1, const double* d2, const double* d3, const double* d4, I N, I Nl,
                  I Nk, I Nj, I Ni) {
  const int n = int(N), l = int(Nl), k = int(Nk), j = int(Nj), i = int(Ni);
  // Product rule over the four orbital factors, the other three staying at their values before the
  // step. This call overwrites out and the next three add to it, so it must remain the first.
  rnci_Rijkl(out, V, d1, C2, C3, C4, n, l, k, j, i, 0, 0);
  rnci_Rijkl(out, V, C1, d2, C3, C4, n, l, k, j, i, 0, 1);
  rnci_Rijkl(out, V, C1, C2, d3, C4, n, l, k, j, i, 0, 1);
  rnci_Rijkl(out, V, C1, C2, C3, d4, n, l, k, j, i, 0, 1);
}

// Out (= or +=) the first-order change of Cl^T F Cr: dCl^T F Cr + Cl^T F dCr + Cl^T dF Cr.
void fock_change(double* out, const double* F, const double* dF, const double* Cr, const double* Cl,
                 const double* dCr, const double* dCl, I N, I nr, I nl, int accumulate) {
  // Only this first term obeys accumulate. With 0 it clears what out held, and the other two terms
  // then add to it, so moving it down would lose them.
  rnci_Fij(out, F, Cr, dCl, int(N), int(nr), int(nl), accumulate);
  rnci_Fij(out, F, dCr, Cl, int(N), int(nr), int(nl), 1);
  rnci_Fij(out, dF, Cr, Cl, int(N), int(nr), int(nl), 1);
}

// dC += x Cu for the lower orbitals (rows of x) and -= x^T Cl for the upper ones.
void rotation_change(double* dlo, double* dup, const double* Clo, const double* Cup, const double* x, I N, I nlo,
                     I nup) {
  for (I p = 0; p < nlo; ++p)
    for (I q = 0; q < nup; ++q) {
      const double t = x[p * nup + q];
      if (t == 0.0) continue;
      for (I m = 0; m < N; ++m) {
        // Both updates read the unrotated coefficients and not dlo or dup, which keeps the change
        // linear in x and lets the contributions of the three class pairs be added in any order.
        dlo[p * N + m] += t * Cup[q * N + m];
        dup[q * N + m] -= t * Clo[p * N + m];
      }
    }
}

}  // namespace

// Evaluates the energies, the orbital gradient blocks, the doubles residual and the diagonal Fock
// blocks at one set of orbitals and amplitudes. The results replace what the output arrays held,
// whereas the Jacobian products below add to theirs.
void rn_G_CC02(const double* H, const double* V, const double* C, const double* T2, double* E0, double* E2,
               double* g_co, double* g_cv, double* g_ov, double* R2, double* Fcc, double* Foo, double* Fvv, int N,
               int Nc, int No) {
  const Classes k(N, Nc, No);
  const Blocks b(C, k);
  const I n2 = k.n * k.n;
  // One request holds all scratch, carved up by the pointer sums that follow, so the sum of sizes
  // here must be changed together with them. The extra element keeps the request above zero.
  double* D = arena_alloc<double>(2 * n2 + k.o * k.v + k.oooV() + k.oovv() + k.ovvv() + 1);
  double* F = D + n2;
  double* Fov = F + n2;
  double* Rooov = Fov + k.o * k.v;
  double* Roovv = Rooov + k.oooV();
  double* Rovvv = Roovv + k.oovv();
  fock(H, V, C, D, F, k);
  double e0 = 0.0;
  // D counts one spin, and H + F = 2H + 2J - K, so the sum is the closed-shell energy. For a
  // single doubly occupied orbital with one-electron energy h and self-repulsion J, it gives h +
  // (h + 2J - J) = 2h + J.
  for (I x = 0; x < n2; ++x) e0 += D[x] * (H[x] + F[x]);
  *E0 = e0;
  rnci_Fij(g_co, F, b.o, b.c, N, int(k.o), int(k.c), 0);
  rnci_Fij(g_cv, F, b.v, b.c, N, int(k.v), int(k.c), 0);
  rnci_Fij(Fcc, F, b.c, b.c, N, int(k.c), int(k.c), 0);
  rnci_Fij(Foo, F, b.o, b.o, N, int(k.o), int(k.o), 0);
  rnci_Fij(Fvv, F, b.v, b.v, N, int(k.v), int(k.v), 0);
  rnci_Fij(Fov, F, b.v, b.o, N, int(k.v), int(k.o), 0);
  block(Rooov, V, b.v, b.o, b.o, b.o, k.n, k.v, k.o, k.o, k.o);
  block(Roovv, V, b.v, b.v, b.o, b.o, k.n, k.v, k.v, k.o, k.o);
  block(Rovvv, V, b.v, b.v, b.v, b.o, k.n, k.v, k.v, k.v, k.o);
  // The amplitude kernel adds to its target, so the bare Fock block goes in first. At T2 = 0 the
  // gradient is therefore just Fov, and in the same way R2 below reduces to the integral block.
  for (I x = 0; x < k.o * k.v; ++x) g_ov[x] = Fov[x];
  rci_H1T2(g_ov, T2, Fov, Rooov, Rovvv, No, int(k.v));
  rci_S2(Roovv, T2, E2, No, int(k.v));
  for (I x = 0; x < k.oovv(); ++x) R2[x] = Roovv[x];
  rci_F2T2(R2, T2, Foo, Fvv, 1.0, No, int(k.v));
  arena_free(D);
}

// Applies the derivative of the rn_G_CC02 residuals to a step (x_co, x_cv, x_ov, dT2). The orbital
// step is turned into coefficient changes, these into changes of the density, the Fock matrix and
// the integral blocks, and each residual term is then varied by the product rule. The four results
// are added to r_co, r_cv, r_ov and r2, so the caller must initialise them.
void rn_GX_CC02(const double* H, const double* V, const double* C, const double* T2, double* r_co, double* r_cv,
                double* r_ov, double* r2, const double* x_co, const double* x_cv, const double* x_ov,
                const double* dT2, int N, int Nc, int No) {
  const Classes k(N, Nc, No);
  const Blocks b(C, k);
  const I n2 = k.n * k.n, ov = k.o * k.v, oo = k.o * k.o, vv = k.v * k.v;
  // The oovv size is counted once, for the change dRoovv alone. In this residual the oovv
  // integrals stand by themselves and multiply no amplitude, so the unchanged block has no part in
  // the derivative.
  double* dC = arena_alloc<double>(5 * n2 + 3 * ov + 2 * oo + 2 * vv + 2 * (k.oooV() + k.ovvv()) + k.oovv() + 1);
  double* D = dC + n2;
  double* F = D + n2;
  double* dD = F + n2;
  double* dF = dD + n2;
  double* Fov = dF + n2;
  double* dFov = Fov + ov;
  double* Foo = dFov + ov;
  double* dFoo = Foo + oo;
  double* Fvv = dFoo + oo;
  double* dFvv = Fvv + vv;
  double* Rooov = dFvv + vv;
  double* dRooov = Rooov + k.oooV();
  double* Rovvv = dRooov + k.oooV();
  double* dRovvv = Rovvv + k.ovvv();
  double* dRoovv = dRovvv + k.ovvv();
  // The three rotations add into dC, and each class of orbitals takes part in two of them, so the
  // array must start at zero.
  for (I x = 0; x < n2; ++x) dC[x] = 0.0;
  double* dc = dC;
  double* dO = dC + k.c * k.n;
  double* dv = dC + k.nocc() * k.n;
  rotation_change(dc, dO, b.c, b.o, x_co, k.n, k.c, k.o);
  rotation_change(dc, dv, b.c, b.v, x_cv, k.n, k.c, k.v);
  rotation_change(dO, dv, b.o, b.v, x_ov, k.n, k.o, k.v);
  const Blocks d(dC, k);

  fock(H, V, C, D, F, k);
  // This gives only the half sum over k of dC_k C_k^T; the loop below adds its transpose.
  mulmm(dC, C, dD, N, int(k.nocc()), N, 1.0, 0.0, 1, -1, 1);
  for (I p = 0; p < k.n; ++p)
    for (I q = 0; q <= p; ++q) {
      // Both elements are read before either is written, so the update works in place. On the
      // diagonal p = q the sum doubles the element, 0.3 becoming 0.6, which is right because both
      // orbital factors change there.
      const double s = dD[p * k.n + q] + dD[q * k.n + p];
      dD[p * k.n + q] = dD[q * k.n + p] = s;
    }
  // H does not depend on the orbitals, so the change of F starts from zero and contains only the
  // response to dD.
  for (I x = 0; x < n2; ++x) dF[x] = 0.0;
  rnci_FJ(dF, dD, V, N, 2.0);
  rnci_FK(dF, dD, V, N, 1.0);

  // A core-occupied rotation leaves the density as it is, because the two orbital changes cancel
  // in dD. It still changes the block F_co through the rotated orbitals on either side, which the
  // first two terms of fock_change supply.
  fock_change(r_co, F, dF, b.o, b.c, d.o, d.c, k.n, k.o, k.c, 1);
  fock_change(r_cv, F, dF, b.v, b.c, d.v, d.c, k.n, k.v, k.c, 1);

  rnci_Fij(Fov, F, b.v, b.o, N, int(k.v), int(k.o), 0);
  rnci_Fij(Foo, F, b.o, b.o, N, int(k.o), int(k.o), 0);
  rnci_Fij(Fvv, F, b.v, b.v, N, int(k.v), int(k.v), 0);
  fock_change(dFov, F, dF, b.v, b.o, d.v, d.o, k.n, k.v, k.o, 0);
  fock_change(dFoo, F, dF, b.o, b.o, d.o, d.o, k.n, k.o, k.o, 0);
  fock_change(dFvv, F, dF, b.v, b.v, d.v, d.v, k.n, k.v, k.v, 0);
  block(Rooov, V, b.v, b.o, b.o, b.o, k.n, k.v, k.o, k.o, k.o);
  block(Rovvv, V, b.v, b.v, b.v, b.o, k.n, k.v, k.v, k.v, k.o);
  block_change(dRooov, V, b.v, b.o, b.o, b.o, d.v, d.o, d.o, d.o, k.n, k.v, k.o, k.o, k.o);
  block_change(dRoovv, V, b.v, b.v, b.o, b.o, d.v, d.v, d.o, d.o, k.n, k.v, k.v, k.o, k.o);
  block_change(dRovvv, V, b.v, b.v, b.v, b.o, d.v, d.v, d.v, d.o, k.n, k.v, k.v, k.v, k.o);

  for (I x = 0; x < ov; ++x) r_ov[x] += dFov[x];
  // The gradient term is linear in T2 and linear in the integrals, so its change is two calls: old
  // amplitudes with changed blocks, then changed amplitudes with old blocks. The doubles residual
  // below is split in the same way.
  rci_H1T2(r_ov, T2, dFov, dRooov, dRovvv, No, int(k.v));
  rci_H1T2(r_ov, dT2, Fov, Rooov, Rovvv, No, int(k.v));
  for (I x = 0; x < k.oovv(); ++x) r2[x] += dRoovv[x];
  rci_F2T2(r2, T2, dFoo, dFvv, 1.0, No, int(k.v));
  rci_F2T2(r2, dT2, Foo, Fvv, 1.0, No, int(k.v));
  arena_free(dC);
}

namespace {

// Orbital-derivative arrays (one N-vector per orbital, orbital-major) of the classes.
struct Derivatives {
  // The writable twin of Blocks, with the same offsets, so that a derivative vector and the
  // orbital it belongs to sit at equal positions in A and C.
  double *c, *o, *v;
  Derivatives(double* A, const Classes& k) : c(A), o(A + k.c * k.n), v(A + k.nocc() * k.n) {}
};

// out[p][q] (+)= sign (X_p . Y_q) over the N AO entries, p < np, q < nq.
void pair_dots(double* out, const double* X, const double* Y, I N, I np, I nq, double sign) {
  for (I p = 0; p < np; ++p)
    for (I q = 0; q < nq; ++q) {
      double s = 0.0;
      for (I m = 0; m < N; ++m) s += X[p * N + m] * Y[q * N + m];
      // Adds to out, so callers clear it or build on it on purpose. The factor sign also serves as
      // a plain weight, such as the 0.5 used for Wmo.
      out[p * nq + q] += sign * s;
    }
}

// The rotation derivative of a scalar with orbital derivatives A:
// r[l][u] += C_u . A_l - A_u . C_l for lower orbitals l, upper u.
void rotation_derivative(double* r, const double* Cl, const double* Cu, const double* Al, const double* Au, I N,
                         I nl, I nu) {
  // Follows from the step definition: a rotation x[l][u] changes C_l by x C_u and C_u by -x C_l,
  // so a scalar with derivatives A changes by x (A_l . C_u - A_u . C_l).
  pair_dots(r, Al, Cu, N, nl, nu, 1.0);
  pair_dots(r, Cl, Au, N, nl, nu, -1.0);
}

}  // namespace

// Builds the energy-derivative vectors with respect to the rotations and the doubles. The
// reference energy enters through Fock blocks, the doubles energy through a density made from T2
// that is contracted with the orbital derivatives of the oovv integrals.
void rn_Y_CC02(const double* H, const double* V, const double* C, const double* T2, double* b_co, double* b_cv,
               double* b_ov, double* b2, int N, int Nc, int No) {
  const Classes k(N, Nc, No);
  const Blocks b(C, k);
  const I n2 = k.n * k.n;
  double* D = arena_alloc<double>(3 * n2 + k.oovv() + 1);
  double* F = D + n2;
  double* A = F + n2;
  double* Z = A + n2;
  fock(H, V, C, D, F, k);
  // The reference energy does not change when core and occupied orbitals mix, so no Fock block
  // enters here. The row is filled only by the doubles energy, which has no core index and so does
  // change.
  for (I x = 0; x < k.c * k.o; ++x) b_co[x] = 0.0;
  rnci_Fij(b_cv, F, b.v, b.c, N, int(k.v), int(k.c), 0);
  rnci_Fij(b_ov, F, b.v, b.o, N, int(k.v), int(k.o), 0);
  block(b2, V, b.v, b.v, b.o, b.o, k.n, k.v, k.v, k.o, k.o);
  for (I x = 0; x < k.oovv(); ++x) Z[x] = 0.0;
  rci_D20(T2, Z, 0.25, No, int(k.v));
  for (I x = 0; x < n2; ++x) A[x] = 0.0;
  // Only the occupied and virtual parts of A are filled below. The core part stays zero, so the
  // core-occupied and core-virtual rows come entirely from the -A_u . C_l half of
  // rotation_derivative.
  const Derivatives a(A, k);
  rnci_Yijkl(Z, V, b.v, b.v, b.o, b.o, a.v, a.v, a.o, a.o, N, int(k.v), int(k.v), No, No, 0);
  rotation_derivative(b_co, b.c, b.o, a.c, a.o, k.n, k.c, k.o);
  rotation_derivative(b_cv, b.c, b.v, a.c, a.v, k.n, k.c, k.v);
  rotation_derivative(b_ov, b.o, b.v, a.o, a.v, k.n, k.o, k.v);
  // The factor two is applied after both contributions are in, so the Fock block and the doubles
  // part are scaled alike. Scaling earlier would change their ratio.
  for (I x = 0; x < k.c * k.o; ++x) b_co[x] *= 2.0;
  for (I x = 0; x < k.c * k.v; ++x) b_cv[x] *= 2.0;
  for (I x = 0; x < k.o * k.v; ++x) b_ov[x] *= 2.0;
  for (I x = 0; x < k.oovv(); ++x) b2[x] *= 0.25;
  arena_free(D);
}

// Works in the opposite direction to rn_GX_CC02: multipliers y weight the residual equations, and
// the derivatives of that weighted sum along the rotations and the amplitudes are added to r. The
// weights become densities, which are differentiated first at fixed F and then through the
// dependence of F on the orbitals.
void rn_YX_CC02(const double* H, const double* V, const double* C, const double* T2, double* r_co, double* r_cv,
                double* r_ov, double* r2, const double* y_co, const double* y_cv, const double* y_ov,
                const double* y2, int N, int Nc, int No) {
  const Classes k(N, Nc, No);
  const Blocks b(C, k);
  const I n2 = k.n * k.n, ov = k.o * k.v, oo = k.o * k.o, vv = k.v * k.v;
  const int Nv = int(k.v);
  double* D = arena_alloc<double>(5 * n2 + 3 * ov + 2 * oo + 2 * vv + 2 * (k.oooV() + k.ovvv()) + k.oovv() + 1);
  double* F = D + n2;
  double* A = F + n2;
  double* D1 = A + n2;
  double* F1 = D1 + n2;
  double* Fov = F1 + n2;
  double* Dov = Fov + ov;
  double* yq = Dov + ov;
  double* Foo = yq + ov;
  double* Doo = Foo + oo;
  double* Fvv = Doo + oo;
  double* Dvv = Fvv + vv;
  double* Rooov = Dvv + vv;
  double* Dooov = Rooov + k.oooV();
  double* Rovvv = Dooov + k.oooV();
  double* Dovvv = Rovvv + k.ovvv();
  double* Z = Dovvv + k.ovvv();
  fock(H, V, C, D, F, k);
  rnci_Fij(Foo, F, b.o, b.o, N, No, No, 0);
  rnci_Fij(Fvv, F, b.v, b.v, N, Nv, Nv, 0);
  rnci_Fij(Fov, F, b.v, b.o, N, Nv, No, 0);
  block(Rooov, V, b.v, b.o, b.o, b.o, k.n, k.v, k.o, k.o, k.o);
  block(Rovvv, V, b.v, b.v, b.v, b.o, k.n, k.v, k.v, k.v, k.o);
  // The doubles rows: the singles multipliers at a quarter, the Fock terms.
  for (I x = 0; x < ov; ++x) yq[x] = 0.25 * y_ov[x];
  // Uses yq while it holds a quarter of y_ov, the counterpart of the quarter on b2 in rn_Y_CC02.
  // The same scratch is refilled with half of y_ov further down, so this call cannot be moved
  // below that loop.
  rci_H2T1(r2, yq, Fov, Rooov, Rovvv, No, Nv);
  rci_F2T2(r2, y2, Foo, Fvv, 1.0, No, Nv);
  for (I x = 0; x < k.oovv(); ++x) Z[x] = 0.0;
  // The bare integral term of the doubles residual, weighted by y2, acts as a two-electron density
  // on the oovv block; Z keeps it until the orbital derivatives are taken.
  rci_D20(y2, Z, 2.0, No, Nv);
  // MO densities of the multiplier terms.
  for (I x = 0; x < ov; ++x) {
    // The bare Fov in the gradient gives y_ov itself as its weight. The T2 part is then added on
    // top by rci_D12 from the halved copy, so Dov has to be set before that call.
    Dov[x] = y_ov[x];
    yq[x] = 0.5 * y_ov[x];
  }
  for (I x = 0; x < k.oooV(); ++x) Dooov[x] = 0.0;
  for (I x = 0; x < k.ovvv(); ++x) Dovvv[x] = 0.0;
  rci_D12(yq, T2, Dov, Dooov, Dovvv, No, Nv);
  for (I x = 0; x < oo; ++x) Doo[x] = 0.0;
  for (I x = 0; x < vv; ++x) Dvv[x] = 0.0;
  // The two calls exchange the roles of y2 and T2, so both orderings enter the Fock weights. The
  // null pointers skip the two-electron blocks, because here the amplitudes meet only Foo and Fvv
  // in the doubles residual.
  rci_D22(y2, T2, Doo, Dvv, nullptr, nullptr, nullptr, nullptr, No, Nv);
  rci_D22(T2, y2, Doo, Dvv, nullptr, nullptr, nullptr, nullptr, No, Nv);
  // Their orbital derivatives at fixed F, then through the integral blocks.
  for (I x = 0; x < n2; ++x) A[x] = 0.0;
  const Derivatives a(A, k);
  rnci_Yij(y_co, F, b.o, b.c, a.o, a.c, N, No, int(k.c));
  rnci_Yij(y_cv, F, b.v, b.c, a.v, a.c, N, Nv, int(k.c));
  rnci_Yij(Doo, F, b.o, b.o, a.o, a.o, N, No, No);
  rnci_Yij(Dov, F, b.v, b.o, a.v, a.o, N, Nv, No);
  rnci_Yij(Dvv, F, b.v, b.v, a.v, a.v, N, Nv, Nv);
  rnci_Yijkl(Z, V, b.v, b.v, b.o, b.o, a.v, a.v, a.o, a.o, N, Nv, Nv, No, No, 0);
  rnci_Yijkl(Dooov, V, b.v, b.o, b.o, b.o, a.v, a.o, a.o, a.o, N, Nv, No, No, No, 0);
  rnci_Yijkl(Dovvv, V, b.v, b.v, b.v, b.o, a.v, a.v, a.v, a.o, N, Nv, Nv, Nv, No, 0);
  rotation_derivative(r_co, b.c, b.o, a.c, a.o, k.n, k.c, k.o);
  rotation_derivative(r_cv, b.c, b.v, a.c, a.v, k.n, k.c, k.v);
  rotation_derivative(r_ov, b.o, b.v, a.o, a.v, k.n, k.o, k.v);
  // The response of F to the rotations.
  for (I x = 0; x < n2; ++x) D1[x] = F1[x] = 0.0;
  // All the Fock weights, core blocks included, are collected into one AO density, so a single
  // Coulomb and exchange build covers the response of each Fock block.
  rnci_Dij(y_co, D1, b.o, b.c, N, No, int(k.c));
  rnci_Dij(y_cv, D1, b.v, b.c, N, Nv, int(k.c));
  rnci_Dij(Dov, D1, b.v, b.o, N, Nv, No);
  rnci_Dij(Doo, D1, b.o, b.o, N, No, No);
  rnci_Dij(Dvv, D1, b.v, b.v, N, Nv, Nv);
  // The Coulomb and exchange kernel is symmetric, so the response can be moved from the density
  // change onto D1. A rotation x changes the density at both [l][u] and [u][l], which doubles the
  // factors 2 and 1 of the Fock matrix to 4 and 2.
  rnci_FJ(F1, D1, V, N, 4.0);
  rnci_FK(F1, D1, V, N, 2.0);
  // Only the rows that mix with virtual orbitals receive the response. A core-occupied rotation
  // leaves the reference density, and with it F, unchanged.
  rnci_Fij(r_cv, F1, b.v, b.c, N, Nv, int(k.c), 1);
  rnci_Fij(r_ov, F1, b.v, b.o, N, Nv, No, 1);
  arena_free(D);
}

// Turns the amplitudes and multipliers into AO arrays: the one-electron density D, the
// two-electron density P and the overlap weight W. MO weights are formed first, then
// back-transformed, while A gathers the orbital derivatives of the same expression, from which W
// is built at the end. W, D and P are overwritten, and P needs n to the fourth doubles.
void rn_D_CC02(double* W, double* D, double* P, const double* H, const double* V, const double* C, const double* T2,
               const double* y_co, const double* y_cv, const double* y_ov, const double* y2, int N, int Nc, int No) {
  const Classes k(N, Nc, No);
  const Blocks b(C, k);
  const I n = k.n, n2 = n * n, ov = k.o * k.v, oo = k.o * k.o, vv = k.v * k.v;
  const int Nv = int(k.v);
  double* F = arena_alloc<double>(3 * n2 + ov + oo + vv + k.oooV() + k.ovvv() + k.oovv() + 1);
  double* A = F + n2;
  double* D2 = A + n2;
  double* Dov = D2 + n2;
  double* Doo = Dov + ov;
  double* Dvv = Doo + oo;
  double* Dooov = Dvv + vv;
  double* Dovvv = Dooov + k.oooV();
  double* Doovv = Dovvv + k.ovvv();
  for (I x = 0; x < ov; ++x) Dov[x] = 0.0;
  for (I x = 0; x < k.oooV(); ++x) Dooov[x] = 0.0;
  for (I x = 0; x < k.ovvv(); ++x) Dovvv[x] = 0.0;
  rci_D12(y_ov, T2, Dov, Dooov, Dovvv, No, Nv);
  // Only the one-electron block is halved. The one-electron quantities are kept at half scale
  // until D and A are doubled below, while Dooov, Doovv and Dovvv already carry the full factor.
  for (I x = 0; x < ov; ++x) Dov[x] = 0.5 * Dov[x] + y_ov[x];
  for (I x = 0; x < k.oovv(); ++x) Doovv[x] = 0.0;
  rci_D20(T2, Doovv, 1.0, No, Nv);
  rci_D20(y2, Doovv, 4.0, No, Nv);
  for (I x = 0; x < oo; ++x) Doo[x] = 0.0;
  for (I x = 0; x < vv; ++x) Dvv[x] = 0.0;
  rci_D22(y2, T2, Doo, Dvv, nullptr, nullptr, nullptr, nullptr, No, Nv);
  rci_D22(T2, y2, Doo, Dvv, nullptr, nullptr, nullptr, nullptr, No, Nv);
  // D holds the reference density D0 until the end.
  fock(H, V, C, D, F, k);
  for (I x = 0; x < n2; ++x) D2[x] = A[x] = 0.0;
  rnci_Dij(Dov, D2, b.v, b.o, N, Nv, No);
  rnci_Dij(Doo, D2, b.o, b.o, N, No, No);
  rnci_Dij(Dvv, D2, b.v, b.v, N, Nv, Nv);
  rnci_Dij(y_co, D2, b.o, b.c, N, No, int(k.c));
  rnci_Dij(y_cv, D2, b.v, b.c, N, Nv, int(k.c));
  const Derivatives a(A, k);
  // These derivatives need F of the reference density alone, so they must be taken before the
  // response of D2 is added to F.
  rnci_Yij(Dov, F, b.v, b.o, a.v, a.o, N, Nv, No);
  rnci_Yij(Doo, F, b.o, b.o, a.o, a.o, N, No, No);
  rnci_Yij(Dvv, F, b.v, b.v, a.v, a.v, N, Nv, Nv);
  rnci_Yij(y_co, F, b.o, b.c, a.o, a.c, N, No, int(k.c));
  rnci_Yij(y_cv, F, b.v, b.c, a.v, a.c, N, Nv, int(k.c));
  // F now becomes the Fock matrix of D0 plus the response to D2. The loop below can then take the
  // reference energy derivative and the response term together, over the core and occupied
  // orbitals that make up D0.
  rnci_FJ(F, D2, V, N, 2.0);
  rnci_FK(F, D2, V, N, 1.0);
  for (I q = 0; q < k.nocc(); ++q)
    for (I m = 0; m < n; ++m) {
      double s = 0.0;
      for (I x = 0; x < n; ++x) s += F[m * n + x] * C[q * n + x];
      A[q * n + m] += 2.0 * s;
    }
  for (I x = 0; x < n2 * n2; ++x) P[x] = 0.0;
  // The reference pair density, with the weights 2 and 1 of the two-electron part of the energy,
  // D0 . (2 J(D0) - K(D0)). These four calls read D as D0 and have to come before it is
  // overwritten.
  rnci_DJ(D, D, P, N, 2.0);
  rnci_DK(D, D, P, N, 1.0);
  // The cross term of the correction density with the reference. D2 enters the final one-electron
  // density with a factor two, and twice 2J - K gives the weights 4 and 2.
  rnci_DJ(D2, D, P, N, 4.0);
  rnci_DK(D2, D, P, N, 2.0);
  for (I x = 0; x < n2; ++x) D[x] = 2.0 * (D[x] + D2[x]);
  // Doubling has to happen before the rnci_Yijkl calls add the two-electron derivatives, because
  // those blocks are at full scale already and would otherwise be counted twice.
  for (I x = 0; x < n2; ++x) A[x] *= 2.0;
  rnci_Pijkl(Dooov, P, b.v, b.o, b.o, b.o, N, Nv, No, No, No, 0);
  rnci_Pijkl(Doovv, P, b.v, b.v, b.o, b.o, N, Nv, Nv, No, No, 0);
  rnci_Pijkl(Dovvv, P, b.v, b.v, b.v, b.o, N, Nv, Nv, Nv, No, 0);
  rnci_Yijkl(Dooov, V, b.v, b.o, b.o, b.o, a.v, a.o, a.o, a.o, N, Nv, No, No, No, 0);
  rnci_Yijkl(Doovv, V, b.v, b.v, b.o, b.o, a.v, a.v, a.o, a.o, N, Nv, Nv, No, No, 0);
  rnci_Yijkl(Dovvv, V, b.v, b.v, b.v, b.o, a.v, a.v, a.v, a.o, N, Nv, Nv, Nv, No, 0);
  // W = -1/2 C Wmo C^T, Wmo[p][q] = (C_p . A_q + A_p . C_q) / 2 over all orbitals.
  double* Wmo = D2;
  // Wmo reuses the memory of D2, which is possible only because D2 was last read when D was
  // completed.
  for (I x = 0; x < n2; ++x) Wmo[x] = W[x] = 0.0;
  pair_dots(Wmo, C, A, n, n, n, 0.5);
  pair_dots(Wmo, A, C, n, n, n, 0.5);
  rnci_Dij(Wmo, W, C, C, N, N, N);
  // When the overlap changes, symmetric orthonormalisation changes the orbitals by minus one half
  // of C times the overlap change in the MO basis, hence the factor and the symmetrised products
  // of C and A.
  for (I x = 0; x < n2; ++x) W[x] *= -0.5;
  arena_free(F);
}

namespace {

// The six blocks of the doubles equations, by the classes of their four
// orbitals in storage order (0 occupied, 1 virtual).
enum Kind { kOooo, kOoov, kOovv, kOvov, kOvvv, kVvvv, kKinds };
// The rows must follow the order of Kind. The routines below look up the orbital range and length
// of each position here, so a wrong entry would shift both the offsets and the sizes of that
// block.
constexpr int kClass[kKinds][4] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};

struct Six {
  double* b[kKinds];
  I size[kKinds];
};

I kind_size(const Classes& k, int kind) {
  I s = 1;
  for (int x = 0; x < 4; ++x) s *= kClass[kind][x] == 0 ? k.o : k.v;
  return s;
}

// For o = 2 and v = 3 the blocks take 16 + 24 + 36 + 36 + 54 + 81 = 247 doubles, the amount
// carve_six hands out.
I six_size(const Classes& k) {
  I s = 0;
  for (int kind = 0; kind < kKinds; ++kind) s += kind_size(k, kind);
  return s;
}

// The blocks are laid end to end in the order of Kind, without gaps or ownership; p must have
// six_size doubles behind it. Callers rely on the contiguity when they clear all six through b[0].
Six carve_six(double* p, const Classes& k) {
  Six s;
  for (int kind = 0; kind < kKinds; ++kind) {
    s.b[kind] = p;
    s.size[kind] = kind_size(k, kind);
    p += s.size[kind];
  }
  return s;
}

// Every block (or, with changes d, every block's first-order change).
void six_blocks(Six& s, const double* V, const Blocks& b, const Blocks* d, const Classes& k) {
  for (int kind = 0; kind < kKinds; ++kind) {
    const int* c = kClass[kind];
    auto pick = [&](const Blocks& x, int q) { return c[q] == 0 ? x.o : x.v; };
    auto count = [&](int q) { return c[q] == 0 ? k.o : k.v; };
    // Storage [p0][p1][p2][p3]: C4 is position 0, C1 position 3.
    if (d == nullptr)
      block(s.b[kind], V, pick(b, 3), pick(b, 2), pick(b, 1), pick(b, 0), k.n, count(3), count(2), count(1), count(0));
    else
      block_change(s.b[kind], V, pick(b, 3), pick(b, 2), pick(b, 1), pick(b, 0), pick(*d, 3), pick(*d, 2),
                   pick(*d, 1), pick(*d, 0), k.n, count(3), count(2), count(1), count(0));
  }
}

// Derivatives of sum X[kind] . block[kind] into A.
void six_derivatives(const Six& X, const double* V, const Blocks& b, const Derivatives& a, const Classes& k) {
  for (int kind = 0; kind < kKinds; ++kind) {
    const int* c = kClass[kind];
    auto pick = [&](int q) { return c[q] == 0 ? b.o : b.v; };
    auto out = [&](int q) { return c[q] == 0 ? a.o : a.v; };
    auto count = [&](int q) { return int(c[q] == 0 ? k.o : k.v); };
    // The integral arguments run from the fastest index to the slowest, so the positions are
    // passed as 3, 2, 1, 0. Results add into the occupied and virtual parts of a, with several
    // positions often sharing one target.
    rnci_Yijkl(X.b[kind], V, pick(3), pick(2), pick(1), pick(0), out(3), out(2), out(1), out(0), int(k.n), count(3),
               count(2), count(1), count(0), 0);
  }
}

// The back-transformations of sum X[kind] . block[kind] into P.
void six_densities(const Six& X, double* P, const Blocks& b, const Classes& k) {
  for (int kind = 0; kind < kKinds; ++kind) {
    const int* c = kClass[kind];
    auto pick = [&](int q) { return c[q] == 0 ? b.o : b.v; };
    auto count = [&](int q) { return int(c[q] == 0 ? k.o : k.v); };
    rnci_Pijkl(X.b[kind], P, pick(3), pick(2), pick(1), pick(0), int(k.n), count(3), count(2), count(1), count(0), 0);
  }
}

void axpy(double* y, const double* x, double a, I n) {
  for (I q = 0; q < n; ++q) y[q] += a * x[q];
}

}  // namespace

// Extends rn_G_CC02 in the doubles residual, where the amplitudes also couple through the
// two-electron blocks, an energy term -E2 T2 is subtracted and a term quadratic in T2 is added.
// The energies and the orbital gradient have the same form as there.
void rn_G_CC0D(const double* H, const double* V, const double* C, const double* T2, double* E0, double* E2,
               double* g_co, double* g_cv, double* g_ov, double* R2, double* Fcc, double* Foo, double* Fvv, int N,
               int Nc, int No) {
  const Classes k(N, Nc, No);
  const Blocks b(C, k);
  const I n2 = k.n * k.n;
  const int Nv = int(k.v);
  double* D = arena_alloc<double>(2 * n2 + k.o * k.v + six_size(k) + 1);
  double* F = D + n2;
  double* Fov = F + n2;
  Six R = carve_six(Fov + k.o * k.v, k);
  fock(H, V, C, D, F, k);
  double e0 = 0.0;
  for (I x = 0; x < n2; ++x) e0 += D[x] * (H[x] + F[x]);
  *E0 = e0;
  rnci_Fij(g_co, F, b.o, b.c, N, No, Nc, 0);
  rnci_Fij(g_cv, F, b.v, b.c, N, Nv, Nc, 0);
  rnci_Fij(Fcc, F, b.c, b.c, N, Nc, Nc, 0);
  rnci_Fij(Foo, F, b.o, b.o, N, No, No, 0);
  rnci_Fij(Fvv, F, b.v, b.v, N, Nv, Nv, 0);
  rnci_Fij(Fov, F, b.v, b.o, N, Nv, No, 0);
  six_blocks(R, V, b, nullptr, k);
  for (I x = 0; x < k.o * k.v; ++x) g_ov[x] = Fov[x];
  rci_H1T2(g_ov, T2, Fov, R.b[kOoov], R.b[kOvvv], No, Nv);
  rci_S2(R.b[kOovv], T2, E2, No, Nv);
  for (I x = 0; x < k.oovv(); ++x) R2[x] = R.b[kOovv][x];
  rci_H2T2(R2, T2, Foo, Fvv, R.b[kOooo], R.b[kOvov], R.b[kOovv], R.b[kVvvv], No, Nv);
  // Uses the value rci_S2 has just stored, so the doubles energy must be computed before this
  // line.
  axpy(R2, T2, -*E2, k.oovv());
  rci_H2T22(R2, T2, T2, R.b[kOovv], 1.0, No, Nv);
  arena_free(D);
}

void rn_GX_CC0D(const double* H, const double* V, const double* C, const double* T2, double* r_co, double* r_cv,
                double* r_ov, double* r2, const double* x_co, const double* x_cv, const double* x_ov,
                const double* dT2, int N, int Nc, int No) {
  Cc0dFrame f = rn_frame_CC0D(H, V, C, N, Nc, No);
  rn_GX_CC0D_frame(f, T2, r_co, r_cv, r_ov, r2, x_co, x_cv, x_ov, dT2);
  rn_frame_free(f);
}

// Transforms the integrals and the Fock matrix to the MO basis once, so that several Jacobian
// products at the same orbitals can share the work. The frame fits only the H, V and C it was made
// from and has to be rebuilt when the orbitals move.
Cc0dFrame rn_frame_CC0D(const double* H, const double* V, const double* C, int N, int Nc, int No) {
  const Classes k(N, Nc, No);
  const I n2 = k.n * k.n;
  Cc0dFrame f;
  f.N = N;
  f.Nc = Nc;
  f.No = No;
  // W dominates the memory: N = 100 gives 1e8 doubles, or 800 MB. F and the two AO scratch
  // matrices share its block and live as long as the frame does.
  f.W = arena_alloc<double>(n2 * n2 + 3 * n2 + 1);
  f.F = f.W + n2 * n2;
  double* D = f.F + n2;
  double* Fao = D + n2;
  fock(H, V, C, D, Fao, k);
  rnci_Fij(f.F, Fao, C, C, N, N, N, 0);
  // Stored as (pq|rs) with s fastest, at ((p * n + q) * n + r) * n + s. The block and response
  // routines below index W in exactly this layout.
  rnci_Rijkl(f.W, V, C, C, C, C, N, N, N, N, N, kChemists, 0);
  return f;
}

void rn_frame_free(Cc0dFrame& f) {
  // F points into the block of W, so this one call releases both; freeing F separately would be
  // wrong.
  arena_free(f.W);
  f.W = f.F = nullptr;
}

namespace {

// The generator K of a step, dC_p = sum_m K[p][m] C_m, from its three
// rotation blocks (the lower class rows, the upper class columns).
void generator(double* K, const double* x, I lo0, I nlo, I up0, I nup, I n) {
  for (I p = 0; p < nlo; ++p)
    for (I q = 0; q < nup; ++q) {
      const double t = x[p * nup + q];
      // K is antisymmetric, which keeps the orbitals orthonormal to first order. With one orbital
      // in each class, x_cv = 0.1 sets K[0][2] = 0.1 and K[2][0] = -0.1.
      K[(lo0 + p) * n + up0 + q] += t;
      K[(up0 + q) * n + lo0 + p] -= t;
    }
}

// Physicists' block <p0 p1|p2 p3> = (p0 p2|p1 p3) of one kind from W, and
// with the generator its first-order change.
void mo_block(double* out, const double* W, const double* K, int kind, const Classes& k) {
  const I n = k.n, first[2] = {k.c, k.nocc()}, count[2] = {k.o, k.v};
  const int* c = kClass[kind];
  const I a0 = first[c[0]], a1 = first[c[1]], a2 = first[c[2]], a3 = first[c[3]];
  const I n0 = count[c[0]], n1 = count[c[1]], n2 = count[c[2]], n3 = count[c[3]];
  for (I i = 0; i < n0; ++i)
    for (I j = 0; j < n1; ++j)
      for (I a = 0; a < n2; ++a) {
        double* row = out + ((i * n1 + j) * n2 + a) * n3;
        const I p0 = a0 + i, p1 = a1 + j, p2 = a2 + a;
        if (K == nullptr) {
          // The second and third orbitals swap places between the two notations. With n = 4, one
          // core, one occupied and two virtual orbitals, the first ooov element has p0 = p1 = p2 =
          // 1 and a3 = 2, so it is read at ((1 * 4 + 1) * 4 + 1) * 4 + 2 = 86.
          const double* src = W + ((p0 * n + p2) * n + p1) * n + a3;
          for (I b = 0; b < n3; ++b) row[b] = src[b];
          continue;
        }
        for (I b = 0; b < n3; ++b) row[b] = 0.0;
        // The changes of the first three orbitals can share one pass over the contiguous last
        // index. The sum over m runs over all orbitals, core included, since a step mixes core
        // orbitals into both other classes.
        for (I m = 0; m < n; ++m) {
          const double k0 = K[p0 * n + m], k1 = K[p1 * n + m], k2 = K[p2 * n + m];
          const double* s0 = W + ((m * n + p2) * n + p1) * n + a3;
          const double* s1 = W + ((p0 * n + p2) * n + m) * n + a3;
          const double* s2 = W + ((p0 * n + m) * n + p1) * n + a3;
          for (I b = 0; b < n3; ++b) row[b] += k0 * s0[b] + k1 * s1[b] + k2 * s2[b];
        }
        // For the fourth orbital the summed index is the last one of W, so this row starts at
        // orbital 0 and not at a3, and each element is a dot product with a row of K.
        const double* s3 = W + ((p0 * n + p2) * n + p1) * n;
        for (I b = 0; b < n3; ++b) {
          const double* kk = K + (a3 + b) * n;
          double t = 0.0;
          for (I m = 0; m < n; ++m) t += kk[m] * s3[m];
          row[b] += t;
        }
      }
}

// The block [l][r] of F over the classes from l0, r0, and with the
// generator and the Fock response G (MO basis) its first-order change
// K F + F K^T + G.
void mo_fock(double* out, const double* F, const double* K, const double* G, I l0, I nl, I r0, I nr, I n,
             bool accumulate) {
  for (I l = 0; l < nl; ++l)
    for (I r = 0; r < nr; ++r) {
      const I p = l0 + l, q = r0 + r;
      double t = 0.0;
      if (K == nullptr) {
        t = F[p * n + q];
      } else {
        // With a generator, G must be given as well: the first two terms rotate the left and right
        // orbitals at fixed F, and G adds the change of F itself, in the basis of the unrotated
        // orbitals.
        for (I m = 0; m < n; ++m) t += K[p * n + m] * F[m * n + q] + F[p * n + m] * K[q * n + m];
        t += G[p * n + q];
      }
      out[l * nr + r] = accumulate ? out[l * nr + r] + t : t;
    }
}

}  // namespace

// The same product as rn_GX_CC02 for the larger residual, worked entirely in the MO basis. The
// step becomes the generator K, from which the density change X, the Fock response G and the
// changed blocks follow. Results are added to the r arrays, and the frame is only read.
void rn_GX_CC0D_frame(const Cc0dFrame& f, const double* T2, double* r_co, double* r_cv, double* r_ov, double* r2,
                      const double* x_co, const double* x_cv, const double* x_ov, const double* dT2) {
  const Classes k(f.N, f.Nc, f.No);
  const I n = k.n, n2 = n * n, ov = k.o * k.v, oo = k.o * k.o, vv = k.v * k.v;
  const int No = f.No, Nv = int(k.v);
  const double* W = f.W;
  const double* F = f.F;
  double* K = arena_alloc<double>(3 * n2 + 2 * (ov + oo + vv) + 2 * six_size(k) + 1);
  double* X = K + n2;
  double* G = X + n2;
  double* Fov = G + n2;
  double* dFov = Fov + ov;
  double* Foo = dFov + ov;
  double* dFoo = Foo + oo;
  double* Fvv = dFoo + oo;
  double* dFvv = Fvv + vv;
  Six R = carve_six(dFvv + vv, k);
  Six dR = carve_six(dFvv + vv + six_size(k), k);
  for (I x = 0; x < n2; ++x) K[x] = X[x] = G[x] = 0.0;
  generator(K, x_co, 0, k.c, k.c, k.o, n);
  generator(K, x_cv, 0, k.c, k.nocc(), k.v, n);
  generator(K, x_ov, k.c, k.o, k.nocc(), k.v, n);
  // The density change in the MO basis, X[m][q] = K[q][m] + K[m][q] over
  // the occupied q (and m), and its Coulomb and exchange response.
  for (I q = 0; q < k.nocc(); ++q)
    for (I m = 0; m < n; ++m) {
      // When q and m are both occupied or core, the two visits add K[q][m] and K[m][q], which
      // cancel. Only elements between that space and the virtual orbitals remain, and the test for
      // zero below skips the rest.
      X[m * n + q] += K[q * n + m];
      X[q * n + m] += K[q * n + m];
    }
  for (I s = 0; s < n; ++s)
    for (I t = 0; t < n; ++t) {
      const double x = X[s * n + t];
      if (x == 0.0) continue;
      const double* wj = W + (s * n + t) * n2;
      for (I pq = 0; pq < n2; ++pq) G[pq] += 2.0 * x * wj[pq];
      for (I p = 0; p < n; ++p) {
        // The exchange part reads (pt|sq), with p and s in different pairs, so it needs a separate
        // row of W for each p, while the Coulomb part above scans one contiguous slab.
        const double* wk = W + ((p * n + t) * n + s) * n;
        for (I q = 0; q < n; ++q) G[p * n + q] -= x * wk[q];
      }
    }
  mo_fock(r_co, F, K, G, 0, k.c, k.c, k.o, n, true);
  mo_fock(r_cv, F, K, G, 0, k.c, k.nocc(), k.v, n, true);
  mo_fock(Fov, F, nullptr, nullptr, k.c, k.o, k.nocc(), k.v, n, false);
  mo_fock(Foo, F, nullptr, nullptr, k.c, k.o, k.c, k.o, n, false);
  mo_fock(Fvv, F, nullptr, nullptr, k.nocc(), k.v, k.nocc(), k.v, n, false);
  mo_fock(dFov, F, K, G, k.c, k.o, k.nocc(), k.v, n, false);
  mo_fock(dFoo, F, K, G, k.c, k.o, k.c, k.o, n, false);
  mo_fock(dFvv, F, K, G, k.nocc(), k.v, k.nocc(), k.v, n, false);
  for (int kind = 0; kind < kKinds; ++kind) {
    mo_block(R.b[kind], W, nullptr, kind, k);
    mo_block(dR.b[kind], W, K, kind, k);
  }
  for (I x = 0; x < ov; ++x) r_ov[x] += dFov[x];
  rci_H1T2(r_ov, T2, dFov, dR.b[kOoov], dR.b[kOvvv], No, Nv);
  rci_H1T2(r_ov, dT2, Fov, R.b[kOoov], R.b[kOvvv], No, Nv);
  axpy(r2, dR.b[kOovv], 1.0, k.oovv());
  rci_H2T2(r2, T2, dFoo, dFvv, dR.b[kOooo], dR.b[kOvov], dR.b[kOovv], dR.b[kVvvv], No, Nv);
  rci_H2T2(r2, dT2, Foo, Fvv, R.b[kOooo], R.b[kOvov], R.b[kOovv], R.b[kVvvv], No, Nv);
  // The subtracted term is E2 times T2, and E2 itself depends on the integrals and on T2. dEV and
  // dET are these two changes, and both multiply the old T2 below, while the old E2 multiplies
  // dT2.
  double E2 = 0.0, dEV = 0.0, dET = 0.0;
  rci_S2(R.b[kOovv], T2, &E2, No, Nv);
  rci_S2(dR.b[kOovv], T2, &dEV, No, Nv);
  rci_S2(R.b[kOovv], dT2, &dET, No, Nv);
  axpy(r2, dT2, -E2, k.oovv());
  axpy(r2, T2, -(dEV + dET), k.oovv());
  // The quadratic term has three factors, the integrals and T2 twice, so its first-order change
  // takes three calls with one factor replaced in each.
  rci_H2T22(r2, T2, T2, dR.b[kOovv], 1.0, No, Nv);
  rci_H2T22(r2, dT2, T2, R.b[kOovv], 1.0, No, Nv);
  rci_H2T22(r2, T2, dT2, R.b[kOovv], 1.0, No, Nv);
  arena_free(K);
}

void rn_Y_CC0D(const double* H, const double* V, const double* C, const double* T2, double* b_co, double* b_cv,
               double* b_ov, double* b2, int N, int Nc, int No) {
  // The energies have the same form in both methods and only the doubles residual differs, so the
  // energy derivatives are shared.
  rn_Y_CC02(H, V, C, T2, b_co, b_cv, b_ov, b2, N, Nc, No);
}

void rn_YX_CC0D(const double* H, const double* V, const double* C, const double* T2, double* r_co, double* r_cv,
                double* r_ov, double* r2, const double* y_co, const double* y_cv, const double* y_ov,
                const double* y2, int N, int Nc, int No) {
  // Builds a frame for this one product. Repeated products at fixed orbitals are cheaper through
  // rn_YX_CC0D_frame with a frame the caller keeps.
  Cc0dFrame f = rn_frame_CC0D(H, V, C, N, Nc, No);
  rn_YX_CC0D_frame(f, T2, r_co, r_cv, r_ov, r2, y_co, y_cv, y_ov, y2);
  rn_frame_free(f);
}

namespace {

// A[p][m] += dE/dC_p . C_m for E = sum X <p0 p1|p2 p3> over one kind: the
// adjoint of mo_block with the generator.
void mo_block_adjoint(double* A, const double* X, const double* W, int kind, const Classes& k) {
  const I n = k.n, first[2] = {k.c, k.nocc()}, count[2] = {k.o, k.v};
  const int* c = kClass[kind];
  const I a0 = first[c[0]], a1 = first[c[1]], a2 = first[c[2]], a3 = first[c[3]];
  const I n0 = count[c[0]], n1 = count[c[1]], n2 = count[c[2]], n3 = count[c[3]];
  for (I i = 0; i < n0; ++i)
    for (I j = 0; j < n1; ++j)
      for (I a = 0; a < n2; ++a) {
        const double* x = X + ((i * n1 + j) * n2 + a) * n3;
        const I p0 = a0 + i, p1 = a1 + j, p2 = a2 + a;
        // Two of these rows can be the same one, for instance A0 and A1 when i = j. The sums are
        // therefore finished in t0 to t2 first and then added, so that each position contributes
        // its share.
        double* A0 = A + p0 * n;
        double* A1 = A + p1 * n;
        double* A2 = A + p2 * n;
        for (I m = 0; m < n; ++m) {
          const double* s0 = W + ((m * n + p2) * n + p1) * n + a3;
          const double* s1 = W + ((p0 * n + p2) * n + m) * n + a3;
          const double* s2 = W + ((p0 * n + m) * n + p1) * n + a3;
          double t0 = 0.0, t1 = 0.0, t2 = 0.0;
          for (I b = 0; b < n3; ++b) {
            t0 += x[b] * s0[b];
            t1 += x[b] * s1[b];
            t2 += x[b] * s2[b];
          }
          A0[m] += t0;
          A1[m] += t1;
          A2[m] += t2;
        }
        const double* s3 = W + ((p0 * n + p2) * n + p1) * n;
        for (I b = 0; b < n3; ++b) {
          const double xb = x[b];
          if (xb == 0.0) continue;
          double* A3 = A + (a3 + b) * n;
          for (I m = 0; m < n; ++m) A3[m] += xb * s3[m];
        }
      }
}

// A[p][m] += dE/dC_p . C_m for E = sum X[l][r] F[l0 + l][r0 + r] at fixed F.
void mo_fock_adjoint(double* A, const double* X, const double* F, I l0, I nl, I r0, I nr, I n) {
  for (I l = 0; l < nl; ++l)
    for (I r = 0; r < nr; ++r) {
      const double x = X[l * nr + r];
      if (x == 0.0) continue;
      double* Al = A + (l0 + l) * n;
      double* Ar = A + (r0 + r) * n;
      for (I m = 0; m < n; ++m) {
        // On a diagonal element l = r of one class both lines add to the same row, giving the
        // factor two that belongs to the derivative of F_ll.
        Al[m] += x * F[m * n + r0 + r];
        Ar[m] += x * F[(l0 + l) * n + m];
      }
    }
}

// r[lo][up] += A[lo][up] - A[up][lo]: the derivative along each rotation.
void mo_rotation_derivative(double* r, const double* A, I lo0, I nlo, I up0, I nup, I n) {
  // Mirrors generator: x[p][q] enters K once with plus and once with minus, so its derivative is
  // the difference of the two elements of A.
  for (I p = 0; p < nlo; ++p)
    for (I q = 0; q < nup; ++q) r[p * nup + q] += A[(lo0 + p) * n + up0 + q] - A[(up0 + q) * n + lo0 + p];
}

// T[l0 + l][r0 + r] += X[l][r].
void mo_place(double* T, const double* X, I l0, I nl, I r0, I nr, I n) {
  for (I l = 0; l < nl; ++l)
    for (I r = 0; r < nr; ++r) T[(l0 + l) * n + r0 + r] += X[l * nr + r];
}

}  // namespace

// The frame version of the multiplier product. The doubles rows come directly from the amplitude
// kernels; the orbital rows come from weights on the Fock and integral blocks, carried back by the
// adjoint routines, plus the response of F. Results are added to r.
void rn_YX_CC0D_frame(const Cc0dFrame& f, const double* T2, double* r_co, double* r_cv, double* r_ov, double* r2,
                      const double* y_co, const double* y_cv, const double* y_ov, const double* y2) {
  const Classes k(f.N, f.Nc, f.No);
  const I n = k.n, n2 = n * n, ov = k.o * k.v, oo = k.o * k.o, vv = k.v * k.v, t2 = k.oovv();
  const int No = f.No, Nv = int(k.v);
  const double* W = f.W;
  const double* F = f.F;
  double* A = arena_alloc<double>(3 * n2 + 3 * ov + 2 * oo + 2 * vv + 2 * six_size(k) + t2 + 1);
  double* T = A + n2;
  double* G = T + n2;
  double* Fov = G + n2;
  double* Dov = Fov + ov;
  double* yq = Dov + ov;
  double* Foo = yq + ov;
  double* Doo = Foo + oo;
  double* Fvv = Doo + oo;
  double* Dvv = Fvv + vv;
  Six R = carve_six(Dvv + vv, k);
  Six X = carve_six(Dvv + vv + six_size(k), k);
  double* S = Dvv + vv + 2 * six_size(k);
  const I c0 = 0, o0 = k.c, v0 = k.nocc();
  mo_fock(Foo, F, nullptr, nullptr, o0, k.o, o0, k.o, n, false);
  mo_fock(Fvv, F, nullptr, nullptr, v0, k.v, v0, k.v, n, false);
  mo_fock(Fov, F, nullptr, nullptr, o0, k.o, v0, k.v, n, false);
  for (int kind = 0; kind < kKinds; ++kind) mo_block(R.b[kind], W, nullptr, kind, k);
  const double* oovv = R.b[kOovv];
  // The doubles rows.
  for (I x = 0; x < ov; ++x) yq[x] = 0.25 * y_ov[x];
  rci_H2T1(r2, yq, Fov, R.b[kOoov], R.b[kOvvv], No, Nv);
  rci_H2T2(r2, y2, Foo, Fvv, R.b[kOooo], R.b[kOvov], oovv, R.b[kVvvv], No, Nv);
  double E2 = 0.0, sy = 0.0;
  rci_S2(oovv, T2, &E2, No, Nv);
  rci_S2(y2, T2, &sy, No, Nv);
  // The transpose of the change of -E2 T2. sy pairs y2 with T2, so varying the amplitudes inside
  // E2 gives -sy times the integrals, and varying the other factor gives -E2 y2.
  axpy(r2, oovv, -sy, t2);
  axpy(r2, y2, -E2, t2);
  // One call for each of the two T2 factors in the quadratic term, with y2 and the integrals
  // exchanged between them.
  rci_H2T22(r2, y2, oovv, T2, 1.0, No, Nv);
  rci_H2T22(r2, oovv, y2, T2, 1.0, No, Nv);
  // The density blocks of the multiplier terms.
  for (I x = 0; x < six_size(k); ++x) X.b[0][x] = 0.0;
  for (I x = 0; x < oo; ++x) Doo[x] = 0.0;
  for (I x = 0; x < vv; ++x) Dvv[x] = 0.0;
  rci_D20(y2, X.b[kOovv], 2.0, No, Nv);
  for (I x = 0; x < ov; ++x) {
    Dov[x] = y_ov[x];
    yq[x] = 0.5 * y_ov[x];
  }
  rci_D12(yq, T2, Dov, X.b[kOoov], X.b[kOvvv], No, Nv);
  rci_D22(y2, T2, Doo, Dvv, X.b[kOooo], X.b[kOvov], X.b[kOovv], X.b[kVvvv], No, Nv);
  rci_D22(T2, y2, Doo, Dvv, X.b[kOooo], X.b[kOvov], X.b[kOovv], X.b[kVvvv], No, Nv);
  // The integral weight that comes from E2 in -E2 T2. It carries the same factor two as the bare
  // y2 term above, and sy must already be known.
  rci_D20(T2, X.b[kOovv], -2.0 * sy, No, Nv);
  for (I x = 0; x < t2; ++x) S[x] = 0.0;
  // S collects the combination of T2, T2 and y2 that multiplies the oovv integrals in the
  // quadratic term, so the orbital derivatives can treat it as one more doubles density.
  rci_H2T22(S, T2, T2, y2, 1.0, No, Nv);
  rci_D20(S, X.b[kOovv], 2.0, No, Nv);
  // Orbital derivatives at fixed F and through the blocks.
  for (I x = 0; x < n2; ++x) A[x] = T[x] = G[x] = 0.0;
  mo_fock_adjoint(A, y_co, F, c0, k.c, o0, k.o, n);
  mo_fock_adjoint(A, y_cv, F, c0, k.c, v0, k.v, n);
  mo_fock_adjoint(A, Doo, F, o0, k.o, o0, k.o, n);
  mo_fock_adjoint(A, Dov, F, o0, k.o, v0, k.v, n);
  mo_fock_adjoint(A, Dvv, F, v0, k.v, v0, k.v, n);
  for (int kind = 0; kind < kKinds; ++kind) mo_block_adjoint(A, X.b[kind], W, kind, k);
  mo_rotation_derivative(r_co, A, c0, k.c, o0, k.o, n);
  mo_rotation_derivative(r_cv, A, c0, k.c, v0, k.v, n);
  mo_rotation_derivative(r_ov, A, o0, k.o, v0, k.v, n);
  // The response of F to the density of the weights.
  mo_place(T, y_co, c0, k.c, o0, k.o, n);
  mo_place(T, y_cv, c0, k.c, v0, k.v, n);
  mo_place(T, Dov, o0, k.o, v0, k.v, n);
  mo_place(T, Doo, o0, k.o, o0, k.o, n);
  mo_place(T, Dvv, v0, k.v, v0, k.v, n);
  // Averaging with the transpose leaves the total weight of each pair unchanged, since F is
  // symmetric. The right side is evaluated before either element is stored, and the diagonal needs
  // no change.
  for (I p = 0; p < n; ++p)
    for (I q = 0; q < p; ++q) T[p * n + q] = T[q * n + p] = 0.5 * (T[p * n + q] + T[q * n + p]);
  for (I s = 0; s < n; ++s)
    for (I t = 0; t < n; ++t) {
      const double x = T[s * n + t];
      if (x == 0.0) continue;
      const double* wj = W + (s * n + t) * n2;
      // Twice the factors used for G in rn_GX_CC0D_frame, because each rotation enters the density
      // at two mirrored positions and only one of them is read out below.
      for (I pq = 0; pq < n2; ++pq) G[pq] += 4.0 * x * wj[pq];
      for (I p = 0; p < n; ++p) {
        const double* wk = W + ((p * n + t) * n + s) * n;
        for (I q = 0; q < n; ++q) G[p * n + q] -= 2.0 * x * wk[q];
      }
    }
  for (I c = 0; c < k.c; ++c)
    for (I a = 0; a < k.v; ++a) r_cv[c * k.v + a] += G[(c0 + c) * n + v0 + a];
  for (I i = 0; i < k.o; ++i)
    for (I a = 0; a < k.v; ++a) r_ov[i * k.v + a] += G[(o0 + i) * n + v0 + a];
  arena_free(A);
}

// Follows rn_D_CC02 with all six integral blocks in place of three. The weights of the doubles
// equations are gathered in X, then both back-transformed into P and differentiated into A, so the
// two results stem from the same densities.
void rn_D_CC0D(double* W, double* D, double* P, const double* H, const double* V, const double* C, const double* T2,
               const double* y_co, const double* y_cv, const double* y_ov, const double* y2, int N, int Nc, int No) {
  const Classes k(N, Nc, No);
  const Blocks b(C, k);
  const I n = k.n, n2 = n * n, ov = k.o * k.v, oo = k.o * k.o, vv = k.v * k.v, t2 = k.oovv();
  const int Nv = int(k.v);
  double* F = arena_alloc<double>(3 * n2 + ov + oo + vv + six_size(k) + 2 * t2 + 1);
  double* A = F + n2;
  double* t = A + n2;
  double* Dov = t + n2;
  double* Doo = Dov + ov;
  double* Dvv = Doo + oo;
  Six X = carve_six(Dvv + vv, k);
  double* y4 = Dvv + vv + six_size(k);
  double* S = y4 + t2;
  // With the factor four absorbed here, the two-electron weights come out at twice their scale in
  // rn_YX_CC0D_frame, which matches the doubling of D and A further down.
  for (I x = 0; x < t2; ++x) y4[x] = 4.0 * y2[x];
  for (I x = 0; x < six_size(k); ++x) X.b[0][x] = 0.0;
  for (I x = 0; x < ov; ++x) Dov[x] = 0.0;
  for (I x = 0; x < oo; ++x) Doo[x] = 0.0;
  for (I x = 0; x < vv; ++x) Dvv[x] = 0.0;
  rci_D12(y_ov, T2, Dov, X.b[kOoov], X.b[kOvvv], No, Nv);
  for (I x = 0; x < ov; ++x) Dov[x] = 0.5 * Dov[x] + y_ov[x];
  rci_D20(T2, X.b[kOovv], 1.0, No, Nv);
  rci_D20(y4, X.b[kOovv], 1.0, No, Nv);
  rci_D22(y4, T2, Doo, Dvv, X.b[kOooo], X.b[kOvov], X.b[kOovv], X.b[kVvvv], No, Nv);
  // The call above scales its one- and two-electron results alike, but the Fock weights are still
  // to be doubled with D and A, so they are halved here.
  for (I x = 0; x < oo; ++x) Doo[x] *= 0.5;
  for (I x = 0; x < vv; ++x) Dvv[x] *= 0.5;
  double s = 0.0;
  rci_S2(y4, T2, &s, No, Nv);
  // Together with the first rci_D20 call, T2 enters with the weight 1 - s: one from the doubles
  // energy and -s from the energy term of the residual. With y2 = 0 only the energy part is left.
  rci_D20(T2, X.b[kOovv], -s, No, Nv);
  for (I x = 0; x < t2; ++x) S[x] = 0.0;
  rci_H2T22(S, T2, T2, y4, 1.0, No, Nv);
  rci_D20(S, X.b[kOovv], 1.0, No, Nv);
  // D holds the reference density D0 until the end.
  fock(H, V, C, D, F, k);
  for (I x = 0; x < n2; ++x) t[x] = A[x] = 0.0;
  rnci_Dij(Dov, t, b.v, b.o, N, Nv, No);
  rnci_Dij(Doo, t, b.o, b.o, N, No, No);
  rnci_Dij(Dvv, t, b.v, b.v, N, Nv, Nv);
  rnci_Dij(y_co, t, b.o, b.c, N, No, Nc);
  rnci_Dij(y_cv, t, b.v, b.c, N, Nv, Nc);
  const Derivatives a(A, k);
  rnci_Yij(Dov, F, b.v, b.o, a.v, a.o, N, Nv, No);
  rnci_Yij(Doo, F, b.o, b.o, a.o, a.o, N, No, No);
  rnci_Yij(Dvv, F, b.v, b.v, a.v, a.v, N, Nv, Nv);
  rnci_Yij(y_co, F, b.o, b.c, a.o, a.c, N, No, Nc);
  rnci_Yij(y_cv, F, b.v, b.c, a.v, a.c, N, Nv, Nc);
  // F changes its meaning here, from the reference matrix to one that includes the response to t,
  // so the five derivative calls above cannot be moved below this point.
  rnci_FJ(F, t, V, N, 2.0);
  rnci_FK(F, t, V, N, 1.0);
  for (I q = 0; q < k.nocc(); ++q)
    for (I m = 0; m < n; ++m) {
      double u = 0.0;
      for (I x = 0; x < n; ++x) u += F[m * n + x] * C[q * n + x];
      A[q * n + m] += 2.0 * u;
    }
  for (I x = 0; x < n2 * n2; ++x) P[x] = 0.0;
  rnci_DJ(D, D, P, N, 2.0);
  rnci_DK(D, D, P, N, 1.0);
  rnci_DJ(t, D, P, N, 4.0);
  rnci_DK(t, D, P, N, 2.0);
  // The one-electron density goes from one spin to both, reference and correction together. From
  // here on D no longer holds D0 and t is free for Wmo.
  for (I x = 0; x < n2; ++x) D[x] = 2.0 * (D[x] + t[x]);
  for (I x = 0; x < n2; ++x) A[x] *= 2.0;
  // Both calls read X at full scale, and the derivatives are added to A after its doubling. They
  // must also finish before Wmo is formed, which needs the complete A.
  six_densities(X, P, b, k);
  six_derivatives(X, V, b, a, k);
  double* Wmo = t;
  for (I x = 0; x < n2; ++x) Wmo[x] = W[x] = 0.0;
  pair_dots(Wmo, C, A, n, n, n, 0.5);
  pair_dots(Wmo, A, C, n, n, n, 0.5);
  rnci_Dij(Wmo, W, C, C, N, N, N);
  for (I x = 0; x < n2; ++x) W[x] *= -0.5;
  arena_free(F);
}

}  // namespace qv
